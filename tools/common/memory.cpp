#include "memory.h"

#include "cgraph_boundary.h"
#include "program.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <new>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SANITIZER_ALLOCATOR 1
#endif
#endif

#ifndef SANITIZER_ALLOCATOR

// malloc, calloc, realloc and the aligned allocations (glib's slice
// allocator, under the font and drawing libraries, uses posix_memalign and
// aborts when it fails) are defined below, so the C library's own are
// found the way the dynamic linker would have found them (a memory checker
// that replaces them is then still the one used), and looked up on first
// use, since the first allocations come before any constructor of ours.
extern "C" {
void *__libc_malloc(size_t);
void *__libc_calloc(size_t, size_t);
void *__libc_realloc(void *, size_t);
void *__libc_memalign(size_t, size_t);
}

namespace {

struct next_allocator {
    void *(*plain)(size_t);
    void *(*zeroed)(size_t, size_t);
    void *(*resize)(void *, size_t);
    void *(*aligned)(size_t, size_t);  // memalign
    int (*aligned_out)(void **, size_t, size_t);  // posix_memalign
};

int libc_posix_memalign(void **out, size_t alignment, size_t size) {
    void *p = __libc_memalign(alignment, size);
    if (!p)
        return ENOMEM;
    *out = p;
    return 0;
}

const next_allocator bootstrap{__libc_malloc, __libc_calloc, __libc_realloc, __libc_memalign,
                               libc_posix_memalign};

// The lookup normally runs once, at the process's first allocation, before
// any thread exists.  Threads that race to it (a plug-in's library may
// start some) each look the same entries up, and the first to finish
// publishes them.  dlsym may itself allocate: while a thread looks the
// entries up, its own allocations are served by the C library's entry
// points.
thread_local bool resolving = false;
next_allocator published;
std::atomic_flag publishing = ATOMIC_FLAG_INIT;
std::atomic<bool> found{false};

next_allocator next_allocator_found() {
    if (found.load(std::memory_order_acquire))
        return published;
    if (resolving)
        return bootstrap;
    resolving = true;
    next_allocator next{
        reinterpret_cast<void *(*)(size_t)>(dlsym(RTLD_NEXT, "malloc")),
        reinterpret_cast<void *(*)(size_t, size_t)>(dlsym(RTLD_NEXT, "calloc")),
        reinterpret_cast<void *(*)(void *, size_t)>(dlsym(RTLD_NEXT, "realloc")),
        reinterpret_cast<void *(*)(size_t, size_t)>(dlsym(RTLD_NEXT, "memalign")),
        reinterpret_cast<int (*)(void **, size_t, size_t)>(dlsym(RTLD_NEXT, "posix_memalign")),
    };
    resolving = false;
    if (!next.plain || !next.zeroed || !next.resize || !next.aligned || !next.aligned_out)
        next = bootstrap;
    if (!publishing.test_and_set()) {
        published = next;
        found.store(true, std::memory_order_release);
    }
    return next;
}

// Before memory_policy_install, a null result is handed back as usual.
bool checking = false;

// wanted: a block of non-zero size was asked for (a null result for size
// zero is no failure).
void *checked_result(void *p, bool wanted) {
    if (!p && wanted && checking)
        out_of_memory();
    return p;
}

void *libc_zeroed(size_t count, size_t size) { return next_allocator_found().zeroed(count, size); }
void *libc_resize(void *ptr, size_t size) { return next_allocator_found().resize(ptr, size); }

}  // namespace

extern "C" void *malloc(size_t size) { return checked_result(next_allocator_found().plain(size), size != 0); }

extern "C" void *calloc(size_t count, size_t size) {
    return checked_result(next_allocator_found().zeroed(count, size), count && size);
}

extern "C" void *realloc(void *ptr, size_t size) {
    return checked_result(next_allocator_found().resize(ptr, size), size != 0);
}

extern "C" void *memalign(size_t alignment, size_t size) {
    return checked_result(next_allocator_found().aligned(alignment, size), size != 0);
}

// In the C library these three are memalign with other arguments.
extern "C" void *aligned_alloc(size_t alignment, size_t size) { return memalign(alignment, size); }
extern "C" void *valloc(size_t size) { return memalign(static_cast<size_t>(getpagesize()), size); }
extern "C" void *pvalloc(size_t size) {
    size_t page = static_cast<size_t>(getpagesize());
    if (size > SIZE_MAX - (page - 1)) {
        errno = ENOMEM;
        return checked_result(nullptr, true);
    }
    return memalign(page, (size + page - 1) & ~(page - 1));
}

extern "C" int posix_memalign(void **out, size_t alignment, size_t size) {
    int rc = next_allocator_found().aligned_out(out, alignment, size);
    if (rc == ENOMEM)
        checked_result(nullptr, size != 0);
    return rc;
}

#else

namespace {

void *libc_zeroed(size_t count, size_t size) { return std::calloc(count, size); }
void *libc_resize(void *ptr, size_t size) { return std::realloc(ptr, size); }

}  // namespace

#endif

namespace {

void *cgraph_alloc(void *, size_t size) { return checked_alloc(size); }

// cgraph counts on a grown block's new part being zero, as its own
// discipline leaves it.
void *cgraph_resize(void *, void *ptr, size_t old_size, size_t new_size) {
    auto *p = static_cast<char *>(checked_realloc(ptr, new_size));
    if (new_size > old_size)
        std::memset(p + old_size, 0, new_size - old_size);
    return p;
}

}  // namespace

void memory_policy_install() {
#ifndef SANITIZER_ALLOCATOR
    checking = true;
#endif
    std::set_new_handler(out_of_memory);
    cgraph_set_allocator(cgraph_alloc, cgraph_resize);
}

void *checked_alloc(size_t size) {
    void *p = libc_zeroed(1, size ? size : 1);
    if (!p)
        out_of_memory();
    return p;
}

void *checked_realloc(void *ptr, size_t size) {
    void *p = libc_resize(ptr, size ? size : 1);
    if (!p)
        out_of_memory();
    return p;
}
