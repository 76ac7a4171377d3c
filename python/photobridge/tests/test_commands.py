"""The two Tcl commands against the real Tk: pixels put into photos are read
back through Tk itself, photos are read into image records, and every
failure leaves photo and record as they were."""

import os
import random
import tkinter

import pytest
from imagerecord import ImageRecord


def call(root, *words):
    return root.tk.call(*words)


def error_of(root, *words):
    with pytest.raises(tkinter.TclError) as info:
        root.tk.call(*words)
    return str(info.value)


def photo(root, width=0, height=0):
    return tkinter.PhotoImage(master=root, width=width, height=height)


def rgb_of(img, x, y):
    return tuple(int(v) for v in img.get(x, y))


def transparent(root, img, x, y):
    return bool(root.tk.getboolean(call(root, img.name, "transparency", "get", x, y)))


GREY = bytes([0, 255, 17, 128, 200, 1])  # 3 x 2


@pytest.mark.parametrize("mode", ["1", "L"])
def test_one_byte_modes_put_as_grey(root, mode):
    values = GREY if mode == "L" else bytes(v and 255 for v in GREY)
    rec = ImageRecord(mode, 3, 2, values)
    img = photo(root)
    assert call(root, "PyRastraPhoto", img.name, str(rec.address)) == ""
    assert (img.width(), img.height()) == (3, 2)
    for y in range(2):
        for x in range(3):
            v = values[y * 3 + x]
            assert rgb_of(img, x, y) == (v, v, v)
            assert not transparent(root, img, x, y)


def rgba_pixels(width, height, seed):
    rnd = random.Random(seed)
    return bytes(rnd.randrange(256) for _ in range(width * height * 4))


@pytest.mark.parametrize("mode", ["RGB", "RGBX", "RGBa", "RGBAX"])
def test_four_byte_modes_without_alpha_are_opaque(root, mode):
    pixels = bytearray(rgba_pixels(4, 3, 1))
    pixels[3] = 0  # a zero in the fourth byte must not make a pixel transparent
    rec = ImageRecord(mode, 4, 3, pixels)
    img = photo(root)
    call(root, "PyRastraPhoto", img.name, str(rec.address))
    for y in range(3):
        for x in range(4):
            r, g, b, _ = rec.pixel(x, y)
            assert rgb_of(img, x, y) == (r, g, b)
            assert not transparent(root, img, x, y)


def test_rgba_keeps_alpha_and_round_trips(root):
    pixels = bytearray(rgba_pixels(17, 9, 2))
    pixels[3] = 0        # pixel (0, 0) fully transparent
    pixels[7] = 255      # pixel (1, 0) opaque
    src = ImageRecord("RGBA", 17, 9, pixels)
    img = photo(root)
    call(root, "PyRastraPhoto", img.name, str(src.address))
    assert transparent(root, img, 0, 0) and not transparent(root, img, 1, 0)
    assert rgb_of(img, 5, 4) == tuple(src.pixel(5, 4)[:3])

    dest = ImageRecord("RGBA", 17, 9)
    assert call(root, "PyRastraPhotoGet", img.name, str(dest.address)) == ""
    assert dest.pixels == src.pixels


def test_put_uses_the_line_size_as_pitch(root):
    # Rows padded to 5 pixels; the padding must not show in a 3-pixel photo.
    rows = bytearray(b"\xff" * 5 * 4 * 2)
    rows[0:12] = bytes([10, 20, 30, 255] * 3)
    rows[20:32] = bytes([40, 50, 60, 255] * 3)
    rec = ImageRecord("RGBA", 3, 2, rows, linesize=20)
    img = photo(root)
    call(root, "PyRastraPhoto", img.name, str(rec.address))
    assert (img.width(), img.height()) == (3, 2)
    assert rgb_of(img, 2, 0) == (10, 20, 30) and rgb_of(img, 0, 1) == (40, 50, 60)


def test_get_reads_tk_pixels_into_the_record_rows(root):
    img = photo(root, 2, 2)
    img.put("{#102030 #405060} {#708090 #a0b0c0}")
    call(root, img.name, "transparency", "set", 1, 1, 1)
    dest = ImageRecord("RGBA", 3, 3, b"\xee" * 44)  # 8 bytes beyond the rows
    call(root, "PyRastraPhotoGet", img.name, str(dest.address))
    assert dest.pixel(0, 0) == bytes([0x10, 0x20, 0x30, 255])
    assert dest.pixel(1, 0) == bytes([0x40, 0x50, 0x60, 255])
    assert dest.pixel(0, 1) == bytes([0x70, 0x80, 0x90, 255])
    assert dest.pixel(1, 1)[3] == 0
    # Outside the photo's 2 x 2 nothing is written.
    assert dest.pixel(2, 0) == dest.pixel(2, 2) == dest.pixel(0, 2) == b"\xee" * 4
    assert dest.pixels[36:] == b"\xee" * 8


def test_photo_of_height_zero_copies_nothing(root):
    img = photo(root, 5, 0)
    dest = ImageRecord("RGBA", 1, 1, b"\xee" * 4)
    assert call(root, "PyRastraPhotoGet", img.name, str(dest.address)) == ""
    assert dest.pixels == b"\xee" * 4


@pytest.mark.parametrize("command, usage", [
    ("PyRastraPhoto", "destPhoto srcImage"),
    ("PyRastraPhotoGet", "srcPhoto destImage"),
])
def test_usage_names_the_command_word_as_invoked(root, command, usage):
    img = photo(root, 1, 1)
    for words in [(img.name,), (img.name, "1", "2"), ()]:
        assert error_of(root, command, *words) == f"usage: {command} {usage}"
    assert error_of(root, "::" + command, "x") == f"usage: ::{command} {usage}"
    other = command + "Renamed"
    call(root, "rename", command, other)
    try:
        assert error_of(root, other) == f"usage: {other} {usage}"
    finally:
        call(root, "rename", other, command)
    # An alias hands the command the word it stands for.
    call(root, "interp", "alias", "", "alias_" + command, "", command)
    assert error_of(root, "alias_" + command, "x") == f"usage: {command} {usage}"


@pytest.mark.parametrize("command, missing", [
    ("PyRastraPhoto", "destination photo must exist"),
    ("PyRastraPhotoGet", "source photo must exist"),
])
def test_missing_photo_and_bad_addresses(root, command, missing):
    img = photo(root, 1, 1)
    assert error_of(root, command, "no_such_photo", "0") == missing
    bitmap = call(root, "image", "create", "bitmap")  # an image, but not a photo
    assert error_of(root, command, bitmap, "12") == missing
    for text in ["0", "abc", "", "-", "0x10", " 0"]:
        assert error_of(root, command, img.name, text) == "bad name"
    # Numbers no address of this process can have: overflowed, or negative.
    rec = ImageRecord("L", 1, 1, b"\x40")
    for text in ["9" * 30, "18446744073709551616", "9223372036854775808x", "-1", f"-{rec.address}",
                 "-" + "9" * 30]:
        assert error_of(root, command, img.name, text) == "bad name"


def test_address_digits_followed_by_letters_are_the_number(root):
    rec = ImageRecord("L", 1, 1, b"\x40")
    img = photo(root)
    call(root, "PyRastraPhoto", img.name, f"{rec.address}junk")
    assert rgb_of(img, 0, 0) == (0x40, 0x40, 0x40)
    dest = ImageRecord("RGBA", 1, 1)
    call(root, "PyRastraPhotoGet", img.name, f"{dest.address} trailing")
    assert dest.pixels == bytes([0x40, 0x40, 0x40, 255])


def test_display_memory_is_checked_before_the_mode(root):
    img = photo(root, 2, 2)
    for mode in ["P", "RGBA", "L"]:
        rec = ImageRecord(mode, 2, 2, contiguous=False)
        assert error_of(root, "PyRastraPhoto", img.name, str(rec.address)) == "bad display memory"
    rec = ImageRecord("P", 2, 2)
    assert error_of(root, "PyRastraPhoto", img.name, str(rec.address)) == "Bad mode"


@pytest.mark.parametrize("mode", ["LA", "La", "L1", "1L", "P", "I", "F", "CMYK", "RG", "rgb", "", "I;16"])
def test_other_modes_are_refused_and_the_photo_is_unchanged(root, mode):
    img = photo(root, 1, 1)
    img.put("#123456", (0, 0))
    rec = ImageRecord("RGBA", 2, 2, b"\x99" * 16)
    rec.set_mode(mode)
    assert error_of(root, "PyRastraPhoto", img.name, str(rec.address)) == "Bad mode"
    assert (img.width(), img.height()) == (1, 1)
    assert rgb_of(img, 0, 0) == (0x12, 0x34, 0x56)


def test_get_refuses_records_that_cannot_hold_the_photo(root):
    img = photo(root, 3, 2)
    img.put("#010203", to=(0, 0, 3, 2))
    for rec, message in [
        (ImageRecord("L", 3, 2), "destination image must have 4 bytes per pixel"),
        (ImageRecord("1", 12, 8), "destination image must have 4 bytes per pixel"),
        (ImageRecord("RGBA", 2, 2), "destination image is smaller than the source photo"),
        (ImageRecord("RGBA", 3, 1), "destination image is smaller than the source photo"),
    ]:
        before = bytes(rec.pixels)
        assert error_of(root, "PyRastraPhotoGet", img.name, str(rec.address)) == message
        assert rec.pixels == before
    # A larger record of another 4-byte mode is fine.
    rec = ImageRecord("RGBX", 4, 4)
    call(root, "PyRastraPhotoGet", img.name, str(rec.address))
    assert rec.pixel(2, 1) == bytes([1, 2, 3, 255])


def test_put_reports_a_photo_tk_cannot_grow(root):
    img = photo(root)
    huge = ImageRecord("RGBA", 1, 1)
    huge._record.width = huge._record.height = 60000  # Tk refuses before reading pixels
    message = error_of(root, "PyRastraPhoto", img.name, str(huge.address))
    assert "memory" in message
    assert (img.width(), img.height()) == (0, 0)


def test_tkinit_with_interpreter_or_application_object(bridge, root):
    by_interp = tkinter.Tk()
    by_app = tkinter.Tk()
    try:
        for interp in (by_interp, by_app):
            assert interp.tk.call("info", "commands", "PyRastra*") == ""
        assert bridge.tkinit(by_interp.tk.interpaddr(), 7) is None
        assert bridge.tkinit(id(by_app.tk), 0) is None
        bridge.tkinit(id(by_app.tk), 0)  # again for the same interpreter
        for interp in (by_interp, by_app):
            assert sorted(interp.tk.splitlist(interp.tk.call("info", "commands", "PyRastra*"))) == \
                ["PyRastraPhoto", "PyRastraPhotoGet"]
            rec = ImageRecord("L", 1, 1, b"\x07")
            img = photo(interp)
            interp.tk.call("PyRastraPhoto", img.name, str(rec.address))
            assert rgb_of(img, 0, 0) == (7, 7, 7)
    finally:
        by_interp.destroy()
        by_app.destroy()


def test_tkinit_argument_errors(bridge):
    with pytest.raises(TypeError):
        bridge.tkinit(1)
    with pytest.raises(TypeError):
        bridge.tkinit(1, 2, 3)
    with pytest.raises(TypeError):
        bridge.tkinit("123", 1)
    with pytest.raises(TypeError):
        bridge.tkinit(123, "1")
    with pytest.raises(OverflowError):
        bridge.tkinit(1 << 70, 1)
    with pytest.raises(ValueError):
        bridge.tkinit(0, 1)
    assert bridge.__doc__ is None and bridge.tkinit.__doc__ is None


def test_module_file_links_no_tcl_or_tk_and_exports_the_entry_points(bridge):
    import ctypes
    import subprocess
    dynamic = subprocess.run(["readelf", "-d", bridge.__file__], capture_output=True, text=True,
                             check=True).stdout
    needed = [line.split("[")[1].rstrip("]") for line in dynamic.splitlines() if "(NEEDED)" in line]
    # A sanitizer build also needs the sanitizer runtimes.
    needed = [n for n in needed if not n.startswith(("libasan", "libubsan"))]
    assert needed == ["libc.so.6"]
    assert bridge.__file__.endswith(".cpython-311-x86_64-linux-gnu.so")
    assert os.path.basename(os.path.dirname(bridge.__file__)) == "Vitra"
    lib = ctypes.CDLL(bridge.__file__)
    for name in ["PyInit__photobridge", "TkRastra_Init", "load_tkinter_funcs", "_func_loader",
                 "_dfunc", "fname2char"]:
        assert hasattr(lib, name), name
