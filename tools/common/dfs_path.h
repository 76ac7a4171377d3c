// The path of a depth-first walk over out-edges, kept on the heap so that
// its length is bounded by memory only, not by the C stack.  Each step holds
// a node on the path and the next of its out-edges to look at; growth goes
// through the program's allocation policy (it never fails back).
#pragma once

#include <cgraph.h>
#include <cstddef>

struct dfs_step {
    Agnode_t *node;
    Agedge_t *next;  // next out-edge of node to look at, or nullptr
};

struct dfs_path {
    dfs_step *steps = nullptr;
    size_t depth = 0;
    size_t capacity = 0;  // kept between walks, for reuse

    dfs_path() = default;
    ~dfs_path();
    dfs_path(const dfs_path &) = delete;
    dfs_path &operator=(const dfs_path &) = delete;
};

// Enters n: it becomes the top step, with its first out-edge in g next.
void dfs_push(dfs_path *p, Agraph_t *g, Agnode_t *n);

// The top step; the path must not be empty.
inline dfs_step &dfs_top(dfs_path *p) { return p->steps[p->depth - 1]; }
inline void dfs_pop(dfs_path *p) { --p->depth; }
inline bool dfs_empty(const dfs_path *p) { return p->depth == 0; }

// The next out-edge of the top step's node, advancing past it before the
// caller acts on it (acting may delete it); nullptr when none is left.
inline Agedge_t *dfs_next_edge(dfs_path *p, Agraph_t *g) {
    dfs_step &top = dfs_top(p);
    Agedge_t *e = top.next;
    if (e)
        top.next = agnxtout(g, e);
    return e;
}
