// The path of a depth-first walk over out-edges, on the heap so that its
// length is bounded by memory only, not by the C stack; kept between walks.
#pragma once

#include <cgraph.h>
#include <vector>

struct dfs_step {
    Agnode_t *node;
    Agedge_t *next;  // next out-edge of node to look at, or nullptr
};

struct dfs_path {
    std::vector<dfs_step> steps;
};

// Enters n: it becomes the top step, with its first out-edge in g next.
inline void dfs_push(dfs_path *p, Agraph_t *g, Agnode_t *n) { p->steps.push_back({n, agfstout(g, n)}); }

// The top step; the path must not be empty.
inline dfs_step &dfs_top(dfs_path *p) { return p->steps.back(); }
inline void dfs_pop(dfs_path *p) { p->steps.pop_back(); }
inline bool dfs_empty(const dfs_path *p) { return p->steps.empty(); }

// The next out-edge of the top step's node, advancing past it before the
// caller acts on it (acting may delete it); nullptr when none is left.
inline Agedge_t *dfs_next_edge(dfs_path *p, Agraph_t *g) {
    dfs_step &top = dfs_top(p);
    Agedge_t *e = top.next;
    if (e)
        top.next = agnxtout(g, e);
    return e;
}
