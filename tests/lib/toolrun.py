"""Running the built command-line programs from black-box tests.

TOOLS_BIN names the folder that holds the programs (set by ctest; it points
at the sanitizer build for the asan.* runs)."""

import os
import subprocess
from dataclasses import dataclass

BIN = os.path.abspath(os.environ.get("TOOLS_BIN") or os.path.join(
    os.path.dirname(__file__), "..", "..", "build", "bin"))
SANITIZED = bool(os.environ.get("TOOLS_SANITIZED"))
PROGRAMS = ("passgraph", "slimlink", "acyclic", "prune", "unflatten", "dot")


@dataclass
class Result:
    status: int
    out: bytes
    err: bytes

    @property
    def text(self):
        return self.out.decode()

    @property
    def errtext(self):
        return self.err.decode()


def program(name):
    return os.path.join(BIN, name)


def run(name, *args, input=b"", cwd=None, timeout=120, stdout=None, argv0=None, stdin=None,
        preexec_fn=None):
    """Runs a program with bytes (or str) on stdin; returns its Result.

    argv0 sets the name the program is started under; stdin, an open file,
    is the program's standard input itself instead of a pipe of input."""
    if isinstance(input, str):
        input = input.encode()
    cmd = [program(name), *args]
    kwargs = {"preexec_fn": preexec_fn} if preexec_fn else {}
    if argv0 is not None:
        kwargs["executable"] = cmd[0]
        cmd[0] = argv0
    feed = {"stdin": stdin} if stdin is not None else {"input": input}
    proc = subprocess.run(
        cmd, cwd=cwd, timeout=timeout, **feed,
        stdout=stdout if stdout is not None else subprocess.PIPE,
        stderr=subprocess.PIPE, **kwargs)
    return Result(proc.returncode, proc.stdout or b"", proc.stderr)
