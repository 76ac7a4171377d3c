// The _photobridge module: two Tcl commands that copy pixels between the
// image memory of the Vitra package and Tk photo images, and "tkinit", which
// installs them in a Tcl interpreter.  Pixels move without conversion: Tk is
// handed the record's own block, and the get copies Tk's rows as they are.
#include "tk_slots.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

using namespace photobridge;

extern "C" PHOTOBRIDGE_EXPORT void TkRastra_Init(Tcl_Interp *interp);
// Exported by name: before 3.9 the interpreter's headers leave the init
// function's visibility to the compiler, which hides it here.
extern "C" PHOTOBRIDGE_EXPORT PyObject *PyInit__photobridge(void);

namespace {

// Positions of the fields read from an image memory record (x86-64 layout).
constexpr std::size_t mode_pos = 0;
constexpr std::size_t width_pos = 20;
constexpr std::size_t height_pos = 24;
constexpr std::size_t rows_pos = 48;
constexpr std::size_t block_pos = 64;
constexpr std::size_t linesize_pos = 84;
constexpr std::size_t mode_chars = 5;

template <typename T>
T field(const void *record, std::size_t pos) {
    T value;
    std::memcpy(&value, static_cast<const char *>(record) + pos, sizeof value);
    return value;
}

// The mode name as far as it is examined: up to five characters.
std::string_view mode_name(const void *record) {
    const char *name = static_cast<const char *>(record) + mode_pos;
    std::size_t n = 0;
    while (n < mode_chars && name[n] != '\0')
        ++n;
    return {name, n};
}

bool is_4_byte_mode(std::string_view mode) { return mode.starts_with("RGB"); }

// The record address written in decimal; text that is no number gives 0.
// A number that overflowed (strtol then clamps it) or is negative is no
// address in this process either, and gives 0 too.
const void *record_address(const char *text) {
    errno = 0;
    const long value = std::strtol(text, nullptr, 10);
    if (errno == ERANGE || value < 0)
        return nullptr;
    return reinterpret_cast<const void *>(value);
}

int fail(Tcl_Interp *interp, const char *message) {
    tcl_append_result(interp, message, static_cast<char *>(nullptr));
    return TCL_ERROR;
}

// The checks both commands start with, in their order: the word count, the
// photo, the record address.  On failure the message is in the result and
// false is returned.
struct CommandArgs {
    Tk_PhotoHandle photo;
    const void *record;
};

bool parse_args(Tcl_Interp *interp, int argc, const char **argv, const char *usage_tail,
                const char *missing_photo, CommandArgs &args) {
    if (argc != 3) {
        tcl_append_result(interp, "usage: ", argv[0], usage_tail, static_cast<char *>(nullptr));
        return false;
    }
    args.photo = tk_find_photo(interp, argv[1]);
    if (args.photo == nullptr) {
        fail(interp, missing_photo);
        return false;
    }
    args.record = record_address(argv[2]);
    if (args.record == nullptr) {
        fail(interp, "bad name");
        return false;
    }
    return true;
}

int put_photo(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
    CommandArgs args;
    if (!parse_args(interp, argc, argv, " destPhoto srcImage", "destination photo must exist", args))
        return TCL_ERROR;
    const auto [photo, record] = args;
    auto *pixels = field<unsigned char *>(record, block_pos);
    if (pixels == nullptr)
        return fail(interp, "bad display memory");

    Tk_PhotoImageBlock block{};
    const std::string_view mode = mode_name(record);
    if (mode == "1" || mode == "L") {
        block.pixelSize = 1;
    } else if (is_4_byte_mode(mode)) {
        block.pixelSize = 4;
        block.offset[1] = 1;
        block.offset[2] = 2;
        block.offset[3] = mode == "RGBA" ? 3 : 0;  // offset 0 tells Tk there is no alpha
    } else {
        return fail(interp, "Bad mode");
    }
    block.pixelPtr = pixels;
    block.width = field<int32_t>(record, width_pos);
    block.height = field<int32_t>(record, height_pos);
    block.pitch = field<int32_t>(record, linesize_pos);

    if (tk_84_interface) {
        tk_photo_put_block_84(photo, &block, 0, 0, block.width, block.height, TK_PHOTO_COMPOSITE_SET);
        if (mode == "RGBA")
            tk_photo_set_size_84(photo, block.width, block.height);
        return TCL_OK;
    }
    // Tk reports a photo it cannot grow (out of memory) here, its message
    // already in the result: pass that on rather than claim success.
    return tk_photo_put_block(interp, photo, &block, 0, 0, block.width, block.height,
                              TK_PHOTO_COMPOSITE_SET) == TCL_OK
               ? TCL_OK
               : TCL_ERROR;
}

// Bytes the copy writes into each destination row: up to the last pixel that
// starts below the pitch, plus the furthest component offset in use.
std::ptrdiff_t row_extent(const Tk_PhotoImageBlock &block) {
    if (block.pitch <= 0 || block.pixelSize <= 0)
        return 0;
    const int components = block.pixelSize < 4 ? block.pixelSize : 4;
    int furthest = 0;
    for (int c = 0; c < components; ++c)
        furthest = block.offset[c] > furthest ? block.offset[c] : furthest;
    return std::ptrdiff_t(block.pitch - 1) / block.pixelSize * block.pixelSize + furthest + 1;
}

// Why the record cannot take the photo's pixels, or NULL when it can: the
// copy writes 4-byte pixels, whole photo rows, into the record's rows.
const char *destination_problem(const void *record, const Tk_PhotoImageBlock &block) {
    const std::ptrdiff_t extent = row_extent(block);
    if (block.height <= 0 || extent == 0)
        return nullptr;
    if (!is_4_byte_mode(mode_name(record)))
        return "destination image must have 4 bytes per pixel";
    const std::ptrdiff_t width = field<int32_t>(record, width_pos);
    if (width < block.width || field<int32_t>(record, height_pos) < block.height || 4 * width < extent)
        return "destination image is smaller than the source photo";
    if (field<unsigned char **>(record, rows_pos) == nullptr)
        return "bad display memory";
    return nullptr;
}

// Each component byte lands at the same position in the record's row as in
// the photo's line.  With 4-byte pixels whose offsets cover all four bytes
// that is a plain copy of the row.
void copy_rows(unsigned char *const *rows, const Tk_PhotoImageBlock &block) {
    const std::ptrdiff_t extent = row_extent(block);
    const int *off = block.offset;
    bool whole_pixels = block.pixelSize == 4;
    unsigned covered = 0;
    for (int c = 0; c < 4 && whole_pixels; ++c) {
        whole_pixels = off[c] >= 0 && off[c] < 4;
        covered |= whole_pixels ? 1u << off[c] : 0u;
    }
    whole_pixels = whole_pixels && covered == 0xf;
    const int components = block.pixelSize < 4 ? block.pixelSize : 4;
    for (std::ptrdiff_t y = 0; y < block.height; ++y) {
        const unsigned char *src = block.pixelPtr + y * block.pitch;
        unsigned char *dst = rows[y];
        if (whole_pixels) {
            std::memcpy(dst, src, std::size_t(extent));
            continue;
        }
        for (std::ptrdiff_t x = 0; x < block.pitch; x += block.pixelSize)
            for (int c = 0; c < components; ++c)
                dst[x + off[c]] = src[x + off[c]];
    }
}

int get_photo(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
    CommandArgs args;
    if (!parse_args(interp, argc, argv, " srcPhoto destImage", "source photo must exist", args))
        return TCL_ERROR;
    const auto [photo, record] = args;
    Tk_PhotoImageBlock block{};
    tk_photo_get_image(photo, &block);
    if (const char *problem = destination_problem(record, block))
        return fail(interp, problem);
    if (block.height > 0 && row_extent(block) > 0)
        copy_rows(field<unsigned char **>(record, rows_pos), block);
    return TCL_OK;
}

// tkinit(address, flag): with a nonzero flag the address is the Tcl
// interpreter, with 0 it is a tkinter application object, whose interpreter
// pointer directly follows the object header.
PyObject *tkinit(PyObject *, PyObject *args) {
    PyObject *address_obj;
    int is_interp;
    if (!PyArg_ParseTuple(args, "Oi", &address_obj, &is_interp))
        return nullptr;
    void *address = PyLong_AsVoidPtr(address_obj);
    if (address == nullptr) {
        if (!PyErr_Occurred())
            PyErr_SetString(PyExc_ValueError, "address must not be 0");
        return nullptr;
    }
    auto *interp = static_cast<Tcl_Interp *>(address);
    if (!is_interp) {
        interp = field<Tcl_Interp *>(address, sizeof(PyObject));
        if (interp == nullptr) {
            PyErr_SetString(PyExc_ValueError, "the application object has no Tcl interpreter");
            return nullptr;
        }
    }
    TkRastra_Init(interp);
    Py_RETURN_NONE;
}

PyMethodDef methods[] = {
    {"tkinit", tkinit, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

PyModuleDef module_def = {
    PyModuleDef_HEAD_INIT, "_photobridge", nullptr, -1, methods, nullptr, nullptr, nullptr, nullptr,
};

}  // namespace

void TkRastra_Init(Tcl_Interp *interp) {
    tcl_create_command(interp, "PyRastraPhoto", put_photo, nullptr, nullptr);
    tcl_create_command(interp, "PyRastraPhotoGet", get_photo, nullptr, nullptr);
}

PyMODINIT_FUNC PyInit__photobridge(void) {
    PyObject *module = create_module(&module_def);
    if (module == nullptr)
        return nullptr;
    if (load_tkinter_funcs() != 0) {
        Py_DECREF(module);
        return nullptr;
    }
    return module;
}
