// Input graph sequencer: a list of file operands (or the standard input) as
// one stream of graphs, read one at a time through the checked reader.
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
    char **files;   // NULL-terminated, owned by the caller; nullptr: no list
    int pos;        // next list index; without a list, advances made so far
    void *stream;   // stream being read, or nullptr
    ingdisc *disc;  // the sequencer's own copy of the discipline
    int errors;     // list entries that failed to open
};

// The programs' stream operations over stdio.  read_input never hands out a
// graph whose read failed (cgraph reported an error, or a NUL byte cut its
// text short): it is released, its input ends there, and a stream failure or
// the NUL is reported (read_failed).
void *open_input(char *name);
Agraph_t *read_input(void *fp);
int close_input(void *fp);

// Reads the one graph of f, named name, as read_input would, without a
// sequencer; a NUL byte anywhere in the read, even past the graph, fails it.
Agraph_t *read_named_input(FILE *f, const char *name);

// With the programs' discipline and readf; the checked reader becomes cgraph's.
ingraphs_seq *ingraphs_new_reader(ingraphs_seq *sp, char **files, Agraph_t *(*readf)(void *));
ingraphs_seq *ingraphs_new(ingraphs_seq *sp, char **files, const ingdisc *disc);
Agraph_t *ingraphs_next(ingraphs_seq *sp);
void ingraphs_next_file(ingraphs_seq *sp);
const char *ingraphs_file_name(const ingraphs_seq *sp);
// Entries that could not be opened, plus inputs that could not be read.
int ingraphs_errors(const ingraphs_seq *sp);

// What the checked reader is made of, for a program whose library calls
// agread itself (dot) to build its own.

// The next piece of f, into buf, as cgraph's own reader cuts it with a
// buffer of bufsize bytes (fgets), so that memory stays bounded however long
// a line is.  The scanner sees a piece only up to its first NUL byte: that
// length is returned, and *nul tells whether a NUL cut the piece.  0 without
// a NUL: the end of the stream, or an error (errno tells).  The first piece
// of an input (at_start) leaves out a UTF-8 byte-order mark that starts it.
int read_input_piece(FILE *f, char *buf, int bufsize, bool *nul, bool at_start);

// Around one read: cgraph's parser may give up ("memory exhausted") and
// still hand back what it built; only its error level tells.  begin clears
// the level and returns it; end tells whether an error came since, and
// raises the level back, so that agerrors() tells every error of the run.
int read_errors_begin();
bool read_errors_end(int earlier);

// "Can't read NAME: REASON" on stderr, for an input that opened but could
// not be read; read_failures counts them.
void read_failed(const char *name, const char *reason);
int read_failures();
