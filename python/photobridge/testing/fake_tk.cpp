// A fake Tcl/Tk library that the photo bridge's tests name as tkinter's
// module file.  It exports the functions the bridge looks up (in the Tk 8.4
// form, or with FAKE_TK85 in the later form) and logs every call, plus a
// few fake_* functions through which the tests drive the registered
// commands and read the log.  FAKE_OMIT_* leave one function out.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Same layout as Tk's Tk_PhotoImageBlock.
struct Block {
    unsigned char *pixelPtr;
    int width, height, pitch, pixelSize;
    int offset[4];
};

using CmdProc = int (*)(void *, void *, int, const char **);

struct Command {
    void *interp;
    std::string name;
    CmdProc proc;
};

struct Photo {
    std::string name;
    Block block;
};

int interp_object;
std::deque<Command> commands;
std::deque<Photo> photos;  // a deque keeps handles (addresses) stable
std::string result;
std::string calls;
int append_calls;

void log(const char *format, ...) {
    char line[512];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(line, sizeof line, format, ap);
    va_end(ap);
    calls += line;
    calls += '\n';
}

const char *photo_name(void *photo) { return static_cast<Photo *>(photo)->name.c_str(); }

void log_put(void *photo, const Block *b, int x, int y, int w, int h, int comp) {
    log("put %s ptr=%zu block=%dx%d pitch=%d size=%d off=%d,%d,%d,%d at=%d,%d size=%dx%d comp=%d",
        photo_name(photo), reinterpret_cast<std::size_t>(b->pixelPtr), b->width, b->height, b->pitch,
        b->pixelSize, b->offset[0], b->offset[1], b->offset[2], b->offset[3], x, y, w, h, comp);
}

}  // namespace

EXPORT void *Tcl_CreateCommand(void *interp, const char *name, CmdProc proc, void *client_data,
                               void *delete_proc) {
    log("create %s interp=%s client_data=%s delete=%s", name, interp == &interp_object ? "fake" : "other",
        client_data ? "set" : "null", delete_proc ? "set" : "null");
    commands.push_back({interp, name, proc});
    return &commands.back();
}

EXPORT void Tcl_AppendResult(void *interp, ...) {
    ++append_calls;
    va_list ap;
    va_start(ap, interp);
    while (const char *piece = va_arg(ap, const char *))
        result += piece;
    va_end(ap);
}

EXPORT int Tk_PhotoGetImage(void *photo, Block *block) {
    log("getimage %s", photo_name(photo));
    *block = static_cast<Photo *>(photo)->block;
    return 1;
}

#ifndef FAKE_OMIT_FIND_PHOTO
EXPORT void *Tk_FindPhoto(void *, const char *name) {
    for (Photo &p : photos)
        if (p.name == name)
            return &p;
    return nullptr;
}
#endif

#ifdef FAKE_TK85
EXPORT void Tk_PhotoPutBlock_Panic() {}

EXPORT int Tk_PhotoPutBlock(void *, void *photo, Block *block, int x, int y, int w, int h, int comp) {
    log_put(photo, block, x, y, w, h, comp);
    return 0;
}
#else
EXPORT void Tk_PhotoPutBlock(void *photo, Block *block, int x, int y, int w, int h, int comp) {
    log_put(photo, block, x, y, w, h, comp);
}

#ifndef FAKE_OMIT_SET_SIZE
EXPORT void Tk_PhotoSetSize(void *photo, int w, int h) { log("setsize %s %dx%d", photo_name(photo), w, h); }
#endif
#endif

// The controls the tests use.

EXPORT void *fake_interp() { return &interp_object; }

EXPORT void fake_add_photo(const char *name, unsigned char *pixels, int width, int height, int pitch,
                           int pixel_size, int r, int g, int b, int a) {
    photos.push_back({name, {pixels, width, height, pitch, pixel_size, {r, g, b, a}}});
}

// Runs the command registered under `name` with the given words; -1 when no
// such command was registered.
EXPORT int fake_eval(const char *name, int argc, const char **argv) {
    result.clear();
    append_calls = 0;
    for (const Command &c : commands)
        if (c.name == name)
            return c.proc(nullptr, c.interp, argc, argv);
    return -1;
}

EXPORT const char *fake_result() { return result.c_str(); }
EXPORT int fake_append_calls() { return append_calls; }
EXPORT const char *fake_calls() { return calls.c_str(); }
EXPORT void fake_clear_calls() { calls.clear(); }
