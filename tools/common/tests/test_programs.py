"""What all programs share: --help and --version, and running out of memory
ending the run with the program's failure status and one message."""

import os
import re
import resource
import subprocess

import pytest

from toolrun import BIN, PROGRAMS, SANITIZED, program, run

# The programs' failure status on running out of memory, and the message.
FILTERS = {
    "passgraph": (1, "passgraph: Out of memory\n"),
    "slimlink": (1, "{argv0}: Out of memory\n"),
    "acyclic": (255, "{argv0}: Out of memory\n"),
    "prune": (1, "*** Error: Out of memory\n"),
    "unflatten": (255, "{argv0}: Out of memory\n"),
}
# Options that make each filter do its whole work on the input.
WORK = {"prune": ["-n", "n0", "-N", "color=red"], "unflatten": ["-l", "3", "-c", "2"],
        "slimlink": ["-v"], "acyclic": ["-v"]}

UNIT_TESTS = os.path.join(os.environ.get("BUILD_DIR", os.path.join(BIN, "..")), "unit-tests")
FAIL_AFTER = os.path.join(UNIT_TESTS, "libfail_after.so")

needs_own_allocator = pytest.mark.skipif(
    SANITIZED, reason="a sanitizer build allocates through the sanitizer")


@pytest.mark.parametrize("name", PROGRAMS)
def test_help_is_the_usage_text_on_the_standard_output(name):
    # -? may print it on the standard error; --help is always asked for.
    usage = run(name, "-?")
    helped = run(name, "--help")
    assert (helped.status, helped.out, helped.err) == (0, usage.out + usage.err, b"")
    assert b"Usage: " in helped.out


def test_version_is_one_line_with_one_project_version():
    versions = set()
    for name in PROGRAMS:
        r = run(name, "--version")
        assert (r.status, r.err) == (0, b""), name
        m = re.fullmatch(rf"{name} \(graphkit\) (\d+\.\d+\.\d+), (cgraph|gvc) \d+\.\d+\S*\n", r.text)
        assert m, r.text
        versions.add(m.group(1))
    assert len(versions) == 1, versions


def chain(path, nodes):
    with open(path, "w") as f:
        f.write("digraph chain {\n")
        f.writelines(f"n{i} -> n{i + 1};\n" for i in range(nodes))
        f.write("}\n")
    return str(path)


def expected(name):
    status, text = FILTERS[name]
    return status, text.format(argv0=program(name)).encode()


@needs_own_allocator
@pytest.mark.parametrize("name", FILTERS)
def test_address_space_limit_ends_with_the_failure_status(name, tmp_path):
    limit = 150_000 * 1024

    def limited():
        resource.setrlimit(resource.RLIMIT_AS, (limit, limit))

    g = chain(tmp_path / "chain.gv", 300_000)
    r = subprocess.run([program(name), *WORK.get(name, []), g], capture_output=True,
                       preexec_fn=limited, timeout=300)
    assert (r.returncode, r.stderr) == expected(name)


SMALL = ('digraph first { n0 -> n1 -> n2; n0 -> n2 [label="x"]; n3 }\n'
         'digraph second { node [shape=box]; n0 -> n1; n1 -> n0; '
         'subgraph cluster_a { n2 -> n3 } n4 [label="a long label that takes room"] }\n')


@needs_own_allocator
@pytest.mark.parametrize("name", FILTERS)
def test_every_failed_allocation_ends_with_the_failure_status(name, tmp_path):
    """The n-th allocation of the run fails, for every n up to a run that
    needs none to fail: whether it is the program's, cgraph's or the C
    library's, the run ends with the failure status and one message, never
    with a signal."""
    assert os.path.exists(FAIL_AFTER), FAIL_AFTER
    g = tmp_path / "g.gv"
    g.write_text(SMALL)
    cmd = [program(name), *WORK.get(name, []), str(g)]
    whole = subprocess.run(cmd, capture_output=True)
    assert whole.returncode in (0, 1)
    failure = expected(name)
    failed = 0
    for n in range(100_000):
        r = subprocess.run(cmd, capture_output=True,
                           env=dict(os.environ, LD_PRELOAD=FAIL_AFTER, FAIL_AFTER=str(n)))
        if (r.returncode, r.stdout, r.stderr) == (whole.returncode, whole.stdout, whole.stderr):
            break
        assert (r.returncode, r.stderr[-len(failure[1]):]) == failure, n
        # Only what the program reports itself before the message (slimlink's
        # and acyclic's -v lines) may stand before it.
        assert whole.stderr.startswith(r.stderr[:-len(failure[1])]), n
        # Graphs finished before stay written; the one in hand is not.
        assert whole.stdout.startswith(r.stdout), n
        failed += 1
    assert failed > 50
