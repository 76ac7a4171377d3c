#include "dot_io.h"

#include "cgraph_boundary.h"
#include "gvc_boundary.h"
#include "ingraphs.h"
#include "output.h"
#include "program.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <map>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace {

// The arguments after the program name, as they were before gvc parsed
// them: gvc rewrites the vector.  The strings themselves stay in place.
std::vector<const char *> &arguments = *new std::vector<const char *>;
// The context between dot_open_outputs and dot_flush_outputs: gvc may end
// the process in there, after a failed write, and its files are still told.
GVC_t *rendering = nullptr;

// The library's reads: cgraph's error level as it was before the read under
// way (see dot_read_begin), whether the reader's next call is the first of
// a stream, and whether the stream being read is to end.
int earlier_errors = 0;
bool stream_start = true;
bool stream_ended = false;
bool first_piece = false;  // the next piece read is the stream's first
// A NUL byte met in the read (reported then), and whether the scanner asked
// for more text after a piece cut at one: the graph lacks what followed.
bool nul_seen = false;
bool nul_pending = false;
bool nul_cut = false;

// The name of a stream the library is reading: "<stdin>", or the argument
// of argv that names the same file.
const char *input_name(FILE *f) {
    if (f == stdin)
        return "<stdin>";
    struct stat open_file, named;
    if (fstat(fileno(f), &open_file) == 0)
        for (const char *arg : arguments)
            if (stat(arg, &named) == 0 && named.st_dev == open_file.st_dev &&
                named.st_ino == open_file.st_ino)
                return arg;
    return "input";
}

int library_afread(void *chan, char *buf, int bufsize) {
    auto *f = static_cast<FILE *>(chan);
    if (stream_ended) {
        stream_ended = false;
        stream_start = true;
        return 0;
    }
    // The library opens the next input, and may report one it cannot open,
    // between its reads: the errors that count against a read are those
    // from its stream's first piece on.  An error reported since the last
    // piece ended the parse, and gvc leaves a stream whose read failed
    // without reading it to its end: this piece is the next stream's first.
    if (stream_start || agerrors() >= AGERR) {
        stream_start = false;
        first_piece = true;
        nul_seen = nul_pending = nul_cut = false;
        earlier_errors = std::max(earlier_errors, read_errors_begin());
        // As in the filters' reader: read while it is written, it never ends.
        if (input_is_output(f)) {
            read_failed(input_name(f), "same file as the standard output");
            stream_start = true;
            return 0;
        }
        // The scanner carries its state from one stream into the next: a
        // comment left open at the end of the last one would swallow this
        // one.  An empty comment first closes it, and is nothing otherwise.
        constexpr char close_comment[] = "/**/";
        if (bufsize > static_cast<int>(sizeof close_comment)) {
            std::memcpy(buf, close_comment, sizeof close_comment);
            return static_cast<int>(sizeof close_comment) - 1;
        }
    }
    if (nul_pending)
        nul_cut = true;
    bool nul;
    int text = read_input_piece(f, buf, bufsize, &nul, first_piece);
    first_piece = false;
    if (text == 0 && !nul) {
        int err = errno;
        stream_start = true;
        if (std::ferror(f)) {
            read_failed(input_name(f), std::strerror(err ? err : EIO));
            std::clearerr(f);
        }
        nul_seen = false;
        return 0;
    }
    if (nul) {
        // Once per read, which a piece that starts with the NUL ends.
        if (!nul_seen)
            read_failed(input_name(f), "NUL byte in input");
        nul_seen = nul_pending = text > 0;
        if (text == 0)
            stream_start = true;
    }
    return text;
}

bool draws_on_x_display(const char *format) {
    std::string_view name(format ? format : "");
    name = name.substr(0, name.find(':'));
    return name == "x11" || name == "xlib";
}

// Opens and closes the default display through the X library that the
// plug-in itself uses.  Without that library the plug-in cannot load
// either, and the library reports that itself.
bool x_display_opens() {
    void *x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (!x11)
        return true;
    using open_display = void *(*)(const char *);
    using close_display = int (*)(void *);
    auto opener = reinterpret_cast<open_display>(dlsym(x11, "XOpenDisplay"));
    auto closer = reinterpret_cast<close_display>(dlsym(x11, "XCloseDisplay"));
    bool opened = true;
    if (opener && closer) {
        void *display = opener(nullptr);
        opened = display != nullptr;
        if (display)
            closer(display);
    }
    dlclose(x11);
    return opened;
}

// The name gvc gives the "-O" file of format for a graph of input: the
// input's name ("noname.gv" for the standard input), ".N" for the Nth graph
// of the file from the second on, and the format's parts last to first
// ("svg:cairo": ".cairo.svg").
std::string auto_output_name(const char *input, int graph_index, std::string_view format) {
    std::string name = input ? input : "noname.gv";
    if (graph_index > 0)
        (name += ".") += std::to_string(graph_index + 1);
    for (size_t colon; (colon = format.rfind(':')) != std::string_view::npos;
         format = format.substr(0, colon))
        (name += ".") += format.substr(colon + 1);
    return (name += ".") += format;
}

// Jobs that write their drawing to a file ("-o", or named by "-O"), and not
// on a display.
bool writes_file(GVC_t *gvc, const GVJ_t *job) {
    return job->output_filename ||
           (gvc_head(gvc).common.auto_outfile_names && !draws_on_x_display(job->output_langname));
}

// The "-O" names given, one for each job, kept while gvc holds them.
std::map<const GVJ_t *, std::string> &auto_names = *new std::map<const GVJ_t *, std::string>;

// Runs before the output's own exit check, which reports the files.
void flush_at_exit() {
    if (rendering)
        dot_flush_outputs(rendering);
}

}  // namespace

void dot_io_begin(int argc, char **argv) {
    arguments.assign(argv + std::min(argc, 1), argv + argc);
    cgraph_set_reader(library_afread);
    // gvc ends the process itself after a failed write; the reason of a
    // failure on a file must still be told.
    std::atexit(flush_at_exit);
}

void dot_read_begin() { earlier_errors = read_errors_begin(); }

bool dot_read_end(bool got_graph) {
    bool failed = read_errors_end(earlier_errors) || nul_cut;
    earlier_errors = 0;
    if (failed && got_graph) {
        // What the scanner holds of the stream goes, and its next read
        // meets the end.
        cgraph_reset_scanner();
        stream_ended = true;
    }
    return failed;
}

void dot_open_outputs(GVC_t *gvc) {
    rendering = gvc;
    const gvc_context_head &head = gvc_head(gvc);
    std::vector<GVJ_t *> opening;
    for (GVJ_t *job = gvjobs_first(gvc); job; job = job->next) {
        if (job->output_file || !writes_file(gvc, job))
            continue;
        // Under "-O" (which makes gvc drop every "-o") gvc would name the
        // file as it opens it, and empty it with no further check: it is
        // named here, as gvc names it, and checked against the inputs
        // before any of the graph's files is made.
        if (head.common.auto_outfile_names) {
            const gvc_graph_record *drawn = head.current;
            job->output_filename =
                (auto_names[job] = auto_output_name(drawn ? drawn->input_filename : nullptr,
                                                    drawn ? drawn->graph_index : 0, job->output_langname))
                    .c_str();
            output_refuse_input(job->output_filename);
        }
        opening.push_back(job);
    }
    for (GVJ_t *job : opening)
        job->output_file = output_open(job->output_filename);
}

void dot_flush_outputs(GVC_t *gvc) {
    rendering = nullptr;
    for (GVJ_t *job = gvjobs_first(gvc); job; job = job->next)
        if (job->output_file && job->output_filename)
            output_flush_foreign(job->output_file, job->output_filename);
}

void dot_refuse_inputs_as_outputs(GVC_t *gvc) {
    const gvc_context_head &head = gvc_head(gvc);
    std::vector<const char *> inputs;
    for (char **name = head.input_filenames; name && *name; ++name)
        inputs.push_back(*name);
    // Without any, the standard input is read.
    output_note_inputs(inputs, inputs.empty());
    if (inputs.empty())
        inputs.push_back(nullptr);
    bool standard_output_written = false;
    for (GVJ_t *job = gvjobs_first(gvc); job; job = job->next) {
        if (job->output_filename)
            output_refuse_input(job->output_filename);
        if (head.common.auto_outfile_names) {
            // The first graph's names; those of later graphs are checked as
            // they are opened, the inputs staying noted.
            for (const char *input : inputs)
                output_refuse_input(auto_output_name(input, 0, job->output_langname).c_str());
        }
        standard_output_written = standard_output_written || !writes_file(gvc, job);
    }
    // With "-o" alone, the drawings after the first go to the standard
    // output: gvc forgets the name once the file is closed.
    if (!standard_output_written && head.common.auto_outfile_names)
        output_standard_output_unused();
}

bool dot_displays_available(GVC_t *gvc) {
    for (GVJ_t *job = gvjobs_first(gvc); job; job = job->next) {
        if (!draws_on_x_display(job->output_langname) || x_display_opens())
            continue;
        const char *display = std::getenv("DISPLAY");
        if (display && *display)
            std::fprintf(stderr, "%s: -T%s: can't open X display \"%s\"\n", program_name(),
                         job->output_langname, display);
        else
            std::fprintf(stderr, "%s: -T%s: can't open an X display (DISPLAY is not set)\n", program_name(),
                         job->output_langname);
        return false;
    }
    return true;
}
