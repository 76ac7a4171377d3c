// The callbacks, parameter blocks and capsule functions shared by the two
// callback capsule modules.  Each module source includes this once; the two
// modules differ only in whether their capsule-making step keeps the pending
// exception (drop_error below).  Every module is compiled twice: with CBPROBE_FUSED (AVX-512 build,
// fused multiply-add in the weighted sum) and without it (plain build, product
// rounded before the add; compiled with -ffp-contract=off so the compiler
// cannot fuse the two on its own).
#pragma once

#include "module_init.h"

#include <cstddef>
#include <cstdint>

#if defined(CBPROBE_FUSED) && !defined(__FMA__)
// Without the instruction set __builtin_fma becomes a library call, which the
// callbacks must not make.
#error "the fused build needs -mfma"
#endif

static_assert(sizeof(Py_ssize_t) == sizeof(std::int64_t), "filter size is stored as a 64-bit integer");

// Everything here has internal linkage: both builds of a module may be loaded
// into one process, and a shared symbol would let one build's code stand in
// for the other's.
namespace cbprobe {
namespace {

// The weights block: the number of weights sits in front of the weights, and
// the capsule's context points at the first weight, so that a consumer that
// hands the context to the callback as user data sees one double per weight.
struct weights_header {
    std::int64_t count;
};
static_assert(sizeof(weights_header) == sizeof(double), "weights stay 8-byte aligned after the header");

weights_header *header_of(void *weights) {
    return static_cast<weights_header *>(weights) - 1;
}

// Line filter: out[i] is the average of the size input values from in[i].
// A line shorter than out_len + size - 1 is refused with 0 rather than read
// past its end; any other call gives exactly the plain running sum / size.
int moving_average(double *in, std::int64_t in_len, double *out, std::int64_t out_len, void *data) {
    const std::int64_t size = *static_cast<const std::int64_t *>(data);
    if (out_len > 0 && size > 0 && (in_len < out_len - 1 || in_len - (out_len - 1) < size)) {
        return 0;
    }
    for (std::int64_t i = 0; i < out_len; ++i) {
        out[i] = 0.0;
        for (std::int64_t j = 0; j < size; ++j) {
            out[i] = out[i] + in[i + j];
        }
        out[i] = out[i] / static_cast<double>(size);
    }
    return 1;
}

// Footprint filter: the weights matched to the values by position.  More
// values than weights is refused with 0 before anything is read.
int weighted_sum(double *values, std::int64_t count, double *result, void *data) {
    const double *w = static_cast<const double *>(data);
    if (count > header_of(data)->count) {
        return 0;
    }
    double sum = 0.0;
    for (std::int64_t i = 0; i < count; ++i) {
#ifdef CBPROBE_FUSED
        sum = __builtin_fma(w[i], values[i], sum);
#else
        sum = sum + w[i] * values[i];
#endif
    }
    *result = sum;
    return 1;
}

// Transform: each output coordinate, as the nearest double, minus the shift.
int coordinate_shift(std::int64_t *out_coords, double *in_coords, int /*out_rank*/,
                     std::int64_t in_rank, void *data) {
    const double shift = *static_cast<const double *>(data);
    for (std::int64_t i = 0; i < in_rank; ++i) {
        in_coords[i] = static_cast<double>(out_coords[i]) - shift;
    }
    return 1;
}

// Destructors: a capsule whose context was never set frees nothing.
void free_param_block(PyObject *capsule) {
    PyMem_Free(PyCapsule_GetContext(capsule));
}

void free_weights_block(PyObject *capsule) {
    if (void *weights = PyCapsule_GetContext(capsule)) {
        PyMem_Free(header_of(weights));
    }
}

void *address_of(auto *function) {
    return reinterpret_cast<void *>(function);
}

// Creates the capsule and sets its context: returns the capsule, which then
// owns block, or NULL, and the caller still owns block.  With drop_error (the
// older convention) a failure of either part discards the pending exception,
// so the module function fails without one.
template <bool drop_error>
PyObject *make_capsule(void *callback, void *block, PyCapsule_Destructor destructor) {
    PyObject *capsule = PyCapsule_New(callback, nullptr, destructor);
    if (capsule != nullptr && PyCapsule_SetContext(capsule, block) != 0) {
        // The destructor finds no context yet, so the block stays the caller's.
        Py_DECREF(capsule);
        capsule = nullptr;
    }
    if (capsule == nullptr && drop_error) {
        PyErr_Clear();
    }
    return capsule;
}

// "transform" and "filter1d": an 8-byte block filled straight by the parser.
template <bool drop_error>
PyObject *scalar_capsule(PyObject *args, const char *format, void *callback) {
    void *block = PyMem_Malloc(8);
    if (block == nullptr) {
        return PyErr_NoMemory();
    }
    if (!PyArg_ParseTuple(args, format, block)) {
        PyMem_Free(block);
        return nullptr;
    }
    PyObject *capsule = make_capsule<drop_error>(callback, block, free_param_block);
    if (capsule == nullptr) {
        PyMem_Free(block);
    }
    return capsule;
}

template <bool drop_error>
PyObject *transform(PyObject *, PyObject *args) {
    return scalar_capsule<drop_error>(args, "d", address_of(coordinate_shift));
}

template <bool drop_error>
PyObject *filter1d(PyObject *, PyObject *args) {
    return scalar_capsule<drop_error>(args, "n", address_of(moving_average));
}

// "filter2d": one double per item of the weights sequence, in order, behind
// the count header.
template <bool drop_error>
PyObject *filter2d(PyObject *, PyObject *args) {
    PyObject *seq = nullptr;
    if (!PyArg_ParseTuple(args, "O", &seq)) {
        return nullptr;
    }
    const Py_ssize_t length = PySequence_Size(seq);
    if (length == -1) {
        return nullptr;
    }
    if (static_cast<std::size_t>(length) >= PY_SSIZE_T_MAX / sizeof(double)) {
        return PyErr_NoMemory();
    }
    auto *header = static_cast<weights_header *>(PyMem_Malloc(sizeof(weights_header) + sizeof(double) * length));
    if (header == nullptr) {
        return PyErr_NoMemory();
    }
    header->count = length;
    auto *weights = reinterpret_cast<double *>(header + 1);
    for (Py_ssize_t i = 0; i < length; ++i) {
        PyObject *item = PySequence_GetItem(seq, i);
        if (item == nullptr) {
            PyErr_SetString(PyExc_IndexError, "failed to get item");
            PyMem_Free(header);
            return nullptr;
        }
        weights[i] = PyFloat_AsDouble(item);
        Py_DECREF(item);
        if (PyErr_Occurred()) {
            PyMem_Free(header);
            return nullptr;
        }
    }
    PyObject *capsule = make_capsule<drop_error>(address_of(weighted_sum), weights, free_weights_block);
    if (capsule == nullptr) {
        PyMem_Free(header);
    }
    return capsule;
}

template <bool drop_error>
PyMethodDef methods[] = {
    {"transform", transform<drop_error>, METH_VARARGS, ""},
    {"filter1d", filter1d<drop_error>, METH_VARARGS, ""},
    {"filter2d", filter2d<drop_error>, METH_VARARGS, ""},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace
}  // namespace cbprobe
