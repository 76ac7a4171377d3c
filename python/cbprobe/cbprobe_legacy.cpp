// _cbprobe_legacy: the same callbacks and capsules as _cbprobe, made with the
// older one-step convention that attaches the context while creating the
// capsule and drops the pending exception when either part fails, so that a
// failed capsule surfaces as the interpreter's SystemError.
#include "cbprobe_core.h"

namespace {

PyObject *make_capsule_with_context(void *callback, void *block, PyCapsule_Destructor destructor) {
    PyObject *capsule = PyCapsule_New(callback, nullptr, destructor);
    if (capsule == nullptr) {
        PyErr_Clear();
        return nullptr;
    }
    if (PyCapsule_SetContext(capsule, block) != 0) {
        PyErr_Clear();
        Py_DECREF(capsule);
        return nullptr;
    }
    return capsule;
}

PyModuleDef module_def = {
    PyModuleDef_HEAD_INIT, "_cbprobe_legacy", nullptr, -1, cbprobe::methods<make_capsule_with_context>,
    nullptr, nullptr, nullptr, nullptr,
};

}  // namespace

PyMODINIT_FUNC PyInit__cbprobe_legacy() {
    return PyModule_Create2(&module_def, PYTHON_API_VERSION);
}
