"""pip installs the Python modules into a new virtual environment of the
system python3 (which sees Debian's numpy) and of one other interpreter,
where every module imports from the environment and does its work, and
pip uninstall takes them all away again.  Needs no package index."""

import os
import subprocess
import sys

import pytest

SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "python")
OTHER = os.environ.get("PIP_OTHER_PYTHON")
NUMPY_MODULES = ["_recordsum_checks", "_accum_checks"]
MODULES = ["Vitra._photobridge", "cbprobe", "cbprobe._cbprobe", "cbprobe._cbprobe_legacy"]

# One real call of each module, run in the environment's interpreter.
USE = r"""
import ctypes, sys, sysconfig, tkinter
import cbprobe
from Vitra import _photobridge
site = sys.argv[1]
api = ctypes.pythonapi
api.PyCapsule_GetPointer.argtypes = [ctypes.py_object, ctypes.c_char_p]
api.PyCapsule_GetPointer.restype = ctypes.c_void_p
api.PyCapsule_GetContext.argtypes = [ctypes.py_object]
api.PyCapsule_GetContext.restype = ctypes.c_void_p
FOOTPRINT = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.POINTER(ctypes.c_double), ctypes.c_int64,
                             ctypes.POINTER(ctypes.c_double), ctypes.c_void_p)
for mod in (cbprobe._cbprobe, cbprobe._cbprobe_legacy):
    assert mod.__file__.startswith(site) and mod.__file__.endswith(sysconfig.get_config_var("EXT_SUFFIX"))
    capsule = mod.filter2d([0.5, 0.25])
    out = ctypes.c_double()
    fn = FOOTPRINT(api.PyCapsule_GetPointer(capsule, None))
    assert fn((ctypes.c_double * 2)(4.0, 8.0), 2, ctypes.byref(out), api.PyCapsule_GetContext(capsule)) == 1
    assert out.value == 4.0
assert _photobridge.__file__.startswith(site)
root = tkinter.Tk()
_photobridge.tkinit(root.tk.interpaddr(), 1)
assert root.tk.splitlist(root.tk.call("info", "commands", "PyRastraPhoto")) == ("PyRastraPhoto",)
root.destroy()
if sys.argv[2] == "numpy":
    import numpy as np
    import _accum_checks, _recordsum_checks
    assert _accum_checks.__file__.startswith(site) and _recordsum_checks.__file__.startswith(site)
    a = np.array([1, 2], dtype=np.int64)
    _accum_checks.inplace_add(a, np.array([10, 20]))
    assert a.tolist() == [11, 22]
    t = np.dtype([("f0", "u8"), ("f1", "u8"), ("f2", "u8")])
    r = _recordsum_checks.add_triplet(np.array([(1, 2, 3)], dtype=t), np.array([(4, 5, 6)], dtype=t))
    assert r.tolist() == [(5, 7, 9)]
print("used")
"""


def run(args, **kw):
    # The build tree's modules must not stand in for the installed ones.
    env = {k: v for k, v in os.environ.items() if k not in ("PYTHONPATH", "PYTHONHOME")}
    proc = subprocess.run(args, capture_output=True, text=True, env=env, cwd="/", **kw)
    assert proc.returncode == 0, proc.stdout + proc.stderr
    return proc.stdout


INTERPRETERS = [pytest.param("/usr/bin/python3", True, id="system")]
INTERPRETERS.append(pytest.param(OTHER, False, id=os.path.basename(OTHER or "other"), marks=pytest.mark.skipif(
    not OTHER, reason="no other CPython 3.7 or later with pip and venv found here")))


@pytest.mark.parametrize("base,with_numpy", INTERPRETERS)
def test_install_use_uninstall(tmp_path, base, with_numpy):
    env_dir = tmp_path / "venv"
    run([base, "-m", "venv"] + (["--system-site-packages"] if with_numpy else []) + [str(env_dir)])
    python = str(env_dir / "bin" / "python")
    run([python, "-m", "pip", "install", "--no-index", "--no-build-isolation", SOURCE], timeout=600)
    site = run([python, "-c", "import sysconfig; print(sysconfig.get_paths()['platlib'])"]).strip()
    listed = run([python, "-m", "pip", "show", "-f", "graphkit"])
    for name in ["Vitra/__init__.py", "Vitra/_tkinter_finder.py", "cbprobe.py"]:
        assert name in listed
    assert run([python, "-", site, "numpy" if with_numpy else "-"], input=USE) == "used\n"
    built = [m for m in NUMPY_MODULES if f"{m}." in listed]
    assert built == (NUMPY_MODULES if with_numpy else [])

    run([python, "-m", "pip", "uninstall", "-y", "graphkit"])
    left = [name for name in os.listdir(site)
            if name.split(".")[0] in {"Vitra", "cbprobe", "cbprobe_plain", "cbprobe_avx512", *NUMPY_MODULES}
            or name.startswith("graphkit")]
    assert left == []
    for module in MODULES + NUMPY_MODULES:
        gone = subprocess.run([python, "-c", f"import {module}"], capture_output=True, cwd="/",
                              env={"PATH": os.environ["PATH"]})
        assert gone.returncode != 0, module
