// unflatten: staggers leaf-edge lengths and chains edge-less nodes so that
// wide graphs lay out in more, narrower ranks.
#pragma once

#include "ingraphs.h"

#include <cstdio>

struct unflatten_options {
    int stagger_length;  // largest staggered "minlen"; 0: no staggering
    int chain_limit;     // edges per chain of edge-less nodes; 0: no chains
    int adjust_fans;     // also stagger edges into simple chains
};

// Changes one graph as the options say: declares "minlen" and "style" on
// its edges, staggers, chains.  A chain left open at the end of the graph
// ends with it.
void unflatten_graph(Agraph_t *g, const unflatten_options *opts);

// unflatten_graph, then writes the graph to out and flushes it.
void unflatten_write(Agraph_t *g, const unflatten_options *opts, FILE *out);

// The whole program, as main calls it.
int unflatten_main(int argc, char **argv);
