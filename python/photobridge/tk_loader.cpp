// Finds the Tcl/Tk functions by name at import time: first among the symbols
// the process already has, then through tkinter's extension module file,
// whose handle also reaches the Tcl and Tk libraries it was linked against.
#include "tk_slots.h"

#include <dlfcn.h>

#include <cstring>

namespace photobridge {

create_command_fn tcl_create_command;
append_result_fn tcl_append_result;
photo_get_image_fn tk_photo_get_image;
find_photo_fn tk_find_photo;
put_block_85_fn tk_photo_put_block;
put_block_84_fn tk_photo_put_block_84;
set_size_84_fn tk_photo_set_size_84;
int32_t tk_84_interface;

namespace {

template <typename Fn>
bool lookup(void *lib, const char *name, Fn &slot) {
    slot = reinterpret_cast<Fn>(_dfunc(lib, name));
    return slot != nullptr;
}

// A path as file-system bytes; NULL with an exception set when it cannot be
// encoded, or when it holds a NUL byte that would make dlopen see a
// different, shorter path.
PyObject *fs_path_bytes(PyObject *path) {
    PyObject *bytes = PyUnicode_EncodeFSDefault(path);
    if (bytes != nullptr && std::strlen(PyBytes_AS_STRING(bytes)) != size_t(PyBytes_GET_SIZE(bytes))) {
        Py_DECREF(bytes);
        PyErr_SetString(PyExc_ValueError, "embedded null byte");
        return nullptr;
    }
    return bytes;
}

}  // namespace
}  // namespace photobridge

using namespace photobridge;

void *_dfunc(void *lib_handle, const char *func_name) {
    dlerror();
    void *func = dlsym(lib_handle, func_name);
    if (func == nullptr) {
        const char *message = dlerror();
        if (message != nullptr)
            PyErr_SetString(PyExc_RuntimeError, message);
        else
            PyErr_Format(PyExc_RuntimeError, "%s has a null address", func_name);
    }
    return func;
}

int _func_loader(void *lib) {
    if (!lookup(lib, "Tcl_CreateCommand", tcl_create_command) ||
        !lookup(lib, "Tcl_AppendResult", tcl_append_result) ||
        !lookup(lib, "Tk_PhotoGetImage", tk_photo_get_image) ||
        !lookup(lib, "Tk_FindPhoto", tk_find_photo))
        return 1;
    // Only Tk 8.5 and later have the panicking put-block variant.
    tk_84_interface = dlsym(lib, "Tk_PhotoPutBlock_Panic") == nullptr ? 1 : 0;
    if (!tk_84_interface) {
        tk_photo_put_block_84 = nullptr;
        tk_photo_set_size_84 = nullptr;
        return lookup(lib, "Tk_PhotoPutBlock", tk_photo_put_block) ? 0 : 1;
    }
    tk_photo_put_block = nullptr;
    return lookup(lib, "Tk_PhotoPutBlock", tk_photo_put_block_84) &&
                   lookup(lib, "Tk_PhotoSetSize", tk_photo_set_size_84)
               ? 0
               : 1;
}

char *fname2char(PyObject *fname) {
    // The bytes object stays alive: the caller keeps its character data.
    PyObject *bytes = fs_path_bytes(fname);
    return bytes == nullptr ? nullptr : PyBytes_AsString(bytes);
}

int load_tkinter_funcs(void) {
    void *program = dlopen(nullptr, RTLD_LAZY);
    if (program != nullptr && _func_loader(program) == 0) {
        dlclose(program);
        return 0;
    }
    PyErr_Clear();

    int result = -1;
    PyObject *finder = PyImport_ImportModule("Vitra._tkinter_finder");
    if (finder != nullptr) {
        PyObject *path = PyObject_GetAttrString(finder, "TKINTER_LIB");
        if (path != nullptr) {
            if (PyObject *bytes = fs_path_bytes(path)) {
                // RTLD_NODELETE: the functions found are used for the life of
                // the process, so closing our handle must never unload them,
                // even when the host has not imported the file itself.
                void *lib = dlopen(PyBytes_AS_STRING(bytes), RTLD_LAZY | RTLD_NODELETE);
                if (lib == nullptr) {
                    PyErr_SetString(PyExc_RuntimeError, "Cannot dlopen tkinter module file");
                } else {
                    result = _func_loader(lib);
                    dlclose(lib);
                }
                Py_DECREF(bytes);
            }
            Py_DECREF(path);
        }
        Py_DECREF(finder);
    }
    if (program != nullptr)
        dlclose(program);
    return result;
}
