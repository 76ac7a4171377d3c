"""Shared pieces of the benchmarks: timing commands, generating inputs, and
reporting rows that bench/run gathers into one table.

A benchmark script is bench/bench_*.py, run as `script BUILD_DIR`.  It prints
whatever context it likes, and one line per figure through row()."""

import atexit
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                        os.path.join(os.path.dirname(__file__), "..", "build"))
BIN = os.path.join(BUILD, "bin")
# Generated inputs, removed when the benchmark ends.
WORK = tempfile.mkdtemp(prefix="bench.")
atexit.register(shutil.rmtree, WORK, ignore_errors=True)
ROW_TAG = "BENCHROW"


def row(deliverable, measure, figure, yardstick, ratio, target):
    """One line of the report: what was measured, against what, and the goal.
    ratio is a float (or None); target is a short text such as '<= 1.3'."""
    ratio_text = "-" if ratio is None else f"{ratio:.2f}"
    print("\t".join([ROW_TAG, deliverable, measure, figure, yardstick, ratio_text, target]),
          flush=True)


def run_measured(cmd, stdin_path=None, stdout_path=os.devnull, env=None):
    """Runs cmd once; returns (wall seconds, peak RSS in MiB, exit status)."""
    stdin = open(stdin_path, "rb") if stdin_path else subprocess.DEVNULL
    with open(stdout_path, "wb") as out:
        start = time.perf_counter()
        proc = subprocess.Popen(cmd, stdin=stdin, stdout=out, stderr=subprocess.DEVNULL, env=env)
        _, status, usage = os.wait4(proc.pid, 0)
        wall = time.perf_counter() - start
    if stdin_path:
        stdin.close()
    return wall, usage.ru_maxrss / 1024.0, os.waitstatus_to_exitcode(status)


def best_of(n, cmd, **kw):
    """Best wall time and its peak RSS over n runs (the least disturbed run)."""
    results = [run_measured(cmd, **kw) for _ in range(n)]
    return min(results, key=lambda r: r[0])


def write_random_digraph(path, nodes, edges, seed=1, acyclic=False, name="G"):
    """A random digraph as DOT; with acyclic, every edge goes from a lower to a
    higher node number."""
    rnd = random.Random(seed)
    with open(path, "w") as f:
        f.write(f"digraph {name} {{\n")
        for _ in range(edges):
            a, b = rnd.randrange(nodes), rnd.randrange(nodes)
            if acyclic:
                if a == b:
                    b = (a + 1) % nodes
                a, b = min(a, b), max(a, b)
            f.write(f"n{a} -> n{b};\n")
        f.write("}\n")
    return path


def run_peak(cmd, stdout_path=os.devnull):
    """Runs cmd once; returns (wall s, processor s, peak RSS MiB, exit status).
    The peak comes from GNU time, which starts the program from its own small
    process: a child started straight from this interpreter would report at
    least the interpreter's own peak (Linux carries it over the exec)."""
    report = os.path.join(WORK, "time.report")
    with open(stdout_path, "wb") as out:
        start = time.perf_counter()
        proc = subprocess.Popen(["/usr/bin/time", "-f", "%M %x", "-o", report, *cmd],
                                stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.DEVNULL)
        _, _, usage = os.wait4(proc.pid, 0)
        wall = time.perf_counter() - start
    with open(report) as f:
        kib, status = f.read().split()[-2:]
    return wall, usage.ru_utime + usage.ru_stime, int(kib) / 1024.0, int(status)


def instructions(cmd):
    """Instructions cmd executes, counted by callgrind (valgrind must be
    installed): a figure the load on the machine does not move."""
    report = os.path.join(WORK, "callgrind.out")
    r = subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={report}", *cmd],
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, check=True)
    return int(re.search(r"refs:\s+([\d,]+)", r.stderr).group(1).replace(",", ""))


def write_tree_graph(f, rnd, name, k):
    """A random tree leaning on a few hubs (so there are leaves and fans),
    with cross edges (and so cycles), loops, a few lengths set, and loose
    nodes: k - 1 + k / 5 edges."""
    f.write(f"digraph {name} {{\n")
    for i in range(1, k):
        f.write(f"n{int(i * rnd.random() ** 3)} -> n{i};\n")
    for _ in range(k // 5):
        a, b = rnd.randrange(k), rnd.randrange(k)
        f.write(f"n{a} -> n{b}" + (" [minlen=2]" if rnd.random() < 0.1 else "") + ";\n")
    for i in range(k // 20):
        f.write(f"loose{i};\n")
    f.write("}\n")


def write_tree_input(path, graphs, k, seed):
    """graphs tree-shaped graphs of k nodes each (write_tree_graph)."""
    rnd = random.Random(seed)
    with open(path, "w") as f:
        for g in range(graphs):
            write_tree_graph(f, rnd, f"g{g}", k)
    return path
