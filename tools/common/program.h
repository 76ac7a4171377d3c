// Who the program is: its name in messages, its failure status, messages in
// the spirit of BSD's warnx/errx, the status clamp and the out-of-memory
// exit.  The bottom of the support layer: it uses none of the others.
//
// A program describes itself once in a program_traits record, which
// program_begin (startup.h) hands to program_identify first thing in main.
#pragma once

// How the name in the program's messages is taken.
enum class name_form {
    fixed,          // the program's own name, whatever it was started as
    as_started,     // argv[0] as given
    last_component  // argv[0] after its last '/'
};

// What an option the program does not know means for it.
enum class unknown_option {
    ignored,  // "NAME: option -X unrecognized - ignored", and the run goes on
    fatal,    // "NAME: option -X unrecognized", the usage text, failure status
    fatal_unnamed  // "Unknown option `-X'." (an unprintable byte: "Unknown option
                   // character `\xHH'."), failure status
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

// Records the program's traits and the name its messages use.  Until it is
// called (in unit tests and fuzzers) the program is a generic one.
void program_identify(const program_traits *traits, int argc, char **argv);

const program_traits &program_self();
const char *program_name();
int program_failure_status();

// "NAME: message\n" on stderr; program_fail then ends with the failure status.
[[gnu::format(printf, 1, 2)]] void program_warn(const char *fmt, ...);
[[noreturn, gnu::format(printf, 1, 2)]] void program_fail(const char *fmt, ...);

// "NAME: could not open file FILE for reading" (or writing), then the
// failure status.
[[noreturn]] void program_open_failed(const char *file, bool writing);

// The system keeps only the low 8 bits of a status: anything outside 0..255
// becomes 255, so that a failure never reads as success.
int exit_status(int status);

// Reports that memory ran out, in the program's words, and ends the process
// at once with the failure status.  Graphs written and flushed before stay
// written; one being written is not completed.
[[noreturn]] void out_of_memory();
