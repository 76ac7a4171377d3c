#include "ingraphs.h"

#include "cgraph_boundary.h"
#include "cgraph_util.h"
#include "outfiles.h"
#include "process_guard.h"
#include "program.h"
#include "read_errors.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <unistd.h>
#include <vector>

namespace {

// The program's discipline: open and close are fixed, read and the default
// stream are filled in by ingraphs_new_reader.
ingdisc program_disc = {open_input, nullptr, close_input, nullptr};

// Discipline copies live until the process ends; holding them here keeps
// them reachable (and leak checkers quiet) after main's frame is gone.
std::vector<std::unique_ptr<ingdisc>> &disc_copies() {
    static std::vector<std::unique_ptr<ingdisc>> copies;
    return copies;
}

// Name of the input being read, for read-failure messages.
const char *current_name = "<stdin>";
// Inputs that opened but failed while being read (a directory, an I/O error).
int read_failures = 0;

// cgraph's own reader hands the scanner what fgets reads into its buffer
// (through a newline, or as much as the buffer takes), and the scanner
// sees each piece only up to its first NUL byte; a piece that starts with
// one ends the input.  The rest would be dropped without a word.  The
// reader below makes the same fgets call, so the pieces are the same and
// memory stays bounded by the scanner's buffer however long a line is; it
// reads into a buffer of its own, where it can tell that a piece held a NUL.
bool nul_seen = false;
// A NUL byte ends the text of its line, and with it the input: a graph
// complete before it is whole, but one that the scanner asked for more text
// for after the cut (nul_cut) lacks what followed the NUL.
bool nul_pending = false;  // the last piece handed out was cut at a NUL
bool nul_cut = false;

void forget_nul() {
    nul_seen = nul_pending = nul_cut = false;
}

// fgets's target.  Every byte fgets has not written holds a newline, so
// the first newline in it ends the piece: either the piece's own last byte
// (the terminating NUL follows it) or the first byte past the terminator.
std::vector<char> piece;

// Reads a piece as cgraph's reader would with a buffer of size bytes;
// returns its length (0 at the end of the stream or on an error).
size_t read_piece(FILE *f, int size) {
    // Room for size bytes, and past them two newlines that are never
    // written: the first newline and the byte after it are always there.
    if (piece.size() < static_cast<size_t>(size) + 2)
        piece.assign(static_cast<size_t>(size) + 2, '\n');
    if (!std::fgets(piece.data(), size, f)) {
        // After an error the buffer's contents are undefined.
        std::fill(piece.begin(), piece.end(), '\n');
        return 0;
    }
    const char *start = piece.data();
    const char *first = static_cast<const char *>(std::memchr(start, '\n', piece.size()));
    return static_cast<size_t>(first[1] == '\0' ? first + 1 - start : first - 1 - start);
}

// Set for a program whose library calls agread itself (see
// ingraphs_check_library_reads): the reader reports a failure where it
// meets it, naming the stream through this, since no caller sees the read end.
const char *(*library_read_name)(FILE *) = nullptr;

// A library's reads: cgraph's error level as it was before the read under
// way (see ingraphs_library_read_begin), whether the reader's next call is
// the first of a stream, and whether the stream being read is to end.
int library_earlier = 0;
bool library_stream_start = true;
bool library_stream_ended = false;

void report_library_read(FILE *f, const char *reason) {
    std::fprintf(stderr, "Can't read %s: %s\n", library_read_name(f), reason);
    ++read_failures;
}

int checked_afread(void *chan, char *buf, int bufsize) {
    auto *f = static_cast<FILE *>(chan);
    if (library_read_name) {
        if (library_stream_ended) {
            library_stream_ended = false;
            library_stream_start = true;
            return 0;
        }
        // The library opens the next input, and may report one it cannot
        // open, between its reads: the errors that count against a read
        // are those from its stream's first piece on.
        if (library_stream_start) {
            library_stream_start = false;
            forget_nul();
            library_earlier = std::max(library_earlier, read_errors_begin());
            // As in read_input: read while it is written, it never ends.
            if (input_is_output(f)) {
                report_library_read(f, "same file as the standard output");
                library_stream_start = true;
                return 0;
            }
        }
    }
    if (nul_pending)
        nul_cut = true;
    if (bufsize < 2)
        return 0;
    errno = 0;
    size_t length = read_piece(f, bufsize);
    if (length == 0) {
        int err = errno;
        if (library_read_name) {
            library_stream_start = true;
            if (std::ferror(f)) {
                report_library_read(f, std::strerror(err ? err : EIO));
                std::clearerr(f);
            }
            nul_seen = false;
        }
        return 0;
    }
    size_t text = strnlen(piece.data(), length);
    std::memcpy(buf, piece.data(), text);
    buf[text] = '\0';
    std::memset(piece.data(), '\n', length + 1);
    if (text < length) {
        // For a library's reads: once per read, which a piece that starts
        // with the NUL ends.
        if (library_read_name && !nul_seen)
            report_library_read(f, "NUL byte in input");
        nul_seen = !library_read_name || text > 0;
        nul_pending = text > 0;
        if (library_read_name && text == 0)
            library_stream_start = true;
    }
    return static_cast<int>(text);
}

// Whether the stream being read has been compared with the output.
bool stream_checked = false;

// Each stream starts afresh: the scanner's state and any rest of a line.
void reset_scanner() {
    cgraph_reset_scanner();
    forget_nul();
    stream_checked = false;
}

}  // namespace

void *open_input(char *name) { return std::fopen(name, "r"); }

Agraph_t *read_input(void *fp) {
    auto *f = static_cast<FILE *>(fp);
    if (!stream_checked) {
        stream_checked = true;
        if (input_is_output(f)) {
            std::fprintf(stderr, "Can't read %s: same file as the standard output\n", current_name);
            ++read_failures;
            return nullptr;
        }
    }
    int earlier = read_errors_begin();
    errno = 0;
    Agraph_t *g = agread(f, nullptr);
    // A graph that cgraph reported an error for is incomplete, and so is one
    // whose text a NUL byte cut short: released unwritten, it ends its
    // input as a read that gave nothing does.
    if ((read_errors_end(earlier) || nul_cut) && g) {
        agclose(g);
        g = nullptr;
    }
    if (g)
        return g;
    // A stream that fails underneath cgraph looks to it like an empty input;
    // report it rather than let it pass as a successful run.
    if (std::ferror(f)) {
        int err = errno ? errno : EIO;
        std::fprintf(stderr, "Can't read %s: %s\n", current_name, std::strerror(err));
        ++read_failures;
        std::clearerr(f);
    } else if (nul_seen) {
        std::fprintf(stderr, "Can't read %s: NUL byte in input\n", current_name);
        ++read_failures;
    }
    forget_nul();
    return nullptr;
}

Agraph_t *read_named_input(FILE *f, const char *name) {
    cgraph_set_reader(checked_afread);
    current_name = name;
    agsetfile(mutable_str(name));
    forget_nul();
    // One graph is read whole before anything is written.
    stream_checked = true;
    Agraph_t *g = read_input(f);
    // Nothing reads on after this graph: a NUL byte on its last line, even
    // past its end, is told here or never.
    if (g && nul_seen) {
        std::fprintf(stderr, "Can't read %s: NUL byte in input\n", name);
        ++read_failures;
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
    sp->files = files;
    sp->pos = 0;
    sp->stream = nullptr;
    sp->errors = 0;
    sp->disc = nullptr;

    std::unique_ptr<ingdisc> copy(new (std::nothrow) ingdisc);
    if (!copy) {
        std::fputs("ingraphs: out of memory\n", stderr);
        return nullptr;
    }
    if (!disc->open || !disc->read || !disc->close || !disc->default_stream) {
        std::fputs("ingraphs: NULL field in ingdisc argument\n", stderr);
        return nullptr;
    }
    *copy = *disc;
    sp->disc = copy.get();
    try {
        disc_copies().push_back(std::move(copy));
    } catch (const std::bad_alloc &) {
        sp->disc = nullptr;
        std::fputs("ingraphs: out of memory\n", stderr);
        return nullptr;
    }
    return sp;
}

const char *ingraphs_file_name(const ingraphs_seq *sp) {
    if (!sp->files)
        return "<stdin>";
    const char *entry = sp->files[sp->pos - 1];
    return entry[0] == '-' ? "<stdin>" : entry;
}

void ingraphs_next_file(ingraphs_seq *sp) {
    int i = sp->pos++;
    void *stream = nullptr;
    if (sp->files) {
        for (;;) {
            char *entry = sp->files[i];
            if (!entry) {
                sp->stream = nullptr;
                return;
            }
            if (entry[0] == '-') {
                stream = sp->disc->default_stream;
                if (stream)
                    break;
                // Only a default stream closed through an earlier '-' entry
                // is unset here (set-up refuses an unset one): that entry
                // counts as an empty input.
                i = sp->pos++;
                continue;
            }
            stream = sp->disc->open(entry);
            if (stream)
                break;
            std::fprintf(stderr, "Can't open %s\n", entry);
            ++sp->errors;
            i = sp->pos++;
        }
    } else {
        if (i != 0 || !sp->disc->default_stream) {
            sp->stream = nullptr;
            return;
        }
        stream = sp->disc->default_stream;
    }
    reset_scanner();
    current_name = ingraphs_file_name(sp);
    agsetfile(mutable_str(current_name));
    sp->stream = stream;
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

int ingraphs_errors(const ingraphs_seq *sp) { return sp->errors + read_failures; }

ingraphs_seq *ingraphs_operands(ingraphs_seq *sp, int argc, char **argv) {
    char **files = optind < argc ? argv + optind : nullptr;
    if (!ingraphs_new_reader(sp, files, read_input))
        std::exit(program_failure_status());
    return sp;
}

void ingraphs_check_library_reads(const char *(*name_of)(FILE *)) {
    library_read_name = name_of;
    cgraph_set_reader(checked_afread);
}

void ingraphs_library_read_begin() { library_earlier = read_errors_begin(); }

bool ingraphs_library_read_end(bool got_graph) {
    bool failed = read_errors_end(library_earlier) || nul_cut;
    library_earlier = 0;
    if (failed && got_graph) {
        // What the scanner holds of the stream goes, and its next read
        // meets the end.
        cgraph_reset_scanner();
        library_stream_ended = true;
    }
    return failed;
}

int ingraphs_read_failures() { return read_failures; }
