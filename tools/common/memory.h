// The allocation policy: no allocation ever hands back null.  When memory
// runs out the program says so once, in its own words, and ends with its
// failure status (out_of_memory), never with a signal from a library that
// went on with a null pointer.
#pragma once

// From this call on (program_begin makes it), operator new, malloc, calloc,
// realloc and the aligned allocations, which the libraries call directly
// (cgraph, cdt, gvc's layouts), follow the policy.  A build with a sanitizer
// keeps the sanitizer's allocator: there only operator new and cgraph's
// default memory discipline do.
void memory_policy_install();
