#!/usr/bin/python3
"""Checks under AddressSanitizer that the callbacks read nothing outside
their data: the refused calls (more values than weights, input lines too
short) and the largest well-formed calls, on buffers allocated to the exact
size, and that every parameter block is freed once.  Run against the sanitizer builds of the modules, with the sanitizer
runtime preloaded and the interpreter's allocator switched to malloc, so that
every parameter block and buffer has guard zones around it:

    LD_PRELOAD=$(g++ -print-file-name=libasan.so) ASAN_OPTIONS=detect_leaks=0 \\
    PYTHONMALLOC=malloc PYTHONPATH=build/python-lib:python/cbprobe/tests \\
    /usr/bin/python3 python/cbprobe/tests/refusal_check.py build/cbprobe/asan

ctest runs this as cbprobe.asan.refusals.  With --control it makes one call
that does read past its values, to show that such a read is caught
(cbprobe.asan.control expects the sanitizer's report)."""

import ctypes
import glob
import importlib.util
import os
import sys

import cbprobe
from consumer import FOOTPRINT_FILTER, LINE_FILTER, unpack

libc = ctypes.CDLL(None)
libc.malloc.restype = ctypes.c_void_p
libc.malloc.argtypes = [ctypes.c_size_t]
libc.free.argtypes = [ctypes.c_void_p]


def exact(values):
    """A malloc'd array holding exactly these doubles (at least one byte)."""
    block = libc.malloc(max(8 * len(values), 1))
    arr = (ctypes.c_double * len(values)).from_address(block)
    arr[:] = values
    return block, ctypes.cast(block, ctypes.POINTER(ctypes.c_double))


def footprint(capsule, values, count):
    fn, data = unpack(capsule, FOOTPRINT_FILTER)
    block, ptr = exact(values)
    result = ctypes.c_double(-7.0)
    status = fn(ptr, count, ctypes.byref(result), data)
    libc.free(block)
    return status, result.value


def line(capsule, values, out_len):
    fn, data = unpack(capsule, LINE_FILTER)
    block, ptr = exact(values)
    out_block, out = exact([-7.0] * out_len)
    status = fn(ptr, len(values), out, out_len, data)
    got = [out[i] for i in range(out_len)]
    libc.free(block)
    libc.free(out_block)
    return status, got


def load(root, build, name):
    path, = glob.glob(os.path.join(root, f"cbprobe_{build}", name + ".*.so"))
    spec = importlib.util.spec_from_file_location(name, path)
    mod = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(mod)
    return mod


def check(mod):
    assert footprint(mod.filter2d([0.5, 0.5]), [2.0, 4.0, 8.0], 3) == (0, -7.0)
    assert footprint(mod.filter2d([]), [1.0], 1) == (0, -7.0)
    assert footprint(mod.filter2d([1.0] * 9), [2.0] * 9, 9) == (1, 18.0)
    assert footprint(mod.filter2d([]), [], 0) == (1, 0.0)
    assert line(mod.filter1d(3), [1, 2, 3, 4], 3) == (0, [-7.0] * 3)
    assert line(mod.filter1d(9), [1.0] * 8, 1) == (0, [-7.0])
    assert line(mod.filter1d(3), [1, 2, 3, 4, 5], 3) == (1, [2.0, 3.0, 4.0])
    # Blocks of failed calls and unused capsules are freed once, here where a
    # second free would be reported.
    for fn, arg in ((mod.filter1d, 1.5), (mod.filter2d, [1.0, "x"]), (mod.transform, None)):
        try:
            fn(arg)
            raise AssertionError(f"{fn.__name__}({arg!r}) was accepted")
        except TypeError:
            pass
    for n in range(100):
        mod.filter2d(range(n)), mod.filter1d(n), mod.transform(n)


def control(mod):
    capsule = mod.filter2d([1.0] * 3)
    fn, data = unpack(capsule, FOOTPRINT_FILTER)
    block, ptr = exact([1.0, 1.0])
    fn(ptr, 3, ctypes.byref(ctypes.c_double()), data)   # the third value lies past the block
    sys.exit("the read past the values block went unnoticed")


def main():
    root = sys.argv[1]
    builds = cbprobe.supported_builds()
    for build in builds:
        for name in cbprobe.MODULES:
            mod = load(root, build, name)
            if "--control" in sys.argv:
                control(mod)
            check(mod)
    skipped = sorted(set(cbprobe.BUILDS) - set(builds))
    print("refusals read nothing outside their data in builds: " + ", ".join(builds)
          + (f" (skipped, processor cannot run them: {', '.join(skipped)})" if skipped else ""))


main()
