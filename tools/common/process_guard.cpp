#include "process_guard.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

std::atomic<const char *> phase{"processing"};

// The guarded thread's stack, and below it the room in which a frame that
// no longer fits lands: the kernel keeps a gap of 1 MiB under a growing
// stack, glibc a guard page under a thread's.  A fault anywhere from there
// up is the stack running out: the stack itself never faults otherwise.
constexpr uintptr_t guard_span = 1 << 20;
std::atomic<uintptr_t> zone_low{0};
std::atomic<uintptr_t> zone_high{0};
struct sigaction previous_segv;
const char *message_name = "";
int message_status = 1;

void note_stack_zone() {
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0)
        return;
    void *addr = nullptr;
    size_t size = 0;
    if (pthread_attr_getstack(&attr, &addr, &size) == 0) {
        auto low = reinterpret_cast<uintptr_t>(addr);
        zone_low = low > guard_span ? low - guard_span : 0;
        zone_high = low + size;
    }
    pthread_attr_destroy(&attr);
}

void append(char *&at, const char *end, const char *s) {
    while (*s && at < end)
        *at++ = *s++;
}

// Only async-signal-safe calls from here on.
void on_segv(int, siginfo_t *info, void *) {
    auto addr = reinterpret_cast<uintptr_t>(info->si_addr);
    if (info->si_code <= 0 || addr < zone_low || addr >= zone_high) {
        // Not ours: returning with the previous action back in place
        // repeats the fault under it.
        sigaction(SIGSEGV, &previous_segv, nullptr);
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
    _exit(message_status);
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
    struct sigaction act{};
    act.sa_sigaction = on_segv;
    act.sa_flags = SA_SIGINFO | SA_ONSTACK;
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

const char *process_guard_phase(const char *doing) { return phase.exchange(doing, std::memory_order_relaxed); }
