// The allocation policy: no allocation ever hands back null.  When memory
// runs out the program reports it once, in its own words, and ends with its
// failure status (out_of_memory), never with a signal from a library that
// went on with a null pointer.
#include "cgraph_boundary.h"
#include "program.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <new>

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
next_allocator next;

int libc_posix_memalign(void **out, size_t alignment, size_t size) {
    void *p = __libc_memalign(alignment, size);
    if (!p)
        return ENOMEM;
    *out = p;
    return 0;
}

const next_allocator bootstrap{__libc_malloc, __libc_calloc, __libc_realloc, __libc_memalign,
                               libc_posix_memalign};
bool resolving = false;

// While the lookup runs (the dynamic linker may itself allocate), the C
// library's entry points serve.
const next_allocator &next_allocator_found() {
    if (!next.plain && !resolving) {
        resolving = true;
        next_allocator found{
            reinterpret_cast<void *(*)(size_t)>(dlsym(RTLD_NEXT, "malloc")),
            reinterpret_cast<void *(*)(size_t, size_t)>(dlsym(RTLD_NEXT, "calloc")),
            reinterpret_cast<void *(*)(void *, size_t)>(dlsym(RTLD_NEXT, "realloc")),
            reinterpret_cast<void *(*)(size_t, size_t)>(dlsym(RTLD_NEXT, "memalign")),
            reinterpret_cast<int (*)(void **, size_t, size_t)>(dlsym(RTLD_NEXT, "posix_memalign")),
        };
        if (!found.plain || !found.zeroed || !found.resize || !found.aligned || !found.aligned_out)
            found = bootstrap;
        next = found;
        resolving = false;
    }
    return next.plain ? next : bootstrap;
}

// Before memory_policy_install, a null result is handed back as usual.
bool checking = false;

void *libc_zeroed(size_t count, size_t size) { return next_allocator_found().zeroed(count, size); }
void *libc_resize(void *ptr, size_t size) { return next_allocator_found().resize(ptr, size); }

}  // namespace

extern "C" void *malloc(size_t size) {
    void *p = next_allocator_found().plain(size);
    if (!p && size && checking)
        out_of_memory();
    return p;
}

extern "C" void *calloc(size_t count, size_t size) {
    void *p = next_allocator_found().zeroed(count, size);
    if (!p && count && size && checking)
        out_of_memory();
    return p;
}

extern "C" void *realloc(void *ptr, size_t size) {
    void *p = next_allocator_found().resize(ptr, size);
    if (!p && size && checking)
        out_of_memory();
    return p;
}

extern "C" void *memalign(size_t alignment, size_t size) {
    void *p = next_allocator_found().aligned(alignment, size);
    if (!p && size && checking)
        out_of_memory();
    return p;
}

// The C library's aligned_alloc is memalign under another name.
extern "C" void *aligned_alloc(size_t alignment, size_t size) { return memalign(alignment, size); }

extern "C" int posix_memalign(void **out, size_t alignment, size_t size) {
    int rc = next_allocator_found().aligned_out(out, alignment, size);
    if (rc == ENOMEM && size && checking)
        out_of_memory();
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

void new_failed() { out_of_memory(); }

}  // namespace

void memory_policy_install() {
#ifndef SANITIZER_ALLOCATOR
    checking = true;
#endif
    std::set_new_handler(new_failed);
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

char *checked_strdup(const char *s) {
    size_t n = std::strlen(s) + 1;
    return static_cast<char *>(std::memcpy(checked_alloc(n), s, n));
}
