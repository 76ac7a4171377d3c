// acyclic: makes a directed graph acyclic by reversing its back edges.
#pragma once

#include "dfs_path.h"

#include <cgraph.h>

// The record attached to every node, named "info".
struct acyclic_info {
    Agrec_t header;
    int seen;    // the search has entered the node
    int active;  // the search has entered the node and not yet finished it
};

// State of one search over one graph; the path storage is kept for reuse
// between start nodes.
struct acyclic_state {
    int reversed_count = 0;  // reversed copies created
    dfs_path path;
};

// Replaces the back edge e (tail t, head h) by an edge from h to t with e's
// key and attributes and with its ports exchanged.
void make_reverse_copy(acyclic_state *st, Agraph_t *g, Agedge_t *e);

// Depth-first search from n, which must not have been entered yet.  Every
// back edge found is replaced by its reversed copy (or dropped, where the
// reverse edge already exists).  Returns result, or 1 if a back edge was
// found.  The path is kept on the heap, so its length is limited by memory
// only (running out of it ends the program, as any allocation does).
int cycle_search(acyclic_state *st, Agraph_t *g, Agnode_t *n, int result);

// The whole step on a directed graph: attaches (or resets) the "info"
// records and searches from every node not yet entered.  Returns 0 when the
// graph had no back edge, 1 when it was changed.
// It may be called again on the same graph.
int acyclic_graph(acyclic_state *st, Agraph_t *g);

// The whole program, as main calls it.
int acyclic_main(int argc, char **argv);
