// Test helper, loaded with ctypes: calls a Python callable with the first
// allocation it makes in one memory domain failing, so that out-of-memory
// paths can be reached on purpose.  The failing hook wraps whatever allocator
// is installed (tracemalloc's included) and is removed again after the call.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

namespace {

PyMemAllocatorEx previous;
bool armed = false;

void *hook_malloc(void *, size_t size) {
    if (armed) {
        armed = false;
        return nullptr;
    }
    return previous.malloc(previous.ctx, size);
}

void *hook_calloc(void *, size_t count, size_t size) {
    if (armed) {
        armed = false;
        return nullptr;
    }
    return previous.calloc(previous.ctx, count, size);
}

void *hook_realloc(void *, void *block, size_t size) {
    if (armed) {
        armed = false;
        return nullptr;
    }
    return previous.realloc(previous.ctx, block, size);
}

void hook_free(void *, void *block) {
    previous.free(previous.ctx, block);
}

}  // namespace

// domain: 1 for PyMem_Malloc's, 2 for object allocations.  Returns what the
// callable returned, or NULL with its exception.
extern "C" PyObject *failalloc_call(int domain, PyObject *callable, PyObject *args) {
    if (domain != PYMEM_DOMAIN_MEM && domain != PYMEM_DOMAIN_OBJ) {
        PyErr_SetString(PyExc_ValueError, "domain must be 1 (memory) or 2 (objects)");
        return nullptr;
    }
    const auto dom = static_cast<PyMemAllocatorDomain>(domain);
    PyMemAllocatorEx hook = {nullptr, hook_malloc, hook_calloc, hook_realloc, hook_free};
    PyMem_GetAllocator(dom, &previous);
    PyMem_SetAllocator(dom, &hook);
    armed = true;
    PyObject *result = PyObject_Call(callable, args, nullptr);
    const bool fired = !armed;
    armed = false;
    PyMem_SetAllocator(dom, &previous);
    if (!fired && result != nullptr) {
        Py_DECREF(result);
        PyErr_SetString(PyExc_AssertionError, "the call made no allocation in that domain");
        return nullptr;
    }
    return result;
}
