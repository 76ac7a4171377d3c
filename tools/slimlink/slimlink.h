// slimlink: transitive reduction of directed graphs.
#pragma once

#include "ingraphs.h"

#include <cgraph.h>
#include <cstdint>
#include <cstdio>
#include <memory>

// One block of the edge stack: an array of edge pointers, linked both ways.
struct edge_block {
    Agedge_t **slots;  // first slot
    Agedge_t **end;    // just past the last slot
    edge_block *prev;  // the block below, or nullptr
    edge_block *next;  // the block above, or nullptr
};

// Depth-first path of the search, as a chain of blocks so that its depth is
// limited only by memory.  The bottom block lives inside the stack itself;
// grown blocks are kept (and reused) until the stack is destroyed.
struct edge_stack {
    static constexpr int bottom_size = 1024;
    static constexpr int grown_size = 1000000;

    edge_block *first;    // the bottom block
    edge_block *current;  // the block holding the top
    Agedge_t **top;       // next free slot in current

    edge_block bottom;
    Agedge_t *bottom_slots[bottom_size];

    edge_stack();
    ~edge_stack();
    edge_stack(const edge_stack &) = delete;
    edge_stack &operator=(const edge_stack &) = delete;
};

// Per-node state of the search, indexed by the node's sequence number.
struct node_mark {
    unsigned char on_path;  // 1 while the node heads an edge on the stack
    unsigned char reach;    // 0 unreached, 1 by a direct edge only, 2 by a longer path
};

// Pushes e and marks its head as on the path.  Returns false, after
// "PROG: Out of memory", when a new block cannot be allocated.
bool edge_stack_push(edge_stack *sp, Agedge_t *e, node_mark *marks, const char *program_name);
// The top edge, or nullptr when the stack is empty.
Agedge_t *edge_stack_top(const edge_stack *sp);
// Removes and returns the top edge; the stack must not be empty.
Agedge_t *edge_stack_pop(edge_stack *sp);

// Everything a run keeps from one graph to the next.
struct slimlink_run {
    const char *program_name;
    bool verbose = false;
    edge_stack stack;
};

// State of the graph being reduced; it lives for that graph only.
//
// The search reads the out-edges from a snapshot taken when the graph is
// taken up, in exactly cgraph's order (agfstout, agnxtout), with deleted
// edges blanked out: the order and results are cgraph's, without paying
// for cgraph's edge iteration once per edge and start node.
struct slimlink_graph_state {
    std::unique_ptr<node_mark[]> marks;  // the node_mark table, by node sequence number
    // Out-edges of the node with sequence number s are the slots
    // first_out[s] .. first_out[s + 1] - 1.
    std::unique_ptr<uint32_t[]> first_out;
    std::unique_ptr<uint32_t[]> head_of;   // head's sequence number; 0 once deleted
    std::unique_ptr<Agedge_t *[]> edge_of;
    std::unique_ptr<uint32_t[]> slot_of;   // slot of each edge, by edge sequence number
    // Nodes whose marks the last search set, so that only those are
    // cleared before the next one (a search reaches each node once).
    std::unique_ptr<uint32_t[]> touched;
    size_t touched_count = 0;
    // The graph has no cycle other than loops.  Its searches can then find
    // nothing to delete from a node with a single head: a longer path to
    // that head would have to pass through the head itself.
    bool acyclic = false;
    bool cycle_warned = false;  // the cycle warning has been written for this graph
    double seconds = 0.0;       // CPU time of the node steps (verbose only)
    int nodes_done = 0;         // node steps finished (verbose only)
};

// Sets gs up for g.  Returns false when memory ran out (the message has
// been written).
bool slimlink_graph_state_init(slimlink_graph_state *gs, Agraph_t *g, const char *program_name);

// Reduction from one start node: search, then deletion of n's out-edges
// that are implied by longer paths or repeat an earlier edge to the same
// head.  Returns false when memory ran out (the message has been written).
bool reduce_from_node(slimlink_run *run, Agraph_t *g, Agnode_t *n, slimlink_graph_state *gs);

// Reduces a directed graph in place and writes it to out; an undirected
// graph is left alone and not written.  The caller still owns g.  Returns
// false when memory ran out (the message has been written, g not written).
bool slimlink_graph(slimlink_run *run, Agraph_t *g, FILE *out);

// The whole program, as main calls it.
int slimlink_main(int argc, char **argv);
