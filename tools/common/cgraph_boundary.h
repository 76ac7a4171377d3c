// The one place that reaches past cgraph's documented interface.  Each item
// below names what it touches and why; cmake/CgraphBoundary.cmake checks at
// configure time that the cgraph being built against still has all of them.
#pragma once

#include <cgraph.h>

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
void cgraph_split_long_strings();

// The allocation and resizing of cgraph's default memory discipline, which
// every graph without one of its own uses (the programs' and gvc's reads,
// agattr(NULL, ...)'s prototype graph).  cgraph never checks a failed
// allocation: they must not return null.
void cgraph_set_allocator(void *(*alloc)(void *heap, size_t size),
                          void *(*resize)(void *heap, void *ptr, size_t old_size, size_t new_size));
