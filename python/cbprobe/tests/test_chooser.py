"""The build chooser: which build each processor gets, and refusals."""

import pytest

import cbprobe


def test_builds_for_processor_features():
    assert cbprobe.supported_builds({"sse2", "avx512f", "fma", "avx2"}) == ["avx512", "plain"]
    assert cbprobe.best_build({"sse2", "avx512f", "fma"}) == "avx512"
    assert cbprobe.best_build({"sse2", "avx2", "fma"}) == "plain"
    assert cbprobe.best_build({"avx512f"}) == "plain"
    assert cbprobe.best_build(set()) == "plain"


def test_flags_come_from_the_kernel_report(tmp_path):
    info = tmp_path / "cpuinfo"
    info.write_text("processor\t: 0\nflags\t\t: fpu sse2 avx512f fma\n\nprocessor\t: 1\nflags\t: fpu\n")
    assert cbprobe.cpu_flags(str(info)) == {"fpu", "sse2", "avx512f", "fma"}
    assert cbprobe.cpu_flags(str(tmp_path / "missing")) == frozenset()


def test_default_modules_are_the_best_build_for_this_processor():
    assert cbprobe.build == cbprobe.best_build()
    for name in cbprobe.MODULES:
        mod = getattr(cbprobe, name)
        assert mod is cbprobe.load(name)
        assert mod.__name__ == f"cbprobe_{cbprobe.build}.{name}"
        assert mod.__file__.endswith(".so")


def test_both_builds_load_side_by_side():
    a, b = cbprobe.load("_cbprobe", "plain"), cbprobe.load("_cbprobe_legacy", "plain")
    assert a is not b and a.__file__ != b.__file__


def test_unknown_names_and_unrunnable_builds_are_refused(monkeypatch):
    with pytest.raises(ValueError, match="unknown module"):
        cbprobe.load("_cbprobe_new")
    with pytest.raises(ValueError, match="unknown build"):
        cbprobe.load("_cbprobe", "avx2")
    monkeypatch.setattr(cbprobe, "cpu_flags", lambda path="/proc/cpuinfo": frozenset({"sse2", "fma"}))
    with pytest.raises(ImportError, match="avx512 build needs processor features this machine lacks: avx512f"):
        cbprobe.load("_cbprobe", "avx512")
    assert cbprobe.load("_cbprobe").__name__ == "cbprobe_plain._cbprobe"
