// _accum_checks: "inplace_add", a universal function with two inputs and no
// outputs whose first operand is read and written in place.
#include "numpy_binding.h"

#include <cstdint>
#include <cstring>

namespace {

// Inner loop: a[i] += b[i] with two's-complement wrapping.  Each element of
// a is written before the next is read, so a stride of 0 for a (a broadcast
// single element) accumulates all of b into it.
void inplace_add_loop(char **args, npy_intp const *dimensions, npy_intp const *steps, void *)
{
    char *a = args[0];
    const char *b = args[1];
    const npy_intp n = dimensions[0];
    for (npy_intp i = 0; i < n; ++i) {
        std::uint64_t x, y;
        std::memcpy(&x, a, sizeof x);
        std::memcpy(&y, b, sizeof y);
        x += y;
        std::memcpy(a, &x, sizeof x);
        a += steps[0];
        b += steps[1];
    }
}

void *loop_data[1] = {nullptr};
char loop_types[2] = {NPY_LONG, NPY_LONG};

PyModuleDef module_def = {
    PyModuleDef_HEAD_INIT, "_accum_checks", nullptr, -1, nullptr,
    nullptr, nullptr, nullptr, nullptr,
};

}  // namespace

// The loop table handed to numpy, exported under its plain name.
extern "C" {
__attribute__((visibility("default"))) PyUFuncGenericFunction funcs[1] = {inplace_add_loop};
}

PyMODINIT_FUNC PyInit__accum_checks()
{
    PyObject *module = PyModule_Create2(&module_def, PYTHON_API_VERSION);
    if (!module) {
        if (!PyErr_Occurred())
            PyErr_SetString(PyExc_RuntimeError, "cannot load _accum_checks module.");
        return nullptr;
    }
    if (bind_numpy() < 0) {
        Py_DECREF(module);
        return nullptr;
    }
    PyObject *ufunc = PyUFunc_FromFuncAndData(funcs, loop_data, loop_types, 1, 2, 0, PyUFunc_None,
                                              "inplace_add", "inplace_add_docstring", 0);
    if (!ufunc) {
        Py_DECREF(module);
        return nullptr;
    }
    auto *uf = reinterpret_cast<PyUFuncObject *>(ufunc);
    uf->op_flags[0] = NPY_ITER_READWRITE;
    uf->iter_flags = NPY_ITER_REDUCE_OK;
    if (PyModule_AddObject(module, "inplace_add", ufunc) < 0) {
        Py_DECREF(ufunc);
        Py_DECREF(module);
        return nullptr;
    }
    return module;
}
