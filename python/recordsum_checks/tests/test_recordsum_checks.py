"""add_triplet over the three-field record type, and register_fail."""

import gc
import os
import sys
import threading
import tracemalloc

import numpy as np
import pytest

import _recordsum_checks as rc

TRIPLET = np.dtype([("f0", "u8"), ("f1", "u8"), ("f2", "u8")])
TOP = 2**64 - 1


def records(rows):
    return np.array([tuple(r) for r in rows], dtype=TRIPLET)


def as_fields(a):
    """The records as an (n, 3) uint64 array, for comparing with numpy's add."""
    return np.stack([a["f0"], a["f1"], a["f2"]], axis=-1)


def random_records(n, seed):
    rng = np.random.default_rng(seed)
    out = np.empty(n, dtype=TRIPLET)
    for f in TRIPLET.names:
        out[f] = rng.integers(0, 2**64, size=n, dtype=np.uint64, endpoint=False)
    return out


def test_module_surface():
    assert rc.__doc__ is None
    own = sorted(n for n in vars(rc) if not n.startswith("__"))
    assert own == ["add_triplet", "register_fail"]
    f = rc.add_triplet
    assert isinstance(f, np.ufunc)
    assert (f.__name__, f.nin, f.nout, f.identity, f.ntypes) == ("add_triplet", 2, 1, None, 0)
    assert f.__doc__.rstrip().endswith("add_triplet_docstring")
    with pytest.raises(TypeError):
        rc.register_fail(1)


def test_the_basic_sum():
    r = rc.add_triplet(records([(1, 2, 3)]), records([(10, 20, 30)]))
    assert r.dtype == TRIPLET
    assert r.tolist() == [(11, 22, 33)]


@pytest.mark.parametrize("field", [0, 1, 2])
def test_each_field_wraps_by_itself(field):
    a = [5, 6, 7]
    a[field] = TOP
    b = [1, 1, 1]
    want = [6, 7, 8]
    want[field] = 0
    assert rc.add_triplet(records([a]), records([b])).tolist() == [tuple(want)]
    big = [TOP, TOP, TOP]
    assert rc.add_triplet(records([big]), records([big])).tolist() == [(TOP - 1,) * 3]


def test_many_records_match_numpy_add_on_the_fields():
    a, b = random_records(100_003, 1), random_records(100_003, 2)
    r = rc.add_triplet(a, b)
    assert np.array_equal(as_fields(r), as_fields(a) + as_fields(b))
    assert rc.add_triplet(a[:0], b[:0]).shape == (0,)


def test_strided_reversed_and_unaligned_operands():
    a, b = random_records(3000, 3), random_records(6000, 4)
    want = as_fields(a[::-1]) + as_fields(b[::2])
    assert np.array_equal(as_fields(rc.add_triplet(a[::-1], b[::2])), want)
    # The record type is packed: records may start at any byte.
    raw = bytearray(len(a) * TRIPLET.itemsize + 1)
    shifted = np.frombuffer(raw, dtype=TRIPLET, offset=1)
    shifted[:] = a
    r = rc.add_triplet(shifted, b[::2])
    assert np.array_equal(as_fields(r), as_fields(a) + as_fields(b[::2]))
    grid = random_records(12, 5).reshape(3, 4)
    assert np.array_equal(as_fields(rc.add_triplet(grid.T, grid.T)), 2 * as_fields(grid.T))


def test_broadcasting():
    col = records([(1, 2, 3), (4, 5, 6)]).reshape(2, 1)
    row = records([(10, 20, 30), (100, 200, 300), (0, 0, TOP)]).reshape(1, 3)
    r = rc.add_triplet(col, row)
    assert r.shape == (2, 3)
    assert np.array_equal(as_fields(r), as_fields(col) + as_fields(row))
    one = records([(1, 1, 1)])
    assert rc.add_triplet(one, records([(1, 2, 3)] * 4)).tolist() == [(2, 3, 4)] * 4
    assert rc.add_triplet(one[0], one[0]) == records([(2, 2, 2)])[0]


def test_out_argument_is_refused_by_this_numpy_and_touches_nothing():
    # numpy 1.24 matches loops registered for a record type only from the
    # inputs' types; a given output makes its type resolution fail.
    a = records([(1, 2, 3)] * 4)
    out = records([(7, 7, 7)] * 4)
    with pytest.raises(TypeError, match="add_triplet"):
        rc.add_triplet(a, a, out=out)
    assert out.tolist() == [(7, 7, 7)] * 4 and a.tolist() == [(1, 2, 3)] * 4
    r = rc.add_triplet(a, a)
    with pytest.raises(TypeError, match="add_triplet"):
        rc.add_triplet(a, a, out=r)
    assert r.tolist() == [(2, 4, 6)] * 4


def test_records_numpy_casts_safely_are_widened_before_the_sum():
    narrow = np.dtype([("f0", "u4"), ("f1", "u4"), ("f2", "u4")])
    top32 = 2**32 - 1
    a = np.array([(top32, 1, top32)] * 3, dtype=narrow)
    r = rc.add_triplet(a, a)
    assert r.dtype == TRIPLET
    assert r.tolist() == [(2 * top32, 2, 2 * top32)] * 3


@pytest.mark.parametrize("args", [
    (np.arange(3, dtype=np.uint64), np.arange(3, dtype=np.uint64)),
    (np.arange(3), np.arange(3)),
    (np.zeros(2, dtype=[("f0", "u8"), ("f1", "u8")]),) * 2,
    (np.zeros(2, dtype=[("f0", "i8"), ("f1", "i8"), ("f2", "i8")]),) * 2,
    (records([(1, 2, 3)]), np.arange(1, dtype=np.uint64)),
])
def test_other_types_find_no_loop(args):
    with pytest.raises(TypeError, match="add_triplet"):
        rc.add_triplet(*args)


def test_threads_share_the_loop():
    a, b = random_records(200_000, 8), random_records(200_000, 9)
    want = as_fields(a) + as_fields(b)
    results = [None] * 4

    def work(i):
        results[i] = as_fields(rc.add_triplet(a, b))

    threads = [threading.Thread(target=work, args=(i,)) for i in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert all(np.array_equal(r, want) for r in results)


def register_outcome():
    try:
        return rc.register_fail()
    except Exception as e:  # numpy's own refusal, whatever its type
        return e


def test_register_fail_reports_numpys_refusal_of_the_second_registration():
    # This numpy refuses a loop registered twice for the same types.
    with pytest.raises(RuntimeError, match="loop already registered"):
        rc.register_fail()
    assert repr(register_outcome()) == repr(register_outcome())


def rss_pages():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1])


def test_register_fail_leaks_nothing():
    u8 = np.dtype("u8")
    watched = [u8, rc.add_triplet, RuntimeError, rc.register_fail, rc]
    for _ in range(2000):
        register_outcome()
    gc.collect()
    counts = [sys.getrefcount(o) for o in watched]
    objects = len(gc.get_objects())
    rss = rss_pages()
    tracemalloc.start()
    try:
        for _ in range(20_000):
            register_outcome()
        gc.collect()
        traced, _ = tracemalloc.get_traced_memory()
    finally:
        tracemalloc.stop()
    assert [sys.getrefcount(o) for o in watched] == counts
    assert len(gc.get_objects()) <= objects + 10
    assert traced < 64 * 1024
    # 20,000 leaked functions or descriptors would be megabytes; the
    # sanitizer's quarantine holds freed memory back, so RSS tells nothing there.
    if not os.environ.get("TOOLS_SANITIZED"):
        assert (rss_pages() - rss) * 4096 < 2 * 1024 * 1024
