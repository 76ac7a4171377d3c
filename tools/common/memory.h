// The allocation policy: no allocation ever hands back null.  When memory
// runs out the program reports it once, in its own words, and ends with its
// failure status (out_of_memory), never with a signal from a library that
// went on with a null pointer.
#pragma once

#include <cstddef>

// Sets the policy up for the whole process: operator new, and cgraph's
// default memory discipline, allocate through it.  In builds without a
// sanitizer (which brings its own allocator) malloc, calloc, realloc and the
// aligned allocations themselves are checked too, so that the allocations
// the libraries make directly (cgraph's scanner, string table and writer
// buffers, cdt's dictionaries, gvc's layouts) end the run in the same words.
// Until it is called (program_begin calls it), a failed malloc hands back
// null as usual.
void memory_policy_install();

// Zero-filled; never null.
void *checked_alloc(size_t size);
// As realloc; never null.
void *checked_realloc(void *ptr, size_t size);
