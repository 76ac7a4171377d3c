"""prune from the outside: options, texts, statuses, and which nodes and
edges remain."""

import random

import pytest

import dotout
from prune_model import Model
from toolrun import run

USAGE = ("Usage: {} [options] [<files>]\n\nOptions:\n"
         "  -h :           Print this message\n"
         "  -? :           Print this message\n"
         "  -v :           Verbose\n"
         "  -n<node> :     Name node to prune.\n"
         "  -N<attrspec> : Attribute specification to apply to pruned nodes\n\n"
         "Both options `-n' and `-N' can be used multiple times on the command line.\n")
UNDIRECTED = b"*** Error: Graph is undirected! Pruning works only with directed graphs!\n"


def missing(name):
    return f"*** Warning: No such node: {name} -- gracefully skipping this one\n".encode()


def digraph(edges, nodes=""):
    return "digraph G {\n" + nodes + "".join(f"{t} -> {h};\n" for t, h in edges) + "}\n"


def result(out):
    """(remaining node names, remaining edges in written order) of one graph."""
    (g,) = dotout.parse(out)
    return set(g.nodes), [(t, h) for t, h, _ in g.edges]


@pytest.mark.parametrize("args", [["-h"], ["-?"], ["-v", "-?", "-n"], ["-h", "-x"]])
def test_usage_goes_to_stderr_with_status_0_and_reads_nothing(args):
    r = run("prune", *args, input="digraph { broken")
    assert (r.status, r.out) == (0, b"")
    assert r.err == USAGE.format("prune").encode()


def test_usage_names_the_program_after_its_last_slash():
    r = run("prune", "-h", argv0="/some/where/myprune")
    assert r.err == USAGE.format("myprune").encode()
    r = run("prune", "-?", argv0="pr")
    assert r.err == USAGE.format("pr").encode()


@pytest.mark.parametrize("args, message", [
    (["-x"], b"Unknown option `-x'.\n"),
    (["-n"], b"Unknown option `-n'.\n"),
    (["-n", "a", "-N"], b"Unknown option `-N'.\n"),
    (["-\x01"], b"Unknown option character `\\x1'.\n"),
    (["-\x7f"], b"Unknown option character `\\x7F'.\n"),
    ([b"-\xe9"], b"Unknown option character `\\xE9'.\n"),
    (["-N", "color"], b"Invalid argument specification: color\n"),
    (["-n", "a", "-N", "x=1", "-N", "nothing"], b"Invalid argument specification: nothing\n"),
])
def test_bad_options_fail_with_status_1_before_reading(args, message):
    r = run("prune", *args, input="digraph { broken")
    assert (r.status, r.out, r.err) == (1, b"", message)


# (edges, options, remaining nodes, remaining edges)
CASES = {
    "chain below": ([("p", "q"), ("q", "r")], ["-n", "p"], {"p"}, []),
    "second parent outside": ([("p", "q"), ("x", "q")], ["-n", "p"], {"p", "q", "x"}, [("x", "q")]),
    "diamond": ([("p", "q"), ("p", "r"), ("q", "s"), ("r", "s")], ["-n", "p"], {"p"}, []),
    "cycle back to the named node": ([("p", "q"), ("q", "p")], ["-n", "p"], {"p"}, []),
    "cycle below": ([("p", "q"), ("q", "r"), ("r", "q")], ["-n", "p"], {"p", "q", "r"},
                    [("q", "r"), ("r", "q")]),
    "parallel edges": ([("p", "q"), ("p", "q")], ["-n", "p"], {"p"}, []),
    "loop on the named node stays": ([("p", "p"), ("p", "q")], ["-n", "p"], {"p"}, [("p", "p")]),
    "loop keeps a descendant": ([("p", "q"), ("q", "q"), ("q", "r")], ["-n", "p"], {"p", "q", "r"},
                                [("q", "q"), ("q", "r")]),
    "later name treats the earlier as any node": ([("p", "q")], ["-n", "q", "-n", "p"], {"p"}, []),
    "no name": ([("p", "q"), ("q", "r")], [], {"p", "q", "r"}, [("p", "q"), ("q", "r")]),
    "other parts untouched": ([("a", "p"), ("p", "b"), ("b", "c"), ("c", "d"), ("x", "d")],
                              ["-n", "p"], {"a", "p", "d", "x"}, [("a", "p"), ("x", "d")]),
}


@pytest.mark.parametrize("edges, options, nodes, remaining", CASES.values(), ids=CASES.keys())
def test_what_remains(edges, options, nodes, remaining):
    r = run("prune", *options, input=digraph(edges))
    assert (r.status, r.err) == (0, b"")
    assert result(r.out) == (nodes, remaining)


def test_no_name_writes_the_graph_back_unchanged():
    text = 'digraph G {\n\tnode [shape=box];\n\ta -> b\t[label="x y"];\n\tc;\n}\n'
    assert run("prune", input=text).out == run("passgraph", input=text).out


def test_verbose_shows_the_walk_in_depth_first_order():
    r = run("prune", "-v", "-n", "p", "-n", "gone", "-n", "s",
            input=digraph([("p", "q"), ("p", "r"), ("q", "s"), ("r", "s"), ("p", "p")]))
    assert r.err == (b"Pruning node p\n"
                     b"Processing descendant: q\nProcessing descendant: s\n"
                     b"Processing descendant: r\nProcessing descendant: s\n"
                     b"Pruning node gone\n" + missing("gone") +
                     b"Pruning node s\n" + missing("s"))
    assert r.status == 0 and result(r.out) == ({"p"}, [("p", "p")])


def test_attributes_go_to_the_named_nodes_found_and_nowhere_else():
    text = "digraph { p -> q; x -> y; z }\ndigraph { x -> y }\n"
    r = run("prune", "-n", "p", "-N", "color=red", "-n", "z", "-N", "label=x=y", "-N", "note=",
            "-n", "nope", input=text)
    assert r.status == 0
    assert r.err == missing("nope") + missing("p") + missing("z") + missing("nope")
    first, second = dotout.parse(r.out)
    want = {"color": "red", "label": "x=y"}
    assert first.nodes == {"p": want, "x": {}, "y": {}, "z": want}
    assert second.nodes == {"x": {}, "y": {}}
    assert "color" not in second.defaults.get("node", {})


def test_names_and_values_are_written_as_given():
    r = run("prune", "-n", "a b", "-N", "label=one, \"two\"", input='digraph { "a b" -> c }')
    (g,) = dotout.parse(r.out)
    assert g.nodes == {"a b": {"label": 'one, "two"'}} and g.edges == []


def test_undirected_graph_stops_the_run_after_earlier_graphs_are_written(tmp_path):
    a = tmp_path / "a.gv"
    a.write_text("digraph one { p -> q }\ndigraph two { q -> r }\ngraph three { a -- b }\n"
                 "digraph four { }\n")
    r = run("prune", "-n", "q", str(a), str(a))
    assert r.status == 1
    assert r.out == b"digraph one {\n\tp -> q;\n}\ndigraph two {\n\tq;\n}\n"
    assert r.err == UNDIRECTED


def test_files_that_cannot_be_opened_or_parsed_leave_status_0(tmp_path):
    bad = tmp_path / "bad.gv"
    bad.write_text("digraph { a -> }\n")
    r = run("prune", "-n", "a", "nope.gv", str(bad), "-", input="digraph { a -> b }")
    assert r.status == 0
    assert r.err.startswith(b"Can't open nope.gv\n")
    assert b"syntax error" in r.err
    assert r.out == b"digraph {\n\ta;\n}\n"


def random_graph(rnd, k):
    nodes = [f"n{i}" for i in range(k)]
    edges = []
    for _ in range(rnd.randrange(2 * k + 1)):
        t = rnd.randrange(k)
        x = rnd.random()
        if x < 0.1:
            h = t                                   # loop
        elif x < 0.75 and t + 1 < k:
            h = rnd.randrange(t + 1, k)             # mostly downwards
        else:
            h = rnd.randrange(k)
        edges.append((nodes[t], nodes[h]))
        if rnd.random() < 0.1:
            edges.append((nodes[t], nodes[h]))      # parallel
    rnd.shuffle(edges)
    return nodes, edges


@pytest.mark.parametrize("seed", range(6))
def test_random_graphs_agree_with_the_model(seed):
    rnd = random.Random(seed)
    names = [f"n{rnd.randrange(4)}" for _ in range(rnd.randrange(1, 4))]
    if seed % 3 == 0:
        names.append("n99")
    attrs = [("color", "red")] if seed % 2 else []
    graphs = [random_graph(rnd, rnd.randrange(1, 14)) for _ in range(150)]
    text = "".join(digraph(e, "".join(f"{n};\n" for n in nodes)) for nodes, e in graphs)
    opts = ["-v"] + [a for n in names for a in ("-n", n)]
    opts += [a for k, v in attrs for a in ("-N", f"{k}={v}")]
    r = run("prune", *opts, input=text)
    assert r.status == 0
    written = dotout.parse(r.out)
    assert len(written) == len(graphs)
    log = []
    for (nodes, edges), g in zip(graphs, written):
        m = Model(nodes, edges).prune(names, attrs)
        log += m.log
        assert set(g.nodes) == m.alive_nodes
        assert [(t, h) for t, h, _ in g.edges] == m.written_edges()
        assert {n: a for n, a in g.nodes.items() if a} == m.attrs
    assert r.err == "".join(log).encode()
