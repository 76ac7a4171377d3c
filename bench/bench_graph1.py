#!/usr/bin/python3
"""slimlink and acyclic against passgraph on the same files (the floor: cgraph's
own reading and writing), and slimlink against networkx's transitive
reduction of the same DAGs.  Times are the best wall time of a few runs;
processor times are printed beside them, since a busy machine moves wall
times far more than processor times."""

import os
import random
import sys
import time

import networkx as nx

from benchlib import BIN, WORK, row, run_peak, write_random_digraph

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "lib"))
from dotout import graph  # noqa: E402

RUNS = 3


def measure_pair(cmd, floor_cmd, stdout_path=os.devnull):
    """Best of RUNS for a program and its yardstick, run in turn so that both
    meet the same load on the machine."""
    best, floor = None, None
    for _ in range(RUNS):
        a = run_peak(cmd, stdout_path)
        b = run_peak(floor_cmd, os.devnull)
        best = a if best is None or a[0] < best[0] else best
        floor = b if floor is None or b[0] < floor[0] else floor
    return best, floor


def edge_pairs(path):
    with open(path) as f:
        return [tuple(line.strip().rstrip(";").split(" -> ")) for line in f if " -> " in line]


def bench_acyclic(label, path):
    (aw, ac, am, st), (pw, pc, pm, ps) = measure_pair([os.path.join(BIN, "acyclic"), path],
                                                      [os.path.join(BIN, "passgraph"), path])
    assert ps == 0 and st in (0, 1), (ps, st)
    print(f"acyclic {label}: {aw:.3f} s wall ({ac:.3f} s cpu), {am:.0f} MiB;"
          f" passgraph {pw:.3f} s wall ({pc:.3f} s cpu), {pm:.0f} MiB; status {st}")
    row("acyclic", f"wall time, {label}", f"{aw:.3f} s", f"passgraph {pw:.3f} s", aw / pw, "<= 1.3")
    row("acyclic", f"cpu time, {label}", f"{ac:.3f} s", f"passgraph {pc:.3f} s", ac / pc, "<= 1.3")
    row("acyclic", f"peak memory, {label}", f"{am:.0f} MiB", f"passgraph {pm:.0f} MiB", am / pm, "<= 1.3")


def bench_slimlink(label, path):
    out = path + ".reduced"
    (sw, sc, sm, st), (pw, pc, pm, ps) = measure_pair([os.path.join(BIN, "slimlink"), path],
                                                      [os.path.join(BIN, "passgraph"), path],
                                                      stdout_path=out)
    assert st == 0 and ps == 0, (st, ps)
    g = nx.DiGraph(edge_pairs(path))
    start_wall, start_cpu = time.perf_counter(), time.process_time()
    reduced = nx.transitive_reduction(g)
    nw, nc = time.perf_counter() - start_wall, time.process_time() - start_cpu
    with open(out) as f:
        ours = {(e.tail, e.head) for e in graph(f.read()).edges}
    same = ours == set(reduced.edges())
    print(f"slimlink {label}: {sw:.3f} s wall ({sc:.3f} s cpu), {sm:.0f} MiB, {len(ours)} edges kept;"
          f" networkx {nw:.3f} s wall ({nc:.3f} s cpu), file reading excluded;"
          f" passgraph {pw:.3f} s, {pm:.0f} MiB; edge sets {'identical' if same else 'DIFFER'}")
    assert same, label
    row("slimlink", f"speed-up over networkx (wall), {label}", f"{sw:.3f} s", f"networkx {nw:.3f} s",
        nw / sw, ">= 10")
    row("slimlink", f"speed-up over networkx (cpu), {label}", f"{sc:.3f} s", f"networkx {nc:.3f} s",
        nc / sc, ">= 10")
    budget = 1.5 * pm + 8
    row("slimlink", f"peak memory, {label}", f"{sm:.0f} MiB", f"1.5 x passgraph + 8 = {budget:.0f} MiB",
        sm / budget, "<= 1.0")


def write_local_dag(path, nodes, edges, span, seed):
    """A DAG whose edges mostly join nodes close in number: long paths and
    large descendant sets, the usual shape of dependency graphs."""
    rnd = random.Random(seed)
    with open(path, "w") as f:
        f.write("digraph L {\n")
        for _ in range(edges):
            a = rnd.randrange(nodes - 1)
            b = min(nodes - 1, a + 1 + int(rnd.expovariate(1 / span)))
            f.write(f"n{a} -> n{b};\n")
        f.write("}\n")
    return path


for label, nodes, edges, dag in [("sparse DAG 100k nodes/300k edges", 100_000, 300_000, True),
                                 ("dense DAG 3k nodes/300k edges", 3_000, 300_000, True),
                                 ("cyclic 100k nodes/300k edges", 100_000, 300_000, False)]:
    bench_acyclic(label, write_random_digraph(os.path.join(WORK, f"acyclic-{nodes}-{dag}.gv"),
                                              nodes, edges, seed=3, acyclic=dag))

bench_slimlink("local DAG 3k/9k", write_local_dag(os.path.join(WORK, "local-3k.gv"), 3_000, 9_000, 20, 7))
bench_slimlink("local DAG 2k/10k, longer edges",
               write_local_dag(os.path.join(WORK, "local-2k.gv"), 2_000, 10_000, 300, 7))
bench_slimlink("uniform random DAG 2k/10k",
               write_random_digraph(os.path.join(WORK, "uniform-2k.gv"), 2_000, 10_000, seed=5, acyclic=True))
