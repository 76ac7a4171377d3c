// Whether cgraph reported an error while reading one graph.  Its parser may
// give up (a full parser stack: "memory exhausted") and still hand back the
// graph it had built so far; only its error level tells.
#pragma once

// Called just before a read: clears cgraph's error level (agerrors) and
// returns the level it had.
int read_errors_begin();

// Called just after the read: whether cgraph reported an error since
// read_errors_begin.  The level is then raised again to at least the one
// returned there, so that agerrors() still tells every error of the run.
bool read_errors_end(int earlier);
