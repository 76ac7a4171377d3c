#include "outfiles.h"

#include "program.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::vector<const char *> input_files;
bool reads_stdin = false;
bool output_opened = false;
bool stdout_unused = false;

bool same_file(const struct stat &a, const struct stat &b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// What the message calls the input that out (open as out_fd) is, or "" when
// it is none.  An input that cannot be looked up cannot be opened either: it
// is no file.  With the standard input closed, out may have taken its place.
std::string input_named(const struct stat &out, int out_fd) {
    struct stat in;
    for (const char *name : input_files)
        if (stat(name, &in) == 0 && same_file(in, out))
            return std::string("input ") + name;
    if (reads_stdin && out_fd != STDIN_FILENO && fstat(STDIN_FILENO, &in) == 0 && same_file(in, out))
        return "the standard input";
    return "";
}

// Ends the run when out, the regular file open as out_fd (-1: only looked
// up), is one of the inputs; a file created for the purpose is removed.
void refuse_input(const char *name, const struct stat &out, int out_fd, bool created) {
    std::string input = input_named(out, out_fd);
    if (input.empty())
        return;
    if (created)
        unlink(name);
    if (out_fd >= 0)
        close(out_fd);
    program_fail("output file %s is the same file as %s", name, input.c_str());
}

}  // namespace

void outfile_note_input_names(const std::vector<const char *> &names, bool stdin_read) {
    input_files = names;
    reads_stdin = stdin_read;
}

void outfile_refuse_input(const char *name) {
    struct stat out;
    if (stat(name, &out) == 0 && S_ISREG(out.st_mode))
        refuse_input(name, out, -1, false);
}

void outfile_note_inputs(int argc, char **argv, const char *optstring, input_operands use) {
    // getopt may reorder what it parses (options before operands): the
    // copy is reordered, argv is left for the program's own loop.
    std::vector<char *> copy(argv, argv + argc);
    copy.push_back(nullptr);
    int saved_opterr = opterr;
    opterr = 0;
    optind = 0;  // glibc: start afresh
    while (getopt(argc, copy.data(), optstring) != -1) {
    }
    std::vector<char *> operands(copy.begin() + optind, copy.begin() + argc);
    optind = 0;
    opterr = saved_opterr;

    std::vector<const char *> names;
    bool stdin_read = operands.empty();
    if (use == input_operands::first_only && !operands.empty())
        operands.resize(1);
    for (const char *name : operands) {
        if (name[0] == '-' && use == input_operands::all)
            stdin_read = true;
        else
            names.push_back(name);
    }
    outfile_note_input_names(names, stdin_read);
}

FILE *outfile_open(const char *name, FILE *replaced) {
    // Opened without truncating: nothing in the file is lost until it is
    // known not to be an input.
    bool created = true;
    int fd = open(name, O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd < 0 && errno == EEXIST) {
        created = false;
        fd = open(name, O_WRONLY | O_CREAT, 0666);
    }
    if (fd < 0)
        program_open_failed(name, true);
    // Only a regular file loses what it holds; a device or a pipe may well
    // be both the input and the output (a terminal, /dev/null).
    struct stat out;
    if (fstat(fd, &out) == 0 && S_ISREG(out.st_mode)) {
        refuse_input(name, out, fd, created);
        if (!created && ftruncate(fd, 0) != 0) {
            close(fd);
            program_open_failed(name, true);
        }
    }
    FILE *f = fdopen(fd, "w");
    if (!f) {
        close(fd);
        program_open_failed(name, true);
    }
    if (replaced)
        std::fclose(replaced);
    output_opened = true;
    return f;
}

void outfile_standard_output_unused() { stdout_unused = true; }

bool input_is_output(FILE *in) {
    struct stat st_in, st_out;
    // With the standard output closed, an input may be opened as descriptor 1.
    int fd = fileno(in);
    return !output_opened && !stdout_unused && fd >= 0 && fd != STDOUT_FILENO && fstat(fd, &st_in) == 0 &&
           S_ISREG(st_in.st_mode) &&
           fstat(STDOUT_FILENO, &st_out) == 0 && same_file(st_in, st_out);
}
