#!/usr/bin/python3
"""prune and unflatten against their floor, passgraph on the same input in
the same run: wall time and peak memory, for one large graph and for
thousands of small ones."""

import os
import random

from benchlib import BIN, WORK, row, run_measured


def write_graph(f, rnd, name, k):
    """A random tree leaning on a few hubs (so there are leaves and fans),
    with cross edges, loops, a few lengths set, and loose nodes."""
    f.write(f"digraph {name} {{\n")
    for i in range(1, k):
        f.write(f"n{int(i * rnd.random() ** 3)} -> n{i};\n")
    for _ in range(k // 5):
        a, b = rnd.randrange(k), rnd.randrange(k)
        f.write(f"n{a} -> n{b}" + (" [minlen=2]" if rnd.random() < 0.1 else "") + ";\n")
    for i in range(k // 20):
        f.write(f"loose{i};\n")
    f.write("}\n")


def write_input(path, graphs, k, seed):
    rnd = random.Random(seed)
    with open(path, "w") as f:
        for g in range(graphs):
            write_graph(f, rnd, f"g{g}", k)
    return path


INPUTS = {
    "one graph": write_input(os.path.join(WORK, "large.gv"), 1, 250_000, 1),
    "2500 graphs": write_input(os.path.join(WORK, "small.gv"), 2500, 100, 2),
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
