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
                  "_accum_checks": "python/accum_checks"}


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


@pytest.mark.parametrize("module", [m for m, d in PYTHON_MODULES.items() if built(d)])
def test_python_modules_import_from_the_prefix(prefix, module):
    lib = prefix / "lib" / "python3" / "site-packages"
    r = subprocess.run(["/usr/bin/python3", "-c", f"import {module} as m; print(m.__file__)"],
                       capture_output=True, text=True,
                       env={"PYTHONPATH": str(lib), "PATH": os.environ["PATH"]})
    assert r.returncode == 0, r.stderr
    assert r.stdout.startswith(str(lib))
