#include "program.h"

#include "output.h"
#include "process_guard.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

// Until program_begin runs (in unit tests and fuzzers): a generic program.
const program_traits generic = {"program", name_form::fixed, "", false, 1, unknown_option::ignored,
                                "%s: Out of memory\n"};
const program_traits *traits = &generic;
const char *name = generic.fixed_name;

const char *name_from(const program_traits *t, int argc, char **argv) {
    if (t->name == name_form::fixed || argc < 1 || !argv[0])
        return t->fixed_name;
    if (t->name == name_form::last_component)
        if (const char *slash = std::strrchr(argv[0], '/'))
            return slash + 1;
    return argv[0];
}

void vwarn(const char *fmt, va_list ap) {
    std::fprintf(stderr, "%s: ", name);
    std::vfprintf(stderr, fmt, ap);
    std::fputc('\n', stderr);
}

}  // namespace

void program_begin(const program_traits *t, int argc, char **argv) {
    traits = t;
    name = name_from(t, argc, argv);
    process_guard_install(name, t->failure_status);
    output_check_stdout(name, t->failure_status);
    memory_policy_install();
    if (!t->usage) {
        opterr = 0;
        return;
    }
    switch (program_sole_option(argc, argv)) {
    case sole_option::help:
        program_usage();
        std::exit(0);
    case sole_option::version:
        program_print_version(t->fixed_name, "cgraph " CGRAPH_VERSION);
        std::exit(0);
    case sole_option::none:
        break;
    }
    opterr = 0;
}

const char *program_name() { return name; }

int program_failure_status() { return traits->failure_status; }

void program_warn(const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    vwarn(fmt, ap);
    va_end(ap);
}

void program_fail(const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    vwarn(fmt, ap);
    va_end(ap);
    std::exit(traits->failure_status);
}

void program_usage() { std::fprintf(traits->usage_to_stdout ? stdout : stderr, traits->usage, name); }

void program_option_error(int c) {
    if (optopt == '?') {
        program_usage();
        std::exit(0);
    }
    if (c == ':')
        program_warn("missing argument for option -%c", optopt);
    else if (traits->unknown == unknown_option::ignored)
        return program_warn("option -%c unrecognized - ignored", optopt);
    else
        program_warn("option -%c unrecognized", optopt);
    program_usage();
    std::exit(traits->failure_status);
}

int program_option(int argc, char **argv, const char *optstring) {
    for (;;) {
        int c = getopt(argc, argv, optstring);
        if (c != '?' && c != ':')
            return c;
        program_option_error(c);
    }
}

void program_open_failed(const char *file, bool writing) {
    program_fail("could not open file %s for %s", file, writing ? "writing" : "reading");
}

sole_option program_sole_option(int argc, char **argv) {
    if (argc != 2)
        return sole_option::none;
    if (std::strcmp(argv[1], "--help") == 0)
        return sole_option::help;
    if (std::strcmp(argv[1], "--version") == 0)
        return sole_option::version;
    return sole_option::none;
}

void program_print_version(const char *fixed_name, const char *libraries) {
    std::printf("%s (graphkit) %s, %s\n", fixed_name, GRAPHKIT_VERSION, libraries);
}

int exit_status(int status) { return status > 255 || status < 0 ? 255 : status; }

void out_of_memory() {
    // Reporting must not itself need memory: stderr is unbuffered, and a
    // second failure met on the way out ends the process as it is.
    static bool reported = false;
    if (!reported) {
        reported = true;
        std::fprintf(stderr, traits->out_of_memory, name);
    }
    _exit(traits->failure_status);
}

