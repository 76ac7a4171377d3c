#!/usr/bin/python3
"""passgraph's throughput, and what its checks cost: passgraph against a plain
agread/agwrite loop (bench-bin/plain_rw, cgraph's own reader and writer with
no checks) on the same 300k-edge file.  The two are run in turn and the best
of several runs kept; processor time is the figure to trust on a busy
machine.  Where valgrind is installed, the instructions both execute on a
smaller file are counted too: that ratio does not move with the load."""

import os
import re
import shutil
import subprocess
import time

from benchlib import BIN, BUILD, WORK, row, write_random_digraph

RUNS = 5
PLAIN = os.path.join(BUILD, "bench-bin", "plain_rw")
PASSGRAPH = os.path.join(BIN, "passgraph")


def measure(cmd, src, out):
    """(wall s, processor s, peak RSS MiB) of one run; it must succeed."""
    with open(out, "wb") as f:
        start = time.perf_counter()
        proc = subprocess.Popen([cmd, src], stdin=subprocess.DEVNULL, stdout=f)
        _, status, usage = os.wait4(proc.pid, 0)
        wall = time.perf_counter() - start
    assert os.waitstatus_to_exitcode(status) == 0, cmd
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024.0


def instructions(cmd, src):
    report = os.path.join(WORK, "callgrind.out")
    r = subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={report}", cmd, src],
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, check=True)
    return int(re.search(r"refs:\s+([\d,]+)", r.stderr).group(1).replace(",", ""))


src = write_random_digraph(os.path.join(WORK, "pass.gv"), nodes=100_000, edges=300_000)
out = os.path.join(WORK, "pass.out.gv")
plain_out = os.path.join(WORK, "plain.out.gv")
ours, plain = [], []
for _ in range(RUNS):
    ours.append(measure(PASSGRAPH, src, out))
    plain.append(measure(PLAIN, src, plain_out))
with open(out, "rb") as a, open(plain_out, "rb") as b:
    assert a.read() == b.read(), "passgraph and the plain loop wrote different graphs"

wall, cpu, rss = min(r[0] for r in ours), min(r[1] for r in ours), min(r[2] for r in ours)
pwall, pcpu = min(r[0] for r in plain), min(r[1] for r in plain)
mb = (os.path.getsize(src) + os.path.getsize(out)) / 1e6
print(f"passgraph: {mb:.1f} MB read and written in {wall:.3f} s ({cpu:.3f} s cpu), peak {rss:.0f} MiB;"
      f" plain agread/agwrite loop {pwall:.3f} s ({pcpu:.3f} s cpu)")
row("passgraph", "MB/s read+written (300k edges)", f"{mb / wall:.1f} MB/s",
    "none (the floor)", None, "-")
row("passgraph", "wall time against the plain loop", f"{wall:.3f} s", f"plain_rw {pwall:.3f} s",
    wall / pwall, "<= 1.03")
row("passgraph", "cpu time against the plain loop", f"{cpu:.3f} s", f"plain_rw {pcpu:.3f} s",
    cpu / pcpu, "<= 1.03")

if shutil.which("valgrind"):
    small = write_random_digraph(os.path.join(WORK, "pass-small.gv"), nodes=10_000, edges=30_000)
    ours_ir, plain_ir = instructions(PASSGRAPH, small), instructions(PLAIN, small)
    print(f"instructions on 30k edges: passgraph {ours_ir:,}, plain loop {plain_ir:,}")
    row("passgraph", "instructions against the plain loop (30k edges)", f"{ours_ir / 1e6:.1f} M",
        f"plain_rw {plain_ir / 1e6:.1f} M", ours_ir / plain_ir, "<= 1.03")
