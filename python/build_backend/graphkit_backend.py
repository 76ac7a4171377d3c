"""pip's build backend for the Python modules: configures the modules' CMake
build for the interpreter running it, installs that build into a staging
folder and packs the folder as a wheel; packs the sources that build needs
as an sdist.  Needs nothing but cmake and the standard library, so that it
runs under every interpreter from 3.7 on.

The two numpy modules need numpy importable by the building interpreter;
where it is not (an isolated build, an interpreter without numpy) the build
fails and says so, unless the config setting skip-numpy-modules=true (or
the environment variable GRAPHKIT_SKIP_NUMPY_MODULES=true) asks for the
other modules alone."""

import base64
import hashlib
import io
import os
import re
import subprocess
import sys
import sysconfig
import tarfile
import tempfile
import zipfile

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TOP = os.path.dirname(SOURCE)
NAME = "graphkit"
SUMMARY = "graphkit's Python extension modules: Vitra._photobridge, _recordsum_checks, _accum_checks, cbprobe"
NUMPY_MODULES = ("_recordsum_checks", "_accum_checks")
SKIP_NUMPY = "skip-numpy-modules"
SKIP_NUMPY_VARIABLE = "GRAPHKIT_SKIP_NUMPY_MODULES"


def _version():
    """The project's version, as the top-level CMakeLists.txt declares it or,
    in an sdist, as its PKG-INFO records it."""
    for name, pattern in [("CMakeLists.txt", r"\bproject\s*\(\s*graphkit\b[^)]*\bVERSION\s+([0-9][0-9.]*)"),
                          ("PKG-INFO", r"^Version: (\S+)$")]:
        try:
            with open(os.path.join(TOP, name), encoding="utf-8") as f:
                found = re.search(pattern, f.read(), re.M)
        except OSError:
            continue
        if found:
            return found.group(1)
    return "0"


def _metadata():
    return ("Metadata-Version: 2.1\nName: %s\nVersion: %s\nSummary: %s\nRequires-Python: >=3.7\n"
            % (NAME, _version(), SUMMARY))


def _skip_numpy_modules(config_settings):
    """Whether the config settings (or, for pip before 22.1, which has no
    --config-settings, the environment) ask for the modules without the
    numpy ones."""
    value = (config_settings or {}).get(SKIP_NUMPY, os.environ.get(SKIP_NUMPY_VARIABLE, "false"))
    if isinstance(value, list):  # given more than once: the last one counts
        value = value[-1]
    value = str(value).lower()
    if value not in ("true", "false"):
        raise SystemExit("graphkit: %s takes true or false, not %r" % (SKIP_NUMPY, value))
    return value == "true"


def _numpy_missing(what):
    return SystemExit(
        "graphkit: %s need numpy, which %s cannot %s.\n"
        "An isolated build (pip's default) sees no numpy installed in the environment: with numpy "
        "installed there, build with pip install --no-build-isolation.  To install the other modules "
        "without these two, pass --config-settings %s=true (pip before 22.1: set %s=true)."
        % (" and ".join(NUMPY_MODULES), sys.executable, what, SKIP_NUMPY, SKIP_NUMPY_VARIABLE))


def _tag():
    """The wheel tag of this interpreter and platform (cp37-cp37m-linux_x86_64, ...)."""
    version = "%d%d" % sys.version_info[:2]
    platform = re.sub(r"[-.]", "_", sysconfig.get_platform())
    return "cp%s-cp%s%s-%s" % (version, version, sys.abiflags, platform)


def _run(args):
    # pip shows a hook's output when it fails, or always with -v.
    subprocess.run(args, check=True, stdout=sys.stderr)


def _build_into(stage, work, numpy_modules):
    if not os.path.isdir(os.path.join(TOP, "cmake")):
        # pip before 21.3 copies the folder it is given elsewhere first.
        raise RuntimeError("the modules build from a whole checkout or an sdist: run pip 21.3 or "
                           "later on the checkout's python/ folder, which then builds in place")
    build = os.path.join(work, "build")
    _run(["cmake", "-S", SOURCE, "-B", build, "-DPYTHON_INTERPRETERS=" + sys.executable,
          "-DPYTHON_INSTALL_DIR=.", "-DPYTHON_NUMPY_MODULES=" + ("ON" if numpy_modules else "OFF")])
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
    entries.append((info + "/METADATA", _metadata().encode(), 0o644))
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


def get_requires_for_build_sdist(config_settings=None):
    return []


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    numpy_modules = not _skip_numpy_modules(config_settings)
    if numpy_modules:
        try:
            import numpy  # noqa: F401  (what the CMake build asks too)
        except Exception:
            raise _numpy_missing("import") from None
    with tempfile.TemporaryDirectory(prefix="graphkit-wheel-") as work:
        stage = os.path.join(work, "stage")
        _build_into(stage, work, numpy_modules)
        built = os.listdir(stage)
        if numpy_modules and not all(any(f.startswith(m + ".") for f in built) for m in NUMPY_MODULES):
            raise _numpy_missing("build against")
        return _pack(stage, wheel_directory)


# What an sdist holds: the python/ folder and the CMake helpers it includes,
# laid out as in the checkout, with the metadata and a pyproject.toml that
# names this backend at the top.
SDIST_FOLDERS = ("cmake", "python")
SDIST_SKIP = ("__pycache__", "build", "dist")


def _sdist_files():
    for top in SDIST_FOLDERS:
        for folder, dirs, files in os.walk(os.path.join(TOP, top)):
            dirs[:] = sorted(d for d in dirs if d not in SDIST_SKIP and not d.endswith(".egg-info"))
            for name in sorted(files):
                if not name.endswith(".pyc"):
                    path = os.path.join(folder, name)
                    yield os.path.relpath(path, TOP), path


def build_sdist(sdist_directory, config_settings=None):
    base = "%s-%s" % (NAME, _version())
    pyproject = ('[build-system]\nrequires = []\nbuild-backend = "graphkit_backend"\n'
                 'backend-path = ["python/build_backend"]\n')
    generated = [("PKG-INFO", _metadata()), ("pyproject.toml", pyproject)]
    readme = os.path.join(TOP, "README.md")
    mtime = int(os.environ.get("SOURCE_DATE_EPOCH", "0"))
    with tarfile.open(os.path.join(sdist_directory, base + ".tar.gz"), "w:gz",
                      format=tarfile.PAX_FORMAT) as tar:
        def add(name, data, mode):
            entry = tarfile.TarInfo(base + "/" + name.replace(os.sep, "/"))
            entry.size, entry.mode, entry.mtime = len(data), mode, mtime
            tar.addfile(entry, io.BytesIO(data))
        for name, text in generated:
            add(name, text.encode(), 0o644)
        files = list(_sdist_files())
        if os.path.isfile(readme):
            files.insert(0, ("README.md", readme))
        for name, path in files:
            with open(path, "rb") as f:
                add(name, f.read(), 0o755 if os.access(path, os.X_OK) else 0o644)
    return base + ".tar.gz"
