// _accum_checks: "inplace_add", a universal function with two inputs and no
// outputs whose first operand is read and written in place.
#include "lane_add.h"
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
    constexpr npy_intp lane = sizeof(std::int64_t);
    if (n > 0 && steps[0] == lane && steps[1] == lane && same_or_apart(a, b, n * lane)) {
        add_lanes(a, a, b, static_cast<std::size_t>(n));
        return;
    }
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

// numpy runs the loop on a converted copy of an operand a of another type
// and, for small one-dimensional operands, drops that copy without writing
// it back: the sums would be lost in silence.  numpy asks this resolver
// only when the operands' types differ from the loop's, so refusing there
// costs the matching calls nothing.
int resolve_types(PyUFuncObject *ufunc, NPY_CASTING casting, PyArrayObject **operands,
                  PyObject *type_tup, PyArray_Descr **out_dtypes)
{
    if (!PyArray_EquivTypenums(PyArray_TYPE(operands[0]), NPY_LONG)) {
        PyErr_SetString(PyExc_TypeError, "inplace_add: operand a must be a signed 64-bit integer array");
        return -1;
    }
    return PyUFunc_DefaultTypeResolver(ufunc, casting, operands, type_tup, out_dtypes);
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
    uf->type_resolver = resolve_types;
    if (PyModule_AddObject(module, "inplace_add", ufunc) < 0) {
        Py_DECREF(ufunc);
        Py_DECREF(module);
        return nullptr;
    }
    return module;
}
