// numpy's extension headers as both ufunc modules use them.  Each including
// translation unit gets its own static copies of the array and ufunc API
// tables, filled by numpy's import_array / import_umath handshake.
#pragma once

#include "module_init.h"

#define NPY_NO_DEPRECATED_API NPY_1_7_API_VERSION
#include <numpy/ndarraytypes.h>

// The modules use nothing newer than numpy's API version 13, so the
// handshake accepts any numpy of that version or later instead of the
// version of the headers at hand.
#undef NPY_FEATURE_VERSION
#define NPY_FEATURE_VERSION 0x0000000d

#include <numpy/arrayobject.h>
#include <numpy/ufuncobject.h>

static_assert(NPY_ABI_VERSION == 0x01000009, "numpy ABI version 0x1000009 expected");
static_assert(NPY_BYTE_ORDER == NPY_LITTLE_ENDIAN, "built for little-endian processors");

// numpy's handshake: import_array, then import_umath.  Each failure prints
// numpy's message and leaves its ImportError pending; returning -1 instead
// of leaving the init function lets the caller release its module.
static int bind_numpy()
{
    import_array1(-1);
    import_umath1(-1);
    return 0;
}
