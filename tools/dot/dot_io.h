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

// Before rendering: each job writing to a file ("-o", or the name gvc
// gives it under "-O": the input's name, ".N" from its second graph on, and
// the format, "g.gv.2.svg") gets the file opened through output_open, which
// replaces an existing file only once the drawing is complete.  A file that
// cannot be opened is left to the library, which reports it.
void dot_open_outputs(GVC_t *gvc);

// After rendering, before gvFinalize: flushes any file gvc opened itself,
// reporting one that fails.
void dot_flush_outputs(GVC_t *gvc);

// Before anything is read or written: ends the run, saying so, when an
// output file is one of the inputs (the file, however it is spelt): an
// "-o" file, or a name "-O" gives the first graph of an input (those of
// later graphs are checked as they are opened).  Under "-O" the standard
// output is not written, and may be an input.
void dot_refuse_inputs_as_outputs(GVC_t *gvc);

// False, after saying so, when a job draws on an X display that cannot be
// opened: the library's X plug-in would go on with no display and crash.
bool dot_displays_available(GVC_t *gvc);
