// What every program shares: its name in messages, its failure status, its
// usage text, the --help and --version arguments, messages in the spirit of
// BSD's warnx/errx, the status clamp and one allocation policy.
//
// A program describes itself once in a program_traits record and calls
// program_begin(&traits, argc, argv) first thing in main (in place of
// output_check_stdout, which it calls).  From then on:
//   program_name()          the name as its messages want it
//   program_warn(fmt, ...)  "NAME: message\n" on stderr
//   program_fail(fmt, ...)  the same, then ends with the failure status
//   program_usage()         the usage text, on the stream -? prints it to
//   program_option(argc, argv, optstring)
//                           getopt, with "-?" and option errors handled as
//                           the program handles them
//   exit_status(s)          s made fit for the system (never 0 for a failure)
//   checked_alloc / checked_realloc / checked_strdup, and every operator new
//                           and every cgraph allocation: never null; when
//                           memory runs out the program says so once, in its
//                           own words, and ends with its failure status.
#pragma once

#include <cstddef>

// How the name in the program's messages is taken.
enum class name_form {
    fixed,          // the program's own name, whatever it was started as
    as_started,     // argv[0] as given
    last_component  // argv[0] after its last '/'
};

// What getopt's "unrecognized option" means for the program.
enum class unknown_option {
    ignored,  // "NAME: option -X unrecognized - ignored", and the run goes on
    fatal     // "NAME: option -X unrecognized", the usage text, failure status
};

// In this order, as the programs' records list them.
struct program_traits {
    const char *fixed_name;   // the program's own name, as --version shows it
    name_form name;
    const char *usage;        // printf format; a "%s" in it is the program's name;
                              // nullptr: a library's (gvc's), --help and --version
                              // are then left to the program
    bool usage_to_stdout;     // otherwise the usage text goes to stderr
    int failure_status;       // how any error ends the run
    unknown_option unknown;
    // printf format; a "%s" in it is the program's name.
    const char *out_of_memory = "%s: Out of memory\n";
};

// Sets the program up: name, process guards (process_guard.h), standard-
// output check, allocation policy.  As the sole argument, "--help" prints
// the usage text and "--version" the version line, and the process ends
// with status 0.  Leaves opterr at 0.
void program_begin(const program_traits *traits, int argc, char **argv);

const char *program_name();
int program_failure_status();

[[gnu::format(printf, 1, 2)]] void program_warn(const char *fmt, ...);
[[noreturn, gnu::format(printf, 1, 2)]] void program_fail(const char *fmt, ...);

void program_usage();

// For a getopt result that none of the program's options took.  "-?"
// prints the usage text and ends with status 0; ':' (an option without its
// argument) reports "NAME: missing argument for option -X", prints the
// usage text and ends with the failure status; anything else is reported
// as traits.unknown says.  Returns only for an ignored option.
void program_option_error(int c);

// getopt over optstring, with program_option_error taking every result
// that is not one of the program's options: returns an option character
// of optstring, or -1 after the last option.
int program_option(int argc, char **argv, const char *optstring);

// "NAME: could not open file FILE for reading" (or writing), then the
// failure status.
[[noreturn]] void program_open_failed(const char *file, bool writing);

// Whether argv is the program's name and one of --help, --version.
enum class sole_option { none, help, version };
sole_option program_sole_option(int argc, char **argv);

// "NAME (graphkit) VERSION, LIBRARIES" on stdout: the project's version
// and the versions of the libraries the program runs on.
void program_print_version(const char *fixed_name, const char *libraries);

// The system keeps only the low 8 bits of a status: anything outside 0..255
// becomes 255, so that a failure never reads as success.
int exit_status(int status);

// Reports that memory ran out, in the program's words, and ends the process
// at once with the failure status.  Graphs written and flushed before stay
// written; one being written is not completed.
[[noreturn]] void out_of_memory();

// The allocation policy (memory.cpp).  Zero-filled; never null.
void *checked_alloc(size_t size);
// As realloc; never null.
void *checked_realloc(void *ptr, size_t size);
char *checked_strdup(const char *s);

// Sets the policy up for the whole process: operator new, and cgraph's
// default memory discipline, allocate through it.  In builds without a
// sanitizer (which brings its own allocator) malloc, calloc and realloc
// themselves are checked too, so that the allocations the libraries make
// directly (cgraph's scanner, string table and writer buffers, cdt's
// dictionaries, gvc's layouts) end the run in the same words.  Until it is
// called (program_begin calls it), a failed malloc hands back null as usual.
void memory_policy_install();
