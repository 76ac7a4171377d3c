"""dot at its edges: renders that produce nothing, its own lines after bad
options, and its status for inputs that cannot be opened."""

import pytest

from toolrun import run

# Three nodes side by side: wider than the 256 pixels an icon may have.
WIDE = b"digraph G { aaaaaaaaaa; bbbbbbbbbbbbb; ccccccccccccc }\n"
SMALL = b"digraph s { a -> b }\n"

# Renders that produce nothing for graph G, wherever their output goes:
# the arguments, and the file a run must not leave behind.
UNPRODUCED = [
    (["-Tico", "wide.gv"], None),
    (["-Tico", "-o", "x.ico", "wide.gv"], "x.ico"),
    (["-Tico", "-O", "wide.gv"], "wide.gv.ico"),
    (["-Tgd", "-o", "x.gd", "wide.gv"], "x.gd"),
    (["-Tgd2", "-O", "wide.gv"], "wide.gv.gd2"),
]


@pytest.fixture
def folder(tmp_path):
    (tmp_path / "wide.gv").write_bytes(WIDE)
    (tmp_path / "small.gv").write_bytes(SMALL)
    return tmp_path


@pytest.mark.parametrize("args, left", UNPRODUCED, ids=[" ".join(a) for a, _ in UNPRODUCED])
def test_a_render_that_produces_nothing_fails_and_leaves_no_file(folder, args, left):
    r = run("dot", *args, cwd=folder)
    fmt = args[0][2:]
    assert (r.status, r.out) == (1, b"")
    assert r.err.endswith(f"dot: the {fmt} renderer produced no output for graph G\n".encode())
    assert sorted(p.name for p in folder.iterdir()) == ["small.gv", "wide.gv"]


@pytest.mark.parametrize("args, kept", [(["-o", "x.ico", "wide.gv"], "x.ico"), (["-O", "wide.gv"], "wide.gv.ico")])
def test_a_render_that_produces_nothing_keeps_an_earlier_drawing(folder, args, kept):
    (folder / kept).write_bytes(b"earlier")
    r = run("dot", "-Tico", *args, cwd=folder)
    assert (r.status, (folder / kept).read_bytes()) == (1, b"earlier")
    assert r.err.endswith(b"dot: the ico renderer produced no output for graph G\n")


def test_later_graphs_of_an_input_under_O_are_no_empty_render(folder):
    (folder / "two.gv").write_bytes(b"digraph one { p }\ndigraph two { q }\n")
    r = run("dot", "-Tpng", "-Tsvg", "-O", "two.gv", cwd=folder)
    assert (r.status, r.err) == (0, b"")
    for name in ("two.gv.png", "two.gv.2.png", "two.gv.svg", "two.gv.2.svg"):
        assert (folder / name).stat().st_size > 0


def test_graphs_drawn_around_one_that_produced_nothing_stay(folder):
    r = run("dot", "-Tico", "small.gv", "wide.gv", "small.gv", cwd=folder)
    one = run("dot", "-Tico", "small.gv", cwd=folder).out
    assert (r.status, r.out) == (1, one + one)
    assert r.err == b"dot: the ico renderer produced no output for graph G\n"


def test_empty_output_that_is_the_whole_drawing_is_no_failure(folder):
    # A client-side image map of a graph without links is empty.
    r = run("dot", "-Tcmap", "small.gv", cwd=folder)
    assert (r.status, r.out, r.err) == (0, b"", b"")


def test_the_plugin_graph_is_a_finished_drawing(folder):
    r = run("dot", "-P", "-Tps", cwd=folder)
    assert (r.status, r.err) == (0, b"")
    assert r.out.endswith(b"%%EOF\n")


# Bad option values and a lone "-": gvc's usage text, with the program's name.
@pytest.mark.parametrize("args", [["-mx"], ["-Lnx"], ["-"], ["-Tsvg", "-", "small.gv"]], ids=" ".join)
def test_usage_after_a_bad_option_names_the_program(folder, args):
    r = run("dot", *args, cwd=folder)
    assert (r.status, r.out) == (1, b"")
    assert b"\nUsage: dot [-Vv?]" in r.err
    assert b"(null)" not in r.err and b"\0" not in r.err
    if "-" in args:
        assert r.err.startswith(b"Error: dot: option - unrecognized\n")


# Each input that cannot be opened counts one, wherever it stands.
MISSING = [(["nx.gv"], 1), (["nx.gv", "small.gv"], 1), (["small.gv", "nx.gv"], 1),
           (["nx.gv", "small.gv", "nx2.gv"], 2), (["nx.gv", "nx2.gv", "nx3.gv"], 3)]


@pytest.mark.parametrize("args, status", MISSING, ids=[" ".join(a) for a, _ in MISSING])
def test_the_status_counts_inputs_that_cannot_be_opened(folder, args, status):
    r = run("dot", "-Tcanon", *args, cwd=folder)
    assert r.status == status
    assert r.out.count(b"digraph s {") == args.count("small.gv")
