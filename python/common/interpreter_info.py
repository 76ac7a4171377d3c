# Prints, as one CMake list, what the build needs to know of the interpreter
# running this file: implementation, version, extension suffix, header
# folder, numpy's header folder ("" without numpy), whether tkinter imports,
# whether pip and venv are there, and the interpreter's real path.  Kept to
# the oldest syntax so that interpreters too old to build for still answer.
import os
import sys
import sysconfig


def importable(name):
    try:
        __import__(name)
    except Exception:
        return False
    return True


def numpy_include():
    try:
        import numpy
        return numpy.get_include()
    except Exception:
        return ""


info = [
    sys.implementation.name if hasattr(sys, "implementation") else "python",
    "%d.%d.%d" % sys.version_info[:3],
    sysconfig.get_config_var("EXT_SUFFIX") or "",
    sysconfig.get_paths()["include"],
    numpy_include(),
    "1" if importable("tkinter") else "0",
    "1" if importable("pip") and importable("venv") else "0",
    os.path.realpath(sys.executable),
]
sys.stdout.write(";".join(item.replace(";", "_") for item in info))
