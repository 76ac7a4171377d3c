/*
 * Keeps the program's traits and its message name in file-level state: program_identify sets them,
 * and every message and exit below reads them. Until it is called, a generic program named
 * "program" with failure status 1 is used. Each message is "NAME: " and the formatted text on
 * stderr.
 */
#include "program.h"

#include "process_guard.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

const program_traits generic = {"program", name_form::fixed, "", false, 1, unknown_option::ignored};
const program_traits *traits = &generic;
const char *name = generic.fixed_name;

void vwarn(const char *fmt, va_list ap) {
    std::fprintf(stderr, "%s: ", name);
    std::vfprintf(stderr, fmt, ap);
    std::fputc('\n', stderr);
}

}  // namespace

void program_identify(const program_traits *t, int argc, char **argv) {
    traits = t;
    name = t->fixed_name;
    // The fixed form, or a missing argv[0], keeps fixed_name.
    if (t->name == name_form::fixed || argc < 1 || !argv[0])
        return;
    name = argv[0];
    // For example, "/usr/bin/gc" gives "gc"; with no slash the whole argv[0] stays.
    if (t->name == name_form::last_component)
        if (const char *slash = std::strrchr(argv[0], '/'))
            name = slash + 1;
}

const program_traits &program_self() { return *traits; }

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

void program_open_failed(const char *file, bool writing) {
    program_fail("could not open file %s for %s", file, writing ? "writing" : "reading");
}

// For example, 256 and -1 both become 255, while 0..255 are kept.
int exit_status(int status) { return status > 255 || status < 0 ? 255 : status; }

void out_of_memory() {
    // Reporting must not itself need memory: stderr is unbuffered, and a
    // second failure met on the way out ends the process as it is.
    static bool reported = false;
    if (!reported) {
        reported = true;
        process_guard_abrupt_end();
        std::fprintf(stderr, traits->out_of_memory, name);
    }
    // _exit skips atexit handlers and stdio flushing, so buffered output is dropped.
    _exit(traits->failure_status);
}

