"""Output files of the programs that take -o (acyclic, unflatten, dot) and
of dot's -O: an existing file keeps its contents until the run has a
graph to put there, is then replaced whole, and is never left half-written
nor beside a stray file by a run that fails or is killed."""

import os
import resource
import signal
import stat
import subprocess
import time

import pytest

from toolrun import program, run

OLD = b"old contents\n"
GOOD = b"digraph D { x -> y; }\n"
FAILURE = {"acyclic": 255, "unflatten": 255, "dot": 1}


def wide(edges):
    return "digraph W {\n" + "".join(f"n{i} -> m{i};\n" for i in range(edges)) + "}\n"


def nested_subgraphs(depth):
    return ("digraph N {\n" + "".join(f"subgraph s{i} {{ n{i}\n" for i in range(depth)) +
            "}" * depth + "\n}\n")


@pytest.fixture
def folder(tmp_path):
    (tmp_path / "good.gv").write_bytes(GOOD)
    (tmp_path / "cyc.gv").write_bytes(b"digraph C { a -> b -> a }\n")
    (tmp_path / "und.gv").write_bytes(b"graph U { a -- b }\n")
    (tmp_path / "empty.gv").write_bytes(b"")
    (tmp_path / "bad.gv").write_bytes(b"digraph bad { x -> -> y }\n")
    (tmp_path / "wide.gv").write_text(wide(2000))
    return tmp_path


def keep(folder, name="keep.gv", mode=0o640):
    path = folder / name
    path.write_bytes(OLD)
    path.chmod(mode)
    return path


def assert_kept(folder, before, path, mode=0o640):
    assert path.read_bytes() == OLD
    assert stat.S_IMODE(path.stat().st_mode) == mode
    assert sorted(os.listdir(folder)) == before


# Runs that write no graph into the existing file keep.gv.
WRITES_NOTHING = [
    ("unflatten", ["-o", "keep.gv", "missing.gv"]),
    ("unflatten", ["-o", "keep.gv", "empty.gv"]),
    ("unflatten", ["-o", "keep.gv", "-o", "out.gv", "good.gv"]),
    ("acyclic", ["-n", "-o", "keep.gv", "cyc.gv"]),
    ("acyclic", ["-o", "keep.gv", "missing.gv"]),
    ("acyclic", ["-o", "keep.gv", "-Z", "good.gv"]),
    ("acyclic", ["-o", "keep.gv", "und.gv"]),
    ("dot", ["-Tcanon", "-o", "keep.gv", "missing.gv"]),
    ("dot", ["-Tcanon", "-o", "keep.gv", "bad.gv"]),
]


@pytest.mark.parametrize("prog, args", WRITES_NOTHING, ids=[f"{p} {' '.join(a)}" for p, a in WRITES_NOTHING])
def test_a_run_that_writes_nothing_keeps_the_file(folder, prog, args):
    path = keep(folder)
    before = sorted(os.listdir(folder) + (["out.gv"] if "out.gv" in args else []))
    run(prog, *args, cwd=folder)
    assert_kept(folder, before, path)


# Each program over a graph whose text is some 20 KB: the options, and the
# file the output goes to.
WRITERS = [
    ("acyclic", ["-o", "keep.gv"], "keep.gv"),
    ("unflatten", ["-o", "keep.gv"], "keep.gv"),
    ("dot", ["-Tcanon", "-o", "keep.gv"], "keep.gv"),
    ("dot", ["-Tcanon", "-O"], "wide.gv.canon"),
]
WRITER_IDS = [f"{p} {' '.join(a)}" for p, a, _ in WRITERS]


@pytest.mark.parametrize("prog, args, out", WRITERS, ids=WRITER_IDS)
def test_a_write_that_fails_part_way_keeps_the_old_contents(folder, prog, args, out):
    path = keep(folder, out)
    before = sorted(os.listdir(folder))

    def limit():
        resource.setrlimit(resource.RLIMIT_FSIZE, (4096, 4096))
    r = run(prog, *args, "wide.gv", cwd=folder, argv0=prog, preexec_fn=limit)
    assert r.status == FAILURE[prog]
    assert f"{prog}: error writing {out}: File too large\n" in r.errtext
    assert_kept(folder, before, path)


@pytest.mark.parametrize("prog", ["acyclic", "unflatten"])
def test_running_out_of_stack_while_writing_keeps_the_old_contents(folder, prog):
    (folder / "nest.gv").write_text(nested_subgraphs(2000))
    path = keep(folder)
    before = sorted(os.listdir(folder))

    def limit():
        resource.setrlimit(resource.RLIMIT_STACK, (256 << 10, 256 << 10))
    r = run(prog, "-o", "keep.gv", "nest.gv", cwd=folder, argv0=prog, preexec_fn=limit)
    assert r.status == FAILURE[prog] and "out of stack space" in r.errtext
    assert_kept(folder, before, path)


@pytest.mark.parametrize("signum", [signal.SIGTERM, signal.SIGINT, signal.SIGHUP])
def test_a_run_killed_while_writing_keeps_the_old_contents(folder, signum):
    # unflatten writes each graph as soon as it is read: the first one is
    # being written into the replacement while the second is awaited.
    path = keep(folder)
    before = sorted(os.listdir(folder))
    proc = subprocess.Popen([program("unflatten"), "-o", "keep.gv"], cwd=folder, stdin=subprocess.PIPE)
    proc.stdin.write(GOOD)
    proc.stdin.flush()
    deadline = time.monotonic() + 30
    while sorted(os.listdir(folder)) == before and time.monotonic() < deadline:
        time.sleep(0.02)
    assert [n for n in os.listdir(folder) if n not in before][0].startswith(".keep.gv.")
    proc.send_signal(signum)
    assert proc.wait(timeout=30) == -signum
    proc.stdin.close()
    assert_kept(folder, before, path)


@pytest.mark.parametrize("prog, args, out", WRITERS, ids=WRITER_IDS)
def test_a_replaced_file_keeps_its_mode_and_its_links(folder, prog, args, out):
    os.rename(keep(folder, out, 0o604), folder / "target")
    os.symlink("target", folder / out)
    os.link(keep(folder, "shared"), folder / "other")
    r = run(prog, *args, "wide.gv", cwd=folder, argv0=prog)
    assert (r.status, r.err) == (0, b"")
    # A symbolic link stays; the file it leads to is replaced.
    assert (folder / out).is_symlink()
    assert b"m1999" in (folder / "target").read_bytes()
    assert stat.S_IMODE((folder / "target").stat().st_mode) == 0o604
    if out == "keep.gv":
        # A file with other links is written in place, for all its names.
        os.unlink(folder / out)
        os.rename(folder / "other", folder / out)
        r = run(prog, *args, "wide.gv", cwd=folder, argv0=prog)
        assert (folder / "shared").read_bytes() == (folder / out).read_bytes() != OLD
    assert not [n for n in os.listdir(folder) if n.startswith(".")]


def test_dot_O_replaces_each_file_it_names(folder):
    (folder / "two.gv").write_bytes(GOOD + b"digraph E { e }\n")
    for name in ("two.gv.cairo.svg", "two.gv.2.cairo.svg"):
        keep(folder, name)
    r = run("dot", "-Tsvg:cairo", "-O", "two.gv", cwd=folder)
    assert (r.status, r.err) == (0, b"")
    assert b"<svg" in (folder / "two.gv.cairo.svg").read_bytes()
    assert b"<svg" in (folder / "two.gv.2.cairo.svg").read_bytes()
    assert not [n for n in os.listdir(folder) if n.startswith(".")]


# dot -O naming an output after a later input, or after the standard input.
O_SAME_FILE = [
    (["-Tcanon", "-O", "a.gv", "a.gv.canon"], None, "a.gv.canon", "input a.gv.canon"),
    (["-Tgv", "-O", "x", "x.gv"], None, "x.gv", "input x.gv"),
    (["-Tcanon", "-Tsvg", "-O", "a.gv", "./a.gv.svg"], None, "a.gv.svg", "input ./a.gv.svg"),
    (["-Tcanon", "-O"], "noname.gv.canon", "noname.gv.canon", "the standard input"),
    # The second graph's names, checked before any of its files is made.
    (["-Tcanon", "-Tsvg", "-O", "two.gv", "two.gv.2.svg"], None, "two.gv.2.svg", "input two.gv.2.svg"),
]


@pytest.mark.parametrize("args, stdin_name, out, what", O_SAME_FILE, ids=[" ".join(c[0]) for c in O_SAME_FILE])
def test_dot_O_file_that_is_an_input_is_refused_untouched(folder, args, stdin_name, out, what):
    for name in ("a.gv", "x"):
        (folder / name).write_bytes(GOOD)
    (folder / "two.gv").write_bytes(GOOD + b"digraph E { e }\n")
    path = keep(folder, out)
    with open(folder / (stdin_name or os.devnull), "rb") as stdin:
        r = run("dot", *args, cwd=folder, stdin=stdin, argv0="dot")
    assert r.status == 1
    assert r.err == f"dot: output file {out} is the same file as {what}\n".encode()
    assert path.read_bytes() == OLD
    assert not (folder / "two.gv.2.canon").exists()


def test_acyclic_refuses_an_input_its_standard_output_writes_over(folder):
    with open(folder / "good.gv", "r+b") as rw:
        r = run("acyclic", "good.gv", cwd=folder, stdout=rw)
    assert (r.status, r.err) == (255, b"Can't read good.gv: same file as the standard output\n")
    assert (folder / "good.gv").read_bytes() == GOOD


# Runs that write nothing to the standard output may read the file it goes to.
STANDARD_OUTPUT_UNUSED = [
    ("acyclic", ["-n", "good.gv"], 0),
    ("dot", ["-Tcanon", "-O", "good.gv"], 0),
]


@pytest.mark.parametrize("prog, args, status", STANDARD_OUTPUT_UNUSED,
                         ids=[f"{p} {' '.join(a)}" for p, a, _ in STANDARD_OUTPUT_UNUSED])
def test_an_input_may_be_the_unused_standard_output(folder, prog, args, status):
    with open(folder / "good.gv", "ab") as out:
        r = run(prog, *args, cwd=folder, stdout=out)
    assert (r.status, r.err) == (status, b"")
    assert (folder / "good.gv").read_bytes() == GOOD
