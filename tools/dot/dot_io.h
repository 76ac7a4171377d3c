// The driver's checks on what the library reads and writes for it: the
// same read checks and write-failure messages as the filters, applied to
// streams that gvc opens, reads and writes on its own.
#pragma once

#include <gvc.h>

#include <cstdio>

// Before the library reads or writes anything: cgraph reads through the
// checked reader ("Can't read NAME: REASON" for a directory, a failing
// stream or a NUL byte), and the standard output becomes a checked stream,
// so that the exit check reports why a write failed even after the library
// has flushed and gone on.  argv gives the names of the inputs.
void dot_io_begin(const char *program_name, int argc, char **argv);

// The name of a stream the library is reading: "<stdin>", or the argument
// of argv that names the same file.
const char *dot_input_name(FILE *f);

// A stdio stream writing to fd that notes the reason of its first failed
// write or close where it happens.  With a file name, the first failure is
// reported once, "NAME: error writing FILE: REASON", when the stream is
// closed (or by dot_finish_outputs); without one, the reason goes to the
// standard output's exit check.  nullptr if the stream cannot be made.
FILE *dot_checked_stream(int fd, const char *file_name);

// Before rendering: each job writing to a named file ("-o") gets the file
// opened as gvc would open it, through a checked stream.  A file that
// cannot be opened is left to the library, which reports it.
void dot_open_outputs(GVC_t *gvc);

// After rendering, before gvFinalize: flushes the files gvc opened itself
// ("-O"), reporting one that fails ("Input/output error" when gvc flushed
// it first and the reason is gone).
void dot_flush_outputs(GVC_t *gvc);

// Flushes the checked files still open, reports what failed and not yet
// reported, and returns the number of output files that failed in the run.
int dot_finish_outputs();

// Before anything is read or written: ends the run, saying so, when an
// "-o" file is one of the inputs (the file, however it is spelt), which
// opening it for writing would destroy.
void dot_refuse_inputs_as_outputs(GVC_t *gvc);

// False, after saying so, when a job draws on an X display that cannot be
// opened: the library's X plug-in would go on with no display and crash.
bool dot_displays_available(GVC_t *gvc);
