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

// An operand a that is no ndarray (a list, a tuple, a scalar) numpy turns
// into a fresh array, adds into, and drops with the sums.  So does an int64
// a that is misaligned or byte-swapped: numpy casts it into a buffer and,
// below its buffer size, never writes the buffer back.  Type numbers ignore
// byte order, and the resolver sees neither case, so both are refused here,
// before numpy sees the call: the function's type is numpy's ufunc type with
// only the call slot replaced by this check.
PyObject *checked_call(PyObject *ufunc, PyObject *args, PyObject *kwargs)
{
    if (PyTuple_GET_SIZE(args) > 0) {
        PyObject *a = PyTuple_GET_ITEM(args, 0);
        if (!PyArray_Check(a)) {
            PyErr_Format(PyExc_TypeError,
                         "inplace_add: operand a must be a signed 64-bit integer array, not %.200s",
                         Py_TYPE(a)->tp_name);
            return nullptr;
        }
        auto *array = reinterpret_cast<PyArrayObject *>(a);
        if (PyArray_EquivTypenums(PyArray_TYPE(array), NPY_LONG) &&
            (!PyArray_ISALIGNED(array) || !PyArray_ISNOTSWAPPED(array))) {
            PyErr_SetString(PyExc_TypeError,
                            "inplace_add: operand a must be an aligned int64 array in native byte order");
            return nullptr;
        }
    }
    return PyUFunc_Type.tp_call(ufunc, args, kwargs);
}

// numpy's ufunc type with checked_call.  numpy does not let its type be
// subclassed through the type machinery's front door, so this is a static
// type readied on top of it; it adds no fields.
PyTypeObject checked_ufunc_type{};

int ready_checked_ufunc_type()
{
    PyTypeObject &t = checked_ufunc_type;
    reinterpret_cast<PyObject *>(&t)->ob_refcnt = 1;
    t.tp_name = "numpy.ufunc";
    t.tp_basicsize = PyUFunc_Type.tp_basicsize;
    t.tp_flags = Py_TPFLAGS_DEFAULT;
    t.tp_call = checked_call;
    t.tp_base = &PyUFunc_Type;
    if (PyType_Ready(&t) < 0)
        return -1;
    // Readying gives the type a __doc__ of None, which would hide the
    // function's own docstring that numpy's type makes per object.
    if (PyDict_DelItemString(t.tp_dict, "__doc__") < 0)
        return -1;
    PyType_Modified(&t);
    // Pickling finds numpy's reducer for ufuncs by the exact type.
    PyObject *copyreg = PyImport_ImportModule("copyreg");
    if (!copyreg)
        return -1;
    PyObject *table = PyObject_GetAttrString(copyreg, "dispatch_table");
    Py_DECREF(copyreg);
    if (!table)
        return -1;
    int result = 0;
    PyObject *reduce = PyDict_GetItemWithError(table, reinterpret_cast<PyObject *>(&PyUFunc_Type));
    if (reduce)
        result = PyDict_SetItem(table, reinterpret_cast<PyObject *>(&t), reduce);
    else if (PyErr_Occurred())
        result = -1;
    Py_DECREF(table);
    return result;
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
    PyObject *module = create_module(&module_def);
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
    if (ready_checked_ufunc_type() < 0) {
        Py_DECREF(ufunc);
        Py_DECREF(module);
        return nullptr;
    }
    Py_SET_TYPE(ufunc, &checked_ufunc_type);
    if (PyModule_AddObject(module, "inplace_add", ufunc) < 0) {
        Py_DECREF(ufunc);
        Py_DECREF(module);
        return nullptr;
    }
    return module;
}
