#!/usr/bin/python3
"""slimlink and acyclic against passgraph on the same files (the floor: cgraph's
own reading and writing), and slimlink against networkx's transitive
reduction of the same DAGs.  Times are the best wall time of a few runs;
processor times are printed beside them, since a busy machine moves wall
times far more than processor times."""

import os
import sys
import time

import networkx as nx

from benchlib import BIN, WORK, row, write_random_digraph

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "lib"))
from dotedges import graph  # noqa: E402

RUNS = 3


def measure(cmd, stdout_path=os.devnull):
    """Best of RUNS: (wall s, processor s, peak RSS MiB), with the exit status."""
    best = None
    for _ in range(RUNS):
        with open(stdout_path, "wb") as out:
            start = time.perf_counter()
            pid = os.posix_spawn(cmd[0], cmd, os.environ,
                                 file_actions=[(os.POSIX_SPAWN_DUP2, out.fileno(), 1),
                                               (os.POSIX_SPAWN_OPEN, 0, os.devnull, os.O_RDONLY, 0)])
            _, status, usage = os.wait4(pid, 0)
            wall = time.perf_counter() - start
        got = (wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024.0,
               os.waitstatus_to_exitcode(status))
        if best is None or got[0] < best[0]:
            best = got
    return best


def edge_pairs(path):
    with open(path) as f:
        return [tuple(line.strip().rstrip(";").split(" -> ")) for line in f if " -> " in line]


def bench_acyclic(label, path):
    pw, pc, pm, ps = measure([os.path.join(BIN, "passgraph"), path])
    aw, ac, am, st = measure([os.path.join(BIN, "acyclic"), path])
    assert ps == 0 and st in (0, 1), (ps, st)
    print(f"acyclic {label}: {aw:.3f} s wall ({ac:.3f} s cpu), {am:.0f} MiB;"
          f" passgraph {pw:.3f} s wall ({pc:.3f} s cpu), {pm:.0f} MiB; status {st}")
    row("acyclic", f"time, {label}", f"{aw:.3f} s", f"passgraph {pw:.3f} s", aw / pw, "<= 1.3")
    row("acyclic", f"peak memory, {label}", f"{am:.0f} MiB", f"passgraph {pm:.0f} MiB", am / pm, "<= 1.3")


def bench_slimlink(label, path):
    out = path + ".reduced"
    sw, sc, sm, st = measure([os.path.join(BIN, "slimlink"), path], stdout_path=out)
    pw, pc, pm, ps = measure([os.path.join(BIN, "passgraph"), path])
    assert st == 0 and ps == 0, (st, ps)
    g = nx.DiGraph(edge_pairs(path))
    start_wall, start_cpu = time.perf_counter(), time.process_time()
    reduced = nx.transitive_reduction(g)
    nw, nc = time.perf_counter() - start_wall, time.process_time() - start_cpu
    with open(out) as f:
        ours = {(e.tail, e.head) for e in graph(f.read()).edges}
    same = ours == set(reduced.edges())
    print(f"slimlink {label}: {sw:.3f} s wall ({sc:.3f} s cpu), {sm:.0f} MiB, {len(ours)} edges kept;"
          f" networkx {nw:.3f} s wall ({nc:.3f} s cpu); passgraph {pw:.3f} s, {pm:.0f} MiB;"
          f" edge sets {'identical' if same else 'DIFFER'}")
    assert same, label
    row("slimlink", f"speed-up over networkx, {label}", f"{sw:.3f} s", f"networkx {nw:.3f} s", nw / sw, ">= 10")
    budget = 1.5 * pm + 8
    row("slimlink", f"peak memory, {label}", f"{sm:.0f} MiB", f"1.5 x passgraph + 8 = {budget:.0f} MiB",
        sm / budget, "<= 1.0")


for label, nodes, edges, dag in [("sparse DAG 100k nodes/300k edges", 100_000, 300_000, True),
                                 ("dense DAG 3k nodes/300k edges", 3_000, 300_000, True),
                                 ("cyclic 100k nodes/300k edges", 100_000, 300_000, False)]:
    bench_acyclic(label, write_random_digraph(os.path.join(WORK, f"acyclic-{nodes}-{dag}.gv"),
                                              nodes, edges, seed=3, acyclic=dag))

for label, nodes, edges in [("sparse DAG 5k/15k", 5_000, 15_000),
                            ("DAG 2k/10k", 2_000, 10_000),
                            ("dense DAG 500/20k", 500, 20_000)]:
    bench_slimlink(label, write_random_digraph(os.path.join(WORK, f"slimlink-{nodes}.gv"),
                                               nodes, edges, seed=5, acyclic=True))
