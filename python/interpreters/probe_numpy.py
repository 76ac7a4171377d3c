"""Checks of the two numpy modules, run inside the interpreter under test."""

import sysconfig

import numpy as np

import _accum_checks
import _recordsum_checks

TRIPLET = np.dtype([("f0", "u8"), ("f1", "u8"), ("f2", "u8")])


def check_both_are_this_interpreters_builds():
    for mod in (_accum_checks, _recordsum_checks):
        assert mod.__file__.endswith(sysconfig.get_config_var("EXT_SUFFIX")), mod.__file__


def check_inplace_add_adds_into_an_int64_array():
    a = np.array([1, 2, 3], dtype=np.int64)
    assert _accum_checks.inplace_add(a, np.array([10, 20, 30])) == ()
    assert a.tolist() == [11, 22, 33]


def check_inplace_add_refuses_an_a_that_is_no_int64_array():
    for a, name in [([1, 2, 3], "list"), ((1, 2, 3), "tuple"), (5, "int")]:
        try:
            _accum_checks.inplace_add(a, np.array([10, 20, 30]))
        except TypeError as e:
            assert str(e) == "inplace_add: operand a must be a signed 64-bit integer array, not " + name, e
        else:
            raise AssertionError("%r accepted" % (a,))
    try:
        _accum_checks.inplace_add(np.ones(3, dtype=np.int32), np.ones(3, dtype=np.int64))
    except TypeError as e:
        assert str(e).startswith("inplace_add: "), e
    else:
        raise AssertionError("int32 a accepted")


def check_add_triplet_adds_records_field_by_field():
    top = 2 ** 64 - 1
    a = np.array([(1, 2, top)], dtype=TRIPLET)
    b = np.array([(10, 20, 2)], dtype=TRIPLET)
    assert _recordsum_checks.add_triplet(a, b).tolist() == [(11, 22, 1)]
    try:
        _recordsum_checks.register_fail()
    except RuntimeError as e:
        assert str(e) == "loop already registered", e
    else:
        raise AssertionError("a second registration accepted")
