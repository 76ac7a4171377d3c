// Output files named with -o.  Opening a file for writing empties it, which
// must never happen to a file the run is about to read: written over, its
// graphs would be lost (or read back as they are written, without end).
//
// Before its getopt loop a program notes the inputs its run will read
// (outfile_note_inputs); each -o then opens its file with outfile_open.
#pragma once

#include <cstdio>
#include <vector>

enum class input_operands {
    all,        // every operand; one starting with '-', or none, is the standard input
    first_only  // the first operand, whatever its name; none is the standard input
};

// Finds the operands that getopt will leave after the options in optstring
// (by parsing a copy of argv beforehand) and notes them as the inputs.
void outfile_note_inputs(int argc, char **argv, const char *optstring, input_operands use);

// For a program that finds its operands itself: notes names as the inputs,
// and the standard input when reads_stdin is set.
void outfile_note_input_names(const std::vector<const char *> &names, bool reads_stdin);

// For a program whose library opens its output files itself: ends the run
// as outfile_open does when the existing file name is one of the noted
// inputs, before anything opens it for writing.
void outfile_refuse_input(const char *name);

// Opens name for writing as fopen's "w" would, unless it is the same file
// (device and inode, whatever the spelling or link) as one of the noted
// inputs: then the file is left as it was, and the run ends with
// "NAME: output file FILE is the same file as input INPUT" (or "as the
// standard input") and the program's failure status.  A file made for the
// purpose is removed again.  One that cannot be opened ends the run with
// "NAME: could not open file FILE for writing".  replaced, the stream of an
// earlier -o or nullptr, is closed once the new file is open.
FILE *outfile_open(const char *name, FILE *replaced);

// For a run that writes no graph to the standard output (a check only):
// an input may then be the file it goes to.
void outfile_standard_output_unused();

// Whether the input stream in is the regular file the graphs are written
// to: the standard output, when no -o file was opened (those are checked as
// they are opened).  Read while it is written, it would be read over again
// without end (appended to) or written over before it is read.
bool input_is_output(FILE *in);
