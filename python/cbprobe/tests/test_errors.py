"""Argument errors and allocation failures, with the exceptions each module
reports and no parameter block left behind."""

import ctypes
import os
import sysconfig

import numpy
import pytest

import cbprobe
from consumer import BUILD_DIR, blocks_left_by, footprint_filter

MEMORY, OBJECTS = 1, 2
failalloc = ctypes.PyDLL(os.path.join(BUILD_DIR, "cbprobe", "failalloc" + sysconfig.get_config_var("EXT_SUFFIX")))
failalloc.failalloc_call.argtypes = [ctypes.c_int, ctypes.py_object, ctypes.py_object]
failalloc.failalloc_call.restype = ctypes.py_object


class NoLength:
    def __getitem__(self, i):
        return 1.0


class LengthFails:
    def __len__(self):
        raise ZeroDivisionError("no length today")

    def __getitem__(self, i):
        return 1.0


class ItemFails:
    def __len__(self):
        return 3

    def __getitem__(self, i):
        if i == 1:
            raise KeyError("the sequence's own error")
        return 1.0


class Shrinks(list):
    """A list that loses its tail while its first item is converted."""
    def __init__(self):
        super().__init__([self.Item(self), 2.0, 3.0])

    class Item:
        def __init__(self, owner):
            self.owner = owner

        def __float__(self):
            del self.owner[1:]
            return 1.0


def test_scalar_arguments_are_parsed_as_the_formats_say(mod):
    with pytest.raises(TypeError, match="integer"):
        mod.filter1d(1.5)
    with pytest.raises(TypeError):
        mod.filter1d("3")
    with pytest.raises(TypeError):
        mod.transform("0.5")
    with pytest.raises(OverflowError):
        mod.filter1d(2 ** 64)
    for fn in (mod.transform, mod.filter1d, mod.filter2d):
        with pytest.raises(TypeError):
            fn()
        with pytest.raises(TypeError):
            fn(1, 2)
        with pytest.raises(TypeError):
            fn(weights=[1.0])
    assert mod.filter1d(numpy.int64(4)) is not None
    assert mod.transform(numpy.float32(0.25)) is not None


def test_weights_errors(mod):
    with pytest.raises(TypeError, match="must be real number, not str"):
        mod.filter2d([1.0, "2"])
    with pytest.raises(TypeError, match="has no len"):
        mod.filter2d(5)
    with pytest.raises(TypeError):
        mod.filter2d(NoLength())
    with pytest.raises(ZeroDivisionError, match="no length today"):
        mod.filter2d(LengthFails())
    with pytest.raises(IndexError, match="^failed to get item$"):
        mod.filter2d(ItemFails())
    with pytest.raises(IndexError, match="^failed to get item$"):
        mod.filter2d(Shrinks())
    # Anything with a length and items works, numpy arrays and strings of digits not.
    assert footprint_filter(mod.filter2d(numpy.array([0.5, 0.25])), [4.0, 4.0]) == (1, 3.0)
    with pytest.raises(TypeError):
        mod.filter2d("12")


CALLS = [("transform", (0.5,)), ("filter1d", (3,)), ("filter2d", ([1.0, 2.0],)), ("filter2d", ([],))]


@pytest.mark.parametrize("name,args", CALLS)
def test_block_that_cannot_be_allocated_raises_memory_error(mod, name, args):
    with pytest.raises(MemoryError):
        failalloc.failalloc_call(MEMORY, getattr(mod, name), args)


@pytest.mark.parametrize("name,args", CALLS)
def test_capsule_failure_frees_the_block(mod, name, args):
    """_cbprobe passes on the capsule's own MemoryError; _cbprobe_legacy drops
    it, and the interpreter reports the exception-less failure."""
    fn = getattr(mod, name)
    if mod.__name__.endswith("_legacy"):
        with pytest.raises(SystemError, match="without setting an (error|exception)"):
            failalloc.failalloc_call(OBJECTS, fn, args)
    else:
        with pytest.raises(MemoryError):
            failalloc.failalloc_call(OBJECTS, fn, args)
    def one_round(_):
        try:
            failalloc.failalloc_call(OBJECTS, fn, args)
        except (MemoryError, SystemError):
            pass
    assert blocks_left_by(one_round, 50) == 0


def test_huge_weights_sequence_is_refused_before_reading_it(mod):
    class Huge:
        def __len__(self):
            return 2 ** 62

        def __getitem__(self, i):
            raise AssertionError("no item may be read")
    with pytest.raises(MemoryError):
        mod.filter2d(Huge())
