"""The programs at the edges of their inputs: an input that fails among good
ones, a byte-order mark, and what they say about themselves."""

import re

import pytest

from toolrun import run

INPUTS = {
    "a.gv": b"digraph a { a1 -> a2 }\n",
    "b.gv": b"digraph b { b1 -> b2 }\ndigraph b2 { b3 }\n",
    "bad.gv": b"digraph bad { x -> -> y }\ndigraph lost { z }\n",
    # The NUL cuts graph B short; A before it is whole.
    "nul.gv": b"digraph A {a->b;}\ndigraph B { c \0 -> d; }\ndigraph lost { z }\n",
    # No error, but the scanner must not carry the comment into the next file.
    "open.gv": b"digraph open { o } /* never closed",
}
GOOD = {"a.gv": ["a"], "b.gv": ["b", "b2"], "nul.gv": ["A"], "open.gv": ["open"]}

# The failed graph is not drawn, the rest of its file is skipped, and every
# graph of every later file is drawn, wherever the failed input stands.
FAILED_AMONG_GOOD = [
    ["bad.gv", "a.gv", "b.gv"],
    ["a.gv", "bad.gv", "b.gv"],
    ["a.gv", "b.gv", "bad.gv"],
    ["nul.gv", "a.gv", "b.gv"],
    ["a.gv", "nul.gv", "b.gv"],
    ["a.gv", "b.gv", "nul.gv"],
    ["bad.gv", "nul.gv", "bad.gv", "a.gv"],
    ["open.gv", "a.gv"],
]
WAYS = {"passgraph": [], "dot": ["-Tcanon"], "dot -O": ["-Tcanon", "-O"]}


def graph_names(text):
    return re.findall(rb"^(?:strict )?(?:di)?graph (\w+)", text, re.M)


def drawn_beside(folder, files):
    """The graphs -O drew, input by input: NAME.canon, NAME.2.canon, ..."""
    names = []
    for f in files:
        for out in [f"{f}.canon", f"{f}.2.canon", f"{f}.3.canon"]:
            if (folder / out).exists():
                names += graph_names((folder / out).read_bytes())
    return names


@pytest.fixture
def inputs(tmp_path):
    for name, text in INPUTS.items():
        (tmp_path / name).write_bytes(text)
    return tmp_path


@pytest.mark.parametrize("way", WAYS)
@pytest.mark.parametrize("files", FAILED_AMONG_GOOD, ids=" ".join)
def test_an_input_that_fails_loses_no_other_input(inputs, way, files):
    r = run(way.split()[0], *WAYS[way], *files, cwd=inputs)
    wanted = [n.encode() for f in files for n in GOOD.get(f, [])]
    drawn = graph_names(r.out)
    if "-O" in way:
        files = list(dict.fromkeys(files))
        wanted = [n.encode() for f in files for n in GOOD.get(f, [])]
        drawn = drawn_beside(inputs, files)
    assert drawn == wanted
    assert r.status == (0 if files == ["open.gv", "a.gv"] else 1)
    assert b"lost" not in r.err


BOM = b"\xef\xbb\xbf"
# Options that make each program write the graph it reads.
WRITE = {"prune": ["-n", "a"], "dot": ["-Tcanon"]}


@pytest.mark.parametrize("from_stdin", [False, True], ids=["named", "stdin"])
@pytest.mark.parametrize("prog", ["passgraph", "slimlink", "acyclic", "prune", "unflatten", "dot"])
def test_a_byte_order_mark_starting_each_input_is_skipped(tmp_path, prog, from_stdin):
    # Only the mark at the very start goes: one inside a label stays.
    (tmp_path / "bom.gv").write_bytes(BOM + b'digraph bom { a -> b; c [label="' + BOM + b'c"] }\n')
    operands = [] if from_stdin else ["bom.gv"] * (1 if prog == "acyclic" else 2)
    with open(tmp_path / "bom.gv", "rb") as stdin:
        r = run(prog, *WRITE.get(prog, []), *operands, cwd=tmp_path, stdin=stdin)
    assert (r.status, r.err) == (0, b"")
    assert graph_names(r.out) == [b"bom"] * max(len(operands), 1)
    assert r.out.count(b"label=" + BOM + b"c") == max(len(operands), 1)
