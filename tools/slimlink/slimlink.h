// slimlink: transitive reduction of directed graphs.
#pragma once

#include "ingraphs.h"

#include <cgraph.h>
#include <cstdint>
#include <cstdio>
#include <memory>

// One block of the edge stack: an array of edge slots, linked both ways.
struct edge_block {
    uint32_t *slots;   // first slot
    uint32_t *end;     // just past the last slot
    edge_block *prev;  // the block below, or nullptr
    edge_block *next;  // the block above, or nullptr
};

// Depth-first path of the search: the slots of its edges, as a chain of
// blocks so that its depth is limited only by memory.  The bottom block
// lives inside the stack itself; grown blocks (8 MB each) are kept, and
// reused, until the stack is destroyed.
struct edge_stack {
    static constexpr int bottom_size = 1024;
    static constexpr int grown_size = 2000000;

    edge_block *first;    // the bottom block
    edge_block *current;  // the block holding the top
    uint32_t *top;        // next free slot in current

    edge_block bottom;
    uint32_t bottom_slots[bottom_size];

    edge_stack();
    ~edge_stack();
    edge_stack(const edge_stack &) = delete;
    edge_stack &operator=(const edge_stack &) = delete;
};

// Links a new block above the current one.
void edge_stack_grow(edge_stack *sp);

inline void edge_stack_push(edge_stack *sp, uint32_t slot) {
    if (sp->top == sp->current->end) {
        if (!sp->current->next)
            edge_stack_grow(sp);
        sp->current = sp->current->next;
        sp->top = sp->current->slots;
    }
    *sp->top++ = slot;
}

inline bool edge_stack_empty(const edge_stack *sp) { return sp->top == sp->first->slots; }

// The top slot; the stack must not be empty.
inline uint32_t edge_stack_top(const edge_stack *sp) {
    return sp->top == sp->current->slots ? sp->current->prev->end[-1] : sp->top[-1];
}

// Removes and returns the top slot; the stack must not be empty.
inline uint32_t edge_stack_pop(edge_stack *sp) {
    if (sp->top == sp->current->slots) {
        sp->current = sp->current->prev;
        sp->top = sp->current->end;
    }
    return *--sp->top;
}

// Per-node state of the search, indexed by the node's sequence number.
struct node_mark {
    unsigned char on_path;  // 1 while the node is on the search's path
    // 0 unreached, reached_directly by a direct edge only, reached_longer
    // by a longer path: a node reached again through a tail whose own
    // reach is through is marked reach | through.
    unsigned char reach;
};
constexpr unsigned char reached_directly = 1;
constexpr unsigned char reached_longer = 3;

// Everything a run keeps from one graph to the next.
struct slimlink_run {
    bool verbose = false;
    edge_stack stack;
};

// State of the graph being reduced; it lives for that graph only.
//
// The out-edges are read from a snapshot taken when the graph is taken up,
// in exactly cgraph's order (agfstnode, agfstout, agnxtout): ordered by
// head, so parallel edges are adjacent.
struct slimlink_graph_state {
    uint32_t node_slots = 0;             // one past the highest node sequence number
    std::unique_ptr<node_mark[]> marks;  // by node sequence number
    // Out-edges of the node with sequence number s are the slots
    // first_out[s] .. first_out[s + 1] - 1.
    std::unique_ptr<uint32_t[]> first_out;
    std::unique_ptr<uint32_t[]> head_of;  // head's sequence number; 0 once deleted
    std::unique_ptr<Agedge_t *[]> edge_of;
    // For mark_implied_edges, by slot: the head's topological number plus
    // one, or a mark (sized by the highest edge sequence number, at least
    // one per slot).
    std::unique_ptr<uint32_t[]> target_of;
    // With a cycle, the nodes whose marks the last search set, so that only
    // those are cleared before the next one (a search reaches each node
    // once); without, the nodes in topological order.
    std::unique_ptr<uint32_t[]> nodes;
    size_t touched_count = 0;
    bool acyclic = false;       // no cycle other than loops
    bool cycle_warned = false;  // the cycle warning has been written for this graph
};

// Sets gs up for g: the snapshot, and whether g has a cycle (loops aside)
// with, if not, a topological order.
void slimlink_graph_state_init(slimlink_graph_state *gs, Agraph_t *g);

// 64-bit words per node in the bit sets of mark_implied_edges: as many as
// the memory bound allows for node_slots nodes, at most a few thousand bits.
uint32_t block_words(uint32_t node_slots);

// For a graph without cycles: marks in target_of (implied_edge) every edge
// implied by a longer path, and all but the first of parallel edges and of
// loops on a node: the edges the search from every node would delete.  The
// targets are taken in blocks of 64 * words nodes.
void mark_implied_edges(slimlink_graph_state *gs, uint32_t words);
constexpr uint32_t implied_edge = 0;

// Deletes n's out-edges that mark_implied_edges marked.
void delete_marked_edges(Agraph_t *g, Agnode_t *n, const slimlink_graph_state &gs);

// For a graph with a cycle, the reduction from one start node: search, then
// deletion of n's out-edges that are implied by longer paths or repeat an
// earlier edge to the same head.
void reduce_from_node(slimlink_run *run, Agraph_t *g, Agnode_t *n, slimlink_graph_state *gs);

// Reduces a directed graph in place and writes it to out; an undirected
// graph is left alone and not written.  The caller still owns g.
void slimlink_graph(slimlink_run *run, Agraph_t *g, FILE *out);

// The whole program, as main calls it.
int slimlink_main(int argc, char **argv);
