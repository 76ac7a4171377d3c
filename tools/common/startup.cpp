#include "startup.h"

#include "cgraph_boundary.h"
#include "memory.h"
#include "output.h"
#include "process_guard.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

void print_usage(FILE *to) { std::fprintf(to, program_self().usage, program_name()); }

// For a getopt result that none of the program's options took.
void option_error(int c) {
    const program_traits &self = program_self();
    if (optopt == '?') {
        program_usage();
        std::exit(0);
    }
    if (self.unknown == unknown_option::fatal_unnamed) {
        // getopt hands bytes over as plain (signed) chars: report the
        // byte's own code, not its sign extension.
        int ch = static_cast<unsigned char>(optopt);
        if (std::isprint(ch))
            std::fprintf(stderr, "Unknown option `-%c'.\n", ch);
        else
            std::fprintf(stderr, "Unknown option character `\\x%X'.\n", static_cast<unsigned>(ch));
        std::exit(self.failure_status);
    }
    if (c == ':')
        program_warn("missing argument for option -%c", optopt);
    else if (self.unknown == unknown_option::ignored)
        return program_warn("option -%c unrecognized - ignored", optopt);
    else
        program_warn("option -%c unrecognized", optopt);
    program_usage();
    std::exit(self.failure_status);
}

}  // namespace

void program_begin(const program_traits *t, int argc, char **argv) {
    program_identify(t, argc, argv);
    process_guard_install(program_name(), t->failure_status);
    memory_policy_install();
    output_begin();
    cgraph_split_long_strings();
    opterr = 0;
    sole_option sole = t->usage ? program_sole_option(argc, argv) : sole_option::none;
    if (sole == sole_option::none)
        return;
    // --help is asked for, never a mistake: its text goes to the standard
    // output, whichever stream -? prints it to.
    if (sole == sole_option::help)
        print_usage(stdout);
    else
        program_print_version(t->fixed_name, "cgraph " CGRAPH_VERSION);
    std::exit(0);
}

void program_usage() { print_usage(program_self().usage_to_stdout ? stdout : stderr); }

int program_option(int argc, char **argv, const char *optstring) {
    for (;;) {
        int c = getopt(argc, argv, optstring);
        if (c != '?' && c != ':')
            return c;
        option_error(c);
    }
}

sole_option program_sole_option(int argc, char **argv) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0)
        return sole_option::help;
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0)
        return sole_option::version;
    return sole_option::none;
}

void program_print_version(const char *fixed_name, const char *libraries) {
    std::printf("%s (graphkit) %s, %s\n", fixed_name, GRAPHKIT_VERSION, libraries);
}

void program_note_inputs(int argc, char **argv, const char *optstring, input_operands use) {
    // getopt may reorder what it parses (options before operands): the
    // copy is reordered, argv is left for the program's own loop.
    std::vector<char *> copy(argv, argv + argc);
    copy.push_back(nullptr);
    optind = 0;  // glibc: start afresh
    while (getopt(argc, copy.data(), optstring) != -1) {
    }
    int first = optind;
    int end = use == input_operands::first_only ? std::min(first + 1, argc) : argc;
    optind = 0;
    std::vector<const char *> names;
    bool stdin_read = first == argc;
    for (int i = first; i < end; ++i) {
        if (copy[i][0] == '-' && use == input_operands::all)
            stdin_read = true;
        else
            names.push_back(copy[i]);
    }
    output_note_inputs(names, stdin_read);
}

FILE *program_output_file(const char *name, FILE *replaced) {
    FILE *f = output_open(name);
    if (!f)
        program_open_failed(name, true);
    if (replaced != stdout)
        output_close(replaced);
    output_standard_output_unused();
    return f;
}

ingraphs_seq *ingraphs_operands(ingraphs_seq *sp, int argc, char **argv) {
    // With the programs' own discipline the set-up cannot fail.
    return ingraphs_new_reader(sp, optind < argc ? argv + optind : nullptr, read_input);
}
