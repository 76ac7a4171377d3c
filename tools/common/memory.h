// The allocation policy: no allocation ever hands back null.  When memory
// runs out the program says so once, in its own words, and ends with its
// failure status (out_of_memory), never with a signal from a library that
// went on with a null pointer.
#pragma once

// From this call on (program_begin makes it), operator new and cgraph's
// default memory discipline allocate through the policy; in builds without
// a sanitizer (which brings its own allocator) so do malloc, calloc, realloc
// and the aligned allocations themselves, which the libraries call directly
// (cgraph's scanner and string table, cdt, gvc's layouts).
void memory_policy_install();
