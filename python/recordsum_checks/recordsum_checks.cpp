// _recordsum_checks: a universal function over records of three unsigned
// 64-bit fields, registered with numpy for a structured type only.
#include "lane_add.h"
#include "numpy_binding.h"

#include <cstdint>
#include <cstring>

namespace {

// Wrapping unsigned sum of one field; the record may be unaligned (the
// structured type is packed), hence memcpy.
inline void add_field(char *out, const char *a, const char *b, std::size_t offset)
{
    std::uint64_t x, y;
    std::memcpy(&y, b + offset, sizeof y);
    std::memcpy(&x, a + offset, sizeof x);
    const std::uint64_t sum = y + x;
    std::memcpy(out + offset, &sum, sizeof sum);
}

// Inner loop: out = a + b, field by field.  Each output field is written
// before the next input field is read, so overlapping operands see the
// same order as a field-wise scalar program would.
void triplet_add_loop(char **args, npy_intp const *dimensions, npy_intp const *steps, void *)
{
    char *a = args[0], *b = args[1], *out = args[2];
    const npy_intp n = dimensions[0];
    constexpr npy_intp record = 3 * sizeof(std::uint64_t);
    if (n > 0 && steps[0] == record && steps[1] == record && steps[2] == record
        && same_or_apart(out, a, n * record) && same_or_apart(out, b, n * record)) {
        add_lanes(out, a, b, 3 * static_cast<std::size_t>(n));
        return;
    }
    for (npy_intp i = 0; i < n; ++i) {
        add_field(out, a, b, 0);
        add_field(out, a, b, 8);
        add_field(out, a, b, 16);
        a += steps[0];
        b += steps[1];
        out += steps[2];
    }
}

// A fresh "add_triplet" without loops for numpy's built-in types.
PyObject *new_add_triplet()
{
    return PyUFunc_FromFuncAndData(nullptr, nullptr, nullptr, 0, 2, 1, PyUFunc_None,
                                   "add_triplet", "add_triplet_docstring", 0);
}

// A new reference to the record type: fields f0, f1, f2 of native u8.
PyArray_Descr *new_triplet_descr()
{
    PyObject *fields = Py_BuildValue("[(s, s), (s, s), (s, s)]",
                                     "f0", "u8", "f1", "u8", "f2", "u8");
    if (!fields)
        return nullptr;
    PyArray_Descr *descr = nullptr;
    const int ok = PyArray_DescrConverter(fields, &descr);
    Py_DECREF(fields);
    return ok ? descr : nullptr;
}

int register_triplet_loop(PyObject *ufunc, PyArray_Descr *descr)
{
    PyArray_Descr *types[3] = {descr, descr, descr};
    return PyUFunc_RegisterLoopForDescr(reinterpret_cast<PyUFuncObject *>(ufunc), descr,
                                        triplet_add_loop, types, nullptr);
}

// Registers the loop twice on a fresh function; None when numpy accepts
// both, numpy's exception otherwise.
PyObject *register_fail(PyObject *, PyObject *)
{
    PyObject *ufunc = new_add_triplet();
    if (!ufunc)
        return nullptr;
    PyArray_Descr *descr = new_triplet_descr();
    if (!descr) {
        Py_DECREF(ufunc);
        return nullptr;
    }
    int result = register_triplet_loop(ufunc, descr);
    if (result >= 0)
        result = register_triplet_loop(ufunc, descr);
    Py_DECREF(ufunc);
    Py_DECREF(descr);
    if (result < 0)
        return nullptr;
    Py_RETURN_NONE;
}

PyMethodDef methods[] = {
    {"register_fail", register_fail, METH_NOARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

PyModuleDef module_def = {
    PyModuleDef_HEAD_INIT, "_recordsum_checks", nullptr, -1, methods,
    nullptr, nullptr, nullptr, nullptr,
};

// Everything after the handshake; on failure the exception stands and the
// caller drops the module.
bool add_triplet_to(PyObject *module)
{
    PyObject *ufunc = new_add_triplet();
    if (!ufunc)
        return false;
    PyArray_Descr *descr = new_triplet_descr();
    bool ok = descr && register_triplet_loop(ufunc, descr) >= 0;
    Py_XDECREF(descr);
    ok = ok && PyDict_SetItemString(PyModule_GetDict(module), "add_triplet", ufunc) == 0;
    Py_DECREF(ufunc);
    return ok;
}

}  // namespace

PyMODINIT_FUNC PyInit__recordsum_checks()
{
    PyObject *module = create_module(&module_def);
    if (!module)
        return nullptr;
    if (bind_numpy() < 0 || !add_triplet_to(module)) {
        Py_DECREF(module);
        return nullptr;
    }
    return module;
}
