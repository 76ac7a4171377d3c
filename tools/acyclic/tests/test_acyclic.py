"""acyclic from the outside: options, texts, statuses, reversed copies."""

import pytest

from dotout import graph
from toolrun import run


def usage(name):
    return (f"Usage: {name} [-nv?] [-o outfile] <file>\n  -o <file> - put output in <file>\n"
            "  -n        - do not output graph\n  -v        - verbose\n  -?        - print usage\n").encode()


TWO_WAY = "digraph G { u -> v [label=there]; v -> u [label=back, color=red] }"


def edges(text):
    return [(e.tail, e.head, e.tailport, e.headport, e.attrs) for e in graph(text).edges]


def test_usage_goes_to_stderr_with_status_0():
    r = run("acyclic", "-v", "-?", "missing.gv", argv0="./ac")
    assert (r.status, r.out, r.err) == (0, b"", usage("./ac"))


@pytest.mark.parametrize("args, message", [
    (["-o"], "ac: missing argument for option -o\n"),
    (["-v", "-x"], "ac: option -x unrecognized\n"),
])
def test_bad_options_show_the_usage_and_fail(args, message):
    r = run("acyclic", *args, input=TWO_WAY, argv0="ac")
    assert (r.status, r.out) == (255, b"")
    assert r.err == message.encode() + usage("ac")


def test_acyclic_graph_is_written_unchanged():
    text = 'digraph D { a -> b [color=red]; b -> c; a -> c; c -> c; subgraph s { d -> a } }'
    r = run("acyclic", "-v", input=text)
    assert (r.status, r.err) == (0, b'Graph "D" is acyclic\n')
    assert r.out == run("passgraph", input=text).out


def test_back_edge_is_replaced_by_a_reversed_copy_with_its_attributes():
    r = run("acyclic", "-v", input=TWO_WAY)
    assert (r.status, r.err) == (1, b'Graph "G" has cycles; 1 reversed edges\n')
    assert edges(r.out) == [("u", "v", "", "", {"label": "there"}),
                            ("u", "v", "", "", {"label": "back", "color": "red"})]


def test_strict_graph_drops_a_back_edge_whose_reverse_exists():
    r = run("acyclic", "-v", input="strict " + TWO_WAY)
    assert (r.status, r.err) == (1, b'Graph "G" has cycles; 0 reversed edges\n')
    assert edges(r.out) == [("u", "v", "", "", {"label": "there"})]


def test_keyed_back_edge_is_dropped_only_when_the_same_key_points_back():
    r = run("acyclic", "-v", input="digraph K { u -> v [key=a]; v -> u [key=a, label=x];"
                                   " v -> u [key=b, label=y] }")
    assert (r.status, r.err) == (1, b'Graph "K" has cycles; 1 reversed edges\n')
    assert edges(r.out) == [("u", "v", "", "", {"key": "a"}),
                            ("u", "v", "", "", {"key": "b", "label": "y"})]


@pytest.mark.parametrize("ports, swapped", [
    ("tailport=s, headport=n", ("n", "s")),
    ("tailport=w", ("", "w")),
    ("headport=e", ("e", "")),
])
def test_reversed_copy_has_its_ports_exchanged(ports, swapped):
    r = run("acyclic", input=f"digraph P {{ a -> b; b -> c; c -> a [{ports}, weight=3] }}")
    assert r.status == 1
    copy = [e for e in graph(r.out).edges if e.attrs.get("weight") == "3"]
    assert [(c.tail, c.head, c.tailport, c.headport) for c in copy] == [("a", "c", *swapped)]


def test_loops_alone_are_not_cycles():
    r = run("acyclic", "-v", input="digraph L { u -> u; u -> v; v -> v }")
    assert (r.status, r.err) == (0, b'Graph "L" is acyclic\n')
    assert [(e.tail, e.head) for e in graph(r.out).edges] == [("u", "u"), ("u", "v"), ("v", "v")]


def test_no_output_with_n_but_the_verdict_and_status_stay():
    r = run("acyclic", "-n", "-v", input=TWO_WAY)
    assert (r.status, r.out, r.err) == (1, b"", b'Graph "G" has cycles; 1 reversed edges\n')


def test_only_the_first_operand_and_the_first_graph_are_read(tmp_path):
    a = tmp_path / "a.gv"
    a.write_text("digraph A { a -> b -> a }\ndigraph B { x -> y }\n")
    r = run("acyclic", str(a), "missing.gv")
    assert r.status == 1
    assert graph(r.out).name == "A"


def test_dash_operand_is_a_file_name(tmp_path):
    (tmp_path / "-").write_text("digraph Dash { a -> b }")
    r = run("acyclic", "-v", "--", "-", cwd=tmp_path, input=TWO_WAY)
    assert (r.status, r.err) == (0, b'Graph "Dash" is acyclic\n')


def test_output_file_is_opened_while_options_are_parsed(tmp_path):
    first, second = tmp_path / "first.gv", tmp_path / "second.gv"
    r = run("acyclic", "-o", str(first), "-o", str(second), input=TWO_WAY)
    assert (r.status, r.out) == (1, b"")
    assert first.read_bytes() == b""
    assert len(graph(second.read_text()).edges) == 2
    # Created before the input is opened: it exists even when that fails.
    third = tmp_path / "third.gv"
    r = run("acyclic", "-o", str(third), str(tmp_path / "missing.gv"), argv0="ac")
    assert r.status == 255
    assert r.err == f"ac: could not open file {tmp_path / 'missing.gv'} for reading\n".encode()
    assert third.exists()


def test_output_file_that_cannot_be_opened_stops_before_the_input(tmp_path):
    r = run("acyclic", "-o", str(tmp_path / "no" / "such.gv"), "missing.gv", argv0="ac")
    assert (r.status, r.out) == (255, b"")
    assert r.err == f"ac: could not open file {tmp_path / 'no' / 'such.gv'} for writing\n".encode()


@pytest.mark.parametrize("text, err", [
    ("", b""),
    ("digraph { a -> }", b"Error: <stdin>: syntax error in line 1 near '}'\n"),
    ("graph U { a -- b }", b""),
])
def test_no_usable_graph_fails_with_255(text, err):
    r = run("acyclic", input=text)
    assert (r.status, r.out, r.err) == (255, b"", err)


def test_undirected_graph_is_named_in_verbose_mode():
    r = run("acyclic", "-v", input="graph U { a -- b -- a }")
    assert (r.status, r.out, r.err) == (255, b"", b'Graph "U" is undirected\n')


def test_parse_errors_name_the_input_file(tmp_path):
    bad = tmp_path / "bad.gv"
    bad.write_text("digraph {\n a -> b;\n c -> \n}\n")
    r = run("acyclic", str(bad))
    assert r.status == 255
    assert r.err.startswith(f"Error: {bad}: syntax error in line 4".encode())


def test_unreadable_input_is_reported(tmp_path):
    r = run("acyclic", str(tmp_path))
    assert (r.status, r.err) == (255, f"Can't read {tmp_path}: Is a directory\n".encode())
    r = run("acyclic", input=b"digraph { a -> b; \x00 c -> d;\n}\n")
    assert (r.status, r.out, r.err) == (255, b"", b"Can't read <stdin>: NUL byte in input\n")
