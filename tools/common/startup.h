// How every program starts: its set-up, its options, its usage text, the
// --help and --version arguments, and the prologue over its operands.  The
// top of the support layer: the one file that uses all the others.
#pragma once

#include "ingraphs.h"
#include "program.h"

#include <cstdio>

// First thing in main: the program's traits and name (program_identify), the
// allocation policy, the checked standard output, cgraph's writer for long
// strings.  As the sole argument, "--help" prints the usage text and
// "--version" the version line, and the process ends with status 0.  Leaves
// opterr at 0.
void program_begin(const program_traits *traits, int argc, char **argv);

// The usage text, on the stream -? prints it to.
void program_usage();

// getopt over optstring, with every result that is not one of the
// program's options handled as the program handles it: "-?" prints the
// usage text and ends with status 0; ':' (an option without its argument)
// reports "NAME: missing argument for option -X", prints the usage text and
// ends with the failure status; anything else is reported as
// traits.unknown says.  Returns an option character of optstring, or -1
// after the last option.
int program_option(int argc, char **argv, const char *optstring);

// Whether argv is the program's name and one of --help, --version.
enum class sole_option { none, help, version };
sole_option program_sole_option(int argc, char **argv);

// "NAME (graphkit) VERSION, LIBRARIES" on stdout: the project's version
// and the versions of the libraries the program runs on.
void program_print_version(const char *fixed_name, const char *libraries);

enum class input_operands {
    all,        // every operand; one starting with '-', or none, is the standard input
    first_only  // the first operand, whatever its name; none is the standard input
};

// Before the option loop of a program with -o: finds the operands that
// getopt will leave after the options in optstring (by parsing a copy of
// argv beforehand) and notes them as the inputs no output may be.
void program_note_inputs(int argc, char **argv, const char *optstring, input_operands use);

// The -o option: the file the graphs go to from now on, opened now (before
// any input is), in place of replaced (the standard output, or an earlier
// -o's file, which is closed and stays as created).  When it cannot be
// opened: "NAME: could not open file FILE for writing", failure status.
FILE *program_output_file(const char *name, FILE *replaced);

// The prologue of a program that reads the file operands left after its
// options (argv[optind] on; none: the standard input) through the checked
// reader.
ingraphs_seq *ingraphs_operands(ingraphs_seq *sp, int argc, char **argv);
