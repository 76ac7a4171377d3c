#!/usr/bin/python3
"""unflatten's own work on top of cgraph's reading and writing: the
instructions it executes against passgraph's on the one large graph of
bench_graph2 (callgrind; the load on the machine does not move them)."""

import os
import shutil

from benchlib import BIN, WORK, instructions, row, write_tree_input

if not shutil.which("valgrind"):
    print("valgrind is not installed; instruction counts skipped")
else:
    src = write_tree_input(os.path.join(WORK, "large.gv"), 1, 250_000, 1)
    ours = instructions([os.path.join(BIN, "unflatten"), "-l", "3", "-f", "-c", "4", src])
    floor = instructions([os.path.join(BIN, "passgraph"), src])
    print(f"one graph of 250k nodes: unflatten -l 3 -f -c 4 {ours:,} instructions, passgraph {floor:,}")
    row("unflatten", "instructions, one graph", f"{ours / 1e9:.2f} G", f"passgraph {floor / 1e9:.2f} G",
        ours / floor, "<= 1.10")
