#!/usr/bin/python3
"""passgraph's throughput: the floor every filter is compared with."""

import os

from benchlib import BIN, WORK, best_of, row, write_random_digraph

src = write_random_digraph(os.path.join(WORK, "pass.gv"), nodes=100_000, edges=300_000)
out = os.path.join(WORK, "pass.out.gv")
wall, rss, status = best_of(3, [os.path.join(BIN, "passgraph"), src], stdout_path=out)
assert status == 0, status
mb = (os.path.getsize(src) + os.path.getsize(out)) / 1e6
print(f"passgraph: {mb:.1f} MB read and written in {wall:.3f} s, peak {rss:.0f} MiB")
row("passgraph", "MB/s read+written (300k edges)", f"{mb / wall:.1f} MB/s",
    "none (the floor)", None, "-")
