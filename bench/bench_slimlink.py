#!/usr/bin/python3
"""slimlink at scale, against passgraph on the same input (the floor:
cgraph's own reading and writing): random DAGs, layered build-like DAGs, a
DAG whose every node reaches most of the graph, the package graph apt-cache
prints (cyclic) and a cyclic tree-shaped graph of a million edges.  Wall and
processor times are the minimum over a few runs, the two programs taking
turns; instructions (callgrind) on the two 20k-node DAGs.  On the two
smaller random DAGs, networkx's transitive reduction, its parsing
included, is timed and its edges compared with slimlink's."""

import os
import random
import re
import shutil
import subprocess
import time

from benchlib import BIN, WORK, instructions, row, run_peak, write_random_digraph, write_tree_input

RUNS = 3
SLIMLINK = os.path.join(BIN, "slimlink")
PASSGRAPH = os.path.join(BIN, "passgraph")


def write_layered_dag(path, layers, width=100, per_node=5, seed=1):
    """Build-like: layers of width nodes, each node linked to per_node nodes
    of the next one to three layers."""
    rnd = random.Random(seed)
    with open(path, "w") as f:
        f.write("digraph L {\n")
        for layer in range(layers - 1):
            for i in range(width):
                for _ in range(per_node):
                    to = min(layers - 1, layer + rnd.randint(1, 3))
                    f.write(f"n{layer * width + i} -> n{to * width + rnd.randrange(width)};\n")
        f.write("}\n")
    return path


def write_window_dag(path, nodes, per_node=5, window=1000, seed=1):
    """Every node linked to per_node random later nodes among the next
    window: every node reaches most of the graph after it."""
    rnd = random.Random(seed)
    with open(path, "w") as f:
        f.write("digraph W {\n")
        for a in range(nodes - 1):
            for _ in range(per_node):
                f.write(f"n{a} -> n{min(nodes - 1, a + 1 + rnd.randrange(window))};\n")
        f.write("}\n")
    return path


def edges_of(path):
    pattern = re.compile(r'^\s*"?([^"\s]+)"?\s*->\s*"?([^"\s;\[]+)"?')
    with open(path) as f:
        return [m.groups() for m in map(pattern.match, f) if m]


def measure(path, out):
    """Best wall and processor time, and the peak memory, of slimlink and of
    passgraph on path; the two take turns so that both meet the same load."""
    best = {}
    for _ in range(RUNS):
        for name, prog in (("slimlink", SLIMLINK), ("passgraph", PASSGRAPH)):
            wall, cpu, peak, status = run_peak([prog, path], out if name == "slimlink" else os.devnull)
            assert status == 0, (name, path, status)
            w, c, p = best.get(name, (wall, cpu, peak))
            best[name] = (min(w, wall), min(c, cpu), max(p, peak))
    return best["slimlink"], best["passgraph"]


def bench(label, path, target, networkx_target=None, count=False, memory=False):
    """Rows for slimlink against passgraph on path; networkx_target (a
    target text) adds networkx's reduction, count the instructions, memory
    the extra peak memory."""
    out = path + ".reduced"
    (sw, sc, sm), (pw, pc, pm) = measure(path, out)
    print(f"{label}: slimlink {sw:.2f} s wall, {sc:.2f} s cpu, {sm:.0f} MiB;"
          f" passgraph {pw:.2f} s wall, {pc:.2f} s cpu, {pm:.0f} MiB")
    row("slimlink", f"wall time, {label}", f"{sw:.2f} s", f"passgraph {pw:.2f} s", sw / pw, f"<= {target}")
    row("slimlink", f"cpu time, {label}", f"{sc:.2f} s", f"passgraph {pc:.2f} s", sc / pc, f"<= {target}")
    if count and shutil.which("valgrind"):
        si, pi = instructions([SLIMLINK, path]), instructions([PASSGRAPH, path])
        row("slimlink", f"instructions, {label}", f"{si / 1e9:.2f} G", f"passgraph {pi / 1e9:.2f} G",
            si / pi, f"<= {target}")
    if memory:
        extra = sm - pm
        row("slimlink", f"extra peak memory, {label}", f"{extra:.0f} MiB", f"passgraph {pm:.0f} MiB",
            extra / 64, "<= 1 (64 MiB)")
    if networkx_target is not None:
        bench_networkx(label, path, out, sw, networkx_target)
    os.remove(out)


def bench_networkx(label, path, out, slimlink_wall, target):
    try:
        import networkx as nx
    except ImportError:
        print(f"{label}: networkx is not installed (Debian: python3-networkx); comparison skipped")
        return
    start = time.perf_counter()
    g = nx.DiGraph(edges_of(path))
    reduced = nx.transitive_reduction(g)
    wall = time.perf_counter() - start
    same = set(edges_of(out)) == set(reduced.edges())
    print(f"{label}: networkx {wall:.1f} s, parsing included; edge sets {'identical' if same else 'DIFFER'}")
    assert same, label
    row("slimlink", f"speed-up over networkx, {label}", f"{slimlink_wall:.2f} s", f"networkx {wall:.1f} s",
        wall / slimlink_wall, target)


def package_graph(path):
    """The dependency graph of every package apt knows, as apt-cache prints
    it, or None where there is no apt-cache."""
    if not shutil.which("apt-cache"):
        return None
    names = subprocess.run(["apt-cache", "pkgnames"], capture_output=True, text=True, check=True).stdout.split()
    with open(path, "w") as f:
        subprocess.run(["apt-cache", "dotty", *names], stdout=f, stderr=subprocess.DEVNULL, check=True)
    return path


def dag(name, nodes, edges):
    return write_random_digraph(os.path.join(WORK, name), nodes, edges, seed=1, acyclic=True)


bench("random DAG 20k/100k", dag("dag-20k.gv", 20_000, 100_000), 1.3, networkx_target="-", count=True)
bench("random DAG 100k/500k", dag("dag-100k.gv", 100_000, 500_000), 1.3, networkx_target=">= 20")
bench("random DAG 200k/1M", dag("dag-200k.gv", 200_000, 1_000_000), 1.3, memory=True)
bench("layered DAG 20k/99k", write_layered_dag(os.path.join(WORK, "layered-20k.gv"), 200), 1.3, count=True)
bench("layered DAG 100k/499k", write_layered_dag(os.path.join(WORK, "layered-100k.gv"), 1000), 1.3)
bench("far-reaching DAG 100k/500k", write_window_dag(os.path.join(WORK, "window-100k.gv"), 100_000), 1.3)
packages = package_graph(os.path.join(WORK, "packages.gv"))
if packages:
    bench("package graph (apt-cache dotty, cyclic)", packages, 3)
else:
    print("package graph: no apt-cache here; row skipped")
bench("tree shape 1M edges (cyclic)", write_tree_input(os.path.join(WORK, "tree-1m.gv"), 1, 833_334, 1), 1.6)
