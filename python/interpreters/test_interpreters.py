"""The modules inside the interpreter under test: each probe's checks run in
one child of that interpreter, and each check is reported here on its own."""

import json
import subprocess

import pytest
from under_test import TARGET, check_names, has, outcomes

PROBES = {"probe_cbprobe": None, "probe_numpy": "numpy"}
CASES = [(probe, name) for probe in PROBES for name in check_names(probe)]


def test_the_interpreter_under_test_is_a_cpython_from_37_on():
    info = json.loads(subprocess.run(
        [TARGET, "-c", "import json, sys; print(json.dumps([sys.implementation.name, sys.version_info[:2]]))"],
        capture_output=True, text=True, check=True).stdout)
    assert info[0] == "cpython" and info[1] >= [3, 7]


@pytest.mark.parametrize("probe,name", CASES, ids=[f"{p}.{n}" for p, n in CASES])
def test_check(probe, name):
    needs = PROBES[probe]
    if needs and not has(needs):
        pytest.skip(f"the interpreter under test has no {needs}, so the modules needing it are not built for it")
    outcome = outcomes(probe)[name]
    assert outcome is None, outcome
