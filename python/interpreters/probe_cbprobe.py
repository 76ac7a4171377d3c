"""Checks of the callback capsule modules and their chooser, run inside the
interpreter under test.  Messages of the interpreter's own argument parsing
are taken from that interpreter, never written out here."""

import ctypes
import os
import sys
import sysconfig

import cbprobe
from consumer import BUILD_DIR, blocks_left_by, coordinate_map, footprint_filter, line_filter

SUFFIX = sysconfig.get_config_var("EXT_SUFFIX")
MODULES = [cbprobe.load(m, b) for m in cbprobe.MODULES for b in cbprobe.supported_builds()]
failalloc = ctypes.PyDLL(os.path.join(BUILD_DIR, "cbprobe", "failalloc" + SUFFIX))
failalloc.failalloc_call.argtypes = [ctypes.c_int, ctypes.py_object, ctypes.py_object]
failalloc.failalloc_call.restype = ctypes.py_object
MEMORY, OBJECTS = 1, 2


def raised(call, *args):
    """The exception call(*args) raises, as (type, message)."""
    try:
        call(*args)
    except Exception as e:
        return type(e), str(e)
    raise AssertionError("no exception from %r%r" % (call, args))


def parser_error(fmt, *args):
    """What this interpreter's own argument parser says of args for fmt."""
    out = ctypes.create_string_buffer(8)
    return raised(ctypes.pythonapi.PyArg_ParseTuple, ctypes.py_object(args), fmt.encode(), out)


def check_the_chooser_loads_this_interpreters_builds():
    assert cbprobe.build == cbprobe.supported_builds()[0]
    for mod in (cbprobe._cbprobe, cbprobe._cbprobe_legacy):
        assert mod.__file__.endswith(os.path.join("cbprobe_" + cbprobe.build, mod.__name__.split(".")[1] + SUFFIX))
    assert [m.__name__ for m in MODULES[:1]] == ["cbprobe_%s._cbprobe" % cbprobe.build]


def check_callbacks_compute_in_every_module_and_build():
    for mod in MODULES:
        assert line_filter(mod.filter1d(3), [1, 2, 3, 4, 5], 3) == (1, [2.0, 3.0, 4.0]), mod
        assert footprint_filter(mod.filter2d((0.5, 0.5)), [2.0, 4.0]) == (1, 3.0), mod
        assert footprint_filter(mod.filter2d(range(4)), [1.0] * 4) == (1, 6.0), mod
        assert coordinate_map(mod.transform(0.5), [1, 2])[0] == 1, mod


def check_only_the_avx512_build_fuses():
    x = 1.0 + 2.0 ** -30
    for name in cbprobe.MODULES:
        got = {b: footprint_filter(cbprobe.load(name, b).filter2d([1.0, x]), [-(x * x), x])
               for b in cbprobe.supported_builds()}
        assert got["plain"] == (1, 0.0), got
        assert got.get("avx512", (1, 2.0 ** -60)) == (1, 2.0 ** -60), got


def check_scalar_argument_errors_are_the_interpreters_own():
    for mod in MODULES:
        assert raised(mod.filter1d, 1.5) == parser_error("n", 1.5)
        assert raised(mod.filter1d, 2 ** 64) == parser_error("n", 2 ** 64)
        assert raised(mod.transform, "0.5") == parser_error("d", "0.5")
        for fn in (mod.transform, mod.filter1d):
            assert raised(fn)[0] is TypeError and raised(fn, 1, 2)[0] is TypeError


def check_weights_errors():
    as_double = ctypes.pythonapi.PyFloat_AsDouble
    as_double.argtypes = [ctypes.py_object]
    as_double.restype = ctypes.c_double

    class ItemFails:
        def __len__(self):
            return 2

        def __getitem__(self, i):
            raise KeyError(i)
    for mod in MODULES:
        assert raised(mod.filter2d, [1.0, "2"]) == raised(as_double, "2")
        assert raised(mod.filter2d, 5)[0] is TypeError
        assert raised(mod.filter2d, ItemFails()) == (IndexError, "failed to get item")


def check_failed_allocations_raise_and_leave_no_block():
    for mod in MODULES:
        legacy = mod.__name__.endswith("_legacy")
        for name, args in [("transform", (0.5,)), ("filter1d", (3,)), ("filter2d", ([1.0, 2.0],))]:
            fn = getattr(mod, name)
            assert raised(failalloc.failalloc_call, MEMORY, fn, args)[0] is MemoryError
            kind = raised(failalloc.failalloc_call, OBJECTS, fn, args)[0]
            assert kind is (SystemError if legacy else MemoryError), (mod, name, kind)

            def one_round(_):
                for domain in (MEMORY, OBJECTS):
                    try:
                        failalloc.failalloc_call(domain, fn, args)
                    except (MemoryError, SystemError):
                        pass
            # The interpreter keeps up to 16 freed MemoryErrors for reuse:
            # a first run fills that store, the second one counts.
            blocks_left_by(one_round, 20)
            assert blocks_left_by(one_round, 20) == 0, (mod, name)


def check_capsules_free_their_blocks_and_keep_no_references():
    weights = [0.25, 0.5]
    before = [sys.getrefcount(w) for w in weights] + [sys.getrefcount(weights)]
    for mod in MODULES:
        def one_round(i):
            mod.transform(float(i))
            mod.filter1d(i)
            mod.filter2d(weights)
        assert blocks_left_by(one_round, 200) == 0, mod
    assert [sys.getrefcount(w) for w in weights] + [sys.getrefcount(weights)] == before
