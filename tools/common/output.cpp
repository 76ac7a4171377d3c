#include "output.h"

#include "cgraph_boundary.h"
#include "outfiles.h"
#include "program.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

const char *prog_name = "";
int fail_status = 1;

// First failure seen on each output stream.  cgraph flushes inside agwrite
// and then goes on working, so errno no longer tells the reason by the time
// the program looks: the reason is taken where the write fails.
std::vector<std::pair<FILE *, int>> first_failures;

void note_failure(FILE *f, int err) {
    for (auto &entry : first_failures)
        if (entry.first == f)
            return;
    first_failures.emplace_back(f, err ? err : EIO);
}

int noted_failure(FILE *f) {
    for (auto &entry : first_failures)
        if (entry.first == f)
            return entry.second;
    return 0;
}

int (*cgraph_putstr)(void *, const char *) = nullptr;
int (*cgraph_flush)(void *) = nullptr;

// cgraph's reader takes at most 16 KiB of a string or name per line, but its
// writer puts a whole one on one line: a long attribute value written out
// could not be read back.  Long strings are therefore written quoted, in
// pieces joined by backslash-newline, which the reader removes again; a cut
// falls between characters, so that the text stays well-formed UTF-8.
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

int put_pieces(void *chan, const char *str, size_t len) {
    std::string piece;
    size_t start = 0;
    while (len - start > long_token) {
        size_t end = utf8_char_start(str, start + long_token, len);
        // Never split an escape: break only after an even run of backslashes.
        size_t run = 0;
        while (run < end - start && str[end - 1 - run] == '\\')
            ++run;
        if (run % 2)
            --end;
        piece.assign(str + start, end - start);
        piece += "\\\n";
        if (cgraph_putstr(chan, piece.c_str()) == EOF)
            return EOF;
        start = end;
    }
    return cgraph_putstr(chan, str + start);
}

int put_token(void *chan, const char *str) {
    size_t len = std::strlen(str);
    if (len <= long_token || str[0] == '<')  // HTML strings have no continuation
        return cgraph_putstr(chan, str);
    if (str[0] == '"')
        return put_pieces(chan, str, len);
    // A long bare name or number means the same quoted.
    if (cgraph_putstr(chan, "\"") == EOF || put_pieces(chan, str, len) == EOF)
        return EOF;
    return cgraph_putstr(chan, "\"");
}

int tracked_putstr(void *chan, const char *str) {
    int r = put_token(chan, str);
    if (r == EOF)
        note_failure(static_cast<FILE *>(chan), errno);
    return r;
}

int tracked_flush(void *chan) {
    int r = cgraph_flush(chan);
    if (r == EOF)
        note_failure(static_cast<FILE *>(chan), errno);
    return r;
}

// Flushes f; returns the reason of the first failure on it, or 0.
int flush_error(FILE *f) {
    errno = 0;
    if (std::fflush(f) != 0)
        note_failure(f, errno);
    else if (std::ferror(f))
        note_failure(f, EIO);
    return noted_failure(f);
}


void check_stdout_at_exit() {
    int err = flush_error(stdout);
    errno = 0;
    // Every write that failed has been noted by now.  A standard output
    // that was closed from the start, with nothing written to it (a check
    // only, an -o file), fails only to close (EBADF): nothing was lost.
    if (std::fclose(stdout) != 0 && !err && errno != EBADF)
        err = errno ? errno : EIO;
    if (err) {
        output_report_failure("standard output", err);
        std::fflush(stderr);
        _exit(fail_status);
    }
}

}  // namespace

void output_check_stdout(const char *program_name, int failure_status) {
    prog_name = program_name;
    fail_status = failure_status;
    if (!cgraph_putstr) {
        cgraph_set_writer(tracked_putstr, tracked_flush, &cgraph_putstr, &cgraph_flush);
    }
    std::atexit(check_stdout_at_exit);
}

void output_flush(FILE *f) { flush_error(f); }

bool output_close(FILE *f, const char *file_name) {
    int err = flush_error(f);
    // The address may be reused by a stream opened later.
    std::erase_if(first_failures, [f](const auto &entry) { return entry.first == f; });
    errno = 0;
    if (std::fclose(f) != 0 && !err)
        err = errno ? errno : EIO;
    if (err) {
        output_report_failure(file_name, err);
        return false;
    }
    return true;
}

void output_file_open(output_file *of, const char *file_name) {
    *of = {outfile_open(file_name, of->stream), file_name};
}

bool output_file_close(output_file *of) {
    FILE *f = of->stream;
    of->stream = nullptr;
    return !f || output_close(f, of->name);
}

void output_note_failure(FILE *f, int err) { note_failure(f, err); }

void output_report_failure(const char *what, int err) {
    std::fprintf(stderr, "%s: error writing %s: %s\n", prog_name, what, std::strerror(err));
}
