// Guards against the state a program may be started in, set up before it
// opens anything: closed standard streams, a file-size limit, and a stack
// that runs out; and a way to undo unfinished work when the process ends
// abruptly.
#pragma once

#include <cstddef>

// Call once, first thing, on the main thread; messages start with
// program_name, and the ways out below end with failure_status:
// - each of descriptors 0, 1 and 2 that is closed is opened on /dev/null in
//   the access mode opposite to its stream's, so that no file the program
//   opens takes a standard stream's number, and a use of the stream still
//   fails as on a closed descriptor;
// - SIGXFSZ is ignored: a write past the file-size limit fails with EFBIG
//   and is reported as any failed write;
// - a stack overflow on the main thread ends the process with
//   "NAME: out of stack space while DOING (try a larger stack: ulimit -s)"
//   and the failure status, instead of a signal.
void process_guard_install(const char *program_name, int failure_status);

// undo is run by each way out that ends the process abruptly: the stack
// overflow above, and SIGHUP, SIGINT, SIGPIPE and SIGTERM, which from then
// on run it and end the process by the same signal (one ignored when this
// is called stays ignored; a handler set later replaces this one).  undo
// runs in a signal handler: async-signal-safe calls only.  One at a time.
void process_guard_on_abrupt_end(void (*undo)());

// Runs that undo, for the other ways out that end the process abruptly
// (running out of memory).
void process_guard_abrupt_end();

// Raises the soft stack limit of the process to `bytes`, or to the hard
// limit if that is lower; a larger soft limit is kept.  The main thread's
// stack then grows up to the new limit.
void process_guard_grow_stack(size_t bytes);

// What the program is doing, for the stack message ("reading", "writing",
// "laying out"; "processing" when nobody said).  doing must outlive its use
// (a literal).  Returns the one it replaces.
const char *process_guard_phase(const char *doing);

// Sets the phase for a scope, and puts the one before back at its end.
class stack_phase {
public:
    explicit stack_phase(const char *doing) : was_(process_guard_phase(doing)) {}
    ~stack_phase() { process_guard_phase(was_); }
    stack_phase(const stack_phase &) = delete;
    stack_phase &operator=(const stack_phase &) = delete;

private:
    const char *was_;
};
