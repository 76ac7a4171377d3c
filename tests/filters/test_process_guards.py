"""The state a program is started in: closed standard streams, a file-size
limit and a small stack end in the program's own messages and statuses,
never in a damaged output file or a signal."""

import os
import re
import resource

import pytest

from toolrun import SANITIZED, run

GOOD = b"digraph D { x -> y; }\n"
CYCLIC = b"digraph C { a -> b -> a }\n"
FAILURE = {"passgraph": 1, "slimlink": 1, "acyclic": 255, "prune": 1, "unflatten": 255, "dot": 1}
OPTIONS = {"dot": ["-Tcanon"]}


@pytest.fixture
def folder(tmp_path):
    (tmp_path / "good.gv").write_bytes(GOOD)
    (tmp_path / "cyc.gv").write_bytes(CYCLIC)
    return tmp_path


def run_closed(folder, prog, args, closed, stdin_name=None):
    """Runs prog in folder with descriptor `closed` (0, 1, 2 or None) closed."""
    def close():
        if closed is not None:
            os.close(closed)
    with open(folder / stdin_name if stdin_name else os.devnull, "rb") as f:
        return run(prog, *args, cwd=folder, argv0=prog, stdin=f, timeout=60, preexec_fn=close)


# Runs that write an -o file and also messages: with the standard error
# closed, the file must hold what it holds with it open, and nothing more.
MESSAGES_AND_FILE = [
    ("unflatten", ["-o", "out.gv", "missing.gv", "good.gv"], None),
    ("acyclic", ["-v", "-o", "out.gv", "cyc.gv"], None),
    ("dot", ["-v", "-Tcanon", "-o", "out.gv"], "good.gv"),
]


@pytest.mark.parametrize("prog, args, stdin_name", MESSAGES_AND_FILE,
                         ids=[f"{p} {' '.join(a)}" for p, a, _ in MESSAGES_AND_FILE])
def test_messages_never_land_in_the_output_file_when_stderr_is_closed(folder, prog, args, stdin_name):
    expected = run_closed(folder, prog, args, None, stdin_name)
    written = (folder / "out.gv").read_bytes()
    (folder / "out.gv").unlink()
    r = run_closed(folder, prog, args, 2, stdin_name)
    assert r.status == expected.status
    assert (folder / "out.gv").read_bytes() == written


@pytest.mark.parametrize("prog", FAILURE)
def test_a_closed_standard_input_still_reads_as_closed(folder, prog):
    r = run_closed(folder, prog, OPTIONS.get(prog, []), 0)
    assert r.err == b"Can't read <stdin>: Bad file descriptor\n"
    assert r.out == b""


@pytest.mark.parametrize("prog", FAILURE)
def test_a_write_past_the_file_size_limit_is_a_reported_failure(folder, prog):
    (folder / "wide.gv").write_text("digraph W {\n" + "".join(f"n{i} -> m{i};\n" for i in range(400)) + "}\n")

    def limit():
        resource.setrlimit(resource.RLIMIT_FSIZE, (4096, 4096))
    with open(folder / "out.gv", "wb") as out:
        r = run(prog, *OPTIONS.get(prog, []), "wide.gv", cwd=folder, argv0=prog, stdout=out,
                preexec_fn=limit)
    assert (r.status, r.errtext) == (FAILURE[prog], f"{prog}: error writing standard output: File too large\n")


def nested_subgraphs(depth):
    return ("digraph N {\n" + "".join(f"subgraph s{i} {{ n{i}\n" for i in range(depth)) +
            "}" * depth + "\n}\n")


def stack_limit(soft, hard):
    def limit():
        resource.setrlimit(resource.RLIMIT_STACK, (soft, hard))
    return limit


@pytest.mark.parametrize("prog", FAILURE)
def test_running_out_of_stack_is_a_message_and_the_failure_status(folder, prog):
    # The graph library writes nested subgraphs recursively.
    (folder / "nest.gv").write_text(nested_subgraphs(2000))
    r = run(prog, *OPTIONS.get(prog, []), "nest.gv", cwd=folder, argv0=prog,
            preexec_fn=stack_limit(256 << 10, 256 << 10))
    doing = "(reading|writing)" if SANITIZED else "writing"
    assert r.status == FAILURE[prog]
    assert re.fullmatch(rf"{prog}: out of stack space while {doing} \(try a larger stack: ulimit -s\)\n",
                        r.errtext)


def chain(length):
    return "digraph C {\n" + "".join(f"a{i} -> a{i + 1};\n" for i in range(length)) + "}\n"


def test_dot_lays_out_a_chain_deeper_than_the_soft_stack_limit(folder):
    # The layout recurses once per node of the chain.
    (folder / "chain.gv").write_text(chain(5000))
    r = run("dot", "-Tcanon", "chain.gv", cwd=folder, argv0="dot",
            preexec_fn=stack_limit(128 << 10, resource.RLIM_INFINITY))
    assert (r.status, r.err) == (0, b"")
    assert r.text.count("->") == 5000


def test_dot_out_of_stack_while_laying_out(folder):
    (folder / "chain.gv").write_text(chain(5000))
    r = run("dot", "-Tcanon", "chain.gv", cwd=folder, argv0="dot",
            preexec_fn=stack_limit(128 << 10, 128 << 10))
    assert (r.status, r.out) == (1, b"")
    assert r.errtext == "dot: out of stack space while laying out (try a larger stack: ulimit -s)\n"
