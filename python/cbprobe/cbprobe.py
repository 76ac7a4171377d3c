"""Picks the build of the callback capsule modules that suits this processor.

Both modules, _cbprobe and _cbprobe_legacy, come in two builds with the same
interface: "avx512" (the weighted sum is a fused multiply-add, rounded once;
needs a processor with AVX-512F and FMA) and "plain" (product rounded, then
added; runs on any x86-64).  The builds sit side by side in the folders
cbprobe_avx512/ and cbprobe_plain/ and carry the same module names.

    from cbprobe import _cbprobe, _cbprobe_legacy   # the best build here
    cbprobe.build                                   # which one: "avx512" or "plain"
    cbprobe.load("_cbprobe", "plain")               # one build by name

load() refuses, with ImportError, a build this processor cannot run, rather
than let its callbacks stop the process with an illegal instruction.
"""

import importlib

MODULES = ("_cbprobe", "_cbprobe_legacy")
# In order of preference, with the processor features each build needs.
BUILDS = {"avx512": frozenset({"avx512f", "fma"}), "plain": frozenset()}


def cpu_flags(path="/proc/cpuinfo"):
    """The feature flags of the processor, as the kernel reports them (an
    empty set where they cannot be read, which leaves only the plain build)."""
    try:
        with open(path, encoding="ascii", errors="replace") as f:
            for line in f:
                key, _, value = line.partition(":")
                if key.strip() == "flags":
                    return frozenset(value.split())
    except OSError:
        pass
    return frozenset()


def supported_builds(flags=None):
    """The builds this processor (or the given flag set) can run, best first."""
    flags = cpu_flags() if flags is None else frozenset(flags)
    return [name for name, needs in BUILDS.items() if needs <= flags]


def best_build(flags=None):
    """The preferred build for this processor (or the given flag set)."""
    return supported_builds(flags)[0]


def load(module, build=None):
    """Imports one build of one module: module is "_cbprobe" or
    "_cbprobe_legacy", build "avx512", "plain" or None for the best one."""
    if module not in MODULES:
        raise ValueError(f"unknown module {module!r}; choose one of {', '.join(MODULES)}")
    if build is None:
        build = best_build()
    elif build not in BUILDS:
        raise ValueError(f"unknown build {build!r}; choose one of {', '.join(BUILDS)}")
    elif build not in supported_builds():
        missing = " ".join(sorted(BUILDS[build] - cpu_flags()))
        raise ImportError(f"the {build} build needs processor features this machine lacks: {missing}")
    return importlib.import_module(f"cbprobe_{build}.{module}")


build = best_build()
_cbprobe = load("_cbprobe", build)
_cbprobe_legacy = load("_cbprobe_legacy", build)
