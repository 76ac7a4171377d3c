#include "ingraphs.h"

#include "cgraph_boundary.h"
#include "cgraph_util.h"
#include "outfiles.h"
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

// cgraph's own reader hands the scanner one line at a time (as fgets
// reads it: through a newline, or as much as the scanner's buffer takes),
// and the scanner sees each piece only up to its first NUL byte; a piece
// that starts with one ends the input.  The rest would be dropped without a
// word.  The reader below hands out exactly the same pieces, from whole
// lines read with getdelim (which, unlike fgets, tells where a line ends
// even when it holds a NUL), and notes the NUL.
bool nul_seen = false;

// The line being handed out, when the scanner's buffer took only part of it.
struct pending_line {
    void *chan = nullptr;  // stream it came from; another stream discards it
    char *text = nullptr;  // getdelim's buffer, kept for the next line
    size_t capacity = 0;
    size_t length = 0;     // bytes of the line
    size_t taken = 0;      // bytes handed out so far
};
pending_line line;

// Set for a program whose library calls agread itself (see
// ingraphs_check_library_reads): the reader reports a failure where it
// meets it, naming the stream through this, since no caller sees the read end.
const char *(*library_read_name)(FILE *) = nullptr;

void report_library_read(FILE *f, const char *reason) {
    std::fprintf(stderr, "Can't read %s: %s\n", library_read_name(f), reason);
    ++read_failures;
}

int checked_afread(void *chan, char *buf, int bufsize) {
    auto *f = static_cast<FILE *>(chan);
    if (line.chan != chan || line.taken == line.length) {
        line.chan = chan;
        line.length = line.taken = 0;
        ssize_t n = getdelim(&line.text, &line.capacity, '\n', f);
        if (n <= 0) {
            int err = errno;
            // Neither the end nor an error of the stream: the line buffer
            // could not grow.
            if (n < 0 && !std::feof(f) && !std::ferror(f))
                out_of_memory();
            if (library_read_name) {
                if (std::ferror(f)) {
                    report_library_read(f, std::strerror(err));
                    std::clearerr(f);
                }
                nul_seen = false;
            }
            return 0;
        }
        line.length = static_cast<size_t>(n);
    }
    size_t room = bufsize > 1 ? static_cast<size_t>(bufsize - 1) : 0;
    size_t take = std::min(line.length - line.taken, room);
    const char *piece = line.text + line.taken;
    line.taken += take;
    std::memcpy(buf, piece, take);
    buf[take] = '\0';
    if (const void *nul = std::memchr(piece, '\0', take)) {
        // For a library's reads: once per read, which a piece that starts
        // with the NUL ends.
        if (library_read_name && !nul_seen)
            report_library_read(f, "NUL byte in input");
        int text = static_cast<int>(static_cast<const char *>(nul) - piece);
        nul_seen = !library_read_name || text > 0;
        return text;
    }
    return static_cast<int>(take);
}

// Whether the stream being read has been compared with the output.
bool stream_checked = false;

// Each stream starts afresh: the scanner's state and any rest of a line.
void reset_scanner() {
    cgraph_reset_scanner();
    line.chan = nullptr;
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
    // A graph that cgraph reported an error for is incomplete: released
    // unwritten, it ends its input as a read that gave nothing does.
    if (read_errors_end(earlier) && g) {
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
    nul_seen = false;
    return nullptr;
}

Agraph_t *read_named_input(FILE *f, const char *name) {
    cgraph_set_reader(checked_afread);
    current_name = name;
    agsetfile(mutable_str(name));
    nul_seen = false;
    // One graph is read whole before anything is written.
    stream_checked = true;
    Agraph_t *g = read_input(f);
    if (g && nul_seen) {
        std::fprintf(stderr, "Can't read %s: NUL byte in input\n", name);
        ++read_failures;
        nul_seen = false;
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

int ingraphs_read_failures() { return read_failures; }
