"""unflatten from the outside: options, texts, statuses, the "minlen"
values in edge order and the invisible chain edges."""

import random

import pytest

import dotout
from toolrun import program, run
from unflatten_model import Model

USAGE = ("Usage: {} [-f?] [-l l] [-c l] [-o outfile] <files>\n"
         "  -o <file> - put output in <file>\n"
         "  -f        - adjust immediate fanout chains\n"
         "  -l <len>  - stagger length of leaf edges between [1,l]\n"
         "  -c <len>  - put disconnected nodes in chains of length l\n"
         "  -?        - print usage\n")
PROG = program("unflatten")


def usage(name=PROG):
    return USAGE.format(name).encode()


def unflatten(text, *args):
    r = run("unflatten", *args, input=text)
    assert (r.status, r.err) == (0, b""), r.err
    return dotout.parse(r.out)


def minlens(g):
    """(tail, head, minlen or None) of every edge, in written order."""
    return [(t, h, a.get("minlen")) for t, h, a in g.edges]


def invisible(g):
    return [(t, h) for t, h, a in g.edges if a.get("style") == "invis"]


@pytest.mark.parametrize("args", [["-?"], ["-f", "-?"], ["-l", "3", "-?", "-x"]])
def test_usage_goes_to_stderr_with_status_0_and_reads_nothing(args):
    r = run("unflatten", *args, input="digraph { broken")
    assert (r.status, r.out, r.err) == (0, b"", usage())


def test_messages_name_the_program_as_started():
    r = run("unflatten", "-?", argv0="./some/unflat")
    assert r.err == usage("./some/unflat")


@pytest.mark.parametrize("args, message", [
    (["-x"], f"{PROG}: option -x unrecognized\n"),
    (["-l", "2", "-h"], f"{PROG}: option -h unrecognized\n"),
    (["-l"], f"{PROG}: missing argument for option -l\n"),
    (["-f", "-c"], f"{PROG}: missing argument for option -c\n"),
    (["-o"], f"{PROG}: missing argument for option -o\n"),
])
def test_bad_options_show_the_usage_and_fail_with_255(args, message):
    r = run("unflatten", *args, input="digraph { broken")
    assert (r.status, r.out) == (255, b"")
    assert r.err == message.encode() + usage()


def test_output_file_that_cannot_be_opened(tmp_path):
    first = tmp_path / "first.gv"
    first.write_text("old contents")
    bad = tmp_path / "no" / "such.gv"
    r = run("unflatten", "-o", str(first), "-o", str(bad), "-x", input="digraph { broken")
    assert (r.status, r.out) == (255, b"")
    assert r.err == f"{PROG}: could not open file {bad} for writing\n".encode()
    assert first.read_text() == "old contents"


def test_every_output_file_is_created_and_the_last_one_written(tmp_path):
    a, b, new = tmp_path / "a.gv", tmp_path / "b.gv", tmp_path / "new.gv"
    a.write_text("old contents")
    r = run("unflatten", "-o", str(a), "-o", str(new), "-l", "2", "-o", str(b), input="digraph { c -> {x y} }")
    assert (r.status, r.out, r.err) == (0, b"", b"")
    # Written nothing, an existing file is kept and a new one left empty.
    assert (a.read_text(), new.read_text()) == ("old contents", "")
    (g,) = dotout.parse(b.read_text())
    assert minlens(g) == [("c", "x", "1"), ("c", "y", "2")]


def test_no_options_only_declares_the_two_attributes():
    text = 'digraph G { a -> b [label="x"]; c; d -> d; b -> e; b -> f }\n'
    (g,) = unflatten(text)
    (want,) = dotout.parse(run("passgraph", input=text).out)
    assert g == want
    # An earlier default is replaced by the empty one; the edges keep theirs.
    (g,) = unflatten("digraph { edge [minlen=3, style=bold]; a -> b }")
    assert g.defaults["edge"] == {"minlen": "", "style": ""}
    assert g.edges == [("a", "b", {"minlen": "3", "style": "bold"})]


FIVE_LEAVES = ["a", "b", "d", "e", "f"]


@pytest.mark.parametrize("second, want", [
    ("", ["1", "2", "3", "1", "2"]),
    ("[minlen=7]", ["1", "7", "3", "1", "2"]),
    ('[minlen=""]', ["1", "2", "3", "1", "2"]),
])
def test_out_edges_to_leaves_are_staggered_in_order(second, want):
    edges = "".join(f"c -> {x} {second if i == 1 else ''};\n" for i, x in enumerate(FIVE_LEAVES))
    (g,) = unflatten("digraph {\n" + edges + "}", "-l", "3")
    assert minlens(g) == [("c", x, m) for x, m in zip(FIVE_LEAVES, want)]


def test_in_edges_from_leaves_advance_only_when_they_get_a_length():
    edges = "".join(f"{x} -> c {'[minlen=7]' if i == 1 else ''};\n" for i, x in enumerate(FIVE_LEAVES))
    (g,) = unflatten("digraph {\n" + edges + "}", "-l", "3")
    assert minlens(g) == [(x, "c", m) for x, m in zip(FIVE_LEAVES, ["1", "7", "2", "3", "1"])]


def test_the_two_passes_count_separately():
    (g,) = unflatten("digraph { a -> c; b -> c; c -> d; c -> e }", "-l", "3")
    assert minlens(g) == [("a", "c", "1"), ("c", "d", "1"), ("c", "e", "2"), ("b", "c", "2")]


def test_only_leaf_edges_qualify():
    # x has a second edge, so c -> x and y -> x are no leaf edges of c.
    (g,) = unflatten("digraph { c -> a; c -> x; c -> b; y -> x; z -> y; c -> c }", "-l", "9")
    assert minlens(g) == [("c", "c", None), ("c", "a", "1"), ("c", "x", None), ("c", "b", "2"),
                          ("y", "x", None), ("z", "y", "1")]


def test_a_single_edge_between_two_leaves_is_left_alone():
    (g,) = unflatten("digraph { a -> b }", "-l", "3", "-f")
    assert minlens(g) == [("a", "b", None)]


def test_fans_into_chains_need_f():
    # m is a centre of its own as well, with the leaf edge m -> k.
    text = "digraph { n -> m; m -> k; n -> x; n -> y }"
    (g,) = unflatten(text, "-l", "2")
    assert minlens(g) == [("n", "m", None), ("n", "x", "1"), ("n", "y", "2"), ("m", "k", "1")]
    (g,) = unflatten(text, "-l", "2", "-f")
    assert minlens(g) == [("n", "m", "1"), ("n", "x", "2"), ("n", "y", "1"), ("m", "k", "1")]
    # A link whose only out-edge is a loop is no chain link.
    (g,) = unflatten("digraph { n -> m; m -> m; n -> x }", "-l", "2", "-f")
    assert minlens(g) == [("n", "m", None), ("n", "x", "1"), ("m", "m", None)]


@pytest.mark.parametrize("value", ["0", "-3", "abc", ""])
def test_length_that_is_not_positive_is_ignored(value):
    (g,) = unflatten("digraph { c -> {a b} }", "-l", value)
    assert minlens(g) == [("c", "a", None), ("c", "b", None)]
    (g,) = unflatten("digraph { c -> {a b} }", "-l", "2", "-l", value)
    assert minlens(g) == [("c", "a", "1"), ("c", "b", "2")]
    (g,) = unflatten("digraph { a; b; d }", "-c", "1", "-c", value)
    assert invisible(g) == [("a", "b")]


def test_length_too_large_for_an_int_means_as_large_as_possible():
    (g,) = unflatten("digraph { c -> {a b d} }", "-l", "4294967297")
    assert minlens(g) == [("c", "a", "1"), ("c", "b", "2"), ("c", "d", "3")]


def test_f_alone_warns_and_staggers_nothing():
    r = run("unflatten", "-f", input="digraph { n -> m; m -> k; n -> x; n -> y }")
    assert r.status == 0 and r.err == f"{PROG}: Warning: -f requires -l flag\n".encode()
    assert all(m is None for _, _, m in minlens(dotout.parse(r.out)[0]))


@pytest.mark.parametrize("limit, chains", [
    ("2", [("a", "b"), ("b", "d"), ("e", "f")]),
    ("1", [("a", "b"), ("d", "e")]),
    ("9", [("a", "b"), ("b", "d"), ("d", "e"), ("e", "f")]),
])
def test_edge_less_nodes_are_chained_invisibly(limit, chains):
    # p has only a loop and q -> r is an edge: neither is edge-less.
    (g,) = unflatten("digraph { a; p -> p; b; q -> r; d; e; f }", "-c", limit)
    assert invisible(g) == chains
    assert len(g.edges) == len(chains) + 2


def test_a_chain_ends_with_its_graph(tmp_path):
    f = tmp_path / "two.gv"
    f.write_text("digraph one { a; b }\ndigraph two { x; y; z }\ngraph three { u; v }\n")
    one, two, three, four = unflatten("digraph zero { s }", "-c", "3", str(f), "-")
    assert invisible(one) == [("a", "b")]
    assert invisible(two) == [("x", "y"), ("y", "z")]
    assert three.edges == [("u", "v", {"style": "invis"})] and not three.directed
    assert four.edges == [] and list(four.nodes) == ["s"]


def test_missing_and_broken_inputs_leave_status_0(tmp_path):
    bad = tmp_path / "bad.gv"
    bad.write_text("digraph { a -> }")
    r = run("unflatten", "-c", "1", "nope.gv", str(bad), "-", input="digraph { a; b }")
    assert r.status == 0 and r.err.startswith(b"Can't open nope.gv\n")
    assert invisible(dotout.parse(r.out)[0]) == [("a", "b")]


def random_graph(rnd, k, isolated):
    nodes = [f"n{i}" for i in range(k)]
    hubs = nodes[:max(1, k // 4)]
    edges = []
    for _ in range(rnd.randrange(k + 1)):
        x = rnd.random()
        a, b = rnd.choice(hubs), rnd.choice(nodes[len(hubs):] or nodes)
        if x < 0.05:
            a = b = rnd.choice(nodes)                 # loop
        elif x < 0.15:
            a, b = rnd.choice(nodes), rnd.choice(nodes)
        elif x < 0.55:
            a, b = b, a                                # into a hub
        m = rnd.choice(["3", "1", ""]) if rnd.random() < 0.15 else None
        edges.append((a, b, m))
        if rnd.random() < 0.08:
            edges.append((a, b, None))                 # parallel
    # Some nodes stay edge-less, for the chains.
    used = {x for e in edges for x in e[:2]}
    nodes += [f"i{i}" for i in range(isolated)]
    rnd.shuffle(nodes)
    return [n for n in nodes if n in used or n.startswith("i") or rnd.random() < 0.5], edges


def graph_text(nodes, edges):
    lines = [f"{n};\n" for n in nodes]
    for t, h, m in edges:
        lines.append(f"{t} -> {h}" + ("" if m is None else f' [minlen="{m}"]') + ";\n")
    return "digraph {\n" + "".join(lines) + "}\n"


@pytest.mark.parametrize("stagger, chain, fans", [
    (1, 0, False), (2, 1, False), (3, 2, True), (4, 0, True), (0, 3, False), (2, 5, True),
])
def test_random_graphs_agree_with_the_model(stagger, chain, fans):
    rnd = random.Random(stagger * 100 + chain * 10 + fans)
    graphs = []
    for _ in range(150):
        nodes, edges = random_graph(rnd, rnd.randrange(1, 16), rnd.randrange(4))
        graphs.append((nodes + sorted({x for e in edges for x in e[:2]} - set(nodes)), edges))
    args = ["-l", str(stagger), "-c", str(chain)] + (["-f"] if fans else [])
    r = run("unflatten", *args, input="".join(graph_text(*g) for g in graphs))
    assert (r.status, r.err) == (0, b"")
    written = dotout.parse(r.out)
    assert len(written) == len(graphs)
    for (nodes, edges), g in zip(graphs, written):
        m = Model(nodes, edges).run(stagger, chain, fans)
        assert set(g.nodes) == set(nodes)
        assert g.edges == m.written_edges(), graph_text(nodes, edges)
