#include "output.h"

#include "process_guard.h"
#include "program.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One checked stream.  Kept until the process ends (a run opens a handful),
// since stdio may still flush one after every destructor has run.
//
// An existing regular file keeps its contents until something is written
// for it; then what is written goes to a new file beside it (".NAME.XXXXXX"
// in the directory of the file its links lead to), which a complete close
// renames over it.  A file that cannot be replaced so (other hard links
// share it, its owner would change, no file can be made beside it) is
// emptied at the first write and written in place, as are devices and pipes
// (never emptied).
struct checked_output {
    checked_output(int descriptor, const char *n) : fd(descriptor), name(n) {}
    checked_output *next = nullptr;  // the one made after
    int fd;                          // the file's own, or the replacement's while it is made
    std::string name;                // a copy (a library may release its own); empty: the standard output
    FILE *stream = nullptr;
    int error = 0;  // reason of the first failure, 0 while none
    bool reported = false;
    bool open = true;
    bool regular = false;  // a regular file: emptied or replaced as it is first written
    bool replaceable = false;
    bool written = false;
    struct stat original {};              // the file as it was opened
    std::string temp;                     // the replacement, while temp_live
    std::string target;                   // the path it is renamed to
    volatile sig_atomic_t temp_live = 0;  // read by discard_unfinished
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

// Makes the file that is written in o's place and renamed over it once
// complete, with the original's permissions and owner.  False when o is to
// be written in place.
bool begin_replacement(checked_output *o) {
    char *resolved = realpath(o->name.c_str(), nullptr);
    if (!resolved)
        return false;
    o->target = resolved;
    std::free(resolved);
    // The name must still lead to the file that was opened (and checked).
    struct stat now;
    if (stat(o->target.c_str(), &now) != 0 || now.st_dev != o->original.st_dev ||
        now.st_ino != o->original.st_ino)
        return false;
    size_t slash = o->target.rfind('/');
    o->temp = o->target.substr(0, slash + 1) + "." + o->target.substr(slash + 1) + ".XXXXXX";
    int fd = mkostemp(o->temp.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    o->temp_live = 1;
    struct stat made;
    bool same_owner =
        fstat(fd, &made) == 0 && made.st_uid == o->original.st_uid && made.st_gid == o->original.st_gid;
    if ((!same_owner && fchown(fd, o->original.st_uid, o->original.st_gid) != 0) ||
        fchmod(fd, o->original.st_mode & 07777) != 0) {
        close(fd);
        unlink(o->temp.c_str());
        o->temp_live = 0;
        return false;
    }
    close(o->fd);
    o->fd = fd;
    return true;
}

// At the first byte written: the file's old contents go now, or once the
// replacement is complete.
void begin_writing(checked_output *o) {
    o->written = true;
    if (o->regular && !(o->replaceable && begin_replacement(o)) && ftruncate(o->fd, 0) != 0)
        note(o, errno);
}

ssize_t checked_write(void *cookie, const char *buf, size_t size) {
    auto *o = static_cast<checked_output *>(cookie);
    if (!o->written && size > 0)
        begin_writing(o);
    size_t done = 0;
    while (done < size && !o->error) {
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
    // Complete only once on the disk: the old contents are not given up
    // for less.  A file system that cannot sync says EINVAL or ENOSYS.
    if (o->temp_live && !o->error && fsync(o->fd) != 0 && errno != EINVAL && errno != ENOSYS)
        note(o, errno);
    // EBADF: the descriptor was closed from the start; a write to it would
    // have failed and been noted first.
    if (close(o->fd) != 0 && errno != EBADF)
        note(o, errno);
    if (o->temp_live) {
        if (!o->error && rename(o->temp.c_str(), o->target.c_str()) != 0)
            note(o, errno);
        if (o->error)
            unlink(o->temp.c_str());
        o->temp_live = 0;
    }
    report_file(o);
    errno = o->error;
    return o->error ? -1 : 0;
}

checked_output *checked_stream(int fd, const char *name) {
    auto *o = new checked_output(fd, name);
    // Whole before discard_unfinished can meet it.
    std::atomic_signal_fence(std::memory_order_release);
    *outputs_end = o;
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

// The process is ending abruptly: the replacements being made go, and the
// files stay as they were.  Runs in signal handlers.
void discard_unfinished() {
    for (checked_output *o = outputs; o; o = o->next)
        if (o->temp_live)
            unlink(o->temp.c_str());
}

void check_at_exit() {
    output_failed_files();
    // The C library only flushes what is still open: the files still open
    // are closed, and so completed, here.
    for (checked_output *o = outputs; o; o = o->next)
        if (o->open && !o->name.empty())
            std::fclose(o->stream);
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
    if (input.empty() && reads_stdin && fstat(STDIN_FILENO, &in) == 0 && same(in))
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
    process_guard_on_abrupt_end(discard_unfinished);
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
    bool regular = fstat(fd, &out) == 0 && S_ISREG(out.st_mode);
    if (regular)
        refuse_input(name, out, fd, created);
    checked_output *o = checked_stream(fd, name);
    o->regular = regular;
    // Replacing a file with other links would part it from them.
    o->replaceable = regular && out.st_nlink == 1;
    o->original = out;
    return o->stream;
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
    int fd = fileno(in);
    return !stdout_unused && fd >= 0 && fstat(fd, &st_in) == 0 && S_ISREG(st_in.st_mode) &&
           fstat(STDOUT_FILENO, &st_out) == 0 && st_in.st_dev == st_out.st_dev &&
           st_in.st_ino == st_out.st_ino;
}

void output_graph(Agraph_t *g, FILE *out) {
    stack_phase writing("writing");
    agwrite(g, out);
    std::fflush(out);
}
