"""dot from the outside: real layouts through the installed layout library,
the three modes, signals and exit statuses."""

import os
import random
import re
import resource
import signal
import struct
import subprocess
import threading
import time
import xml.etree.ElementTree as ET

import pytest

from toolrun import SANITIZED, program, run

SVG_NS = "{http://www.w3.org/2000/svg}"
PNG_MAGIC = b"\x89PNG\r\n\x1a\n"
EXAMPLES = os.path.join(os.path.dirname(__file__), "..", "..", "..", "examples", "graphs")

# Labels that must survive into the drawing, XML-special characters included.
LABELLED = """digraph labelled {
    start [label="Start & <go>"];
    "two words" -> finish;
    start -> "two words" [label="edge \\"quoted\\""];
    start -> finish;
    subgraph cluster_x { label="group"; inner; }
    finish -> inner;
}
"""
LABELS = {"Start & <go>", "two words", "finish", "inner", 'edge "quoted"', "group"}


@pytest.fixture
def files(tmp_path):
    def make(name, text):
        path = tmp_path / name
        path.write_text(text)
        return str(path)
    return make


def svg_texts(svg):
    """Parses one SVG document; returns the set of its text elements."""
    root = ET.fromstring(svg)
    assert root.tag == SVG_NS + "svg"
    return {"".join(t.itertext()) for t in root.iter(SVG_NS + "text")}


def svg_documents(out):
    """Splits the concatenated SVG output of several graphs."""
    head = b"<?xml"
    return [head + part for part in out.split(head)[1:]]


def png_size(data):
    """Checks the PNG signature and chunk layout; returns (width, height)."""
    assert data[:8] == PNG_MAGIC
    length, kind = struct.unpack(">I4s", data[8:16])
    assert (length, kind) == (13, b"IHDR")
    width, height = struct.unpack(">II", data[16:24])
    assert data.endswith(b"IEND\xaeB`\x82")
    return width, height


def random_digraph(nodes, edges, seed=1):
    rnd = random.Random(seed)
    lines = [f"n{rnd.randrange(nodes)} -> n{rnd.randrange(nodes)};" for _ in range(edges)]
    return "digraph big {\n" + "\n".join(lines) + "\n}\n"


def start(*args):
    """dot with stdin, stdout and stderr on pipes, stdin left open."""
    return subprocess.Popen([program("dot"), *args], stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE)


def finish(proc, timeout=60):
    out, err = proc.communicate(timeout=timeout)
    return proc.returncode, out, err


def test_svg_holds_every_label_and_parses(files):
    g = files("labelled.gv", LABELLED)
    r = run("dot", "-Tsvg", g)
    assert (r.status, r.err) == (0, b"")
    texts = svg_texts(r.out)
    assert LABELS <= texts
    titles = {t.text for t in ET.fromstring(r.out).iter(SVG_NS + "title")}
    assert {"labelled", "start", "finish", "inner", "cluster_x", "start->finish"} <= titles


@pytest.mark.parametrize("name", sorted(n for n in os.listdir(EXAMPLES) if n.endswith(".gv")))
def test_example_graphs_draw_as_svg_with_every_node(name):
    path = os.path.join(EXAMPLES, name)
    canon = run("dot", "-Tcanon", path)
    assert canon.status == 0
    graphs = re.findall(rb"^(?:strict )?(?:di)?graph ", canon.out, re.M)
    r = run("dot", "-Tsvg", path)
    assert (r.status, r.err) == (0, b"")
    docs = svg_documents(r.out)
    assert len(docs) == len(graphs) > 0
    for doc in docs:
        texts = svg_texts(doc)
        root = ET.fromstring(doc)
        nodes = [g for g in root.iter(SVG_NS + "g") if g.get("class") == "node"]
        assert nodes
        for node in nodes:
            assert node.find(SVG_NS + "title").text in texts


def test_png_has_a_valid_header_and_grows_with_the_graph(files):
    small = files("small.gv", "digraph { a -> b }")
    wide = files("wide.gv", "digraph { root -> {" + " ".join(f"leaf{i}" for i in range(30)) + "} }")
    r = run("dot", "-Tpng", small)
    assert (r.status, r.err) == (0, b"")
    w, h = png_size(r.out)
    assert 20 < w < 400 and 80 < h < 600
    assert len(r.out) > 500
    r = run("dot", "-Tpng", wide)
    assert r.status == 0
    w2, h2 = png_size(r.out)
    assert w2 > 10 * w and abs(h2 - h) < h


def test_several_inputs_are_drawn_in_order(files):
    a = files("a.gv", "digraph first { a1 -> a2 }")
    b = files("b.gv", "graph second { b1 -- b2 }\ndigraph third { c1 }")
    r = run("dot", "-Tsvg", a, b, a)
    assert (r.status, r.err) == (0, b"")
    assert [svg_texts(d) for d in svg_documents(r.out)] == [
        {"a1", "a2"}, {"b1", "b2"}, {"c1"}, {"a1", "a2"}]
    r = run("dot", "-Tsvg", input="digraph s1 { d1 -> d2 }\ngraph s2 { e1 }")
    assert [svg_texts(d) for d in svg_documents(r.out)] == [{"d1", "d2"}, {"e1"}]


def test_auto_named_outputs_beside_the_inputs(tmp_path, files):
    a = files("a.gv", "digraph { x -> y }")
    b = files("b.gv", "digraph one { p }\ndigraph two { q }")
    r = run("dot", "-Tsvg", "-Tpng", "-O", a, b)
    assert (r.status, r.out, r.err) == (0, b"", b"")
    made = sorted(p.name for p in tmp_path.iterdir() if p.name not in ("a.gv", "b.gv"))
    assert made == ["a.gv.png", "a.gv.svg", "b.gv.2.png", "b.gv.2.svg", "b.gv.png", "b.gv.svg"]
    assert svg_texts((tmp_path / "b.gv.2.svg").read_bytes()) == {"q"}
    png_size((tmp_path / "a.gv.png").read_bytes())


def test_output_file_option(tmp_path, files):
    a = files("a.gv", "digraph { x -> y }")
    out = tmp_path / "drawn.svg"
    r = run("dot", "-Tsvg", "-o", str(out), a)
    assert (r.status, r.out) == (0, b"")
    assert svg_texts(out.read_bytes()) == {"x", "y"}


@pytest.mark.parametrize("iterations", [1, 3])
def test_memory_test_lays_out_the_test_graph_and_reads_nothing(iterations, tmp_path):
    # stdin stays open and a missing file is named: reading either would show.
    proc = start(f"-m{iterations}", "-v", "-Tsvg", str(tmp_path / "missing.gv"))
    status, out, err = finish(proc)
    assert (status, out) == (0, b"")
    assert err.count(b"mincross new_graph: 1 crossings") == iterations
    assert b"missing.gv" not in err


def test_plugin_graph_is_drawn_and_no_input_is_read(tmp_path):
    proc = start("-P", "-Tsvg", str(tmp_path / "missing.gv"))
    status, out, err = finish(proc)
    assert (status, err) == (0, b"")
    texts = svg_texts(out)
    assert {"svg", "png", "dot"} <= texts


def test_syntax_error_among_good_inputs_sets_the_status(files):
    good = files("good.gv", "digraph good { a -> b }")
    bad = files("bad.gv", "digraph bad {\n a -> \n")
    r = run("dot", "-Tsvg", good, bad, good)
    assert r.status == 1
    assert f"{bad}: syntax error in line 3".encode() in r.err
    assert [svg_texts(d) for d in svg_documents(r.out)] == [{"a", "b"}, {"a", "b"}]


def test_missing_inputs_never_read_as_success(tmp_path, files):
    good = files("good.gv", "digraph good { a -> b }")
    r = run("dot", "-Tsvg", "missing.gv", good, cwd=tmp_path)
    assert r.status != 0
    assert b"missing.gv" in r.err and len(svg_documents(r.out)) == 1
    # Enough failures for a plain count to wrap round to 0 in 8 bits.
    names = [f"missing{i}" for i in range(255)]
    r = run("dot", "-Tsvg", *names, cwd=tmp_path)
    assert r.status == 255


def test_usage_ends_the_process_with_status_0():
    proc = start("-?")
    status, out, err = finish(proc)
    assert status == 0
    assert out.startswith(b"Usage: dot [-Vv?]")
    proc = start("-Z")
    status, out, err = finish(proc)
    assert status != 0 and b"-Z unrecognized" in err


CHAIN = "digraph chain {\n" + "".join(f"n{i} -> n{i + 1};\n" for i in range(300)) + "}\n"

# Inputs and outputs that fail, with the one line of ours each must give
# and the status; SMALL drawings fail when the driver or the library
# flushes, CHAIN ones while the library writes (it ends the process there).
# NAME, DIR and OUT stand for the input, the working folder and the -O file.
FAILURES = [
    ("directory", ["-Tsvg", "DIR"], None, "Can't read DIR: Is a directory", 1),
    ("NUL after a graph", ["-Tsvg", "nul.gv"], None, "Can't read nul.gv: NUL byte in input", 1),
    ("NUL inside a graph", ["-Tsvg", "cut.gv"], None, "Can't read cut.gv: NUL byte in input", 1),
    ("full stdout, long", ["-Tpng", "chain.gv"], "full",
     "dot: error writing standard output: No space left on device", 1),
    ("full -o, long", ["-Tsvg", "-o/dev/full", "chain.gv"], None,
     "dot: error writing /dev/full: No space left on device", 1),
    ("full -O", ["-Tsvg", "-O", "small.gv"], "O", "dot: error writing small.gv.svg: ", 1),
    ("full -O, long", ["-Tsvg", "-O", "chain.gv"], "O", "dot: error writing chain.gv.svg: ", 1),
    ("no display", ["-Tx11", "small.gv"], "nodisplay",
     "dot: -Tx11: can't open an X display (DISPLAY is not set)", 1),
    ("unreachable display", ["-Txlib:cairo", "small.gv"], "baddisplay",
     'dot: -Txlib:cairo: can\'t open X display ":77"', 1),
]


@pytest.mark.parametrize("args,how,line,status", [f[1:] for f in FAILURES],
                         ids=[f[0] for f in FAILURES])
def test_failed_reads_and_writes_are_told_and_never_success(tmp_path, args, how, line, status):
    (tmp_path / "small.gv").write_text(LABELLED)
    (tmp_path / "chain.gv").write_text(CHAIN)
    (tmp_path / "nul.gv").write_bytes(b"digraph g { a -> b }\n\0digraph h { c }\n")
    (tmp_path / "cut.gv").write_bytes(b"digraph g { a -> b;\n\0 c -> d }\n")
    (tmp_path / "DIR").mkdir()
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    if how == "baddisplay":
        env["DISPLAY"] = ":77"
    if how == "O":
        for name in ("small.gv.svg", "chain.gv.svg"):
            os.symlink("/dev/full", tmp_path / name)
    redirect = ">/dev/full" if how == "full" else ">/dev/null"
    command = " ".join(f"'{a}'" for a in [program("dot"), *args])
    proc = subprocess.run(f"exec {command} {redirect}", shell=True, cwd=tmp_path, env=env,
                          capture_output=True, timeout=60)
    assert proc.returncode == status
    ours = [l for l in proc.stderr.decode().splitlines() if not l.startswith("Error: ")]
    assert len(ours) == 1 and ours[0].startswith(line)


def test_what_is_drawn_before_a_NUL_byte_still_reaches_the_output(files):
    g = files("nul.gv", "")
    with open(g, "wb") as f:
        f.write(b"digraph first { a -> b }\n\0digraph lost { c }\n")
    r = run("dot", "-Tsvg", g)
    assert r.status == 1
    assert [svg_texts(d) for d in svg_documents(r.out)] == [{"a", "b"}]


@pytest.mark.parametrize("fmt", ["svg", "png", "ps", "webp", "canon", "json"])
def test_checked_standard_output_writes_what_the_library_writes_to_a_file(tmp_path, fmt):
    # -O files are gvc's own streams; the standard output is the driver's.
    g = tmp_path / "g.gv"
    g.write_text(LABELLED)
    # cwd: -Tjson -O also leaves an empty noname.gv.xdot where it runs.
    r = run("dot", f"-T{fmt}", "-O", str(g), cwd=tmp_path)
    assert r.status == 0
    assert run("dot", f"-T{fmt}", str(g)).out == (tmp_path / f"g.gv.{fmt}").read_bytes()


def test_interrupt_during_a_large_layout_ends_promptly(files):
    # Minutes of work if left alone; -v shows when layout is under way.
    g = files("big.gv", random_digraph(2000, 4000))
    proc = subprocess.Popen([program("dot"), "-v", "-Tsvg", g], stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    out = []
    reader = threading.Thread(target=lambda: out.append(proc.stdout.read()))
    reader.start()
    for line in proc.stderr:
        if line.startswith(b"mincross"):
            break
    proc.send_signal(signal.SIGINT)
    sent = time.monotonic()
    proc.stderr.read()
    status = proc.wait(timeout=60)
    reader.join()
    assert status == 130
    if not SANITIZED:
        assert time.monotonic() - sent < 10
    # The graph under work is drawn as far as its layout has got.
    docs = svg_documents(out[0])
    assert len(docs) == 1 and "big" in {t.text for t in ET.fromstring(docs[0]).iter(SVG_NS + "title")}


def test_interrupt_while_the_first_input_is_read_draws_nothing():
    proc = start("-Tsvg")
    proc.stdin.write(b"digraph partial { a -> b; ")
    proc.stdin.flush()
    time.sleep(0.5)
    assert proc.poll() is None
    proc.send_signal(signal.SIGINT)
    status, out, err = finish(proc, timeout=20)
    assert (status, out) == (130, b"")


def test_interrupted_memory_test_is_not_a_success():
    proc = start("-m")
    time.sleep(0.5)
    assert proc.poll() is None
    proc.send_signal(signal.SIGINT)
    try:
        status = proc.wait(timeout=10)
    except subprocess.TimeoutExpired:
        # The handler can hang in the allocator it interrupted: the second
        # interrupt ends the process at once.
        proc.send_signal(signal.SIGINT)
        status = proc.wait(timeout=10)
    # Drawing the test graph as it was being laid out crashed now and then.
    assert (status, proc.stdout.read()) in ((130, b""), (-signal.SIGINT, b""))


def test_usr1_does_not_end_the_process():
    proc = start("-Tsvg")
    proc.stdin.write(b"digraph g { a -> b; ")
    proc.stdin.flush()
    for _ in range(2):
        time.sleep(0.3)
        proc.send_signal(signal.SIGUSR1)
    time.sleep(0.3)
    assert proc.poll() is None
    proc.stdin.write(b"c }\n")
    proc.stdin.close()
    status = proc.wait(timeout=60)
    out = proc.stdout.read()
    assert status == 0
    assert svg_texts(out) == {"a", "b", "c"}


@pytest.mark.skipif(SANITIZED, reason="a sanitizer build allocates through the sanitizer")
def test_running_out_of_memory_ends_with_status_1_and_one_message(files):
    # Before, the first library to meet a failed allocation aborted the run.
    g = files("chain.gv", "digraph chain {\n" + "".join(f"n{i} -> n{i + 1};\n" for i in range(30000)) + "}\n")

    def limited():
        resource.setrlimit(resource.RLIMIT_AS, (100_000 * 1024, 100_000 * 1024))

    # Where memory runs out moves from run to run with the address space
    # layout: in cgraph, gvc, or glib's slice allocator (posix_memalign).
    for _ in range(8):
        r = subprocess.run([program("dot"), "-Tsvg", g], capture_output=True, preexec_fn=limited,
                           timeout=120)
        assert (r.returncode, r.stderr) == (1, b"dot: Out of memory\n")
