#include "ingraphs.h"

#include "cgraph_boundary.h"
#include "cgraph_util.h"
#include "output.h"
#include "process_guard.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace {

// open and close are fixed; ingraphs_new_reader fills in the rest.
ingdisc program_disc = {open_input, nullptr, close_input, nullptr};

// Discipline copies, reachable until the process ends (and leak checkers quiet).
std::vector<std::unique_ptr<ingdisc>> disc_copies;

const char *current_name = "<stdin>";  // the input being read
int failures = 0;                      // inputs that opened but could not be read

// A NUL byte ends the text of its line, and with it the input: a graph
// complete before it is whole, but one that the scanner asked for more text
// for after the cut (nul_cut) lacks what followed the NUL.
bool nul_seen = false;
bool nul_pending = false;  // the last piece handed out was cut at a NUL
bool nul_cut = false;

void forget_nul() { nul_seen = nul_pending = nul_cut = false; }

// The next piece is the first of its input.
bool input_begins = true;

// fgets's target.  Every byte fgets has not written holds a newline, so
// the first newline in it ends the piece: either the piece's own last byte
// (the terminating NUL follows it) or the first byte past the terminator.
std::vector<char> piece;

int checked_afread(void *chan, char *buf, int bufsize) {
    if (nul_pending)
        nul_cut = true;
    bool nul;
    int text = read_input_piece(static_cast<FILE *>(chan), buf, bufsize, &nul, input_begins);
    input_begins = false;
    if (nul) {
        nul_seen = true;
        nul_pending = text > 0;
    }
    return text;
}

// Whether the stream being read has been compared with the output.
bool stream_checked = false;

}  // namespace

int read_input_piece(FILE *f, char *buf, int bufsize, bool *nul, bool at_start) {
    *nul = false;
    if (bufsize < 2)
        return 0;
    // Room for bufsize bytes, and past them two newlines that are never
    // written: the first newline and the byte after it are always there.
    auto size = static_cast<size_t>(bufsize);
    if (piece.size() < size + 2)
        piece.assign(size + 2, '\n');
    errno = 0;
    if (!std::fgets(piece.data(), bufsize, f)) {
        // After an error the buffer's contents are undefined.
        std::fill(piece.begin(), piece.end(), '\n');
        return 0;
    }
    const char *start = piece.data();
    const char *first = static_cast<const char *>(std::memchr(start, '\n', piece.size()));
    auto length = static_cast<size_t>(first[1] == '\0' ? first + 1 - start : first - 1 - start);
    // Some editors begin a UTF-8 file with a byte-order mark, which is no
    // part of the graph's text.
    constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";
    size_t skip = 0;
    if (at_start && std::string_view(start, length).starts_with(byte_order_mark))
        skip = byte_order_mark.size();
    size_t text = strnlen(start + skip, length - skip);
    std::memcpy(buf, start + skip, text);
    buf[text] = '\0';
    std::memset(piece.data(), '\n', length + 1);
    *nul = skip + text < length;
    // A mark alone in its piece is not the stream's end.
    if (skip && text == 0 && !*nul)
        return read_input_piece(f, buf, bufsize, nul, false);
    return static_cast<int>(text);
}

int read_errors_begin() { return agreseterrors(); }

bool read_errors_end(int earlier) {
    bool raised = agerrors() >= AGERR;
    // cgraph keeps the highest level reported and has no call that sets it:
    // an error message that goes nowhere puts it back.
    if (earlier >= AGERR && !raised) {
        agusererrf was = agseterrf([](char *) { return 0; });
        agerr(AGERR, "%s", "");
        agseterrf(was);
    }
    return raised;
}

void read_failed(const char *name, const char *reason) {
    std::fprintf(stderr, "Can't read %s: %s\n", name, reason);
    ++failures;
}

int read_failures() { return failures; }

void *open_input(char *name) { return std::fopen(name, "r"); }

Agraph_t *read_input(void *fp) {
    auto *f = static_cast<FILE *>(fp);
    if (!stream_checked) {
        stream_checked = true;
        if (input_is_output(f)) {
            read_failed(current_name, "same file as the standard output");
            return nullptr;
        }
    }
    int earlier = read_errors_begin();
    errno = 0;
    Agraph_t *g = agread(f, nullptr);
    // A graph cgraph reported an error for, or whose text a NUL byte cut
    // short, is incomplete: it ends its input as an empty read does.
    if ((read_errors_end(earlier) || nul_cut) && g) {
        agclose(g);
        g = nullptr;
    }
    if (g)
        return g;
    // A stream that fails underneath cgraph looks to it like an empty input;
    // report it rather than let it pass as a successful run.
    if (std::ferror(f)) {
        read_failed(current_name, std::strerror(errno ? errno : EIO));
        std::clearerr(f);
    } else if (nul_seen) {
        read_failed(current_name, "NUL byte in input");
    }
    forget_nul();
    return nullptr;
}

Agraph_t *read_named_input(FILE *f, const char *name) {
    cgraph_set_reader(checked_afread);
    current_name = name;
    agsetfile(mutable_str(name));
    forget_nul();
    input_begins = true;
    // Read whole before anything is written, the graph would still be
    // written over what follows it in its file.
    stream_checked = false;
    Agraph_t *g = read_input(f);
    // Nothing reads on after this graph: a NUL byte on its last line, even
    // past its end, is told here or never.
    if (g && nul_seen) {
        read_failed(name, "NUL byte in input");
        forget_nul();
        agclose(g);
        return nullptr;
    }
    return g;
}

int close_input(void *fp) { return std::fclose(static_cast<FILE *>(fp)); }

ingraphs_seq *ingraphs_new_reader(ingraphs_seq *sp, char **files, Agraph_t *(*readf)(void *)) {
    if (!program_disc.default_stream)
        program_disc.default_stream = stdin;
    cgraph_set_reader(checked_afread);
    program_disc.read = readf;
    return ingraphs_new(sp, files, &program_disc);
}

ingraphs_seq *ingraphs_new(ingraphs_seq *sp, char **files, const ingdisc *disc) {
    *sp = {files, 0, nullptr, nullptr, 0};
    if (!disc->open || !disc->read || !disc->close || !disc->default_stream) {
        std::fputs("ingraphs: NULL field in ingdisc argument\n", stderr);
        return nullptr;
    }
    sp->disc = disc_copies.emplace_back(std::make_unique<ingdisc>(*disc)).get();
    return sp;
}

const char *ingraphs_file_name(const ingraphs_seq *sp) {
    const char *entry = sp->files ? sp->files[sp->pos - 1] : "-";
    return entry[0] == '-' ? "<stdin>" : entry;
}

void ingraphs_next_file(ingraphs_seq *sp) {
    void *stream = nullptr;
    if (!sp->files) {
        if (sp->pos++ == 0)
            stream = sp->disc->default_stream;
    } else {
        while (char *entry = sp->files[sp->pos++]) {
            // A '-' once the default stream is closed is an empty input.
            stream = entry[0] == '-' ? sp->disc->default_stream : sp->disc->open(entry);
            if (stream)
                break;
            if (entry[0] != '-') {
                std::fprintf(stderr, "Can't open %s\n", entry);
                ++sp->errors;
            }
        }
    }
    sp->stream = stream;
    if (!stream)
        return;
    // Each stream starts afresh: the scanner's state and any rest of a line.
    cgraph_reset_scanner();
    forget_nul();
    input_begins = true;
    stream_checked = false;
    current_name = ingraphs_file_name(sp);
    agsetfile(mutable_str(current_name));
}

Agraph_t *ingraphs_next(ingraphs_seq *sp) {
    stack_phase reading("reading");
    for (;;) {
        if (sp->stream) {
            if (Agraph_t *g = sp->disc->read(sp->stream))
                return g;
            if (sp->files) {
                sp->disc->close(sp->stream);
                // A closed default stream must never be handed out again.
                if (sp->stream == sp->disc->default_stream)
                    sp->disc->default_stream = nullptr;
            }
            sp->stream = nullptr;
        }
        ingraphs_next_file(sp);
        if (!sp->stream)
            return nullptr;
    }
}

int ingraphs_errors(const ingraphs_seq *sp) { return sp->errors + failures; }
