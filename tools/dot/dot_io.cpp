#include "dot_io.h"

#include "gvc_boundary.h"
#include "ingraphs.h"
#include "outfiles.h"
#include "output.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <functional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const char *prog_name = "dot";
// The arguments after the program name, as they were before gvc parsed
// them: gvc rewrites the vector.  The strings themselves stay in place.
std::vector<const char *> &arguments = *new std::vector<const char *>;

// One checked stream.  Kept until the process ends (a run opens a handful),
// since stdio may still flush one after every destructor has run.
struct checked_output {
    int fd;
    std::string file_name;  // empty: the standard output
    FILE *stream = nullptr;
    int error = 0;          // reason of the first failure, 0 while none
    bool reported = false;
    bool open = true;
};
std::vector<checked_output *> &outputs = *new std::vector<checked_output *>;
int failed_files = 0;
// The context between dot_open_outputs and dot_flush_outputs: gvc may end
// the process in there, after a failed write, and its files are still told.
GVC_t *rendering = nullptr;

void note(checked_output *o, int err) {
    if (!o->error)
        o->error = err ? err : EIO;
    if (o->file_name.empty())
        output_note_failure(o->stream, o->error);
}

void report(checked_output *o) {
    if (o->file_name.empty() || !o->error || o->reported)
        return;
    o->reported = true;
    ++failed_files;
    output_report_failure(o->file_name.c_str(), o->error);
}

ssize_t checked_write(void *cookie, const char *buf, size_t size) {
    auto *o = static_cast<checked_output *>(cookie);
    size_t done = 0;
    while (done < size) {
        ssize_t n = write(o->fd, buf + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            note(o, n < 0 ? errno : EIO);
            break;  // less than size: stdio marks the stream failed
        }
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

int checked_close(void *cookie) {
    auto *o = static_cast<checked_output *>(cookie);
    o->open = false;
    // EBADF: the descriptor was closed from the start; a write to it would
    // have failed and been noted first.
    if (close(o->fd) != 0 && errno != EBADF)
        note(o, errno);
    report(o);
    errno = o->error;
    return o->error ? -1 : 0;
}

bool is_checked(FILE *f) {
    for (checked_output *o : outputs)
        if (o->open && o->stream == f)
            return true;
    return false;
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

void finish_at_exit() {
    if (rendering)
        dot_flush_outputs(rendering);
    dot_finish_outputs();
}

}  // namespace

const char *dot_input_name(FILE *f) {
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

void dot_io_begin(const char *program_name, int argc, char **argv) {
    prog_name = program_name;
    arguments.assign(argv + std::min(argc, 1), argv + argc);
    ingraphs_check_library_reads(dot_input_name);
    // glibc lets a program replace its standard output; gvc reads the
    // variable each time it starts writing there.
    if (FILE *out = dot_checked_stream(STDOUT_FILENO, nullptr)) {
        setvbuf(out, nullptr, isatty(STDOUT_FILENO) ? _IOLBF : _IOFBF, BUFSIZ);
        stdout = out;
    }
    // gvc ends the process itself after a failed write; the reason of a
    // failure on a file must still be told.
    std::atexit(finish_at_exit);
}

FILE *dot_checked_stream(int fd, const char *file_name) {
    // A copy: the library may release its own once the file is closed.
    auto *o = new checked_output{fd, file_name ? file_name : ""};
    cookie_io_functions_t io = {nullptr, checked_write, nullptr, checked_close};
    o->stream = fopencookie(o, "w", io);
    if (!o->stream) {
        delete o;
        return nullptr;
    }
    outputs.push_back(o);
    return o->stream;
}

void dot_open_outputs(GVC_t *gvc) {
    rendering = gvc;
    for (GVJ_t *job = gvjobs_first(gvc); job; job = job->next) {
        if (!job->output_filename || job->output_file)
            continue;
        int fd = open(job->output_filename, O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (fd < 0)
            continue;
        if (FILE *f = dot_checked_stream(fd, job->output_filename))
            job->output_file = f;
        else
            close(fd);
    }
}

void dot_flush_outputs(GVC_t *gvc) {
    rendering = nullptr;
    for (GVJ_t *job = gvjobs_first(gvc); job; job = job->next) {
        FILE *f = job->output_file;
        if (!f || !job->output_filename || f == stdout || is_checked(f))
            continue;
        errno = 0;
        if (std::fflush(f) != 0 || std::ferror(f)) {
            ++failed_files;
            output_report_failure(job->output_filename, errno ? errno : EIO);
            std::clearerr(f);
        }
    }
}

int dot_finish_outputs() {
    for (checked_output *o : outputs) {
        if (o->open && !o->file_name.empty() && std::fflush(o->stream) != 0)
            note(o, errno);
        report(o);
    }
    return failed_files;
}

void dot_refuse_inputs_as_outputs(GVC_t *gvc) {
    // gvc keeps an -o file name as a pointer into argv: the argument that
    // holds it names an output.  The other arguments that are not options
    // are the inputs; without any, the standard input is read.
    auto holds_output = [gvc](const char *arg) {
        std::less_equal<const char *> at_or_before;  // ordered even across arrays
        for (GVJ_t *job = gvjobs_first(gvc); job; job = job->next)
            if (job->output_filename && at_or_before(arg, job->output_filename) &&
                at_or_before(job->output_filename, arg + std::strlen(arg)))
                return true;
        return false;
    };
    std::vector<const char *> inputs;
    for (const char *arg : arguments)
        if (arg[0] != '-' && !holds_output(arg))
            inputs.push_back(arg);
    outfile_note_input_names(inputs, inputs.empty());
    for (GVJ_t *job = gvjobs_first(gvc); job; job = job->next)
        if (job->output_filename)
            outfile_refuse_input(job->output_filename);
}

bool dot_displays_available(GVC_t *gvc) {
    for (GVJ_t *job = gvjobs_first(gvc); job; job = job->next) {
        if (!draws_on_x_display(job->output_langname) || x_display_opens())
            continue;
        const char *display = std::getenv("DISPLAY");
        if (display && *display)
            std::fprintf(stderr, "%s: -T%s: can't open X display \"%s\"\n", prog_name,
                         job->output_langname, display);
        else
            std::fprintf(stderr, "%s: -T%s: can't open an X display (DISPLAY is not set)\n", prog_name,
                         job->output_langname);
        return false;
    }
    return true;
}
