#include "dot_render.h"

#include "dot_io.h"
#include "gvc_boundary.h"
#include "program.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// A stream that passes what is written to it on to the stream a job was
// going to write to, counting it.  Unbuffered: nothing waits in it.
struct counted_output {
    GVJ_t *job;  // null: the standard output, shared by its jobs
    FILE *target;
    bool closes_target;      // a file of the job's own, which gvc closes when it ends the job
    std::string name;        // the file's name, while gvc may forget it
    FILE *stream = nullptr;  // null once closed
    size_t bytes = 0;
};

ssize_t counted_write(void *cookie, const char *buf, size_t size) {
    auto *c = static_cast<counted_output *>(cookie);
    c->bytes += size;
    // A short count tells gvc that the write failed, as the target would.
    return static_cast<ssize_t>(std::fwrite(buf, 1, size, c->target));
}

int counted_close(void *cookie) {
    auto *c = static_cast<counted_output *>(cookie);
    c->stream = nullptr;
    return c->closes_target ? std::fclose(c->target) : 0;
}

// The counters of the render under way, the first the standard output's.
std::vector<std::unique_ptr<counted_output>> &counters = *new std::vector<std::unique_ptr<counted_output>>;
// The context whose jobs write through the counters, while they do.
GVC_t *counting = nullptr;

counted_output *count(GVJ_t *job, FILE *target, bool closes_target, const char *name) {
    auto *c = counters.emplace_back(new counted_output{job, target, closes_target, name ? name : ""}).get();
    cookie_io_functions_t io = {nullptr, counted_write, nullptr, counted_close};
    c->stream = fopencookie(c, "w", io);
    if (!c->stream)
        out_of_memory();
    setvbuf(c->stream, nullptr, _IONBF, 0);
    return c;
}

// Puts every job's own stream back, and closes the counters.  Also at exit:
// gvc ends the process itself after a failed write, and the driver's exit
// checks must find the streams they know.
void restore() {
    if (!counting)
        return;
    stdout = counters.front()->target;
    for (auto &c : counters) {
        for (GVJ_t *job = gvjobs_first(counting); job; job = job->next)
            if (c->stream && job->output_file == c->stream)
                job->output_file = c->target;
        if (c->stream) {
            c->closes_target = false;
            std::fclose(c->stream);
        }
    }
    counting = nullptr;
}

// Starts counting what each job writes from here on: the standard output
// (also for jobs that take it up in this render) and the "-o" files.  The
// files gvc opens itself ("-O") are new for each graph: their length tells.
void count_outputs(GVC_t *gvc) {
    static bool restored_at_exit = false;
    if (!restored_at_exit) {
        restored_at_exit = true;
        std::atexit(restore);
    }
    counters.clear();
    FILE *standard = count(nullptr, stdout, false, nullptr)->stream;
    for (GVJ_t *job = gvjobs_first(gvc); job; job = job->next) {
        if (job->output_file == stdout)
            job->output_file = standard;
        else if (job->output_file && job->output_filename)
            job->output_file = count(job, job->output_file, true, job->output_filename)->stream;
    }
    stdout = standard;
    counting = gvc;
}

// The counter a job writes through: its own file's, or the standard
// output's; null for a file the library opened itself, which cannot be told.
counted_output *counter_of(GVJ_t *job) {
    for (auto &c : counters)
        if (c->job == job)
            return c.get();
    return job->output_file == counters.front()->stream ? counters.front().get() : nullptr;
}

// Whether a render that sent nothing through a job's counter still left
// its drawing, in a file written since `since`: the library draws some later
// graphs of an input into files it opens itself.  An empty or missing file,
// or one as it was before, holds none.  The kernel stamps files from its
// coarse clock, which `since` is read from too.
bool file_holds_drawing(const counted_output *c, const timespec &since) {
    struct stat st;
    if (c->name.empty() || stat(c->name.c_str(), &st) != 0)
        return false;
    if (!S_ISREG(st.st_mode))
        return true;
    bool written = st.st_mtim.tv_sec > since.tv_sec ||
                   (st.st_mtim.tv_sec == since.tv_sec && st.st_mtim.tv_nsec >= since.tv_nsec);
    return st.st_size > 0 && written;
}

}  // namespace

int dot_render_jobs(GVC_t *gvc, Agraph_t *g) {
    timespec start;
    clock_gettime(CLOCK_REALTIME_COARSE, &start);
    dot_open_outputs(gvc);
    count_outputs(gvc);
    gvRenderJobs(gvc, g);
    std::vector<std::pair<GVJ_t *, counted_output *>> judged;
    for (GVJ_t *job = gvjobs_first(gvc); job; job = job->next)
        if (!(job->flags & (GVDEVICE_EVENTS | GVRENDER_DOES_MAPS)))
            if (counted_output *c = counter_of(job))
                judged.emplace_back(job, c);
    restore();
    dot_flush_outputs(gvc);
    gvFinalize(gvc);
    // Once the files are closed, however they were written.
    int unproduced = 0;
    for (auto [job, c] : judged) {
        if (c->bytes > 0 || file_holds_drawing(c, start))
            continue;
        program_warn("the %s renderer produced no output for graph %s", job->output_langname, agnameof(g));
        ++unproduced;
        // A file made for the drawing is not left behind empty.
        struct stat st;
        if (!c->name.empty() && stat(c->name.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0)
            unlink(c->name.c_str());
    }
    return unproduced;
}
