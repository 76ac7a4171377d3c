// acyclic: makes a directed graph acyclic by reversing its back edges.
#pragma once

#include <cgraph.h>
#include <cstddef>

// The record attached to every node, named "info".
struct acyclic_info {
    Agrec_t header;
    int seen;    // the search has entered the node
    int active;  // the search has entered the node and not yet finished it
};

// One node on the search path and the next of its out-edges to look at.
struct acyclic_frame {
    Agnode_t *node;
    Agedge_t *next;
};

// State of one search over one graph; the path storage is kept for reuse
// between start nodes.
struct acyclic_state {
    int reversed_count = 0;  // reversed copies created
    acyclic_frame *path = nullptr;
    size_t path_capacity = 0;

    acyclic_state() = default;
    ~acyclic_state();
    acyclic_state(const acyclic_state &) = delete;
    acyclic_state &operator=(const acyclic_state &) = delete;
};

// Replaces the back edge e (tail t, head h) by an edge from h to t with e's
// key and attributes and with its ports exchanged.
void make_reverse_copy(acyclic_state *st, Agraph_t *g, Agedge_t *e);

// Depth-first search from n, which must not have been entered yet.  Every
// back edge found is replaced by its reversed copy (or dropped, where the
// reverse edge already exists).  Returns result, or 1 if a back edge was
// found; -1 when memory for the path ran out.  The path is kept on the heap,
// so its length is limited by memory only.
int cycle_search(acyclic_state *st, Agraph_t *g, Agnode_t *n, int result);

// The whole step on a directed graph: attaches (or resets) the "info"
// records and searches from every node not yet entered.  Returns 0 when the
// graph had no back edge, 1 when it was changed, -1 when memory ran out.
// It may be called again on the same graph.
int acyclic_graph(acyclic_state *st, Agraph_t *g);

// The whole program, as main calls it.
int acyclic_main(int argc, char **argv);
