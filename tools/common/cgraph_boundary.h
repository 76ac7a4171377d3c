// The one place that reaches past cgraph's documented interface.  Each item
// below names what it touches and why; cmake/CgraphBoundary.cmake checks at
// configure time that the cgraph being built against still has all of them.
#pragma once

#include <cgraph.h>

// Returns cgraph's scanner to its initial state.  The scanner carries its
// state from one stream into the next (an unclosed comment or string, a read
// that stopped at an error); cgraph has no public reset, but destroying the
// scanner (its buffers are made anew on the next read) is one.
void cgraph_reset_scanner();

// Replaces the line reader of cgraph's default I/O discipline, through
// which every agread without a discipline of its own reads.
void cgraph_set_reader(int (*afread)(void *chan, char *buf, int bufsize));

// cgraph's reader takes at most 16 KiB of a string or name per line, but its
// writer puts a whole one on one line: a long attribute value written out
// could not be read back.  From this call on, agwrite without a discipline
// of its own writes long strings quoted, in pieces joined by
// backslash-newline, which the reader removes again.
void cgraph_split_long_strings();

// Replaces the allocation and resizing of cgraph's default memory
// discipline: every graph opened without a discipline of its own (the
// programs' reads, gvc's reads, the prototype graph of agattr(NULL, ...))
// then allocates through them.  cgraph itself never checks a failed
// allocation, so the replacements must not return null.
void cgraph_set_allocator(void *(*alloc)(void *heap, size_t size),
                          void *(*resize)(void *heap, void *ptr, size_t old_size, size_t new_size));

// An edge that lives outside every graph and is only ever asked for its
// head: cgraph has no constructor for one, so the pair is filled in by hand
// as cgraph fills its own (an out-edge whose node field is the head).
Agedge_t *cgraph_detached_edge(Agedgepair_t *storage, Agnode_t *head);
