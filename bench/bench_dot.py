#!/usr/bin/python3
"""dot -Tsvg on a generated graph of a few thousand nodes: a ternary tree with
cross links, the shape of a large build or call graph.  The yardstick is the
fixed start-up cost of a run (the same command on a one-edge graph), so the
figure is the layout library's work plus whatever the driver adds."""

import os
import random

from benchlib import BIN, WORK, best_of, row

NODES = 3000


def write_tree(path, nodes, seed=1):
    rnd = random.Random(seed)
    with open(path, "w") as f:
        f.write("digraph tree {\n")
        for i in range(1, nodes):
            f.write(f"n{(i - 1) // 3} -> n{i};\n")
        for _ in range(nodes // 10):
            a = rnd.randrange(nodes - 50)
            f.write(f"n{a} -> n{a + rnd.randrange(1, 50)};\n")
        f.write("}\n")
    return path


dot = os.path.join(BIN, "dot")
big = write_tree(os.path.join(WORK, "tree.gv"), NODES)
tiny = os.path.join(WORK, "tiny.gv")
with open(tiny, "w") as f:
    f.write("digraph tiny { a -> b }\n")

base, _, status = best_of(3, [dot, "-Tsvg", tiny])
assert status == 0, status
wall, rss, status = best_of(3, [dot, "-Tsvg", big], stdout_path=os.path.join(WORK, "tree.svg"))
assert status == 0, status
edges = NODES - 1 + NODES // 10
print(f"dot -Tsvg: {NODES} nodes, {edges} edges in {wall:.2f} s, peak {rss:.0f} MiB; "
      f"a one-edge graph takes {base * 1000:.0f} ms")
row("dot", f"-Tsvg, {NODES} nodes / {edges} edges", f"{wall:.2f} s",
    f"one-edge run {base * 1000:.0f} ms", None, "-")
