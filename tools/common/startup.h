// How every program starts: set-up, options, usage, --help and --version,
// the prologue over its operands.  The one file that uses all the others.
#pragma once

#include "ingraphs.h"
#include "program.h"

#include <cstdio>

// First thing in main: the traits (program_identify), the allocation
// policy, the checked standard output, cgraph's writer for long strings.  As
// the sole argument, "--help" prints the usage text and "--version" the
// version line, both on the standard output, and the process ends with
// status 0.  Leaves opterr at 0.
void program_begin(const program_traits *traits, int argc, char **argv);

// The usage text, on the stream -? prints it to.
void program_usage();

// getopt over optstring; returns one of its options, or -1 after the last.
// The rest is handled here: "-?" prints the usage text and ends with status
// 0; ':' (no argument) says "NAME: missing argument for option -X", prints
// the usage text and ends with the failure status; an unknown option is
// handled as traits.unknown says.
int program_option(int argc, char **argv, const char *optstring);

// Whether argv is the program's name and one of --help, --version.
enum class sole_option { none, help, version };
sole_option program_sole_option(int argc, char **argv);

// "NAME (graphkit) VERSION, LIBRARIES" on stdout.
void program_print_version(const char *fixed_name, const char *libraries);

enum class input_operands {
    all,        // every operand; one starting with '-', or none, is the standard input
    first_only  // the first operand, whatever its name; none is the standard input
};

// Before the option loop of a program with -o: notes as the inputs the
// operands getopt will leave after the options in optstring.
void program_note_inputs(int argc, char **argv, const char *optstring, input_operands use);

// The -o option: opens name (output_open) in place of replaced (the standard
// output, or an earlier -o's file, which nothing is written to: it stays as
// it was, or empty if it was made for the option); one that cannot be
// opened: "NAME: could not open file FILE for writing", failure status.
FILE *program_output_file(const char *name, FILE *replaced);

// A sequencer over the operands left after the options (argv[optind] on;
// none: the standard input), through the checked reader.
ingraphs_seq *ingraphs_operands(ingraphs_seq *sp, int argc, char **argv);
