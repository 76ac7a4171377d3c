"""pip installs the Python modules into a new virtual environment of the
system python3 (which sees Debian's numpy) and of one other interpreter,
where every module imports from the environment and does its work, and
pip uninstall takes them all away again; without numpy the install is
refused until the modules without it are asked for; an installed Vitra
package keeps its files; an sdist builds the same wheel.  Needs no package
index."""

import base64
import hashlib
import os
import subprocess
import sys
import tarfile
import zipfile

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


def run(args, expect_ok=True, **kw):
    # The build tree's modules must not stand in for the installed ones.
    env = {k: v for k, v in os.environ.items() if k not in ("PYTHONPATH", "PYTHONHOME")}
    env.update(kw.pop("env", {}))
    proc = subprocess.run(args, capture_output=True, text=True, env=env, cwd="/", **kw)
    if expect_ok:
        assert proc.returncode == 0, proc.stdout + proc.stderr
        return proc.stdout
    assert proc.returncode != 0, proc.stdout + proc.stderr
    return proc.stdout + proc.stderr


def new_venv(tmp_path, base, system_site):
    env_dir = tmp_path / "venv"
    run([base, "-m", "venv"] + (["--system-site-packages"] if system_site else []) + [str(env_dir)])
    python = str(env_dir / "bin" / "python")
    site = run([python, "-c", "import sysconfig; print(sysconfig.get_paths()['platlib'])"]).strip()
    return python, site


def pip_install(python, *args, **kw):
    return run([python, "-m", "pip", "install", "--no-index"] + list(args), timeout=600, **kw)


def installed_files(python, dist):
    listed = run([python, "-m", "pip", "show", "-f", dist])
    return [line.strip() for line in listed.split("Files:", 1)[1].splitlines() if line.strip()]


def skip_numpy(python):
    """pip's option (22.1 and later) or the environment variable (before) that
    asks for the modules without the numpy ones: (arguments, environment)."""
    version = run([python, "-c", "import pip; print(pip.__version__)"]).strip()
    if tuple(int(p) for p in version.split(".")[:2]) >= (22, 1):
        return ["--config-settings", "skip-numpy-modules=true"], {}
    return [], {"GRAPHKIT_SKIP_NUMPY_MODULES": "true"}


def assert_refused_for_want_of_numpy(output):
    assert "_recordsum_checks and _accum_checks need numpy" in output
    assert "--no-build-isolation" in output and "skip-numpy-modules=true" in output


def assert_ours_only(files):
    """Our Vitra/ files are the extension module alone; the finder stand-in
    comes under a name of ours."""
    vitra = [f for f in files if f.startswith("Vitra/")]
    assert vitra and all(f.startswith("Vitra/_photobridge.cpython-") and f.endswith(".so") for f in vitra)
    assert "graphkit_tkinter_finder.pth" in files and "graphkit_tkinter_finder.py" in files


def assert_gone(python, site):
    left = [name for name in os.listdir(site)
            if name.split(".")[0] in {"Vitra", "cbprobe", "cbprobe_plain", "cbprobe_avx512", *NUMPY_MODULES}
            or name.startswith("graphkit")]
    assert left == []
    for module in MODULES + NUMPY_MODULES:
        gone = subprocess.run([python, "-c", f"import {module}"], capture_output=True, cwd="/",
                              env={"PATH": os.environ["PATH"]})
        assert gone.returncode != 0, module


INTERPRETERS = [pytest.param("/usr/bin/python3", True, id="system")]
INTERPRETERS.append(pytest.param(OTHER, False, id=os.path.basename(OTHER or "other"), marks=pytest.mark.skipif(
    not OTHER, reason="no other CPython 3.7 or later with pip and venv found here")))


@pytest.mark.parametrize("base,with_numpy", INTERPRETERS)
def test_install_use_uninstall(tmp_path, base, with_numpy):
    python, site = new_venv(tmp_path, base, with_numpy)
    args = ["--no-build-isolation", SOURCE]
    env = {}
    if not with_numpy:
        # Refused, naming the modules and numpy, until the others alone are asked for.
        assert_refused_for_want_of_numpy(pip_install(python, *args, expect_ok=False))
        assert not os.path.exists(os.path.join(site, "Vitra"))
        extra, env = skip_numpy(python)
        args = extra + args
    pip_install(python, *args, env=env)
    files = installed_files(python, "graphkit")
    assert_ours_only(files)
    assert "cbprobe.py" in files
    assert run([python, "-", site, "numpy" if with_numpy else "-"], input=USE) == "used\n"
    built = [m for m in NUMPY_MODULES if any(f.startswith(m + ".") for f in files)]
    assert built == (NUMPY_MODULES if with_numpy else [])

    run([python, "-m", "pip", "uninstall", "-y", "graphkit"])
    assert_gone(python, site)


def test_an_isolated_build_sees_no_numpy_and_says_so(tmp_path):
    python, site = new_venv(tmp_path, "/usr/bin/python3", True)
    assert_refused_for_want_of_numpy(pip_install(python, SOURCE, expect_ok=False))
    pip_install(python, "--config-settings", "skip-numpy-modules=true", SOURCE)
    files = installed_files(python, "graphkit")
    assert not [f for f in files if f.startswith(tuple(NUMPY_MODULES))]
    assert run([python, "-", site, "-"], input=USE) == "used\n"
    # A setting that is no yes or no is refused, not taken as either.
    out = pip_install(python, "--force-reinstall", "--config-settings", "skip-numpy-modules=maybe", SOURCE,
                      expect_ok=False)
    assert "skip-numpy-modules takes true or false, not 'maybe'" in out


def fake_vitra_wheel(directory):
    """A stand-in for the real Vitra distribution: its package's own
    __init__.py and _tkinter_finder.py, marked as its own."""
    files = {"Vitra/__init__.py": b"REAL = True\n",
             "Vitra/_tkinter_finder.py": b"import _tkinter\nTKINTER_LIB = _tkinter.__file__\nREAL = True\n",
             "vitra-9.0.dist-info/METADATA": b"Metadata-Version: 2.1\nName: vitra\nVersion: 9.0\n",
             "vitra-9.0.dist-info/WHEEL": b"Wheel-Version: 1.0\nGenerator: test\nRoot-Is-Purelib: true\n"
                                         b"Tag: py3-none-any\n"}
    record = [f"{name},sha256={base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b'=').decode()},"
              f"{len(data)}" for name, data in files.items()] + ["vitra-9.0.dist-info/RECORD,,"]
    files["vitra-9.0.dist-info/RECORD"] = ("\n".join(record) + "\n").encode()
    path = os.path.join(directory, "vitra-9.0-py3-none-any.whl")
    with zipfile.ZipFile(path, "w") as z:
        for name, data in files.items():
            z.writestr(name, data)
    return path


def test_a_real_vitra_package_keeps_its_files(tmp_path):
    python, site = new_venv(tmp_path, "/usr/bin/python3", True)
    pip_install(python, fake_vitra_wheel(str(tmp_path)))
    theirs = {}
    for name in ["Vitra/__init__.py", "Vitra/_tkinter_finder.py"]:
        with open(os.path.join(site, name), "rb") as f:
            theirs[name] = f.read()

    def assert_theirs_untouched():
        for name, data in theirs.items():
            with open(os.path.join(site, name), "rb") as f:
                assert f.read() == data, name

    pip_install(python, "--no-build-isolation", SOURCE)
    assert_ours_only(installed_files(python, "graphkit"))
    # The package's own finder serves the bridge, not our stand-in.
    check = ("import sys, tkinter; from Vitra import _photobridge; import Vitra; "
             "print(Vitra.REAL, sys.modules['Vitra._tkinter_finder'].REAL)")
    assert run([python, "-c", check]).split() == ["True", "True"]
    assert run([python, "-", site, "numpy"], input=USE) == "used\n"
    assert_theirs_untouched()

    run([python, "-m", "pip", "uninstall", "-y", "graphkit"])
    assert_theirs_untouched()
    assert run([python, "-c", "import Vitra._tkinter_finder as f; print(f.REAL)"]).strip() == "True"
    assert set(theirs) <= set(installed_files(python, "vitra"))


def test_sdist_then_wheel_then_install(tmp_path):
    dist = tmp_path / "dist"
    # python -m build makes the sdist, then the wheel from that sdist.
    run(["/usr/bin/python3", "-m", "build", "--no-isolation", "-o", str(dist), SOURCE], timeout=600)
    sdist, wheel = sorted(os.listdir(dist), key=lambda n: n.endswith(".whl"))
    assert sdist.endswith(".tar.gz") and wheel.endswith(".whl")
    base = sdist[:-len(".tar.gz")]
    with tarfile.open(dist / sdist) as tar:
        names = tar.getnames()
    assert {f"{base}/PKG-INFO", f"{base}/pyproject.toml", f"{base}/python/CMakeLists.txt"} <= set(names)
    assert all(n.startswith(base + "/") for n in names)
    with zipfile.ZipFile(dist / wheel) as z:
        assert_ours_only(z.namelist())
    python, site = new_venv(tmp_path, "/usr/bin/python3", True)
    pip_install(python, "--no-build-isolation", str(dist / sdist))
    assert run([python, "-", site, "numpy"], input=USE) == "used\n"
