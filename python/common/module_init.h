// The step every extension module's init function starts with: a module
// object made against the one extension API version all of them are written
// for (every CPython from 3.7 on still reports it).
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

static_assert(PYTHON_API_VERSION == 1013, "Python API version 1013 expected");

#if PY_VERSION_HEX < 0x030900A4
// Before 3.9 an object's type is set through the field itself.
#define Py_SET_TYPE(ob, type) (Py_TYPE(ob) = (type))
#endif

// A new module from def, or NULL with the interpreter's exception set.
inline PyObject *create_module(PyModuleDef *def)
{
    return PyModule_Create2(def, PYTHON_API_VERSION);
}
