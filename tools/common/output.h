// Checked output: a program whose output cannot be written must not end
// with status 0.  Every stream the programs write (the standard output, -o
// files, the files dot opens for gvc) is a checked stream: stdio over a
// descriptor, noting the reason of its first failed write or close where it
// happens, since a library may flush on its own and go on.  A failed file is
// reported as it is closed, "NAME: error writing FILE: REASON".
//
// An output file must never be an input: emptied as it is opened, its
// graphs would be lost (or read back as they are written, without end).
#pragma once

#include <cgraph.h>
#include <cstdio>
#include <vector>

// The standard output becomes a checked stream.  At exit, failures on files
// still open are reported; then if anything written to the standard output
// was lost, "NAME: error writing standard output: REASON", failure status.
void output_begin();

// The run's inputs: names, and the standard input when reads_stdin is set.
void output_note_inputs(const std::vector<const char *> &names, bool reads_stdin);

// Opens name for writing as a checked stream, creating it (empty) when it
// does not exist; nullptr when it cannot be opened.  When it is the same
// file (device and inode, however spelt) as a noted input, the file is left
// as it was and the run ends with "NAME: output file FILE is the same file
// as input INPUT" (or "as the standard input") and the failure status.
// A regular file keeps what it holds while nothing is written to the
// stream; what is written replaces it whole when the stream is closed
// without a failure (output_close, fclose, or the end of the process), and
// a failed run, or one that ends abruptly (out of memory or stack, or on
// a signal; see process_guard_on_abrupt_end), leaves it as it was.
FILE *output_open(const char *name);

// Writes g to out and flushes it: every filter's one way to write a graph.
void output_graph(Agraph_t *g, FILE *out);

// For files a library opens itself: the same check on an existing file.
void output_refuse_input(const char *name);

// Closes f; false (after its message) when something written was lost.  The
// standard output is left to the exit check.
bool output_close(FILE *f);

// For a file a library opened itself (checked streams are left alone):
// flushes it and reports a failure on it as one of the failed files
// ("Input/output error" when the library flushed first and the reason is gone).
void output_flush_foreign(FILE *f, const char *name);

// Flushes the files still open, reports failures not yet reported, and
// returns the number of output files that failed in the run.
int output_failed_files();

// For a run that writes no graph to the standard output (a check only, an -o
// file): an input may then be the file it goes to.
void output_standard_output_unused();

// Whether the input in is the regular file the standard output writes to,
// while graphs go there: read while it is written, it would be read over
// again without end, or written over before it is read.
bool input_is_output(FILE *in);
