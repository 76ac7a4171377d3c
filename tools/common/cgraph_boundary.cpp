#include "cgraph_boundary.h"

#include <cstdio>
#include <cstring>

// Not declared in cgraph's headers: the generated scanner's own teardown.
extern "C" int aaglex_destroy(void);

void cgraph_reset_scanner() { aaglex_destroy(); }

void cgraph_set_reader(int (*afread)(void *, char *, int)) { AgIoDisc.afread = afread; }

namespace {

constexpr size_t long_token = 8192;

// Where the character that str[at] belongs to starts, when str[at] lies
// inside a well-formed UTF-8 sequence; otherwise at itself.  Text in a
// one-byte encoding may be cut anywhere, and rarely looks like UTF-8.
size_t utf8_char_start(const char *str, size_t at, size_t len) {
    auto continues = [str](size_t i) { return (static_cast<unsigned char>(str[i]) & 0xC0) == 0x80; };
    if (at >= len || !continues(at))
        return at;
    for (size_t back = 1; back <= 3 && back <= at; ++back) {
        if (continues(at - back))
            continue;
        auto lead = static_cast<unsigned char>(str[at - back]);
        size_t bytes = lead >= 0xF8 ? 0 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
        size_t first = at - back;
        if (bytes <= back || first + bytes > len)
            return at;
        for (size_t i = at + 1; i < first + bytes; ++i)
            if (!continues(i))
                return at;
        return first;
    }
    return at;
}

// The default discipline's channel is a stdio stream.  Most tokens are a few
// bytes (names, "->", ";"), for which putting them a byte at a time costs a
// third of fputs's call; longer ones go in one fwrite.
int put_bytes(void *chan, const char *str, size_t len) {
    auto *f = static_cast<FILE *>(chan);
    if (len > 24)
        return fwrite_unlocked(str, 1, len, f) == len ? 0 : EOF;
    for (size_t i = 0; i < len; ++i)
        if (putc_unlocked(str[i], f) == EOF)
            return EOF;
    return 0;
}

int put_pieces(void *chan, const char *str, size_t len) {
    size_t start = 0;
    while (len - start > long_token) {
        size_t end = utf8_char_start(str, start + long_token, len);
        // Never split an escape: break only after an even run of backslashes.
        size_t run = 0;
        while (run < end - start && str[end - 1 - run] == '\\')
            ++run;
        if (run % 2)
            --end;
        if (put_bytes(chan, str + start, end - start) == EOF || put_bytes(chan, "\\\n", 2) == EOF)
            return EOF;
        start = end;
    }
    return put_bytes(chan, str + start, len - start);
}

int put_token(void *chan, const char *str) {
    size_t len = std::strlen(str);
    if (len <= long_token || str[0] == '<')  // HTML strings have no continuation
        return put_bytes(chan, str, len);
    if (str[0] == '"')
        return put_pieces(chan, str, len);
    // A long bare name or number means the same quoted.
    if (put_bytes(chan, "\"", 1) == EOF || put_pieces(chan, str, len) == EOF)
        return EOF;
    return put_bytes(chan, "\"", 1);
}

}  // namespace

void cgraph_split_long_strings() { AgIoDisc.putstr = put_token; }

void cgraph_set_allocator(void *(*alloc)(void *, size_t), void *(*resize)(void *, void *, size_t, size_t)) {
    AgMemDisc.alloc = alloc;
    AgMemDisc.resize = resize;
}
