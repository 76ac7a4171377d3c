// Who the program is: its name in messages, its failure status, messages in
// the spirit of BSD's warnx/errx, the status clamp and the out-of-memory
// exit.  The bottom of the support layer: it uses none of the others.
#pragma once

// How the name in the program's messages is taken.
enum class name_form {
    fixed,          // the program's own name, whatever it was started as
    as_started,     // argv[0] as given
    last_component  // argv[0] after its last '/'
};

// What an option the program does not know means for it.
enum class unknown_option {
    ignored,       // "NAME: option -X unrecognized - ignored", and the run goes on
    fatal,         // "NAME: option -X unrecognized", the usage text, failure status
    fatal_unnamed  // "Unknown option `-X'." (an unprintable byte: "Unknown option
                   // character `\xHH'."), failure status
};

// A program describes itself once, in this order.
struct program_traits {
    const char *fixed_name;  // the program's own name, as --version shows it
    name_form name;
    const char *usage;     // printf format, "%s" the name; nullptr: a library's
                           // (gvc's), --help and --version are left to the program
    bool usage_to_stdout;  // otherwise the usage text goes to stderr
    int failure_status;    // how any error ends the run
    unknown_option unknown;
    const char *out_of_memory = "%s: Out of memory\n";  // printf format, "%s" the name
};

// Records the traits and the name the messages use (program_begin does).
// Until then (in unit tests and fuzzers) the program is a generic one.
void program_identify(const program_traits *traits, int argc, char **argv);

const program_traits &program_self();
const char *program_name();
int program_failure_status();

// "NAME: message\n" on stderr; program_fail then ends with the failure status.
[[gnu::format(printf, 1, 2)]] void program_warn(const char *fmt, ...);
[[noreturn, gnu::format(printf, 1, 2)]] void program_fail(const char *fmt, ...);

// "NAME: could not open file FILE for reading" (or writing), failure status.
[[noreturn]] void program_open_failed(const char *file, bool writing);

// The system keeps only the low 8 bits of a status: anything outside 0..255
// becomes 255, so that a failure never reads as success.
int exit_status(int status);

// Says that memory ran out, in the program's words, and ends the process at
// once with the failure status, after running the undo given to
// process_guard_on_abrupt_end (if any).  Graphs written and flushed before stay
// written; one being written is not completed.
[[noreturn]] void out_of_memory();
