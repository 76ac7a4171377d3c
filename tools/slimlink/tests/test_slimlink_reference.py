"""slimlink against an independent transitive reduction: networkx's, on many
random acyclic graphs with parallel edges and loops mixed in."""

import random

import networkx as nx
import pytest

from dotout import parse
from toolrun import run


def random_dag(rnd, name):
    """DOT text for a random DAG, nodes created in an order unrelated to the
    topological one; each edge labelled with its creation number.  Returns
    the text and the edges as (tail, head, label)."""
    n = rnd.randint(1, 24)
    rank = list(range(n))
    rnd.shuffle(rank)  # rank[i]: topological place of node i
    density = rnd.choice([0.1, 0.3, 0.6])
    edges = []
    for a in range(n):
        for b in range(n):
            if rank[a] < rank[b] and rnd.random() < density:
                edges.append((a, b))
                if rnd.random() < 0.15:
                    edges.append((a, b))  # a parallel edge
        if rnd.random() < 0.2:
            edges += [(a, a)] * rnd.randint(1, 2)
    rnd.shuffle(edges)
    order = list(range(n))
    rnd.shuffle(order)
    lines = [f"digraph {name} {{"] + [f"n{i};" for i in order]
    labelled = []
    for k, (a, b) in enumerate(edges):
        lines.append(f"n{a} -> n{b} [label={k}];")
        labelled.append((f"n{a}", f"n{b}", k))
    lines.append("}")
    return "\n".join(lines) + "\n", labelled, [f"n{i}" for i in range(n)]


def expected(nodes, labelled):
    simple = nx.DiGraph()
    simple.add_nodes_from(nodes)
    simple.add_edges_from((t, h) for t, h, _ in labelled if t != h)
    keep = set(nx.transitive_reduction(simple).edges())
    keep |= {(t, h) for t, h, _ in labelled if t == h}
    first = {}
    for t, h, k in labelled:
        first.setdefault((t, h), k)
    return sorted((t, h, first[(t, h)]) for t, h in keep)


@pytest.mark.parametrize("seed", range(4))
def test_kept_edges_equal_the_reference_reduction(seed):
    rnd = random.Random(seed)
    cases = [random_dag(rnd, f"G{i}") for i in range(100)]
    r = run("slimlink", input="".join(text for text, _, _ in cases))
    assert (r.status, r.err) == (0, b"")
    out = parse(r.out)
    assert len(out) == len(cases)
    for g, (text, labelled, nodes) in zip(out, cases):
        got = sorted((e.tail, e.head, int(e.attrs["label"])) for e in g.edges)
        assert got == expected(nodes, labelled), text
