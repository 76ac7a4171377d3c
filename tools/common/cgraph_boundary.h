// The one place that reaches past cgraph's documented interface.  Each item
// below names what it touches and why; cmake/CgraphBoundary.cmake checks at
// configure time that the cgraph being built against still has all of them.
#pragma once

#include <cgraph.h>
#include <cstddef>

// Returns cgraph's scanner to its initial state, which it otherwise carries
// into the next stream (an unclosed comment or string, a read stopped at an
// error).  Destroying it is the reset: its buffers are made anew.
void cgraph_reset_scanner();

// The line reader of cgraph's default I/O discipline (agread's).
void cgraph_set_reader(int (*afread)(void *chan, char *buf, int bufsize));

// cgraph's reader takes at most 16 KiB of a string or name per line, its
// writer puts a whole one on a line: a long value written could not be read
// back.  From this call on, agwrite's default discipline writes long strings
// quoted, in pieces joined by backslash-newline, which the reader removes.
// It also puts short tokens into the stream directly: the discipline's
// channel is always a stdio stream.
void cgraph_split_long_strings();

// The allocation and resizing of cgraph's default memory discipline, which
// every graph without one of its own uses (the programs' and gvc's reads,
// agattr(NULL, ...)'s prototype graph).  cgraph never checks a failed
// allocation: they must not return null.
void cgraph_set_allocator(void *(*alloc)(void *heap, size_t size),
                          void *(*resize)(void *heap, void *ptr, size_t old_size, size_t new_size));

// A root graph keeps its nodes, and each node its out-edges, in binary
// trees of Dtlink_t ordered by sequence number (the dictionaries' Dttree
// method), linked through seq_link.  Between calls cgraph leaves a node's
// out-edge tree detached in Agsubnode_t::out_seq; agfstout and agnxtout
// attach and detach it on every call, which costs several times the walk
// below.  The walks take the trees in order, threading them for the while
// (Morris's method: no stack, no allocation) and leaving them as they were;
// visit must not call into cgraph for anything but reading the object.
namespace cgraph_detail {
template <class Visit>
void walk_tree(Dtlink_t *root, Visit &&visit) {
    for (Dtlink_t *at = root; at;) {
        Dtlink_t *left = at->hl._left;
        if (!left) {
            visit(at);
            at = at->right;
            continue;
        }
        Dtlink_t *before = left;
        while (before->right && before->right != at)
            before = before->right;
        if (!before->right) {
            before->right = at;
            at = left;
        } else {
            before->right = nullptr;
            visit(at);
            at = at->right;
        }
    }
}
}  // namespace cgraph_detail

// Each node of root graph g, in agfstnode/agnxtnode's order.
template <class Visit>
void cgraph_each_node(Agraph_t *g, Visit &&visit) {
    cgraph_detail::walk_tree(g->n_seq->data->here, [&](Dtlink_t *link) {
        visit(reinterpret_cast<Agsubnode_t *>(link)->node);  // seq_link comes first
    });
}

// Each out-edge of n in its root graph, in agfstout/agnxtout's order.
template <class Visit>
void cgraph_each_out_edge(Agnode_t *n, Visit &&visit) {
    cgraph_detail::walk_tree(n->mainsub.out_seq, [&](Dtlink_t *link) {
        visit(reinterpret_cast<Agedge_t *>(reinterpret_cast<char *>(link) - offsetof(Agedge_t, seq_link)));
    });
}
