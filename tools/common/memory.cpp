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

// The entry points are defined here (glib's slice allocator, under the font
// libraries, uses posix_memalign and aborts when it fails).  Each finds the
// next definition of its name as the dynamic linker would (a memory checker
// stays in use), on first use: allocations start before our constructors.
extern "C" {
void *__libc_malloc(size_t);
void *__libc_calloc(size_t, size_t);
void *__libc_realloc(void *, size_t);
void *__libc_memalign(size_t, size_t);
}

namespace {

int libc_posix_memalign(void **out, size_t alignment, size_t size) {
    void *p = __libc_memalign(alignment, size);
    if (!p)
        return ENOMEM;
    *out = p;
    return 0;
}

// dlsym may itself allocate: while a thread looks an entry point up, the C
// library's own serve its allocations.  Threads that race to a lookup (a
// plug-in's library may start some) all find and store the same entry.
thread_local bool resolving = false;

template <class F>
[[gnu::noinline]] F look_up(std::atomic<F> &found, const char *name, F bootstrap) {
    if (resolving)
        return bootstrap;
    resolving = true;
    auto f = reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
    resolving = false;
    found.store(f ? f : bootstrap, std::memory_order_release);
    return f ? f : bootstrap;
}

template <class F>
F next(std::atomic<F> &found, const char *name, F bootstrap) {
    F f = found.load(std::memory_order_acquire);
    return f ? f : look_up(found, name, bootstrap);
}

std::atomic<void *(*)(size_t)> next_malloc;
std::atomic<void *(*)(size_t, size_t)> next_calloc;
std::atomic<void *(*)(void *, size_t)> next_realloc;
std::atomic<void *(*)(size_t, size_t)> next_memalign;
std::atomic<int (*)(void **, size_t, size_t)> next_posix_memalign;

// Before memory_policy_install, a null result is handed back as usual.
bool checking = false;

// wanted: a block of non-zero size was asked for.
void *checked_result(void *p, bool wanted) {
    if (!p && wanted && checking)
        out_of_memory();
    return p;
}

}  // namespace

extern "C" void *malloc(size_t size) {
    return checked_result(next(next_malloc, "malloc", __libc_malloc)(size), size != 0);
}

extern "C" void *calloc(size_t count, size_t size) {
    return checked_result(next(next_calloc, "calloc", __libc_calloc)(count, size), count && size);
}

extern "C" void *realloc(void *ptr, size_t size) {
    return checked_result(next(next_realloc, "realloc", __libc_realloc)(ptr, size), size != 0);
}

extern "C" void *memalign(size_t alignment, size_t size) {
    return checked_result(next(next_memalign, "memalign", __libc_memalign)(alignment, size), size != 0);
}

extern "C" int posix_memalign(void **out, size_t alignment, size_t size) {
    int rc = next(next_posix_memalign, "posix_memalign", libc_posix_memalign)(out, alignment, size);
    if (rc == ENOMEM)
        checked_result(nullptr, size != 0);
    return rc;
}

// In the C library these three are memalign with other arguments.
extern "C" void *aligned_alloc(size_t alignment, size_t size) { return memalign(alignment, size); }
extern "C" void *valloc(size_t size) { return memalign(static_cast<size_t>(getpagesize()), size); }
extern "C" void *pvalloc(size_t size) {
    auto page = static_cast<size_t>(getpagesize());
    if (size > SIZE_MAX - (page - 1)) {
        errno = ENOMEM;
        return checked_result(nullptr, true);
    }
    return memalign(page, (size + page - 1) & ~(page - 1));
}

#else

namespace {

// A sanitizer's allocator may hand back null: cgraph, which never checks,
// allocates through these instead.  It counts on new memory being zero, as
// its own discipline leaves it.
void *cgraph_resize(void *, void *ptr, size_t old_size, size_t new_size) {
    auto *p = static_cast<char *>(std::realloc(ptr, new_size ? new_size : 1));
    if (!p)
        out_of_memory();
    if (new_size > old_size)
        std::memset(p + old_size, 0, new_size - old_size);
    return p;
}

void *cgraph_alloc(void *heap, size_t size) { return cgraph_resize(heap, nullptr, 0, size); }

}  // namespace

#endif

void memory_policy_install() {
    std::set_new_handler(out_of_memory);
#ifndef SANITIZER_ALLOCATOR
    checking = true;
#else
    cgraph_set_allocator(cgraph_alloc, cgraph_resize);
#endif
}
