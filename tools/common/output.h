// Checked output: a program whose output cannot be written must not end
// with status 0.
#pragma once

#include <cstdio>

// Called once at the start of main.  At exit the standard output is flushed
// and closed; if anything written to it was lost, "NAME: error writing
// standard output: REASON" goes to stderr and the process ends with
// failure_status instead of the status it was about to return.
void output_check_stdout(const char *program_name, int failure_status);

// Flushes a stream and notes the first failure on it, with its reason, so
// that the exit check can report it even when later calls succeed.  Call it
// after each graph written.
void output_flush(FILE *f);

// Closes an output file opened by the program ("-o"); on failure reports
// "NAME: error writing FILE: REASON" and returns false.
bool output_close(FILE *f, const char *file_name);

// Notes the reason of a failed write on f where the failure happens, for a
// stream that a library flushes on its own (so that errno is gone by the
// time the program looks): the exit check and output_close then report it.
void output_note_failure(FILE *f, int err);
