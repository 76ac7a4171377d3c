"""Capsules own their blocks; callbacks only read them, from any thread, and
refuse calls that would read past the data they were given."""

import threading
import tracemalloc

from consumer import blocks_left_by, coordinate_map, footprint_filter, line_filter


def make_and_drop(mod, i):
    """Capsules of every kind, and failed calls, all dropped at once."""
    mod.transform(0.5 * i)
    mod.filter1d(i)
    mod.filter2d([1.0, 2.0, float(i)])
    mod.filter2d(())
    for bad in ((mod.filter1d, 1.5), (mod.filter2d, [1.0, None])):
        try:
            bad[0](bad[1])
        except TypeError:
            pass


def test_capsules_made_and_dropped_leave_no_block_behind(mod):
    assert blocks_left_by(lambda i: make_and_drop(mod, i), 5000) == 0


def test_kept_capsules_are_counted_so_the_count_means_something(mod):
    tracemalloc.start()
    try:
        before = tracemalloc.take_snapshot()
        kept = [mod.filter1d(i) for i in range(1000)]
        after = tracemalloc.take_snapshot()
    finally:
        tracemalloc.stop()
    grown = sum(s.count_diff for s in after.compare_to(before, "filename"))
    assert grown >= 2 * len(kept)        # a capsule and its block each
    del kept


def test_block_outlives_every_other_reference():
    import cbprobe
    capsule = cbprobe._cbprobe.filter2d(list(range(5)))
    # The weights were copied: the sequence may go, the capsule still works.
    assert footprint_filter(capsule, [1.0] * 5) == (1, 10.0)


def test_one_capsule_from_many_threads_at_once(mod):
    line, footprint, shift = mod.filter1d(4), mod.filter2d([0.1 * k for k in range(9)]), mod.transform(0.25)
    data = [k * 0.37 for k in range(40)]
    expected = (line_filter(line, data, 37), footprint_filter(footprint, data[:9]),
                coordinate_map(shift, [3, 9, 27]))
    start, mismatches = threading.Barrier(6), []

    def worker():
        start.wait()
        for _ in range(300):
            got = (line_filter(line, data, 37), footprint_filter(footprint, data[:9]),
                   coordinate_map(shift, [3, 9, 27]))
            if got != expected:
                mismatches.append(got)

    threads = [threading.Thread(target=worker) for _ in range(6)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert mismatches == []


def test_more_values_than_weights_are_refused(mod):
    assert footprint_filter(mod.filter2d([0.5, 0.5]), [2.0, 4.0, 8.0]) == (0, -7.0)
    assert footprint_filter(mod.filter2d([]), [1.0]) == (0, -7.0)
    assert footprint_filter(mod.filter2d([2.0] * 9), [1.0] * 9) == (1, 18.0)


def test_short_input_lines_are_refused(mod):
    avg = mod.filter1d(3)
    # Three outputs of a 3-wide average need 5 input values.
    assert line_filter(avg, [1, 2, 3, 4], 3) == (0, [-7.0] * 3)
    assert line_filter(avg, [1, 2, 3, 4, 5], 3, in_len=-1) == (0, [-7.0] * 3)
    assert line_filter(avg, [1, 2, 3, 4, 5, 6], 3) == (1, [2.0, 3.0, 4.0])
    assert line_filter(mod.filter1d(2 ** 62), [1.0], 2) == (0, [-7.0] * 2)
    # Sizes that read nothing need no input, and empty outputs read nothing.
    assert line_filter(mod.filter1d(0), [], 1, in_len=0)[0] == 1
    assert line_filter(avg, [], 0, in_len=0) == (1, [])
