"""The interpreter under test (PYTHON_UNDER_TEST; this one when unset) and a
runner for the probe modules, whose checks run in a child of it."""

import ast
import json
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
TARGET = os.environ.get("PYTHON_UNDER_TEST", sys.executable)
BUILD = os.environ.get("BUILD_DIR", os.path.join(HERE, "..", "..", "build"))
CBPROBE_TESTS = os.path.join(HERE, "..", "cbprobe", "tests")


def has(feature):
    """Whether the interpreter under test has numpy or tkinter, as the build
    found it (the whole question when the suite runs in that interpreter)."""
    return os.environ.get(f"PYTHON_UNDER_TEST_{feature.upper()}", "1") == "1"


def check_names(probe):
    """The check_* functions of a probe module, read without importing it."""
    with open(os.path.join(HERE, probe + ".py"), encoding="utf-8") as f:
        tree = ast.parse(f.read())
    return [n.name for n in tree.body if isinstance(n, ast.FunctionDef) and n.name.startswith("check_")]


_outcomes = {}


def outcomes(probe):
    """Each check's outcome, from one child of the interpreter under test."""
    if probe not in _outcomes:
        path = os.pathsep.join([HERE, CBPROBE_TESTS, os.environ.get("PYTHONPATH", "")])
        proc = subprocess.run([TARGET, os.path.join(HERE, "run_checks.py"), probe],
                              capture_output=True, text=True, timeout=300,
                              env=dict(os.environ, PYTHONPATH=path, BUILD_DIR=BUILD))
        assert proc.returncode == 0, proc.stderr
        _outcomes[probe] = json.loads(proc.stdout)
    return _outcomes[probe]
