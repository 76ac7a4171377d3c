"""Shared pieces of the photo bridge tests: the real Tk (a virtual display is
provided by the test runner), the stand-in image record, and child processes
for the loader, which runs once per process."""

import os
import subprocess
import sys
import textwrap

import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
TESTING = os.path.join(os.path.dirname(HERE), "testing")
sys.path.insert(0, TESTING)

BUILD = os.environ.get("BUILD_DIR", os.path.join(HERE, "..", "..", "..", "build"))
FAKES = os.path.join(BUILD, "python", "photobridge", "fakes")


def fake(name):
    return os.path.join(FAKES, name + ".so")


# The build folder comes through PYTHONPATH, which reads no .pth files: the
# one that brings the stand-in for Vitra's finder module is read as a site
# folder would read it.
READ_SITE_FILES = """
import os, site, sys
for _entry in list(sys.path):
    if os.path.isfile(os.path.join(_entry, "graphkit_tkinter_finder.pth")):
        site.addsitedir(_entry)
"""
exec(READ_SITE_FILES)

# Makes the finder module name `lib` (or leaves out TKINTER_LIB when lib is
# None) before the bridge is imported.
CHILD_PRELUDE = READ_SITE_FILES + """
import ctypes, os, sys, types
import Vitra

def use_finder(lib):
    finder = types.ModuleType("Vitra._tkinter_finder")
    if lib is not None:
        finder.TKINTER_LIB = lib
    sys.modules["Vitra._tkinter_finder"] = finder

def import_error():
    try:
        from Vitra import _photobridge
    except BaseException as e:
        return type(e).__name__ + ": " + str(e)
    return "imported"
"""


# The children are of the interpreter under test: this one, unless
# PYTHON_UNDER_TEST names another (which then needs no pytest of its own).
CHILD_PYTHON = os.environ.get("PYTHON_UNDER_TEST", sys.executable)
needs_tkinter = pytest.mark.skipif(os.environ.get("PYTHON_UNDER_TEST_TKINTER", "1") != "1",
                                   reason="the interpreter under test has no tkinter")


def run_child(code):
    """Runs code in a fresh interpreter; returns its standard output, failing
    the test with its standard error when it does not end with status 0."""
    env = dict(os.environ, PYTHONPATH=os.pathsep.join([TESTING, os.environ.get("PYTHONPATH", "")]))
    proc = subprocess.run([CHILD_PYTHON, "-c", CHILD_PRELUDE + textwrap.dedent(code)],
                          capture_output=True, text=True, env=env, timeout=60)
    assert proc.returncode == 0, proc.stderr
    return proc.stdout


@pytest.fixture(scope="session")
def bridge():
    from Vitra import _photobridge
    return _photobridge


@pytest.fixture(scope="session")
def root(bridge):
    import tkinter
    tk_root = tkinter.Tk()
    bridge.tkinit(tk_root.tk.interpaddr(), 1)
    yield tk_root
    tk_root.destroy()
