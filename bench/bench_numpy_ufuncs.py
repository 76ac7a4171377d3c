#!/usr/bin/python3
"""The two numpy ufunc modules' loops against numpy's own add over the same
bytes: both are memory-bound, so numpy's loops are the yardstick."""

import time

import numpy as np

import benchlib  # noqa: F401  (the build folder's modules are on PYTHONPATH)
from benchlib import row

import _accum_checks
import _recordsum_checks

N = 10_000_000
TRIPLET = np.dtype([("f0", "u8"), ("f1", "u8"), ("f2", "u8")])


def best_pair(ours, theirs, runs=9):
    """Best times of two calls, timed alternately so that both see the same
    disturbances from other work on the machine."""
    times = ([], [])
    for _ in range(runs):
        for fn, spent in zip((ours, theirs), times):
            start = time.perf_counter()
            fn()
            spent.append(time.perf_counter() - start)
    return min(times[0]), min(times[1])


rng = np.random.default_rng(1)
a = np.empty(N, dtype=TRIPLET)
b = np.empty(N, dtype=TRIPLET)
a.view(np.uint64)[:] = rng.integers(0, 2**64, size=3 * N, dtype=np.uint64, endpoint=False)
b.view(np.uint64)[:] = rng.integers(0, 2**64, size=3 * N, dtype=np.uint64, endpoint=False)
a3, b3 = a.view(np.uint64).reshape(N, 3), b.view(np.uint64).reshape(N, 3)
assert np.array_equal(_recordsum_checks.add_triplet(a, b).view(np.uint64).reshape(N, 3), a3 + b3)

ours, theirs = best_pair(lambda: _recordsum_checks.add_triplet(a, b), lambda: np.add(a3, b3))
print(f"add_triplet: {ours * 1e3:.1f} ms for {N:,} records; numpy.add on (n, 3) uint64: {theirs * 1e3:.1f} ms")
row("_recordsum_checks", f"add_triplet, {N:,} records", f"{ours * 1e3:.1f} ms",
    f"numpy.add (n,3) u8 {theirs * 1e3:.1f} ms", ours / theirs, "<= 1.3")

x = rng.integers(-2**63, 2**63, size=N, dtype=np.int64, endpoint=False)
y = rng.integers(-2**63, 2**63, size=N, dtype=np.int64, endpoint=False)
check = x + y
_accum_checks.inplace_add(x, y)
assert np.array_equal(x, check)

ours, theirs = best_pair(lambda: _accum_checks.inplace_add(x, y), lambda: np.add(x, y, out=x))
print(f"inplace_add: {ours * 1e3:.1f} ms for {N:,} int64; numpy.add(a, b, out=a): {theirs * 1e3:.1f} ms")
row("_accum_checks", f"inplace_add, {N:,} int64", f"{ours * 1e3:.1f} ms",
    f"numpy.add out=a {theirs * 1e3:.1f} ms", ours / theirs, "<= 1.2")
