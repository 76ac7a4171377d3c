#!/usr/bin/python3
"""prune and unflatten against their floor, passgraph on the same input in
the same run: wall time and peak memory, for one large graph and for
thousands of small ones."""

import os

from benchlib import BIN, WORK, row, run_measured, write_tree_input

INPUTS = {
    "one graph": write_tree_input(os.path.join(WORK, "large.gv"), 1, 250_000, 1),
    "2500 graphs": write_tree_input(os.path.join(WORK, "small.gv"), 2500, 100, 2),
}
COMMANDS = {
    "prune": ["-n", "n1", "-n", "n5", "-n", "n40", "-N", "color=red"],
    "unflatten": ["-l", "3", "-f", "-c", "4"],
}

ROUNDS = 5


def measure(src, out):
    """Best wall time (with that run's peak memory) of each program; the
    programs take turns in every round, so a busy spell on the machine
    weighs on all of them alike."""
    runs = {"passgraph": [os.path.join(BIN, "passgraph"), src]}
    runs.update({prog: [os.path.join(BIN, prog), *args, src] for prog, args in COMMANDS.items()})
    best = {}
    for _ in range(ROUNDS):
        for prog, cmd in runs.items():
            wall, rss, status = run_measured(cmd, stdout_path=out)
            assert status == 0, (prog, status)
            if prog not in best or wall < best[prog][0]:
                best[prog] = (wall, rss)
    return best


for label, src in INPUTS.items():
    edges = sum(line.count("->") for line in open(src))
    out = os.path.join(WORK, "out.gv")
    best = measure(src, out)
    base_wall, base_rss = best["passgraph"]
    print(f"{label}: {edges} edges; passgraph {base_wall:.3f} s, peak {base_rss:.1f} MiB")
    for prog, args in COMMANDS.items():
        wall, rss = best[prog]
        print(f"  {prog} {' '.join(args)}: {wall:.3f} s, peak {rss:.1f} MiB")
        row(prog, f"wall time, {label}", f"{wall:.3f} s", f"passgraph {base_wall:.3f} s",
            wall / base_wall, "<= 1.3")
        row(prog, f"peak memory, {label}", f"{rss:.1f} MiB", f"passgraph {base_rss:.1f} MiB",
            rss / base_rss, "<= 1.3")
