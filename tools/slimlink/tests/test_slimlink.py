"""slimlink from the outside: options, texts, which edges remain, statuses."""

import re
import resource
import subprocess

import pytest

from dotout import graph, parse
from toolrun import SANITIZED, program, run


def usage(name):
    return (f"Usage: {name} [-v?] <files>\n  -v - verbose\n  -? - print usage\n"
            "If no files are specified, stdin is used\n").encode()


def pairs(text):
    return [(e.tail, e.head) for e in graph(text).edges]


@pytest.mark.parametrize("args", [["-?"], ["-v", "-?"], ["-?", "missing.gv"]])
def test_usage_names_the_program_as_started_and_reads_nothing(args):
    r = run("slimlink", *args, input="digraph { broken", argv0="./tools/../slim")
    assert (r.status, r.out, r.err) == (0, usage("./tools/../slim"), b"")


def test_unknown_options_are_warned_about_and_ignored():
    r = run("slimlink", "-x", "-Z", input="digraph G { a -> b; b -> c; a -> c }", argv0="sl")
    assert r.err == b"sl: option -x unrecognized - ignored\nsl: option -Z unrecognized - ignored\n"
    assert r.status == 0
    assert pairs(r.out) == [("a", "b"), ("b", "c")]


@pytest.mark.parametrize("text, kept", [
    ("u -> v; v -> w; u -> w", [("u", "v"), ("v", "w")]),
    # v is created before w, but is reached through w: u -> v goes.
    ("u -> v; u -> w; w -> v", [("u", "w"), ("w", "v")]),
    ("u -> v; u -> v", [("u", "v")]),
    ("u -> u; u -> u; u -> v", [("u", "u"), ("u", "v")]),
    # Chains of implied edges at several depths, and a diamond.
    ("a -> b -> c -> d; a -> c; a -> d; b -> d; a -> x -> d",
     [("a", "b"), ("a", "x"), ("b", "c"), ("c", "d"), ("x", "d")]),
])
def test_implied_and_repeated_edges_are_deleted(text, kept):
    r = run("slimlink", input=f"digraph G {{ {text} }}")
    assert (r.status, r.err) == (0, b"")
    assert sorted(pairs(r.out)) == sorted(kept)


def test_the_first_of_parallel_edges_and_loops_stays():
    r = run("slimlink", input="digraph G { u -> v [label=1]; u -> u [label=a]; u -> v [label=2];"
                              " u -> u [label=b]; v -> w [label=3]; u -> w [label=4] }")
    kept = [(e.tail, e.head, e.attrs["label"]) for e in graph(r.out).edges]
    assert sorted(kept) == [("u", "u", "a"), ("u", "v", "1"), ("v", "w", "3")]


def test_cycles_are_warned_about_once_per_graph_and_kept():
    text = ("digraph G { u -> v -> u; x -> y -> x; u -> x }\n"
            "digraph H { p -> q -> r -> p; p -> r }\n")
    r = run("slimlink", input=text)
    assert r.status == 0
    assert r.err == (b"warning: G has cycle(s), transitive reduction not unique\n"
                     b"cycle involves edge v -> u\n"
                     b"warning: H has cycle(s), transitive reduction not unique\n"
                     b"cycle involves edge r -> p\n")
    g, h = parse(r.out)
    assert sorted((e.tail, e.head) for e in g.edges) == [("u", "v"), ("u", "x"), ("v", "u"),
                                                         ("x", "y"), ("y", "x")]
    assert sorted((e.tail, e.head) for e in h.edges) == [("p", "q"), ("q", "r"), ("r", "p")]


def test_undirected_graphs_are_dropped_silently():
    r = run("slimlink", input="graph U { a -- b -- c -- a }\ndigraph D { a -> b }\ngraph V { }\n")
    assert (r.status, r.err) == (0, b"")
    assert r.out == b"digraph D {\n\ta -> b;\n}\n"


def test_attributes_subgraphs_and_graph_text_survive():
    r = run("slimlink", input='strict digraph "my g" { graph [rankdir=LR]; node [shape=box];'
                              ' subgraph cluster_a { a -> b [color=red] } b -> c; a -> c; d }')
    assert r.status == 0
    passed = run("passgraph", input='strict digraph "my g" { graph [rankdir=LR]; node [shape=box];'
                                    ' subgraph cluster_a { a -> b [color=red] } b -> c; d }')
    assert r.out == passed.out


def test_verbose_reports_each_graph_and_every_thousandth_node():
    chain = "".join(f"n{i} -> n{i + 1};" for i in range(2499))
    r = run("slimlink", "-v", input=f"digraph E {{ }}\ndigraph big {{ {chain} }}\ngraph U {{ a }}\n")
    assert r.status == 0
    assert re.fullmatch(rb"Processing graph E\nFinished graph E: 0\.00 secs\.\n"
                        rb"Processing graph big\n\[1000\]\n\[2000\]\n"
                        rb"Finished graph big: \d+\.\d\d secs\.\n", r.err), r.err
    assert r.out.startswith(b"digraph E {\n}\ndigraph big {\n")


def test_inputs_follow_the_sequencer_and_failures_keep_status_0(tmp_path):
    a = tmp_path / "a.gv"
    a.write_text("digraph A { a -> b; a -> b }")
    bad = tmp_path / "bad.gv"
    bad.write_text("digraph B { a -> }")
    r = run("slimlink", str(a), "missing.gv", str(bad), "-", input="digraph S { s -> t }")
    assert r.status == 0
    assert r.err.startswith(b"Can't open missing.gv\nError: " + str(bad).encode())
    assert [g.name for g in parse(r.out)] == ["A", "S"]


def long_path_graph(k):
    """A path of k edges from n0 with shortcuts, parallel edges and a side
    branch at its far end: the reduction keeps the path and the branch."""
    path = "".join(f"n{i} -> n{i + 1};\n" for i in range(k))
    extra = (f"n0 -> n{k}; n{k - 2} -> n{k}; n{k - 1} -> n{k}; n{k - 1} -> x; n0 -> x;"
             f" n{k // 2} -> x; x -> y; n1 -> y;\n")
    kept = {(f"n{i}", f"n{i + 1}") for i in range(k)} | {(f"n{k - 1}", "x"), ("x", "y")}
    return f"digraph P {{\n{path}{extra}}}\n", kept


@pytest.mark.parametrize("k", [3, 1023, 1024, 1025, 3000, 9000])
def test_paths_around_the_stack_block_size_reduce_like_short_ones(k):
    text, kept = long_path_graph(k)
    r = run("slimlink", input=text, timeout=300)
    assert (r.status, r.err) == (0, b"")
    got = pairs(r.out)
    assert len(got) == len(kept) and set(got) == kept


@pytest.mark.parametrize("k", [1023, 1024, 1025, 2100])
def test_cycle_closed_at_the_end_of_a_long_path_is_named(k):
    """The search from n0 follows the path to its end before it looks at
    the shortcut n0 -> nk, which then goes."""
    path = "".join(f"n{i} -> n{i + 1};" for i in range(k))
    r = run("slimlink", input=f"digraph C {{ {path} n{k} -> n0; n0 -> n{k} }}", timeout=300)
    assert r.status == 0
    assert r.err == (b"warning: C has cycle(s), transitive reduction not unique\n"
                     + f"cycle involves edge n{k} -> n0\n".encode())
    got = pairs(r.out)
    assert len(got) == k + 1 and ("n0", f"n{k}") not in got


def test_chain_of_20000_nodes_under_the_default_stack():
    n = 20_000
    text = "digraph L {\n" + "".join(f"n{i} -> n{i + 1};\n" for i in range(n)) + f"n0 -> n{n};\n}}\n"
    r = run("slimlink", input=text, timeout=900)
    assert (r.status, r.err) == (0, b"")
    got = pairs(r.out)
    assert len(got) == n and (f"n0", f"n{n}") not in got


def test_node_with_100000_out_edges_under_a_small_stack():
    """Out-edges are counted without recursion: the wide star reduces
    within a 1 MB stack, with its chain of implied edges gone."""
    n = 100_000
    text = ("digraph S {\n" + "".join(f"h -> n{i};\n" for i in range(n)) +
            "h -> n0 -> n1;\n}\n")

    def small_stack():
        resource.setrlimit(resource.RLIMIT_STACK, (1 << 20, 1 << 20))
    r = subprocess.run([program("slimlink")], input=text.encode(), capture_output=True,
                       preexec_fn=small_stack, timeout=300)
    assert (r.returncode, r.stderr) == (0, b"")
    got = pairs(r.stdout)
    assert len(got) == n and ("h", "n1") not in got and ("n0", "n1") in got


@pytest.mark.skipif(SANITIZED, reason="the sanitizer's own mappings defeat an address-space limit")
def test_stack_block_that_cannot_be_allocated_ends_the_run_with_status_1():
    """With the address space limited, the 8 MB block for a path of more
    than 1024 edges fails while the graphs before it still fit.  The edge
    back to n0 makes a cycle, so the graph is searched, and the search
    from n0 walks all of the chain."""
    small = "digraph first { a -> b; a -> c; b -> c }\n"
    text = (small + "digraph deep {" + "".join(f"n{i} -> n{i + 1};" for i in range(1100)) +
            "n1100 -> n0 }\n")
    full = subprocess.run([program("slimlink")], input=text.encode(), capture_output=True)
    assert full.returncode == 0

    def limited(mb):
        def limit():
            resource.setrlimit(resource.RLIMIT_AS, (mb << 20, mb << 20))
        return subprocess.run([program("slimlink")], input=text.encode(), capture_output=True,
                              preexec_fn=limit)

    statuses = []
    for mb in range(8, 512, 2):
        r = limited(mb)
        if r.returncode == 0:
            break
        statuses.append(r.returncode)
        if r.stderr == program("slimlink").encode() + b": Out of memory\n":
            assert r.returncode == 1
            assert r.stdout == b"digraph first {\n\ta -> b;\n\tb -> c;\n}\n"
            return
    pytest.fail(f"no limit hit the block allocation alone: {statuses}")
