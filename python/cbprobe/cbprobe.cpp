// _cbprobe: native filter and transform callbacks handed out in capsules that
// own their parameter blocks.  Failures keep the exception that caused them.
#include "cbprobe_core.h"

namespace {

PyObject *make_capsule(void *callback, void *block, PyCapsule_Destructor destructor) {
    PyObject *capsule = PyCapsule_New(callback, nullptr, destructor);
    if (capsule == nullptr) {
        return nullptr;
    }
    if (PyCapsule_SetContext(capsule, block) != 0) {
        // The destructor finds no context yet, so the block stays the caller's.
        Py_DECREF(capsule);
        return nullptr;
    }
    return capsule;
}

PyModuleDef module_def = {
    PyModuleDef_HEAD_INIT, "_cbprobe", nullptr, -1, cbprobe::methods<make_capsule>,
    nullptr, nullptr, nullptr, nullptr,
};

}  // namespace

PyMODINIT_FUNC PyInit__cbprobe() {
    return PyModule_Create2(&module_def, PYTHON_API_VERSION);
}
