#include "output.h"

#include "process_guard.h"
#include "program.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One checked stream.  Kept until the process ends (a run opens a handful),
// since stdio may still flush one after every destructor has run.
struct checked_output {
    checked_output *next = nullptr;  // the one made after
    int fd;
    std::string name;  // a copy (a library may release its own); empty: the standard output
    FILE *stream = nullptr;
    int error = 0;     // reason of the first failure, 0 while none
    bool reported = false;
    bool open = true;
};
// In the order they were made.
checked_output *outputs = nullptr;
checked_output **outputs_end = &outputs;
checked_output *standard_output = nullptr;
int failed_files = 0;

void note(checked_output *o, int err) {
    if (!o->error)
        o->error = err ? err : EIO;
}

void report_failure(const char *what, int err) {
    std::fprintf(stderr, "%s: error writing %s: %s\n", program_name(), what, std::strerror(err));
}

void report_file(checked_output *o) {
    if (o->name.empty() || !o->error || o->reported)
        return;
    o->reported = true;
    ++failed_files;
    report_failure(o->name.c_str(), o->error);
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
    report_file(o);
    errno = o->error;
    return o->error ? -1 : 0;
}

checked_output *checked_stream(int fd, const char *name) {
    auto *o = *outputs_end = new checked_output{nullptr, fd, name};
    outputs_end = &o->next;
    cookie_io_functions_t io = {nullptr, checked_write, nullptr, checked_close};
    o->stream = fopencookie(o, "w", io);
    if (!o->stream)
        out_of_memory();
    return o;
}

checked_output *open_output(FILE *f) {
    for (checked_output *o = outputs; o; o = o->next)
        if (o->open && o->stream == f)
            return o;
    return nullptr;
}

void check_at_exit() {
    output_failed_files();
    std::fclose(stdout);  // every failure on the way is noted
    if (standard_output->error) {
        report_failure("standard output", standard_output->error);
        std::fflush(stderr);
        _exit(program_failure_status());
    }
}

std::vector<const char *> input_files;
bool reads_stdin = false;
bool stdout_unused = false;

// Ends the run when out, the regular file open as out_fd (-1: only looked
// up), is one of the inputs (one that cannot be looked up is no file); a
// file created for the purpose is removed.
void refuse_input(const char *name, const struct stat &out, int out_fd, bool created) {
    auto same = [&out](const struct stat &in) { return in.st_dev == out.st_dev && in.st_ino == out.st_ino; };
    struct stat in;
    std::string input;
    for (const char *i : input_files)
        if (input.empty() && stat(i, &in) == 0 && same(in))
            input = std::string("input ") + i;
    // With the standard input closed, out may have taken its place.
    if (input.empty() && reads_stdin && out_fd != STDIN_FILENO && fstat(STDIN_FILENO, &in) == 0 && same(in))
        input = "the standard input";
    if (input.empty())
        return;
    if (created)
        unlink(name);
    if (out_fd >= 0)
        close(out_fd);
    program_fail("output file %s is the same file as %s", name, input.c_str());
}

}  // namespace

void output_begin() {
    // glibc lets a program replace its standard output; gvc reads the
    // variable each time it starts writing there.
    standard_output = checked_stream(STDOUT_FILENO, "");
    setvbuf(standard_output->stream, nullptr, isatty(STDOUT_FILENO) ? _IOLBF : _IOFBF, BUFSIZ);
    stdout = standard_output->stream;
    std::atexit(check_at_exit);
}

void output_note_inputs(const std::vector<const char *> &names, bool stdin_read) {
    input_files = names;
    reads_stdin = stdin_read;
}

FILE *output_open(const char *name) {
    // Opened without truncating: nothing in the file is lost until it is
    // known not to be an input.
    bool created = true;
    int fd = open(name, O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd < 0 && errno == EEXIST) {
        created = false;
        fd = open(name, O_WRONLY | O_CREAT, 0666);
    }
    if (fd < 0)
        return nullptr;
    // Only a regular file loses what it holds; a device or a pipe may well
    // be both the input and the output (a terminal, /dev/null).
    struct stat out;
    if (fstat(fd, &out) == 0 && S_ISREG(out.st_mode)) {
        refuse_input(name, out, fd, created);
        if (!created && ftruncate(fd, 0) != 0) {
            close(fd);
            return nullptr;
        }
    }
    return checked_stream(fd, name)->stream;
}

void output_refuse_input(const char *name) {
    struct stat out;
    if (stat(name, &out) == 0 && S_ISREG(out.st_mode))
        refuse_input(name, out, -1, false);
}

bool output_close(FILE *f) {
    if (f == stdout)
        return true;
    checked_output *o = open_output(f);
    std::fclose(f);
    return !o->error;
}

void output_flush_foreign(FILE *f, const char *name) {
    if (open_output(f))
        return;
    errno = 0;
    if (std::fflush(f) != 0 || std::ferror(f)) {
        ++failed_files;
        report_failure(name, errno ? errno : EIO);
        std::clearerr(f);
    }
}

int output_failed_files() {
    for (checked_output *o = outputs; o; o = o->next) {
        if (o->open && !o->name.empty() && std::fflush(o->stream) != 0)
            note(o, errno);
        report_file(o);
    }
    return failed_files;
}

void output_standard_output_unused() { stdout_unused = true; }

bool input_is_output(FILE *in) {
    struct stat st_in, st_out;
    // With the standard output closed, an input may be opened as descriptor 1.
    int fd = fileno(in);
    return !stdout_unused && fd >= 0 && fd != STDOUT_FILENO && fstat(fd, &st_in) == 0 && S_ISREG(st_in.st_mode) &&
           fstat(STDOUT_FILENO, &st_out) == 0 && st_in.st_dev == st_out.st_dev && st_in.st_ino == st_out.st_ino;
}

void output_graph(Agraph_t *g, FILE *out) {
    stack_phase writing("writing");
    agwrite(g, out);
    std::fflush(out);
}
