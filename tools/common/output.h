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

// The file named by a program's "-o" option.  It is created as the option
// is read; a later "-o" replaces it, and the file replaced stays as created
// (empty).
struct output_file {
    FILE *stream = nullptr;  // nullptr: no "-o" was given
    const char *name = nullptr;
};

// Creates the file for writing (outfile_open: never one of the inputs);
// when it cannot be, "NAME: could not open file FILE for writing" and the
// program's failure status.
void output_file_open(output_file *of, const char *file_name);

// Where the graphs go: the "-o" file, or else the standard output.
inline FILE *output_stream(const output_file *of) { return of->stream ? of->stream : stdout; }

// Closes the "-o" file, if there is one (output_close); false after its
// message when something written was lost.
bool output_file_close(output_file *of);

// Notes the reason of a failed write on f where the failure happens, for a
// stream that a library flushes on its own (so that errno is gone by the
// time the program looks): the exit check and output_close then report it.
void output_note_failure(FILE *f, int err);

// Reports a failed output once: "NAME: error writing WHAT: REASON", WHAT
// being a file name or "standard output".
void output_report_failure(const char *what, int err);
