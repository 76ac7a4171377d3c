// prune: deletes the descendants of named nodes in directed graphs.
#pragma once

#include "ingraphs.h"

#include <cstddef>
#include <cstdio>

// A growable list of untyped item pointers, in the order they were added.
struct generic_list {
    size_t count;     // items stored
    size_t capacity;  // item slots allocated
    void **items;
};

// A list with 16 slots, or nullptr after a perror message.
generic_list *new_generic_list();
// Appends item, doubling the slots when they are full; nullptr after a
// perror message when they cannot grow (the items stored stay valid).
generic_list *add_to_generic_list(generic_list *list, void *item);
// Releases the list record and its slots, not the items.
void free_generic_list(generic_list *list);

// One "-N name=value" specification.
struct node_attr {
    char *name;
    char *value;
};

// What the command line asks for: names to prune, attributes to set on them.
struct prune_options {
    generic_list *nodes;  // char *, copies of the "-n" arguments
    generic_list *attrs;  // node_attr *, from the "-N" arguments
    int verbose;          // progress lines on stderr
};

// Deletes node n's descendants that have no other parent when reached,
// depth first in out-edge order, then n itself.  Needs the "mk" records
// bound (prune_graph does that) and n marked.  Its depth is not bounded by
// the C stack.
void prune_descendants(Agraph_t *g, Agnode_t *n, int verbose);

// Prunes one graph as the options say and writes it to out.  Returns 0, or
// 1 after an error message (an undirected graph, an attribute that cannot
// be declared), in which case nothing is written.  The caller keeps the
// graph and releases it.
int prune_graph(Agraph_t *g, const prune_options *opts, FILE *out);

// The whole program, as main calls it.
int prune_main(int argc, char **argv);
