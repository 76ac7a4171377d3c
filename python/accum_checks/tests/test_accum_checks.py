"""inplace_add: the second operand added into the first, in place."""

import ctypes

import numpy as np
import pytest

import _accum_checks as ac

I64 = np.iinfo(np.int64)


def test_module_surface():
    assert ac.__doc__ is None
    assert [n for n in vars(ac) if not n.startswith("__")] == ["inplace_add"]
    f = ac.inplace_add
    assert isinstance(f, np.ufunc)
    assert (f.__name__, f.nin, f.nout, f.identity, f.types) == ("inplace_add", 2, 0, None, ["ll->"])
    assert f.__doc__.rstrip().endswith("inplace_add_docstring")
    # The loop table is exported for native callers.
    lib = ctypes.CDLL(ac.__file__)
    assert ctypes.c_void_p.in_dll(lib, "funcs").value is not None


def test_adds_into_a_and_leaves_b():
    a = np.array([1, 2, 3], dtype=np.int64)
    b = np.array([10, 20, 30], dtype=np.int64)
    assert ac.inplace_add(a, b) == ()
    assert a.tolist() == [11, 22, 33] and b.tolist() == [10, 20, 30]
    ac.inplace_add(a, a)
    assert a.tolist() == [22, 44, 66]
    ac.inplace_add(a[:0], b[:0])


def test_wraps_both_ways():
    a = np.array([I64.max, I64.min, -1], dtype=np.int64)
    ac.inplace_add(a, np.array([1, -1, 1], dtype=np.int64))
    assert a.tolist() == [I64.min, I64.max, 0]


def test_a_single_element_accumulates_all_of_b():
    b = np.arange(1, 101, dtype=np.int64)
    a = np.array([5], dtype=np.int64)
    ac.inplace_add(a, b)
    assert a.tolist() == [5 + 5050]
    rows = np.zeros((3, 1), dtype=np.int64)
    grid = np.arange(12, dtype=np.int64).reshape(3, 4)
    ac.inplace_add(rows, grid)
    assert rows.ravel().tolist() == grid.sum(axis=1).tolist()
    cols = np.ones(4, dtype=np.int64)
    ac.inplace_add(cols, grid)
    assert cols.tolist() == (1 + grid.sum(axis=0)).tolist()
    top = np.array([I64.max], dtype=np.int64)
    ac.inplace_add(top, np.ones(3, dtype=np.int64))
    assert top.tolist() == [I64.min + 2]


def test_b_broadcasts_against_a():
    a = np.zeros((2, 3), dtype=np.int64)
    ac.inplace_add(a, np.array([1, 2, 3], dtype=np.int64))
    ac.inplace_add(a, np.int64(10))
    assert a.tolist() == [[11, 12, 13]] * 2


def test_non_contiguous_views_change_only_their_elements():
    base = np.arange(40, dtype=np.int64)
    other = np.arange(0, 600, 10, dtype=np.int64)
    view = base[1::2]
    ac.inplace_add(view, other[::-3])
    want = np.arange(40, dtype=np.int64)
    want[1::2] += other[::-3]
    assert base.tolist() == want.tolist()
    grid = np.arange(12, dtype=np.int64).reshape(3, 4)
    ac.inplace_add(grid.T, grid.T.copy())
    assert grid.tolist() == (2 * np.arange(12).reshape(3, 4)).tolist()


def test_overlapping_views_give_numpys_in_place_result():
    for n in [8, 20_000]:
        x = np.arange(1, n + 1, dtype=np.int64)
        want = x.copy()
        np.add(want[1:], want[:-1], out=want[1:])
        ac.inplace_add(x[1:], x[:-1])
        assert np.array_equal(x, want)


def test_large_random_arrays_match_numpy():
    rng = np.random.default_rng(7)
    a = rng.integers(I64.min, I64.max, size=1_000_003, dtype=np.int64)
    b = rng.integers(I64.min, I64.max, size=a.size, dtype=np.int64)
    want = a + b
    ac.inplace_add(a, b)
    assert np.array_equal(a, want)


def test_b_is_converted_but_a_of_another_type_is_refused():
    a = np.zeros(4, dtype=np.longlong)
    ac.inplace_add(a, np.arange(4, dtype=np.int32))
    ac.inplace_add(a, np.arange(4, dtype=np.uint8))
    assert a.tolist() == [0, 2, 4, 6]
    # numpy would add into a converted copy of a and, for short arrays,
    # drop it: refused whatever the length.
    for kind in ["i4", "u8", "f8", "i2"]:
        for n in [3, 10_000]:
            a = np.ones(n, dtype=kind)
            with pytest.raises(TypeError, match="inplace_add"):
                ac.inplace_add(a, np.ones(n, dtype=np.int64))
            assert (a == 1).all()
    with pytest.raises(TypeError, match="inplace_add"):
        ac.inplace_add(np.zeros(2, dtype=np.int64), np.array([1.5, 2.5]))


# numpy would add into an aligned native copy of such an a and, below its
# buffer size (8,192 elements), drop the copy: refused whatever the length.
@pytest.mark.parametrize("n", [4, 8_191, 8_192, 20_000])
def test_an_a_numpy_would_have_to_copy_is_refused(n):
    misaligned = np.zeros(n, dtype=[("c", "u1"), ("v", "i8")])["v"]
    swapped = np.zeros(n, dtype=">i8")
    for a in (misaligned, swapped):
        with pytest.raises(TypeError, match=r"^inplace_add: operand a must be an aligned int64 array "
                                            r"in native byte order$"):
            ac.inplace_add(a, np.arange(n, dtype=np.int64))
        assert (a == 0).all()
    # A strided view of aligned elements is used in place.
    base = np.zeros((n, 3), dtype=np.int64)
    ac.inplace_add(base[:, 1], np.arange(n, dtype=np.int64))
    assert base[:, 1].tolist() == list(range(n)) and not base[:, ::2].any()
    # So is an explicitly little-endian a, which is this machine's order.
    little = np.zeros(n, dtype="<i8")
    ac.inplace_add(little, np.ones(n, dtype=">i8"))
    assert (little == 1).all()


def test_operands_numpy_cannot_use():
    frozen = np.array([1, 2], dtype=np.int64)
    frozen.flags.writeable = False
    with pytest.raises(ValueError):
        ac.inplace_add(frozen, frozen.copy())
    assert frozen.tolist() == [1, 2]
    with pytest.raises(ValueError):
        ac.inplace_add(np.zeros(3, dtype=np.int64), np.zeros(4, dtype=np.int64))
    with pytest.raises(TypeError):
        ac.inplace_add(np.zeros(3, dtype=np.int64))


# numpy would turn these into a fresh array, add into it and drop the sums.
@pytest.mark.parametrize("a,name", [([1, 2, 3], "list"), ((1, 2, 3), "tuple"), (5, "int"),
                                    (np.int64(5), "numpy.int64"), (None, "NoneType")])
def test_an_a_that_is_no_array_is_refused_by_its_type(a, name):
    with pytest.raises(TypeError, match=rf"^inplace_add: operand a must be a signed 64-bit integer array, not {name}$"):
        ac.inplace_add(a, np.array([10, 20, 30]))


def test_the_checked_function_is_still_numpys_ufunc():
    import copy
    import pickle
    f = ac.inplace_add
    assert type(f).__name__ == "ufunc" and repr(f) == "<ufunc 'inplace_add'>"
    assert pickle.loads(pickle.dumps(f)) is f and copy.deepcopy(f) is f
    zero_d = np.array(4, dtype=np.int64)
    f(zero_d, np.arange(3, dtype=np.int64))
    assert zero_d == 7
