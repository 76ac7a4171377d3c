"""Our stand-in for the filtering library that consumes callback capsules:
reads a capsule's function pointer and context with ctypes and calls the
function with the three callback signatures, the context as user data."""

import ctypes
import os
import tracemalloc
from ctypes import POINTER, c_char_p, c_double, c_int, c_int64, c_void_p, py_object

import cbprobe

api = ctypes.pythonapi
api.PyCapsule_GetPointer.argtypes = [py_object, c_char_p]
api.PyCapsule_GetPointer.restype = c_void_p
api.PyCapsule_GetContext.argtypes = [py_object]
api.PyCapsule_GetContext.restype = c_void_p
api.PyCapsule_GetName.argtypes = [py_object]
api.PyCapsule_GetName.restype = c_char_p
api.PyCapsule_GetDestructor.argtypes = [py_object]
api.PyCapsule_GetDestructor.restype = c_void_p

LINE_FILTER = ctypes.CFUNCTYPE(c_int, POINTER(c_double), c_int64, POINTER(c_double), c_int64, c_void_p)
FOOTPRINT_FILTER = ctypes.CFUNCTYPE(c_int, POINTER(c_double), c_int64, POINTER(c_double), c_void_p)
COORDINATE_MAP = ctypes.CFUNCTYPE(c_int, POINTER(c_int64), POINTER(c_double), c_int, c_int64, c_void_p)

HAS_AVX512 = "avx512" in cbprobe.supported_builds()
NO_AVX512 = "processor lacks AVX-512F/FMA: the avx512 build cannot run here"
BUILD_DIR = os.environ.get("BUILD_DIR", os.path.join(os.path.dirname(__file__), "..", "..", "..", "build"))


def unpack(capsule, kind):
    """The callback (as a ctypes function) and the context of a capsule."""
    fn = kind(api.PyCapsule_GetPointer(capsule, None))
    return fn, api.PyCapsule_GetContext(capsule)


def line_filter(capsule, line, out_len, in_len=None, fill=-7.0):
    """Runs the line filter over line; returns (status, output line)."""
    fn, data = unpack(capsule, LINE_FILTER)
    src = (c_double * max(len(line), 1))(*line)
    out = (c_double * max(out_len, 1))(*([fill] * max(out_len, 1)))
    status = fn(src, len(line) if in_len is None else in_len, out, out_len, data)
    return status, list(out)[:max(out_len, 0)]


def footprint_filter(capsule, values, count=None, fill=-7.0):
    """Runs the footprint filter over values; returns (status, result)."""
    fn, data = unpack(capsule, FOOTPRINT_FILTER)
    src = (c_double * max(len(values), 1))(*values)
    result = c_double(fill)
    status = fn(src, len(values) if count is None else count, ctypes.byref(result), data)
    return status, result.value


def coordinate_map(capsule, coords, rank=None, fill=-7.0):
    """Runs the transform over output coordinates; returns (status, input coordinates)."""
    fn, data = unpack(capsule, COORDINATE_MAP)
    out = (c_int64 * max(len(coords), 1))(*coords)
    inp = (c_double * max(len(coords), 1))(*([fill] * max(len(coords), 1)))
    n = len(coords) if rank is None else rank
    status = fn(out, inp, 99, n, data)
    return status, list(inp)[:len(coords)]


def blocks_left_by(one_round, times):
    """Runs one_round(i) for i in range(times), after one untraced round that
    fills the interpreter's caches, and counts the allocations made meanwhile
    that are still alive (those of tracemalloc's own snapshots aside)."""
    one_round(0)
    tracemalloc.start()
    try:
        before = tracemalloc.take_snapshot()
        for i in range(times):
            one_round(i)
        del i           # the loop's own integer is not a block
        after = tracemalloc.take_snapshot()
    finally:
        tracemalloc.stop()
    ours = [tracemalloc.Filter(False, tracemalloc.__file__)]
    return sum(s.count_diff for s in after.filter_traces(ours).compare_to(before.filter_traces(ours), "filename"))
