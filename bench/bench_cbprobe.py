#!/usr/bin/python3
"""The callback capsules' callbacks, called from a native loop (the driver
built beside the modules, standing in for a filtering library's inner loop)
over a few million points, in the AVX-512 and the plain build in one run."""

import ctypes
import os

from benchlib import BUILD, row

import cbprobe

api = ctypes.pythonapi
api.PyCapsule_GetPointer.argtypes = [ctypes.py_object, ctypes.c_char_p]
api.PyCapsule_GetPointer.restype = ctypes.c_void_p
api.PyCapsule_GetContext.argtypes = [ctypes.py_object]
api.PyCapsule_GetContext.restype = ctypes.c_void_p

driver = ctypes.CDLL(os.path.join(BUILD, "cbprobe", "bench_driver.so"))
i64, ptr = ctypes.c_int64, ctypes.c_void_p
driver.time_line_filter.argtypes = [ptr, ptr, i64, i64, i64]
driver.time_footprint_filter.argtypes = [ptr, ptr, i64, i64]
driver.time_coordinate_map.argtypes = [ptr, ptr, i64, i64]
for f in (driver.time_line_filter, driver.time_footprint_filter, driver.time_coordinate_map):
    f.restype = ctypes.c_double

POINTS = 1_000_000   # per timing; every case is timed REPEATS times per build
LINE = 256          # output points per line-filter call
REPEATS = 15        # best of, against other load on the machine


def timed(timer, capsules, *args):
    """Best ns per call for each build's capsule, the builds taking turns so
    that a burst of load elsewhere does not fall on one build only."""
    best = {}
    for _ in range(REPEATS):
        for build, capsule in capsules.items():
            ns = timer(api.PyCapsule_GetPointer(capsule, None), api.PyCapsule_GetContext(capsule), *args)
            assert ns > 0, "a callback call did not succeed"
            best[build] = min(ns, best.get(build, ns))
    return best


CASES = [
    # (label, maker, timer, timer args, points per call)
    ("footprint, 3 values", lambda m: m.filter2d([0.25, 0.5, 0.25]), driver.time_footprint_filter, (3, POINTS), 1),
    ("footprint, 9 values", lambda m: m.filter2d([1 / 9] * 9), driver.time_footprint_filter, (9, POINTS), 1),
    ("line, size 3", lambda m: m.filter1d(3), driver.time_line_filter, (3, LINE, POINTS // LINE), LINE),
    ("line, size 9", lambda m: m.filter1d(9), driver.time_line_filter, (9, LINE, POINTS // LINE), LINE),
    ("transform, rank 2", lambda m: m.transform(0.5), driver.time_coordinate_map, (2, POINTS), 1),
]

builds = cbprobe.supported_builds()
missing = sorted(set(cbprobe.BUILDS) - set(builds))
if missing:
    print(f"this processor cannot run the {', '.join(missing)} build: only {', '.join(builds)} measured")
print(f"{POINTS:,} points per timing, line filter {LINE} output points per call, best of {REPEATS} timings")
for label, make, timer, args, per_call in CASES:
    ns = timed(timer, {b: make(cbprobe.load("_cbprobe", b)) for b in builds}, *args)
    print(f"{label:22}" + "".join(f"  {b}: {ns[b]:8.2f} ns/call ({ns[b] / per_call:6.2f} ns/point)" for b in builds))
    worst = max(ns.values())
    if label.startswith("footprint, 9"):
        row("_cbprobe", f"{label}: slowest build, ns/call", f"{worst:.2f} ns", "20 ns", worst / 20.0, "<= 1.00")
    if "avx512" in ns:
        row("_cbprobe", f"{label}: avx512 build, ns/call", f"{ns['avx512']:.2f} ns",
            f"plain {ns['plain']:.2f} ns", ns["avx512"] / ns["plain"], "0.90 - 1.10")
    else:
        row("_cbprobe", f"{label}: plain build, ns/call", f"{ns['plain']:.2f} ns", "none", None, "-")
