"""pip's build backend for the Python modules: configures the modules' CMake
build for the interpreter running it, installs that build into a staging
folder and packs the folder as a wheel.  Needs nothing but cmake and the
standard library, so that it runs under every interpreter from 3.7 on."""

import base64
import hashlib
import os
import re
import subprocess
import sys
import sysconfig
import tempfile
import zipfile

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
NAME = "graphkit"
SUMMARY = "graphkit's Python extension modules: Vitra._photobridge, _recordsum_checks, _accum_checks, cbprobe"


def _version():
    """The project's version, as the top-level CMakeLists.txt declares it."""
    try:
        with open(os.path.join(SOURCE, "..", "CMakeLists.txt"), encoding="utf-8") as f:
            found = re.search(r"\bproject\s*\(\s*graphkit\b[^)]*\bVERSION\s+([0-9][0-9.]*)", f.read())
    except OSError:
        found = None
    return found.group(1) if found else "0"


def _tag():
    """The wheel tag of this interpreter and platform (cp37-cp37m-linux_x86_64, ...)."""
    version = "%d%d" % sys.version_info[:2]
    platform = re.sub(r"[-.]", "_", sysconfig.get_platform())
    return "cp%s-cp%s%s-%s" % (version, version, sys.abiflags, platform)


def _run(args):
    # pip shows a hook's output when it fails, or always with -v.
    subprocess.run(args, check=True, stdout=sys.stderr)


def _build_into(stage, work):
    if not os.path.exists(os.path.join(SOURCE, "..", "cmake", "Python.cmake")):
        # pip before 21.3 copies the folder it is given elsewhere first.
        raise RuntimeError("the modules build from a whole checkout: run pip 21.3 or later on its "
                           "python/ folder, which then builds in place")
    build = os.path.join(work, "build")
    _run(["cmake", "-S", SOURCE, "-B", build, "-DPYTHON_INTERPRETERS=" + sys.executable,
          "-DPYTHON_INSTALL_DIR=."])
    jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") or str(os.cpu_count() or 1)
    _run(["cmake", "--build", build, "--parallel", jobs])
    _run(["cmake", "--install", build, "--prefix", stage])


def _record_line(path, data):
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
    return "%s,sha256=%s,%d" % (path, digest, len(data))


def _pack(stage, wheel_directory):
    """Writes the wheel of everything under stage; returns its file name."""
    dist = "%s-%s" % (NAME, _version())
    info = dist + ".dist-info"
    tag = _tag()
    entries = []
    for folder, dirs, files in os.walk(stage):
        dirs.sort()
        for name in sorted(files):
            path = os.path.join(folder, name)
            with open(path, "rb") as f:
                entries.append((os.path.relpath(path, stage).replace(os.sep, "/"), f.read(),
                                os.stat(path).st_mode & 0o777))
    entries.append((info + "/METADATA", ("Metadata-Version: 2.1\nName: %s\nVersion: %s\nSummary: %s\n"
                                         "Requires-Python: >=3.7\n" % (NAME, _version(), SUMMARY)).encode(),
                    0o644))
    entries.append((info + "/WHEEL", ("Wheel-Version: 1.0\nGenerator: graphkit_backend\n"
                                      "Root-Is-Purelib: false\nTag: %s\n" % tag).encode(), 0o644))
    record = [_record_line(path, data) for path, data, _ in entries] + [info + "/RECORD,,"]
    entries.append((info + "/RECORD", ("\n".join(record) + "\n").encode(), 0o644))
    wheel = "%s-%s.whl" % (dist, tag)
    with zipfile.ZipFile(os.path.join(wheel_directory, wheel), "w", zipfile.ZIP_DEFLATED) as z:
        for path, data, mode in entries:
            entry = zipfile.ZipInfo(path, date_time=(1980, 1, 1, 0, 0, 0))
            entry.external_attr = (0o100000 | mode) << 16
            entry.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(entry, data)
    return wheel


def get_requires_for_build_wheel(config_settings=None):
    return []


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    with tempfile.TemporaryDirectory(prefix="graphkit-wheel-") as work:
        stage = os.path.join(work, "stage")
        _build_into(stage, work)
        return _pack(stage, wheel_directory)
