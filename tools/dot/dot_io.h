// The driver's checks on what the library reads and writes for it: the
// same read checks and write-failure messages as the filters, applied to
// streams that gvc opens, reads and writes on its own.
#pragma once

#include <gvc.h>

// Before the library reads anything: cgraph reads through the driver's
// checked reader, which reports a stream that fails or holds a NUL byte
// ("Can't read NAME: REASON") the moment it meets it, once per read, naming
// it after the argument of argv that is the same file ("<stdin>" for the
// standard input).
void dot_io_begin(int argc, char **argv);

// Around each call that has the library read a graph: dot_read_end tells
// whether cgraph reported an error in the read, or the read met a NUL byte,
// which cut the graph's text short (errors reported between two inputs,
// such as one that cannot be opened, do not count), keeping the error level
// of the run as it was.  Given a graph whose read failed, which the caller
// then releases, it also ends that graph's input: the library's next read of
// the stream finds nothing more.
void dot_read_begin();
bool dot_read_end(bool got_graph);

// Before rendering: each job writing to a named file ("-o") gets the file
// opened as gvc would open it, as a checked stream.  A file that cannot be
// opened is left to the library, which reports it.
void dot_open_outputs(GVC_t *gvc);

// After rendering, before gvFinalize: flushes the files gvc opened itself
// ("-O"), reporting one that fails.
void dot_flush_outputs(GVC_t *gvc);

// Before anything is read or written: ends the run, saying so, when an
// "-o" file is one of the inputs (the file, however it is spelt), which
// opening it for writing would destroy.
void dot_refuse_inputs_as_outputs(GVC_t *gvc);

// False, after saying so, when a job draws on an X display that cannot be
// opened: the library's X plug-in would go on with no display and crash.
bool dot_displays_available(GVC_t *gvc);
