/* Loaded into a program under test (LD_PRELOAD): its allocations succeed
   until FAIL_AFTER of them have been made, and fail from then on.  The
   programs' own malloc looks the next one up, which is this. */
#include <stddef.h>
#include <stdlib.h>

void *__libc_malloc(size_t);
void *__libc_calloc(size_t, size_t);
void *__libc_realloc(void *, size_t);

static long left = -2; /* -2: not read yet; -1: no limit */

static int refuse(void) {
    if (left == -2) {
        const char *s = getenv("FAIL_AFTER");
        left = s ? atol(s) : -1;
    }
    if (left < 0)
        return 0;
    if (left == 0)
        return 1;
    --left;
    return 0;
}

void *malloc(size_t n) { return refuse() ? NULL : __libc_malloc(n); }
void *calloc(size_t c, size_t n) { return refuse() ? NULL : __libc_calloc(c, n); }
void *realloc(void *p, size_t n) { return refuse() ? NULL : __libc_realloc(p, n); }
