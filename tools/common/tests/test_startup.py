"""Every program starts with flush-to-zero and denormals-are-zero on."""

import re
import shutil
import subprocess

import pytest

from toolrun import PROGRAMS, program

FTZ = 0x8000
DAZ = 0x0040


def mxcsr_at_main(name):
    out = subprocess.run(
        ["gdb", "-nx", "-batch", "-ex", "set startup-with-shell off",
         "-ex", "break main", "-ex", "run", "-ex", "p/x $mxcsr", "-ex", "kill",
         "--args", program(name), "-?"],
        capture_output=True, text=True, timeout=120, stdin=subprocess.DEVNULL).stdout
    m = re.search(r"^\$1 = (0x[0-9a-f]+)", out, re.M)
    assert m, out
    return int(m.group(1), 16)


@pytest.mark.skipif(not shutil.which("gdb"), reason="gdb is not installed")
@pytest.mark.parametrize("name", PROGRAMS)
def test_fast_fp_modes_set_before_main(name):
    mxcsr = mxcsr_at_main(name)
    assert mxcsr & FTZ, hex(mxcsr)
    assert mxcsr & DAZ, hex(mxcsr)
