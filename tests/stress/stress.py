#!/usr/bin/python3
"""Stress run of the graph programs on large and odd generated inputs.

usage: tests/stress/stress.py [BUILD_DIR] [INPUT...]

Every built program runs on every input; a run must end by itself with a
documented status (no signal, no sanitizer report, within the time limit).
Then the input goes through a pipeline of all the filters, and what comes out
of each stage must still parse.  Some runs on million-node inputs must also
give their one right answer (KNOWN).  Inputs are generated into a temporary
folder, never stored.  Prints one line per run and a summary; exits 1 on any
failure."""

import os
import subprocess
import sys
import tempfile
import time

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                        os.path.join(os.path.dirname(__file__), "..", "..", "build"))
BIN = os.path.join(BUILD, "bin")
ONLY = sys.argv[2:]
LIMIT = 600  # seconds per run
N = 1_000_000  # nodes of the large inputs

# name -> (argv after the program name, statuses that are a clean end)
RUNS = {
    "passgraph": ([], {0, 1}),
    "slimlink": ([], {0, 1}),
    "acyclic": ([], {0, 1, 255}),
    "prune": (["-n", "n1"], {0, 1}),
    "unflatten": (["-l", "3", "-f", "-c", "4"], {0, 255}),
    "dot": (["-Tsvg"], {0, 1}),
}
PIPELINE = ["passgraph", "slimlink", "acyclic", "prune", "unflatten"]


def chain(f, n=N):
    f.write("digraph chain {\n")
    f.writelines(f"n{i} -> n{i + 1};\n" for i in range(n - 1))
    f.write("}\n")


def star(f, n=N):
    f.write("digraph star {\n")
    f.writelines(f"n0 -> n{i};\n" for i in range(1, n + 1))
    f.write("}\n")


def complete_dag(f, n=2000):
    # One statement per edge: cgraph's writer slows down steeply on the
    # compact form (n0 -> {n1 n2 ...}), whose every list is a subgraph.
    f.write("digraph complete {\n")
    for i in range(n):
        f.writelines(f"n{i} -> n{j};\n" for j in range(i + 1, n))
    f.write("}\n")


def many_graphs(f, n=100_000):
    f.writelines(f"digraph g{i} {{ n{i} }}\n" for i in range(n))


def huge_attribute(f, size=10 * 1024 * 1024):
    # cgraph's scanner takes at most 16 KiB of a quoted string per line, so
    # the values are split with backslash-newline continuations.
    def value(c):
        return "\\\n".join([c * 1024] * (size // 1024))
    f.write(f'digraph big {{ n1 [label="{value("x")}"]; n1 -> n2 [comment="{value("y")}"]; }}\n')


def every_byte_name(f):
    # Every byte value a quoted DOT string may hold: all but NUL; '"' and
    # '\\' escaped.
    chars = []
    for b in range(1, 256):
        c = chr(b) if b < 128 else bytes([b]).decode("latin-1")
        chars.append({'"': '\\"', "\\": "\\\\"}.get(c, c))
    name = "".join(chars)
    f.write(f'digraph bytes {{ "{name}" -> n1 -> "{name}"; n1 [label="{name}"]; }}\n')


def nested_subgraphs(f, depth=5000):
    f.write("digraph nest {\n")
    for i in range(depth):
        f.write(f"subgraph s{i} {{ n{i} -> n{i + 1};\n")
    f.write("}" * depth + "\n}\n")


def closed_chain(f, n=N):
    # A path whose last edge closes a cycle back to its start.
    f.write("digraph C {\n")
    f.writelines(f"n{i} -> n{i + 1};\n" for i in range(n - 1))
    f.write(f"n{n - 1} -> n0 [label=closing];\n}}\n")


def pruned_chain(f, n=N):
    f.write("digraph deep {\nroot -> c0;\n")
    f.writelines(f"c{i} -> c{i + 1};\n" for i in range(n))
    f.write(f"c{n} -> root;\nkeep -> c{n // 2};\n}}\n")


def loose_nodes(f, n=N):
    f.write("digraph loose {\n")
    f.writelines(f"x{i};\n" for i in range(n))
    f.write("}\n")


INPUTS = {
    "chain-1M": chain, "star-1M": star, "complete-dag-2000": complete_dag,
    "graphs-100k": many_graphs, "attribute-10MB": huge_attribute,
    "every-byte-name": every_byte_name, "nested-subgraphs": nested_subgraphs,
}
# Runs whose whole answer is known, on the inputs above and on some of their
# own: input -> [(program, argv, status, standard error, check of the
# standard output)].  The inputs named only here get no other runs.


def closing_edge_reversed(out):
    closing = [line for line in out.split(b"\n") if b"closing" in line]
    return closing == [f"\tn0 -> n{N - 1}\t[label=closing];".encode()] and len(out) > 10_000_000


KNOWN = {
    "chain-1M": [("acyclic", ["-n", "-v"], 0, b'Graph "chain" is acyclic\n', lambda out: out == b"")],
    "star-1M": [("unflatten", ["-l", "3"], 0, b"", lambda out: out == (
        "digraph star {\n" + "".join(f"\tn0 -> n{i}\t[minlen={(i - 1) % 3 + 1}];\n"
                                     for i in range(1, N + 1)) + "}\n").encode())],
    "cycle-1M": [("acyclic", ["-v"], 1, b'Graph "C" has cycles; 1 reversed edges\n',
                  closing_edge_reversed)],
    # The second parent of the middle node keeps the lower half.
    "pruned-chain-1M": [("prune", ["-n", "root"], 0, b"", lambda out: out == (
        "digraph deep {\n" + "".join(f"\tc{i} -> c{i + 1};\n" for i in range(N // 2, N))
        + f"\tc{N} -> root;\n\tkeep -> c{N // 2};\n}}\n").encode())],
    # Chains of four nodes: x0 -> x1 -> x2 -> x3, x4 -> ...
    "loose-1M": [("unflatten", ["-c", "3"], 0, b"", lambda out: out == (
        "digraph loose {\n" + "".join(f"\tx{i} -> x{i + 1}\t[style=invis];\n"
                                       for i in range(N) if i % 4 != 3) + "}\n").encode())],
}
KNOWN_ONLY = {"cycle-1M": closed_chain, "pruned-chain-1M": pruned_chain, "loose-1M": loose_nodes}
ENCODING = {"every-byte-name": "latin-1"}
# Layout time grows much faster than the graph: dot lays out smaller graphs
# of the same shapes (chain and star of 10,000 nodes, complete DAG of 30;
# one of 50 already takes minutes).
DOT_SIZES = {"chain-1M": 10_000, "star-1M": 10_000, "complete-dag-2000": 30}


# Transitive reduction at scale: DAGs of a million nodes, whose reduction
# takes its targets in thousands of blocks of bit sets.  Random: edges from
# lower to higher numbers; layered: build-like, layers of 100 nodes, each
# node linked to nodes of the next one to three layers.
def random_dag(f, n=1_000_000, per_node=3, seed=1):
    import random
    rnd = random.Random(seed)
    f.write("digraph random_dag {\n")
    for _ in range(per_node * n):
        a, b = sorted(rnd.sample(range(n), 2))
        f.write(f"n{a} -> n{b};\n")
    f.write("}\n")


def layered_dag(f, n=1_000_000, per_node=3, seed=1):
    import random
    rnd = random.Random(seed)
    layers = n // 100
    f.write("digraph layered_dag {\n")
    for i in range((layers - 1) * 100):
        for _ in range(per_node):
            to = min(layers - 1, i // 100 + rnd.randint(1, 3))
            f.write(f"n{i} -> n{to * 100 + rnd.randrange(100)};\n")
    f.write("}\n")


INPUTS.update({"random-dag-1M": random_dag, "layered-dag-1M": layered_dag})
DOT_SIZES.update({"random-dag-1M": 300, "layered-dag-1M": 300})


def clean_end(proc, allowed):
    err = proc.stderr.decode(errors="replace")
    if proc.returncode < 0:
        return f"killed by signal {-proc.returncode}"
    if "Sanitizer" in err or "runtime error" in err:
        return "sanitizer report"
    if proc.returncode not in allowed:
        return f"status {proc.returncode}"
    return None


def run(prog, args, path, out=subprocess.DEVNULL):
    start = time.monotonic()
    with open(path, "rb") as inp:
        try:
            proc = subprocess.run([os.path.join(BIN, prog), *args], stdin=inp, stdout=out,
                                  stderr=subprocess.PIPE, timeout=LIMIT)
        except subprocess.TimeoutExpired:
            return None, LIMIT
    return proc, time.monotonic() - start


def check_known(name, path, progs, work):
    """The runs of KNOWN on one input; returns the number that failed."""
    failures = 0
    for prog, args, status, err, check in KNOWN.get(name, []):
        if prog not in progs:
            continue
        out_path = os.path.join(work, f"{name}.{prog}.out")
        with open(out_path, "wb") as out:
            proc, secs = run(prog, args, path, out)
        problem = "timed out" if proc is None else clean_end(proc, {status})
        if not problem and proc.stderr != err:
            problem = "unexpected standard error"
        if not problem:
            with open(out_path, "rb") as out:
                problem = None if check(out.read()) else "unexpected standard output"
        os.remove(out_path)
        print(f"{'FAIL' if problem else 'ok  '} {name:18} answer of {prog} {' '.join(args):12} "
              f"{secs:7.2f} s{'  ' + problem if problem else ''}", flush=True)
        failures += bool(problem)
    return failures


def main():
    progs = [p for p in RUNS if os.path.exists(os.path.join(BIN, p))]
    failures = 0
    with tempfile.TemporaryDirectory(prefix="stress.") as work:
        for name, make in {**INPUTS, **KNOWN_ONLY}.items():
            if ONLY and name not in ONLY:
                continue
            path = os.path.join(work, name + ".gv")
            with open(path, "w", encoding=ENCODING.get(name, "utf-8")) as f:
                make(f)
            failures += check_known(name, path, progs, work)
            if name in KNOWN_ONLY:
                os.remove(path)
                continue
            for prog in progs:
                args, allowed = RUNS[prog]
                inp = path
                if prog == "dot" and name in DOT_SIZES:
                    inp = os.path.join(work, name + ".dot-size.gv")
                    with open(inp, "w") as f:
                        make(f, DOT_SIZES[name])
                proc, secs = run(prog, args, inp)
                problem = "timed out" if proc is None else clean_end(proc, allowed)
                status = "-" if proc is None else proc.returncode
                size = os.path.getsize(inp) / 1e6
                print(f"{'FAIL' if problem else 'ok  '} {name:18} ({size:6.1f} MB) {prog:10} "
                      f"status {status:>3} {secs:7.2f} s{'  ' + problem if problem else ''}", flush=True)
                failures += bool(problem)
            # The pipeline: each stage's output must still parse.
            stage_in = path
            for i, prog in enumerate(p for p in PIPELINE if p in progs):
                stage_out = os.path.join(work, f"{name}.stage{i}.gv")
                with open(stage_out, "wb") as out:
                    proc, secs = run(prog, RUNS[prog][0], stage_in, out)
                check = subprocess.run([os.path.join(BIN, "passgraph"), "-p", stage_out],
                                       capture_output=True)
                problem = ("timed out" if proc is None else clean_end(proc, RUNS[prog][1])) or (
                    "output does not parse" if check.returncode and os.path.getsize(stage_out) else None)
                print(f"{'FAIL' if problem else 'ok  '} {name:18} pipeline stage {prog:10} "
                      f"{secs:7.2f} s{'  ' + problem if problem else ''}", flush=True)
                failures += bool(problem)
                if proc is None or proc.returncode not in (0, 1) or not os.path.getsize(stage_out):
                    break
                stage_in = stage_out
    print(f"stress: {failures} failure(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
