"""passgraph from the outside: options, texts, output and exit statuses."""

import pytest

from toolrun import run

USAGE = (b"Usage: passgraph [-p?] <files>\n  -p - check for valid DOT\n"
         b"  -? - print usage\nIf no files are specified, stdin is used\n")
GOOD = "digraph G { a -> b [label=\"x y\"]; c; subgraph s { d } }\n"
WRITTEN = b'digraph G {\n\tsubgraph s {\n\t\td;\n\t}\n\ta -> b\t[label="x y"];\n\tc;\n}\n'


@pytest.fixture
def files(tmp_path):
    def make(name, text):
        path = tmp_path / name
        path.write_bytes(text.encode() if isinstance(text, str) else text)
        return str(path)
    return make


@pytest.mark.parametrize("args", [["-?"], ["-p", "-?"], ["-?", "missing-file"], ["-x", "-?"]])
def test_usage_goes_to_stdout_with_status_0_and_reads_nothing(args):
    r = run("passgraph", *args, input="digraph { broken")
    assert (r.status, r.out) == (0, USAGE)
    assert r.err == (b"passgraph: option -x unrecognized - ignored\n" if "-x" in args else b"")


def test_unknown_options_are_warned_about_and_ignored(files):
    g = files("g.gv", GOOD)
    r = run("passgraph", "-x", "-Z", g)
    assert r.err == (b"passgraph: option -x unrecognized - ignored\n"
                     b"passgraph: option -Z unrecognized - ignored\n")
    assert (r.status, r.out) == (0, WRITTEN)


def test_graphs_are_written_back_in_order_from_files_and_stdin(files):
    a = files("a.gv", GOOD + "graph H { x -- y }\n")
    r = run("passgraph", a, "-", input="strict digraph S { p -> p }")
    assert r.status == 0 and r.err == b""
    assert r.out == WRITTEN + b"graph H {\n\tx -- y;\n}\nstrict digraph S {\n\tp -> p;\n}\n"
    r = run("passgraph", input=GOOD)
    assert (r.status, r.out, r.err) == (0, WRITTEN, b"")


def test_check_only_writes_nothing(files):
    g = files("g.gv", GOOD)
    assert run("passgraph", "-p", g).out == b""
    assert run("passgraph", "-p", g).status == 0
    bad = files("bad.gv", "digraph {\n a -> \n")
    r = run("passgraph", "-p", bad)
    assert r.out == b"" and r.status != 0
    assert f"{bad}: syntax error in line 3".encode() in r.err


def test_missing_file_is_reported_and_skipped(files):
    g = files("g.gv", GOOD)
    r = run("passgraph", "nope.gv", g, "also-nope")
    assert r.err == b"Can't open nope.gv\nCan't open also-nope\n"
    assert r.out == WRITTEN
    assert r.status == 2
    r = run("passgraph", "nope.gv", g)
    assert (r.status, r.out) == (1, WRITTEN)


def test_status_is_or_of_failed_files_and_parse_errors(files):
    bad = files("bad.gv", "digraph { a -> }")
    r = run("passgraph", "-p", "m1", "m2", bad)
    assert r.status == 2 | 1
    assert r.err.startswith(b"Can't open m1\nCan't open m2\n")


def test_graphs_after_a_syntax_error_in_the_same_file_are_skipped(files):
    f = files("f.gv", "digraph one { }\ndigraph two { -> }\ndigraph three { }\n")
    g = files("g.gv", "digraph four { }")
    r = run("passgraph", f, g)
    assert r.out == b"digraph one {\n}\ndigraph four {\n}\n"
    assert r.status == 1
    assert r.err.startswith(b"Error: " + f.encode() + b": syntax error in line 2")


def test_many_failed_files_never_report_success(tmp_path):
    # 256 failures would read as status 0 if only the low 8 bits were kept.
    names = [f"missing{i}" for i in range(256)]
    r = run("passgraph", *names, cwd=tmp_path)
    assert r.status == 255
    assert r.err.count(b"Can't open") == 256


def test_directory_operand_is_a_failed_input(tmp_path, files):
    g = files("g.gv", GOOD)
    r = run("passgraph", str(tmp_path), g)
    assert r.err == f"Can't read {tmp_path}: Is a directory\n".encode()
    assert (r.status, r.out) == (1, WRITTEN)


@pytest.mark.parametrize("junk", [
    bytes(range(256)) * 4,
    b"digraph { a -> b [label=\"x\x00y\"] }",
    b"digraph { a -> b; c -> ",
    b"\x00\x00\x00",
    b"digraph { \"unterminated ",
    b"graph { a -- b } }}}",
])
def test_junk_input_fails_cleanly(junk):
    r = run("passgraph", input=junk)
    assert r.status != 0
    assert b"Error: <stdin>" in r.err or r.err == b"Can't read <stdin>: NUL byte in input\n"
    assert r.status < 128  # no signal, no sanitizer report


def test_large_graph_round_trips():
    n = 200_000
    text = "digraph big {\n" + "".join(f"n{i} -> n{i + 1};\n" for i in range(n)) + "}\n"
    r = run("passgraph", input=text, timeout=300)
    assert r.status == 0
    assert r.out.count(b" -> ") == n
    again = run("passgraph", input=r.out, timeout=300)
    assert again.out == r.out


def test_nul_byte_after_a_graph_does_not_pass_silently(files):
    for text in (b"digraph a { }\n\x00digraph b { }\n", b"digraph a { }\x00 digraph b { }\n"):
        f = files("f.gv", text)
        r = run("passgraph", f)
        assert r.out == b"digraph a {\n}\n"
        assert r.err == f"Can't read {f}: NUL byte in input\n".encode()
        assert r.status == 1


@pytest.mark.parametrize("unit,count",
                         [("x", 40000), ('a\\\\b\\"c', 5000), ("\\\\", 9000), ("xé", 9000)],
                         ids=["bare", "escapes", "backslashes", "utf-8"])
def test_long_values_are_written_so_that_they_read_back(unit, count):
    # The reader takes at most 16 KiB of a string per line; the source uses
    # continuation lines, and so must what is written.  Pieces end between
    # characters, so the text stays UTF-8.
    per_line = max(1, 1000 // len(unit))
    lines = [unit * per_line] * (count // per_line)
    text = 'digraph { n [label="' + "\\\n".join(lines) + '"] }\n'
    first = run("passgraph", input=text)
    assert first.status == 0, first.err
    assert max(len(line) for line in first.out.split(b"\n")) < 16384
    first.out.decode("utf-8")
    second = run("passgraph", input=first.out)
    assert (second.status, second.out) == (0, first.out)
    label = first.out.split(b"label=", 1)[1].rsplit(b"]", 1)[0].replace(b"\\\n", b"")
    assert label.strip(b'"') == "".join(lines).encode()
