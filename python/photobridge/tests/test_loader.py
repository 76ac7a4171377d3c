"""The Tk function loader, each case in a fresh interpreter: the program's
own symbols first, then the file the finder names; the Tk 8.4 and later
interfaces through fake Tcl/Tk libraries; every failure of the import."""

import json

import pytest
from conftest import fake, needs_tkinter, run_child

# Puts a 2 x 1 RGBA record into a real Tk photo and prints what Tk holds.
REAL_TK_PUT = """
import tkinter
from imagerecord import ImageRecord
root = tkinter.Tk()
_photobridge.tkinit(root.tk.interpaddr(), 1)
img = tkinter.PhotoImage(master=root)
rec = ImageRecord("RGBA", 2, 1, bytes([1, 2, 3, 255, 4, 5, 6, 0]))
root.tk.call("PyRastraPhoto", img.name, str(rec.address))
print(json.dumps({"pixel": img.get(0, 0), "size": [img.width(), img.height()],
                  "finder": "Vitra._tkinter_finder" in sys.modules}))
"""


def real_tk_child(setup):
    out = run_child("import json\n" + setup + "\nfrom Vitra import _photobridge\n" + REAL_TK_PUT)
    result = json.loads(out)
    assert result["pixel"] == [1, 2, 3] and result["size"] == [2, 1]
    return result["finder"]


@needs_tkinter
def test_ordinary_import_goes_through_the_finder():
    # tkinter keeps Tcl and Tk out of the global namespace.
    assert real_tk_child("") is True


@needs_tkinter
def test_tcl_and_tk_already_global_never_import_the_finder():
    setup = """
sys.setdlopenflags(os.RTLD_GLOBAL | os.RTLD_NOW)
import _tkinter
sys.setdlopenflags(os.RTLD_NOW)
"""
    assert real_tk_child(setup) is False


@needs_tkinter
def test_only_tcl_global_falls_back_to_the_finder():
    setup = """
import ctypes.util
ctypes.CDLL(ctypes.util.find_library("tcl8.6"), mode=os.RTLD_GLOBAL)
"""
    assert real_tk_child(setup) is True


@needs_tkinter
def test_without_a_vitra_package_the_stand_in_finder_serves():
    out = run_child("""
import _tkinter, json
from Vitra import _photobridge
finder = sys.modules["Vitra._tkinter_finder"]
print(json.dumps([getattr(Vitra, "__file__", None), finder.__spec__.loader.__name__,
                  finder.TKINTER_LIB == _tkinter.__file__]))
""")
    assert json.loads(out) == [None, "StandInLoader", True]


@needs_tkinter
def test_a_vitra_package_with_its_own_finder_is_used(tmp_path):
    # The real package's folder, as an installation of ours beside it leaves
    # it: its own files, and our module.
    package = tmp_path / "Vitra"
    package.mkdir()
    (package / "__init__.py").write_text("REAL = True\n")
    (package / "_tkinter_finder.py").write_text("import _tkinter\nTKINTER_LIB = _tkinter.__file__\nMINE = 1\n")
    out = run_child(f"""
import importlib.util
ours = importlib.util.find_spec("Vitra._photobridge").origin
for name in [n for n in sys.modules if n == "Vitra" or n.startswith("Vitra.")]:
    del sys.modules[name]
os.symlink(ours, os.path.join({str(package)!r}, os.path.basename(ours)))
sys.path.insert(0, {str(tmp_path)!r})
from Vitra import _photobridge
import Vitra
print(Vitra.REAL, sys.modules["Vitra._tkinter_finder"].MINE)
""")
    assert out.split() == ["True", "1"]


# Imports the bridge over a fake library, installs the commands in the fake
# interpreter, and offers put/get through the fake's own entry points.
FAKE_SESSION = """
import json
from imagerecord import ImageRecord
LIB = {lib!r}
use_finder(LIB)
from Vitra import _photobridge
# The loader closed its handle; the library must still be mapped.
with open("/proc/self/maps") as maps:
    assert LIB in maps.read()
fake = ctypes.CDLL(LIB)
fake.fake_interp.restype = ctypes.c_void_p
fake.fake_result.restype = ctypes.c_char_p
fake.fake_calls.restype = ctypes.c_char_p
_photobridge.tkinit(fake.fake_interp(), 1)

def run(*words):
    argv = (ctypes.c_char_p * len(words))(*[w.encode() for w in words])
    code = fake.fake_eval(b"PyRastraPhoto" if words[0].startswith("put") else b"PyRastraPhotoGet",
                          len(words), argv)
    return code, fake.fake_result().decode(), fake.fake_append_calls()

def calls():
    text = fake.fake_calls().decode()
    fake.fake_clear_calls()
    return text.splitlines()
"""


def fake_child(lib, code):
    return json.loads(run_child(FAKE_SESSION.format(lib=fake(lib)) + code))


def test_tk_84_interface_puts_then_sizes_only_rgba():
    out = fake_child("faketk84", """
created = calls()
fake.fake_add_photo(b"p", None, 0, 0, 0, 4, 0, 1, 2, 3)
records = {m: ImageRecord(m, 3, 2) for m in ["RGBA", "RGB", "RGBa", "L", "1"]}
puts = {}
for mode, rec in records.items():
    puts[mode] = [run("put", "p", str(rec.address)), calls(), rec.block_address]
print(json.dumps({"created": created, "puts": puts,
                  "usage": run("putx", "p"), "missing": run("put", "q", "0")}))
""")
    assert out["created"] == [
        "create PyRastraPhoto interp=fake client_data=null delete=null",
        "create PyRastraPhotoGet interp=fake client_data=null delete=null"]

    def put_line(ptr, pitch, size, offsets):
        return (f"put p ptr={ptr} block=3x2 pitch={pitch} size={size} off={offsets} "
                f"at=0,0 size=3x2 comp=1")

    result, log, ptr = out["puts"]["RGBA"]
    assert result == [0, "", 0]
    assert log == [put_line(ptr, 12, 4, "0,1,2,3"), "setsize p 3x2"]
    for mode in ["RGB", "RGBa"]:
        result, log, ptr = out["puts"][mode]
        assert log == [put_line(ptr, 12, 4, "0,1,2,0")]
    for mode in ["L", "1"]:
        result, log, ptr = out["puts"][mode]
        assert log == [put_line(ptr, 3, 1, "0,0,0,0")]
    # Each message is appended with a single call.
    assert out["usage"] == [1, "usage: putx destPhoto srcImage", 1]
    assert out["missing"] == [1, "destination photo must exist", 1]


def test_tk_85_interface_needs_no_set_size():
    out = fake_child("faketk85", """
fake.fake_add_photo(b"p", None, 0, 0, 0, 4, 0, 1, 2, 3)
rec = ImageRecord("RGBA", 2, 2)
calls()
print(json.dumps([run("put", "p", str(rec.address)), calls(), rec.block_address]))
""")
    result, log, ptr = out
    assert result == [0, "", 0]
    assert log == [f"put p ptr={ptr} block=2x2 pitch=8 size=4 off=0,1,2,3 at=0,0 size=2x2 comp=1"]


def test_get_honours_the_photo_block_and_checks_row_length():
    out = fake_child("faketk84", """
# A photo whose lines are padded to 16 bytes though it is 2 pixels wide,
# and one of 3-byte pixels.
padded = (ctypes.c_ubyte * 32)(*range(32))
packed = (ctypes.c_ubyte * 12)(*range(100, 112))
fake.fake_add_photo(b"padded", padded, 2, 2, 16, 4, 0, 1, 2, 3)
fake.fake_add_photo(b"packed", packed, 2, 2, 6, 3, 0, 1, 2, 0)
narrow = ImageRecord("RGBA", 2, 2, b"\\xee" * 16)
wide = ImageRecord("RGBA", 4, 2, b"\\xee" * 32)
threes = ImageRecord("RGBA", 2, 2, b"\\xee" * 16)
print(json.dumps({
    "narrow": [run("get", "padded", str(narrow.address)), narrow.pixels.hex()],
    "wide": [run("get", "padded", str(wide.address)), wide.pixels.hex()],
    "packed": [run("get", "packed", str(threes.address)), threes.pixels.hex()],
    "usage": run("getx", "a", "b", "c"),
    "missing": run("get", "nothing", "0"),
    "badname": run("get", "padded", "zero"),
}))
""")
    assert out["narrow"] == [[1, "destination image is smaller than the source photo", 1], "ee" * 16]
    assert out["wide"] == [[0, "", 0], bytes(range(32)).hex()]
    assert out["packed"] == [[0, "", 0],
                             (bytes(range(100, 106)) + b"\xee\xee" + bytes(range(106, 112)) + b"\xee\xee").hex()]
    assert out["usage"] == [1, "usage: getx srcPhoto destImage", 1]
    assert out["missing"] == [1, "source photo must exist", 1]
    assert out["badname"] == [1, "bad name", 1]


@pytest.mark.parametrize("lib, symbol", [
    ("faketk84_nofind", "Tk_FindPhoto"),
    ("faketk84_nosetsize", "Tk_PhotoSetSize"),
])
def test_missing_symbol_fails_the_import(lib, symbol):
    out = run_child(f"use_finder({fake(lib)!r})\nprint(import_error())\n"
                    "print('Vitra._photobridge' in sys.modules)")
    assert out.splitlines() == [f"RuntimeError: {fake(lib)}: undefined symbol: {symbol}", "False"]


@pytest.mark.parametrize("setup, expected", [
    ("use_finder('/nonexistent/_tkinter.so')", "RuntimeError: Cannot dlopen tkinter module file"),
    ("use_finder(None)", "AttributeError: module 'Vitra._tkinter_finder' has no attribute 'TKINTER_LIB'"),
    ("sys.modules['Vitra._tkinter_finder'] = None",
     "ModuleNotFoundError: import of Vitra._tkinter_finder halted; None in sys.modules"),
    ("use_finder(42)", "TypeError: bad argument type for built-in operation"),
    (f"use_finder({fake('faketk85') + chr(0) + 'x'!r})", "ValueError: embedded null byte"),
])
def test_finder_failures(setup, expected):
    assert run_child(setup + "\nprint(import_error())").strip() == expected
