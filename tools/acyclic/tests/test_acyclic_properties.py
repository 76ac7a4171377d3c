"""acyclic on many random graphs with cycles: the result is acyclic apart
from loops, every reversed edge carries the attributes of the edge it
replaced, and the edges reversed are those of the plain recursive search
over cgraph's edge order (which the iterative search must keep)."""

import bisect
import random
import re

import networkx as nx
import pytest

from dotout import graph
from toolrun import run

PORTS = ["n", "s", "e", "w", "ne", "sw"]


def random_graph(rnd, strict):
    n = rnd.randint(2, 14)
    pairs = [(rnd.randrange(n), rnd.randrange(n)) for _ in range(rnd.randint(1, 3 * n))]
    if strict:
        pairs = list(dict.fromkeys(pairs))
    order = list(range(n))
    rnd.shuffle(order)
    lines = [("strict " if strict else "") + "digraph R {"] + [f"n{i};" for i in order]
    edges = []
    for k, (a, b) in enumerate(pairs):
        attrs = {"label": str(k), "color": rnd.choice(["red", "blue", "green"])}
        if rnd.random() < 0.4:
            attrs["tailport"] = rnd.choice(PORTS)
        if rnd.random() < 0.4:
            attrs["headport"] = rnd.choice(PORTS)
        lines.append(f"n{a} -> n{b} [" + ", ".join(f"{x}={y}" for x, y in attrs.items()) + "];")
        edges.append((f"n{a}", f"n{b}", attrs))
    lines.append("}")
    return "\n".join(lines) + "\n", [f"n{i}" for i in order], edges


def recursive_model(nodes, edges, strict):
    """The search as the recursive definition states it, over cgraph's order:
    a node's out-edges by head's creation number, then edge's.  Returns the
    labels of the back edges and of those that were copied."""
    seq = {v: i for i, v in enumerate(nodes)}
    out = {v: [] for v in nodes}  # sorted (head seq, edge seq); edge seq indexes ends
    ends, labels = [], []
    for k, (t, h, _) in enumerate(edges):
        bisect.insort(out[t], (seq[h], k))
        ends.append((t, h))
        labels.append(k)
    seen, active, back, copied = set(), set(), [], []

    def search(v):
        seen.add(v)
        active.add(v)
        key = out[v][0] if out[v] else None
        while key is not None:
            pos = bisect.bisect_right(out[v], key)
            following = out[v][pos] if pos < len(out[v]) else None
            t, h = ends[key[1]]
            if h == t:
                pass
            elif h in active:
                back.append(labels[key[1]])
                if not (strict and any(ends[x[1]] == (h, t) for x in out[h])):
                    copied.append(labels[key[1]])
                    bisect.insort(out[h], (seq[t], len(ends)))
                    ends.append((h, t))
                    labels.append(labels[key[1]])
                out[v].remove(key)
            elif h not in seen:
                search(h)
            key = following
        active.discard(v)

    for v in nodes:
        if v not in seen:
            search(v)
    return back, copied


def has_cycle(pairs):
    g = nx.DiGraph()
    g.add_edges_from((t, h) for t, h in pairs if t != h)
    return not nx.is_directed_acyclic_graph(g)


@pytest.mark.parametrize("strict", [False, True])
@pytest.mark.parametrize("seed", range(3))
def test_random_graphs(seed, strict):
    rnd = random.Random(seed * 2 + strict)
    for _ in range(30):
        text, nodes, edges = random_graph(rnd, strict)
        back, copied = recursive_model(nodes, edges, strict)
        r = run("acyclic", "-v", input=text)
        cyclic = has_cycle((t, h) for t, h, _ in edges)
        assert r.status == (1 if cyclic else 0), text
        assert bool(back) == cyclic
        m = re.fullmatch(rb'Graph "R" (?:is acyclic|has cycles; (\d+) reversed edges)\n', r.err)
        assert m, r.err
        assert int(m.group(1) or 0) == len(copied), text

        out = graph(r.out).edges
        assert not has_cycle((e.tail, e.head) for e in out), text
        by_label = {}
        for e in out:
            by_label.setdefault(int(e.attrs["label"]), []).append(e)
        assert sorted(by_label) == sorted(set(range(len(edges))) - (set(back) - set(copied))), text
        for k, found in by_label.items():
            t, h, attrs = edges[k]
            assert len(found) == 1, text
            e = found[0]
            plain = {x: y for x, y in attrs.items() if not x.endswith("port")}
            assert {x: y for x, y in e.attrs.items() if x != "key" and not x.endswith("port")} == plain, text
            if k in copied:
                assert (e.tail, e.head) == (h, t), text
                assert (e.tailport, e.headport) == (attrs.get("headport", ""), attrs.get("tailport", ""))
            else:
                assert (e.tail, e.head) == (t, h), text
                assert (e.tailport, e.headport) == (attrs.get("tailport", ""), attrs.get("headport", ""))
