"""The numpy import handshake of both ufunc modules, against stand-in numpy
packages placed first on sys.path in a subprocess."""

import os
import subprocess
import sys
import textwrap

import pytest

MODULES = ["_recordsum_checks", "_accum_checks"]
ARRAY_FAILED = "ImportError: numpy.core.multiarray failed to import"
UFUNC_FAILED = "ImportError: numpy.core.umath failed to import"

# Builds API tables in the stand-in with ctypes: the array step calls only
# the version and byte-order entries (slots 0, 211 and 210).
TABLES = """
import ctypes
_uint_fn = ctypes.CFUNCTYPE(ctypes.c_uint)
_int_fn = ctypes.CFUNCTYPE(ctypes.c_int)
_new_capsule = ctypes.pythonapi.PyCapsule_New
_new_capsule.restype = ctypes.py_object
_new_capsule.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_void_p]
_keep = []

def capsule(address, name=None):
    _keep.append(name)
    return _new_capsule(address, name, None)

def array_table(abi=0x1000009, api=0x10, endian=1):
    fns = [_uint_fn(lambda: abi), _int_fn(lambda: endian), _uint_fn(lambda: api)]
    table = (ctypes.c_void_p * 212)()
    for slot, fn in zip((0, 210, 211), fns):
        table[slot] = ctypes.cast(fn, ctypes.c_void_p).value
    _keep.append((fns, table))
    return capsule(ctypes.addressof(table))
"""


def import_with_standin(tmp_path, module, body):
    core = tmp_path / "numpy" / "core"
    core.mkdir(parents=True)
    (tmp_path / "numpy" / "__init__.py").write_text("")
    (core / "__init__.py").write_text("")
    (core / "_multiarray_umath.py").write_text(TABLES + textwrap.dedent(body))
    script = textwrap.dedent(f"""
        try:
            import {module}
        except ImportError as e:
            print("ImportError:", e)
        else:
            print("imported")
        import numpy
        assert numpy.__file__.startswith({str(tmp_path)!r}), numpy.__file__
    """)
    env = dict(os.environ, PYTHONPATH=os.pathsep.join([str(tmp_path), os.environ["PYTHONPATH"]]))
    r = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                       env=env, timeout=60)
    assert r.returncode == 0, r.stderr
    return r.stdout, r.stderr.splitlines()


ARRAY_CASES = {
    "capsule missing": ("", "AttributeError: _ARRAY_API not found"),
    "not a capsule": ("_ARRAY_API = 'table'", "RuntimeError: _ARRAY_API is not PyCapsule object"),
    # A capsule under another name yields no pointer to an unnamed request.
    "no pointer": ("_ARRAY_API = capsule(8, b'other')", "RuntimeError: _ARRAY_API is NULL pointer"),
    "other ABI": ("_ARRAY_API = array_table(abi=0x1000008)",
                  "RuntimeError: module compiled against ABI version 0x1000009 "
                  "but this version of numpy is 0x1000008"),
    "API 12": ("_ARRAY_API = array_table(api=12)",
               "RuntimeError: module compiled against API version 0xd "
               "but this version of numpy is 0xc"),
    "unknown byte order": ("_ARRAY_API = array_table(endian=0)",
                           "RuntimeError: FATAL: module compiled as unknown endian"),
    "big-endian": ("_ARRAY_API = array_table(endian=2)",
                   "RuntimeError: FATAL: module compiled as little endian, "
                   "but detected different endianness at runtime"),
    "import fails": ("raise ImportError('stand-in refuses to load')",
                     "ImportError: stand-in refuses to load"),
}


@pytest.mark.parametrize("module", MODULES)
@pytest.mark.parametrize("case", ARRAY_CASES)
def test_array_step_failures(tmp_path, module, case):
    body, printed = ARRAY_CASES[case]
    out, err = import_with_standin(tmp_path, module, body)
    assert out == ARRAY_FAILED + "\n"
    if case == "import fails":  # the stand-in's own traceback is printed
        assert err[0] == "Traceback (most recent call last):" and err[-1] == printed
    elif case == "API 12":  # numpy's text goes on with advice after the figures
        assert len(err) == 1 and err[0].startswith(printed + " ")
    else:
        assert err == [printed]


UFUNC_CASES = {
    "capsule missing": ("", "AttributeError: _UFUNC_API not found"),
    "not a capsule": ("_UFUNC_API = 3", "RuntimeError: _UFUNC_API is not PyCapsule object"),
    "no pointer": ("_UFUNC_API = capsule(8, b'other')", "RuntimeError: _UFUNC_API is NULL pointer"),
    # The second import of the module fails: it removes itself once the
    # array step has taken its table.
    "import fails": ("""
        import sys
        def __getattr__(name):
            if name != "_ARRAY_API":
                raise AttributeError(name)
            sys.modules[__name__] = None
            return globals()["_table"]
        """, "ImportError: numpy.core._multiarray_umath failed to import"),
}


@pytest.mark.parametrize("module", MODULES)
@pytest.mark.parametrize("case", UFUNC_CASES)
@pytest.mark.parametrize("api", [13, 16])
def test_ufunc_step_failures_after_an_accepted_array_table(tmp_path, module, case, api):
    body, printed = UFUNC_CASES[case]
    table = f"_table = array_table(api={api})\n"
    if case != "import fails":
        table += "_ARRAY_API = _table\n"
    out, err = import_with_standin(tmp_path, module, table + textwrap.dedent(body))
    assert out == UFUNC_FAILED + "\n"
    assert err == [printed]
