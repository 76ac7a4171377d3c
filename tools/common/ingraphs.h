// Input graph sequencer: turns a list of file operands (or the standard
// input) into one stream of graphs read through cgraph, one at a time; and
// the checked reader the programs read through.
#pragma once

#include <cgraph.h>
#include <cstdio>

// The stream operations a sequencer reads through.  Streams are opaque.
struct ingdisc {
    void *(*open)(char *name);    // opens a named input, nullptr on failure
    Agraph_t *(*read)(void *fp);  // next graph of a stream, nullptr when none is left
    int (*close)(void *fp);       // closes a stream; the result is ignored
    void *default_stream;         // used without a list, and for entries starting with '-'
};

struct ingraphs_seq {
    char **files;     // NULL-terminated, owned by the caller; nullptr: no list
    int pos;          // next list index; without a list, advances made so far
    void *stream;     // stream being read, or nullptr
    ingdisc *disc;    // the sequencer's own copy of the discipline
    int errors;       // list entries that failed to open
};

// The programs' own stream operations over stdio.  read_input never hands
// out a graph whose read failed: one that cgraph reported an error for, or
// whose text a NUL byte cut short.  Such a graph is released and its input
// ends there; the stream's failure or the NUL is reported (read_failed).
void *open_input(char *name);
Agraph_t *read_input(void *fp);
int close_input(void *fp);

// For a program that reads one graph from one input itself, without a
// sequencer: names the input to cgraph (agsetfile) and reads one graph with
// the checks of read_input; a NUL byte met anywhere in the read, even past
// the graph's end, fails it too.
Agraph_t *read_named_input(FILE *f, const char *name);

// Sets the sequencer up with the programs' discipline and readf, and makes
// the checked reader cgraph's default.
ingraphs_seq *ingraphs_new_reader(ingraphs_seq *sp, char **files, Agraph_t *(*readf)(void *));
ingraphs_seq *ingraphs_new(ingraphs_seq *sp, char **files, const ingdisc *disc);
Agraph_t *ingraphs_next(ingraphs_seq *sp);
void ingraphs_next_file(ingraphs_seq *sp);
const char *ingraphs_file_name(const ingraphs_seq *sp);
// Inputs that failed so far: entries that could not be opened, plus inputs
// that opened but could not be read (read_failures).
int ingraphs_errors(const ingraphs_seq *sp);

// The pieces below are what the checked reader is made of, for a program
// whose library calls agread itself (dot) to build its own.

// Reads the next piece of f into buf as cgraph's own reader would with a
// buffer of bufsize bytes (fgets: through a newline, or as much as fits), so
// that memory stays bounded by the scanner's buffer however long a line is.
// The scanner sees a piece only up to its first NUL byte; the length up to
// there is returned, and *nul tells whether a NUL byte cut the piece.  0
// with *nul false: the end of the stream, or an error (errno tells).
int read_input_piece(FILE *f, char *buf, int bufsize, bool *nul);

// Called just before a read: clears cgraph's error level (agerrors) and
// returns the level it had.  cgraph's parser may give up (a full parser
// stack: "memory exhausted") and still hand back the graph it had built so
// far; only its error level tells.
int read_errors_begin();
// Called just after the read: whether cgraph reported an error since
// read_errors_begin.  The level is then raised again to at least the one
// returned there, so that agerrors() still tells every error of the run.
bool read_errors_end(int earlier);

// "Can't read NAME: REASON" on stderr; counts an input that opened but
// could not be read.
void read_failed(const char *name, const char *reason);
// Inputs that opened but could not be read, reported so far.
int read_failures();
