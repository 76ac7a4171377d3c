"""The programs from the outside, on promises every one of them keeps: an
output file is never one of the inputs, a graph whose reading the graph
library reported as failed is never written, and the reader's memory does
not grow with the length of a line."""

import os
import resource

import pytest

from toolrun import SANITIZED, run

GRAPH = b"digraph G { a -> b; b -> a; a -> c }\n"
STDIN = "the standard input"

# An -o file that is also an input, spelt in various ways: the output name,
# and the input as the message names it.  The folder holds g.gv, a hard link
# hard.gv and a symbolic link soft.gv to it, and an unrelated other.gv.
SAME_FILE = [
    ("acyclic", ["-o", "g.gv", "g.gv"], None, "g.gv", "input g.gv"),
    ("acyclic", ["-v", "-o./g.gv", "g.gv"], None, "./g.gv", "input g.gv"),
    ("acyclic", ["-o", "soft.gv", "g.gv"], None, "soft.gv", "input g.gv"),
    ("acyclic", ["-o", "other.gv", "-o", "hard.gv", "g.gv"], None, "hard.gv", "input g.gv"),
    ("acyclic", ["-n", "-o", "g.gv"], "g.gv", "g.gv", STDIN),
    ("unflatten", ["-l", "2", "-o", "g.gv", "g.gv"], None, "g.gv", "input g.gv"),
    ("unflatten", ["-o", "soft.gv", "other.gv", "g.gv"], None, "soft.gv", "input g.gv"),
    ("unflatten", ["g.gv", "-o", "../dir/g.gv"], None, "../dir/g.gv", "input g.gv"),
    ("unflatten", ["-o", "hard.gv", "other.gv", "-"], "g.gv", "hard.gv", STDIN),
    ("unflatten", ["-c", "1", "-o", "g.gv"], "g.gv", "g.gv", STDIN),
    # Made for the option, the file is removed again.
    ("acyclic", ["-o", "new.gv", "new.gv"], None, "new.gv", "input new.gv"),
    ("unflatten", ["-o", "new.gv", "new.gv"], None, "new.gv", "input new.gv"),
    ("dot", ["-Tcanon", "-o", "g.gv", "g.gv"], None, "g.gv", "input g.gv"),
    ("dot", ["-Tsvg", "-osoft.gv", "other.gv", "g.gv"], None, "soft.gv", "input g.gv"),
    ("dot", ["-Tsvg", "-o", "x.svg", "-Tcanon", "-o../dir/hard.gv"], "g.gv", "../dir/hard.gv", STDIN),
]
FAILURE = {"acyclic": 255, "unflatten": 255, "dot": 1}
# The status after a failed input, and the options each program needs.
STATUS = {"passgraph": 1, "slimlink": 0, "prune": 0, "unflatten": 0, "dot": 1}
OPTIONS = {"dot": ["-Tcanon"]}


@pytest.fixture
def folder(tmp_path):
    d = tmp_path / "dir"
    d.mkdir()
    (d / "g.gv").write_bytes(GRAPH)
    (d / "other.gv").write_bytes(b"digraph O { x -> y }\n")
    os.link(d / "g.gv", d / "hard.gv")
    os.symlink("g.gv", d / "soft.gv")
    return d


def run_in(folder, prog, *args, stdin_name="/dev/null"):
    # The timeout: a program may read what it writes to its input for ever.
    with open(folder / stdin_name, "rb") as f:
        return run(prog, *args, cwd=folder, argv0=prog, stdin=f, timeout=20)


@pytest.mark.parametrize("prog, args, stdin_name, out, what", SAME_FILE,
                         ids=[f"{p} {' '.join(a)}{' <' + s if s else ''}" for p, a, s, *_ in SAME_FILE])
def test_output_file_that_is_an_input_is_refused_untouched(folder, prog, args, stdin_name, out, what):
    r = run_in(folder, prog, *args, stdin_name=stdin_name or "/dev/null")
    assert (r.status, r.out) == (FAILURE[prog], b"")
    assert r.err == f"{prog}: output file {out} is the same file as {what}\n".encode()
    assert (folder / "g.gv").read_bytes() == GRAPH
    assert not (folder / "new.gv").exists() and not (folder / "x.svg").exists()


def test_devices_are_not_files_an_output_can_destroy(folder):
    r = run_in(folder, "unflatten", "-o", "/dev/null", "/dev/null")
    assert (r.status, r.err) == (0, b"")


@pytest.mark.parametrize("operands", [["other.gv", "g.gv"], ["other.gv", "-"]], ids=["named", "stdin"])
@pytest.mark.parametrize("prog", ["passgraph", "slimlink", "prune", "unflatten", "dot"])
def test_input_that_is_the_standard_output_is_skipped(folder, prog, operands):
    # Appended to, it would be read again as it grows, without end.
    if prog == "dot" and operands[-1] == "-":
        operands = []  # dot reads the standard input only without operands
    with open(folder / "g.gv", "ab") as out, open(folder / "g.gv", "rb") as stdin:
        r = run(prog, *OPTIONS.get(prog, []), *operands, cwd=folder, stdin=stdin, stdout=out, timeout=20)
    name = "g.gv" if operands and operands[-1] == "g.gv" else "<stdin>"
    assert r.err == f"Can't read {name}: same file as the standard output\n".encode()
    assert r.status == STATUS[prog]
    written = (folder / "g.gv").read_bytes()
    assert written.startswith(GRAPH) and written.count(b"digraph") == 1 + operands.count("other.gv")


def test_a_check_only_run_reads_the_file_its_standard_output_goes_to(folder):
    with open(folder / "g.gv", "ab") as out:
        r = run("passgraph", "-p", "g.gv", cwd=folder, stdout=out)
    assert (r.status, r.err) == (0, b"")
    assert (folder / "g.gv").read_bytes() == GRAPH


# cgraph's parser gives up when its stack is full ("memory exhausted") but
# still hands back what it had built: an empty graph, or a chain's nodes
# without its edges.  These are the smallest inputs of their kind that do it.
NESTED = b"digraph N {" + b"{" * 3332 + b"a" + b"}" * 3332 + b"}\n"
CHAIN = b"digraph N {" + b" -> ".join(b"n%d" % i for i in range(2500)) + b"}\n"
# The scanner sees a line only up to a NUL byte in it: "c -> d" is lost.
CUT = b"digraph N { a -> b; c\0 -> d }\n}\n"
BAD = {"nested": (NESTED, b"bad.gv: memory exhausted in line 2"),
       "chain": (CHAIN, b"bad.gv: memory exhausted in line 2"),
       "NUL": (CUT, b"Can't read bad.gv: NUL byte in input\n")}


@pytest.mark.parametrize("bad", BAD)
@pytest.mark.parametrize("prog", STATUS)
def test_graph_whose_read_failed_is_not_written(folder, prog, bad):
    text, message = BAD[bad]
    (folder / "bad.gv").write_bytes(b"digraph A { a -> b }\n" + text + b"digraph Lost { }\n")
    r = run_in(folder, prog, *OPTIONS.get(prog, []), "bad.gv", "other.gv")
    assert message in r.err
    assert r.status == STATUS[prog]
    assert b"digraph A {" in r.out and b"digraph O {" in r.out
    assert b"digraph N" not in r.out and b"Lost" not in r.out


@pytest.mark.parametrize("bad", [NESTED, CHAIN], ids=["nested", "chain"])
def test_acyclic_fails_on_a_read_that_failed(bad):
    r = run("acyclic", "-v", input=bad)
    assert (r.status, r.out) == (255, b"")
    assert r.err.startswith(b"Error: <stdin>: memory exhausted in line 1") and b"Graph" not in r.err


def test_passgraph_sees_failed_reads_after_earlier_errors(folder):
    (folder / "syntax.gv").write_bytes(b"digraph S { a -> }\n")
    (folder / "bad.gv").write_bytes(NESTED)
    r = run_in(folder, "passgraph", "syntax.gv", "bad.gv")
    assert (r.status, r.out) == (1, b"")
    # An error in an earlier input still shows in the status after clean ones.
    r = run_in(folder, "passgraph", "syntax.gv", "other.gv")
    assert (r.status, r.out) == (1, b"digraph O {\n\tx -> y;\n}\n")


@pytest.mark.skipif(SANITIZED, reason="the sanitizer's own reservations exceed the limit")
@pytest.mark.parametrize("prog", ["passgraph", "dot"])
def test_a_line_longer_than_the_memory_allowed_is_read(folder, prog):
    # 64 MiB of blanks on one line, with 32 MiB of data allowed: the reader
    # must not hold the line whole.  A stream of NUL bytes without a
    # newline ends at its first byte.
    with open(folder / "long.gv", "wb") as f:
        f.write(b"digraph L { a" + b" " * (64 << 20) + b"b }\n")

    def limited():
        resource.setrlimit(resource.RLIMIT_DATA, (32 << 20, 32 << 20))

    r = run(prog, *OPTIONS.get(prog, []), "long.gv", "/dev/zero", cwd=folder, preexec_fn=limited)
    assert r.err == b"Can't read /dev/zero: NUL byte in input\n"
    assert r.status == 1 and b"digraph L {" in r.out


# How each program names itself when started as bin/NAME, its failure status,
# and the options that make it write what it reads to the standard output
# (other.gv is acyclic, so nothing else is said).
WRITERS = {
    "passgraph": ("passgraph", 1, []),
    "slimlink": ("bin/slimlink", 1, []),
    "acyclic": ("bin/acyclic", 255, []),
    "prune": ("prune", 1, ["-n", "x"]),
    "unflatten": ("bin/unflatten", 255, ["-l", "2"]),
    "dot": ("dot", 1, ["-Tsvg"]),
}
LOST = {"full": "No space left on device", "closed": "Bad file descriptor"}


def run_lost(folder, prog, args, lost):
    """prog, started as bin/prog, with its standard output full or closed."""
    close = (lambda: os.close(1)) if lost == "closed" else None
    with open("/dev/full", "wb") as full:
        return run(prog, *args, cwd=folder, argv0=f"bin/{prog}", stdout=full, preexec_fn=close,
                   timeout=60)


@pytest.mark.parametrize("lost", LOST)
@pytest.mark.parametrize("prog", WRITERS)
def test_output_that_cannot_be_written_fails_the_run(folder, prog, lost):
    name, status, options = WRITERS[prog]
    r = run_lost(folder, prog, [*options, "other.gv"], lost)
    assert (r.status, r.err) == (status, f"{name}: error writing standard output: {LOST[lost]}\n".encode())


@pytest.mark.parametrize("prog", ["acyclic", "unflatten", "dot"])
def test_output_file_that_cannot_be_written_fails_the_run(folder, prog):
    name, status, options = WRITERS[prog]
    r = run_lost(folder, prog, [*options, "-o", "/dev/full", "other.gv"], "closed")
    assert (r.status, r.err) == (status, f"{name}: error writing /dev/full: No space left on device\n".encode())


# Runs that write nothing to the standard output succeed with it lost.
UNUSED_STDOUT = [
    ("passgraph", ["-p", "g.gv"]),
    ("unflatten", ["-o", "out.gv", "g.gv"]),
    ("acyclic", ["-o", "out.gv", "other.gv"]),
    ("dot", ["-Tsvg", "-o", "out.svg", "g.gv"]),
]


@pytest.mark.parametrize("lost", LOST)
@pytest.mark.parametrize("prog, args", UNUSED_STDOUT, ids=[f"{p} {' '.join(a)}" for p, a in UNUSED_STDOUT])
def test_a_lost_standard_output_that_is_not_written_is_no_failure(folder, prog, args, lost):
    r = run_lost(folder, prog, args, lost)
    assert (r.status, r.err) == (0, b"")
