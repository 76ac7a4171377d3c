// Checked output: a program whose output cannot be written must not end
// with status 0.  Every stream the programs write (the standard output, the
// files named with -o, the files dot opens for gvc) is a checked stream made
// here: stdio over a descriptor, noting the reason of its first failed
// write or close where it happens, since a library may flush on its own and
// go on, and errno is gone by the time the program looks.  A failed file is
// reported when it is closed, "NAME: error writing FILE: REASON"; the
// standard output is checked at exit.
//
// Opening a file for writing empties it, which must never happen to a file
// the run is about to read: written over, its graphs would be lost (or read
// back as they are written, without end).  The inputs are noted before the
// first output file is opened, and an output that is one of them is refused.
#pragma once

#include <cstdio>
#include <vector>

// Called once at the start of the run: the standard output becomes a checked
// stream.  At exit, output files still open are flushed and a failure not
// yet reported is reported; then the standard output is flushed and closed,
// and if anything written to it was lost, "NAME: error writing standard
// output: REASON" goes to stderr and the process ends with the failure
// status instead of the status it was about to return.
void output_begin();

// Notes names as the inputs of the run, and the standard input when
// reads_stdin is set (replacing what was noted before).
void output_note_inputs(const std::vector<const char *> &names, bool reads_stdin);

// Opens name for writing, as fopen's "w" would, as a checked stream; nullptr
// (errno tells) when it cannot be opened.  When the file is the same (device
// and inode, whatever the spelling or link) as one of the noted inputs, the
// file is left as it was (one made for the purpose is removed again) and the
// run ends with "NAME: output file FILE is the same file as input INPUT"
// (or "as the standard input") and the failure status.
FILE *output_open(const char *name);

// For files a library opens for writing itself: ends the run as output_open
// does when the existing file name is one of the noted inputs, before
// anything opens it.
void output_refuse_input(const char *name);

// Closes f; false (after its message) when something written to it was lost.
// The standard output is left open for the exit check and gives true.
bool output_close(FILE *f);

// For a file a library opened itself (the checked streams are left alone):
// flushes it, and reports a failure on it as one of the failed files
// ("Input/output error" when the library flushed it first and the reason is
// gone).
void output_flush_foreign(FILE *f, const char *name);

// Flushes the output files still open, reports what failed and not yet
// reported, and returns the number of output files that failed in the run.
int output_failed_files();

// For a run that writes no graph to the standard output (a check only, an
// -o file): an input may then be the file it goes to.
void output_standard_output_unused();

// Whether the input stream in is the regular file the standard output
// writes to, while the graphs go there.  Read while it is written, it would
// be read over again without end (appended to) or written over before it is
// read.
bool input_is_output(FILE *in);
