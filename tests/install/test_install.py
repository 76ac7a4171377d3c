"""cmake --install puts every deliverable where README.md says, and the
installed copies work from there."""

import os
import subprocess

import pytest

from toolrun import PROGRAMS

BUILD = os.environ["BUILD_DIR"]
PERL_MODULES = {"Source::Relay::Call": "perl/Call", "attributes": "perl/attributes",
                "Tie::Hash::MatchGroups": "perl/MatchGroups"}
PYTHON_MODULES = {"Vitra._photobridge": "python/photobridge",
                  "_recordsum_checks": "python/recordsum_checks",
                  "_accum_checks": "python/accum_checks",
                  "cbprobe": "python/cbprobe", "cbprobe_plain._cbprobe": "python/cbprobe",
                  "cbprobe_plain._cbprobe_legacy": "python/cbprobe"}
NUMPY_MODULES = {"_recordsum_checks", "_accum_checks"}


@pytest.fixture(scope="module")
def prefix(tmp_path_factory):
    root = tmp_path_factory.mktemp("prefix")
    subprocess.run(["cmake", "--install", BUILD, "--prefix", str(root)], check=True,
                   capture_output=True)
    return root


def built(source_dir):
    return os.path.exists(os.path.join(os.path.dirname(__file__), "..", "..", source_dir,
                                       "CMakeLists.txt"))


@pytest.mark.parametrize("name", [p for p in PROGRAMS if built(f"tools/{p}")])
def test_programs_and_man_pages(prefix, name):
    prog = prefix / "bin" / name
    assert os.access(prog, os.X_OK)
    assert (prefix / "share" / "man" / "man1" / f"{name}.1").is_file()
    r = subprocess.run([str(prog), "-?"], capture_output=True)
    assert r.returncode == 0


@pytest.mark.parametrize("package", [p for p, d in PERL_MODULES.items() if built(d)])
def test_perl_modules_load_from_the_prefix(prefix, package):
    lib = prefix / "lib" / "perl5"
    code = (f"use {package} (); my $f = $INC{{'{package.replace('::', '/')}.pm'}};"
            f" print $f, qq{{\\n}}, ${package}::VERSION")
    r = subprocess.run(["perl", f"-I{lib}", "-e", code], capture_output=True, text=True)
    assert r.returncode == 0, r.stderr
    path, version = r.stdout.split("\n")
    assert path.startswith(str(lib))
    assert version


@pytest.mark.parametrize("package", [p for p, d in PERL_MODULES.items() if built(d)])
def test_perl_modules_pod_is_a_section_3pm_man_page_and_reads_with_perldoc(prefix, package):
    page = prefix / "share" / "man" / "man3" / f"{package}.3pm"
    r = subprocess.run(["man", "-l", str(page)], capture_output=True, text=True,
                       env={"PATH": os.environ["PATH"], "MANWIDTH": "80"})
    assert r.returncode == 0, r.stderr
    assert r.stdout.split("\n")[0].split()[0] == f"{package}(3pm)"
    assert "NAME" in r.stdout and package in r.stdout.split("NAME", 1)[1]
    r = subprocess.run(["perldoc", "-U", "-T", "-otext", package], capture_output=True, text=True,
                       env=dict(os.environ, PERL5LIB=str(prefix / "lib" / "perl5")))
    assert r.returncode == 0, r.stderr
    assert r.stdout.startswith("NAME")


def listed_interpreters():
    """The interpreters the build installs the Python modules for."""
    cache = subprocess.run(["cmake", "-LA", "-N", BUILD], capture_output=True, text=True, check=True).stdout
    return next(line.split("=", 1)[1] for line in cache.splitlines()
                if line.startswith("PYTHON_INTERPRETERS:")).split(";")


def ask(python, code, **env):
    r = subprocess.run([python, "-c", code], capture_output=True, text=True,
                       env=dict({"PATH": os.environ["PATH"]}, **env))
    return r.returncode, r.stdout.strip(), r.stderr


@pytest.mark.parametrize("python", listed_interpreters())
@pytest.mark.parametrize("module", [m for m, d in PYTHON_MODULES.items() if built(d)])
def test_python_modules_import_from_the_prefix(prefix, python, module):
    if module in NUMPY_MODULES and ask(python, "import numpy")[0] != 0:
        pytest.skip(f"{python} has no numpy, so {module} is not built for it")
    lib = prefix / "lib" / "python3" / "site-packages"
    # As a site folder, whose .pth files are read (PYTHONPATH reads none).
    rc, out, err = ask(python, f"import site; site.addsitedir({str(lib)!r}); import {module} as m; print(m.__file__)")
    assert rc == 0, err
    assert out.startswith(str(lib))


def test_python_builds_installed_are_those_of_the_listed_interpreters(prefix):
    """Builds made only for the tests of other interpreters stay in the build tree."""
    suffixes = {ask(exe, "import sysconfig; print(sysconfig.get_config_var('EXT_SUFFIX'))")[1]
                for exe in listed_interpreters()}
    lib = prefix / "lib" / "python3" / "site-packages"
    found = {"." + p.name.split(".", 1)[1] for p in lib.rglob("*.so")}
    assert found == suffixes
