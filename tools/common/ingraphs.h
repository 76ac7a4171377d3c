// Input graph sequencer: turns a list of file operands (or the standard
// input) into one stream of graphs read through cgraph, one at a time.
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
// ends there; the stream's failure or the NUL is reported ("Can't read
// NAME: REASON") and counted as a failed input.
void *open_input(char *name);
Agraph_t *read_input(void *fp);
int close_input(void *fp);

// For a program that reads one graph from one input itself, without a
// sequencer: names the input to cgraph (agsetfile) and reads one graph with
// the checks of read_input; a NUL byte met anywhere in the read, even past
// the graph's end, fails it too.
Agraph_t *read_named_input(FILE *f, const char *name);

ingraphs_seq *ingraphs_new_reader(ingraphs_seq *sp, char **files, Agraph_t *(*readf)(void *));
ingraphs_seq *ingraphs_new(ingraphs_seq *sp, char **files, const ingdisc *disc);
Agraph_t *ingraphs_next(ingraphs_seq *sp);
void ingraphs_next_file(ingraphs_seq *sp);
const char *ingraphs_file_name(const ingraphs_seq *sp);
// Inputs that failed so far: entries that could not be opened, plus inputs
// that opened but could not be read (see read_input).
int ingraphs_errors(const ingraphs_seq *sp);

// The prologue of a program that reads the file operands left after its
// options (argv[optind] on; none: the standard input) through the program's
// checked reader.  Ends the run with the program's failure status when the
// sequencer cannot be set up.
ingraphs_seq *ingraphs_operands(ingraphs_seq *sp, int argc, char **argv);

// For a program whose library calls agread itself (dot): makes the checked
// reader cgraph's default, and has it report a stream that fails or holds a
// NUL byte ("Can't read NAME: REASON") the moment it meets it, once per
// read, with the name that name_of gives for the stream.
void ingraphs_check_library_reads(const char *(*name_of)(FILE *));
// For such a program, around each call that has the library read a graph:
// read_end tells whether cgraph reported an error in the read, or the read
// met a NUL byte, which cut the graph's text short (errors
// reported between two inputs, such as one that cannot be opened, do not
// count), keeping the error level of the run as it was.  Given a graph
// whose read failed, which the caller then releases, it also ends that
// graph's input: the library's next read of the stream finds nothing more.
void ingraphs_library_read_begin();
bool ingraphs_library_read_end(bool got_graph);
// Inputs that opened but could not be read, reported so far.
int ingraphs_read_failures();
