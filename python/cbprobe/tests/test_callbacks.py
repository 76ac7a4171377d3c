"""The three callbacks through their capsules, in every module and build."""

import math
import random
from fractions import Fraction

import pytest

import cbprobe
from consumer import (HAS_AVX512, NO_AVX512, api, coordinate_map, footprint_filter,
                      line_filter)


def test_capsule_carries_the_callback_no_name_the_block_and_a_destructor(mod):
    for capsule in (mod.transform(1.0), mod.filter1d(3), mod.filter2d([1.0, 2.0])):
        assert type(capsule).__name__ == "PyCapsule"
        assert api.PyCapsule_GetName(capsule) is None
        assert api.PyCapsule_GetPointer(capsule, None)
        assert api.PyCapsule_GetContext(capsule)
        assert api.PyCapsule_GetDestructor(capsule)
    # One callback per function, a new block per capsule.
    a, b = mod.filter1d(3), mod.filter1d(3)
    assert api.PyCapsule_GetPointer(a, None) == api.PyCapsule_GetPointer(b, None)
    assert api.PyCapsule_GetContext(a) != api.PyCapsule_GetContext(b)
    assert api.PyCapsule_GetPointer(a, None) != api.PyCapsule_GetPointer(mod.transform(0.0), None)


def test_module_surface(mod, build):
    assert mod.__name__.endswith(f"cbprobe_{build}.{mod.__name__.split('.')[-1]}")
    assert mod.__doc__ is None
    # The method table's order; the empty docstrings read back as None.
    assert [k for k in vars(mod) if not k.startswith("__")] == ["transform", "filter1d", "filter2d"]
    assert all(getattr(mod, k).__doc__ is None for k in ("transform", "filter1d", "filter2d"))


def test_moving_average(mod):
    assert line_filter(mod.filter1d(3), [1, 2, 3, 4, 5], 3) == (1, [2.0, 3.0, 4.0])
    assert line_filter(mod.filter1d(1), [1.5, -2.5], 2) == (1, [1.5, -2.5])
    assert line_filter(mod.filter1d(2), [1, 2, 4, 8], 3) == (1, [1.5, 3.0, 6.0])
    # Sums are taken in order before the division: (0.1 + 0.2 + 0.3) / 3.
    assert line_filter(mod.filter1d(3), [0.1, 0.2, 0.3], 1) == (1, [(0.1 + 0.2 + 0.3) / 3])


def test_moving_average_degenerate_sizes_and_lengths(mod):
    status, out = line_filter(mod.filter1d(0), [1, 2, 3], 3)
    assert status == 1 and all(math.isnan(v) for v in out)
    status, out = line_filter(mod.filter1d(-2), [1, 2, 3], 3)
    assert status == 1 and out == [0.0] * 3 and all(math.copysign(1, v) < 0 for v in out)
    # Nothing written for an empty or negative output length.
    assert line_filter(mod.filter1d(3), [1, 2, 3], 0) == (1, [])
    assert line_filter(mod.filter1d(3), [1, 2, 3], -4, fill=5.0)[0] == 1


def test_weighted_sum(mod):
    assert footprint_filter(mod.filter2d((0.5, 0.5)), [2.0, 4.0]) == (1, 3.0)
    assert footprint_filter(mod.filter2d([1, -2, 3]), [1.0, 1.0, 1.0]) == (1, 2.0)
    # Fewer values than weights use the leading weights.
    assert footprint_filter(mod.filter2d([2.0, 100.0]), [3.0]) == (1, 6.0)
    assert footprint_filter(mod.filter2d([]), []) == (1, 0.0)
    assert footprint_filter(mod.filter2d(range(4)), [1.0] * 4) == (1, 6.0)


def test_coordinate_shift(mod):
    assert coordinate_map(mod.transform(0.5), [3, 7]) == (1, [2.5, 6.5])
    assert coordinate_map(mod.transform(-2), [0, 1, -5]) == (1, [2.0, 3.0, -3.0])
    # The integer is converted to the nearest double before the subtraction.
    assert coordinate_map(mod.transform(0.0), [2**53 + 1]) == (1, [float(2**53)])
    assert coordinate_map(mod.transform(1.0), [4, 4], rank=0) == (1, [-7.0, -7.0])
    assert coordinate_map(mod.transform(1.0), [4], rank=-1) == (1, [-7.0])


def test_transform_accepts_an_integer(mod):
    assert coordinate_map(mod.transform(2), [5]) == (1, [3.0])


def plain_sum(weights, values):
    total = 0.0
    for w, v in zip(weights, values):
        total = total + w * v
    return total


def fused_sum(weights, values):
    total = 0.0
    for w, v in zip(weights, values):
        total = float(Fraction(w) * Fraction(v) + Fraction(total))
    return total


def rounding_cases():
    x = 1.0 + 2.0 ** -30
    cases = [([1.0, x], [-(x * x), x])]     # fused: the rounding error of x*x, 2**-60; plain: 0
    rnd = random.Random(7)
    while len(cases) < 40:
        w = [rnd.uniform(-1, 1) for _ in range(9)]
        v = [rnd.uniform(-1, 1) for _ in range(9)]
        if plain_sum(w, v) != fused_sum(w, v):
            cases.append((w, v))
    return cases


@pytest.mark.parametrize("module", cbprobe.MODULES)
def test_plain_build_rounds_the_product_before_adding(module):
    mod = cbprobe.load(module, "plain")
    for w, v in rounding_cases():
        assert footprint_filter(mod.filter2d(w), v) == (1, plain_sum(w, v))


@pytest.mark.skipif(not HAS_AVX512, reason=NO_AVX512)
@pytest.mark.parametrize("module", cbprobe.MODULES)
def test_avx512_build_fuses_multiply_and_add(module):
    fused, plain = cbprobe.load(module, "avx512"), cbprobe.load(module, "plain")
    x = 1.0 + 2.0 ** -30
    assert footprint_filter(fused.filter2d([1.0, x]), [-(x * x), x]) == (1, 2.0 ** -60)
    assert footprint_filter(plain.filter2d([1.0, x]), [-(x * x), x]) == (1, 0.0)
    for w, v in rounding_cases():
        assert footprint_filter(fused.filter2d(w), v) == (1, fused_sum(w, v))
    # The other callbacks do not differ between the builds.
    line = [rnd / 7 for rnd in range(20)]
    assert line_filter(fused.filter1d(5), line, 16) == line_filter(plain.filter1d(5), line, 16)
