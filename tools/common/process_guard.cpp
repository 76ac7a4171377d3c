#include "process_guard.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

std::atomic<const char *> phase{"processing"};

// The main thread's stack, from the lowest address its limit lets it grow
// to, less the room in which a frame that no longer fits lands (1 MiB, as
// the gap the kernel keeps under a growing stack), up to its top.  A fault
// anywhere in there is the stack running out: it never faults otherwise.
constexpr uintptr_t guard_span = 1 << 20;
std::atomic<uintptr_t> zone_low{0};
std::atomic<uintptr_t> zone_high{0};
struct sigaction previous_segv;
const char *message_name = "";
int message_status = 1;
std::atomic<void (*)()> abrupt_end_undo{nullptr};

int hex_digit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The end of the mapping that holds addr, and the end of the one below it,
// from /proc/self/maps.  Read without allocating: this runs before the
// allocation policy, and the C library's own reader of the table fails
// badly when an allocation does.
bool find_mapping(uintptr_t addr, uintptr_t *below_end, uintptr_t *end) {
    int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buf[4096];
    uintptr_t range[2] = {0, 0}, previous_end = 0;
    int field = 0;  // 0, 1: the range's start and end; 2: the rest of the line
    bool found = false;
    ssize_t got;
    while (!found && (got = read(fd, buf, sizeof buf)) > 0) {
        for (ssize_t i = 0; i < got && !found; ++i) {
            if (buf[i] == '\n') {
                found = range[0] <= addr && addr < range[1];
                if (found)
                    *end = range[1];
                else
                    previous_end = range[1];
                range[0] = range[1] = 0;
                field = 0;
            } else if (field < 2) {
                int digit = hex_digit(buf[i]);
                if (digit < 0)
                    ++field;
                else
                    range[field] = range[field] << 4 | static_cast<uintptr_t>(digit);
            }
        }
    }
    close(fd);
    *below_end = previous_end;
    return found;
}

void note_stack_zone() {
    auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    uintptr_t below_end = 0, top = 0;
    if (!find_mapping(here, &below_end, &top))
        return;
    uintptr_t low = below_end;
    rlimit lim;
    if (getrlimit(RLIMIT_STACK, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY &&
        lim.rlim_cur + guard_span < top - below_end)
        low = top - lim.rlim_cur - guard_span;
    zone_low = low;
    zone_high = top;
}

void append(char *&at, const char *end, const char *s) {
    while (*s && at < end)
        *at++ = *s++;
}

// Runs on the alternate stack: async-signal-safe calls only.
void on_segv(int, siginfo_t *info, void *) {
    auto addr = reinterpret_cast<uintptr_t>(info->si_addr);
    if (info->si_code <= 0 || addr < zone_low || addr >= zone_high) {
        // Not ours: with the previous action back in place, a fault repeats
        // under it as the handler returns; a signal sent is sent again.
        sigaction(SIGSEGV, &previous_segv, nullptr);
        if (info->si_code <= 0)
            raise(SIGSEGV);
        return;
    }
    char line[512];
    char *at = line;
    const char *end = line + sizeof line - 1;
    append(at, end, message_name);
    append(at, end, ": out of stack space while ");
    append(at, end, phase.load(std::memory_order_relaxed));
    append(at, end, " (try a larger stack: ulimit -s)");
    *at++ = '\n';
    [[maybe_unused]] ssize_t written = write(STDERR_FILENO, line, static_cast<size_t>(at - line));
    process_guard_abrupt_end();
    _exit(message_status);
}

// The signal, blocked while this runs, is sent again under its default
// action: it ends the process as soon as the handler returns.
void on_termination(int signum) {
    int saved = errno;
    process_guard_abrupt_end();
    signal(signum, SIG_DFL);
    raise(signum);
    errno = saved;
}

void open_closed_standard_streams() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lowest free number: fd itself, those below being open.
        int opened = open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
        if (opened != fd) {
            std::fprintf(stderr, "%s: cannot open /dev/null: %s\n", message_name, std::strerror(errno));
            std::exit(message_status);
        }
    }
}

void catch_stack_overflow() {
    size_t size = 1 << 16;
    long least = sysconf(_SC_SIGSTKSZ);
    if (least > 0 && static_cast<size_t>(least) > size)
        size = static_cast<size_t>(least);
    void *mem = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mem == MAP_FAILED)
        return;
    stack_t alt{};
    alt.ss_sp = mem;
    alt.ss_size = size;
    if (sigaltstack(&alt, nullptr) != 0) {
        munmap(mem, size);
        return;
    }
    note_stack_zone();
    struct sigaction act {};
    act.sa_sigaction = on_segv;
    act.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESTART;
    sigemptyset(&act.sa_mask);
    sigaction(SIGSEGV, &act, &previous_segv);
}

}  // namespace

void process_guard_install(const char *program_name, int failure_status) {
    message_name = program_name;
    message_status = failure_status;
    open_closed_standard_streams();
    std::signal(SIGXFSZ, SIG_IGN);
    catch_stack_overflow();
}

void process_guard_grow_stack(size_t bytes) {
    rlimit lim;
    if (getrlimit(RLIMIT_STACK, &lim) != 0)
        return;
    rlim_t want = bytes;
    if (lim.rlim_max != RLIM_INFINITY && want > lim.rlim_max)
        want = lim.rlim_max;
    if (lim.rlim_cur != RLIM_INFINITY && lim.rlim_cur < want) {
        lim.rlim_cur = want;
        setrlimit(RLIMIT_STACK, &lim);
    }
    if (zone_high != 0)
        note_stack_zone();
}

void process_guard_on_abrupt_end(void (*undo)()) {
    abrupt_end_undo = undo;
    for (int signum : {SIGHUP, SIGINT, SIGPIPE, SIGTERM}) {
        struct sigaction was;
        if (sigaction(signum, nullptr, &was) != 0 || (was.sa_flags & SA_SIGINFO) || was.sa_handler != SIG_DFL)
            continue;
        struct sigaction act {};
        act.sa_handler = on_termination;
        sigemptyset(&act.sa_mask);
        sigaction(signum, &act, nullptr);
    }
}

const char *process_guard_phase(const char *doing) {
    return phase.exchange(doing, std::memory_order_relaxed);
}

void process_guard_abrupt_end() {
    if (auto undo = abrupt_end_undo.load())
        undo();
}
