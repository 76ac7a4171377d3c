// Small helpers for cgraph's C interface.
#pragma once

// cgraph 2.42 declares many read-only string parameters as char *; this is
// the one place where a string literal or const string is passed to them.
inline char *mutable_str(const char *s) { return const_cast<char *>(s); }
