#!/usr/bin/python3
"""The photo bridge against the route a Tk user takes without it: a 2048 x
2048 RGBA image put into a Tk photo and read back, once through the
PyRastraPhoto / PyRastraPhotoGet commands and once through PPM data (the
pixels made into PPM, Tk's own reader; Tk's own PPM writer, parsed back into
RGBA pixels)."""

import os
import site
import sys
import time

if not os.environ.get("DISPLAY"):
    os.execvp("xvfb-run", ["xvfb-run", "-a", sys.executable] + sys.argv)

from benchlib import BUILD, row

sys.path[:0] = [os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "python",
                             "photobridge", "testing")]
# A site folder: its .pth file brings the stand-in for Vitra's finder module.
site.addsitedir(os.path.join(BUILD, "python-lib"))

import tkinter  # noqa: E402

from imagerecord import ImageRecord  # noqa: E402
from Vitra import _photobridge  # noqa: E402

SIDE = 2048
RUNS = 9


def best(fn):
    times = []
    for _ in range(RUNS):
        start = time.perf_counter()
        fn()
        times.append(time.perf_counter() - start)
    return min(times)


root = tkinter.Tk()
_photobridge.tkinit(root.tk.interpaddr(), 1)
pixels = bytes(range(256)) * (SIDE * SIDE * 4 // 256)
src = ImageRecord("RGBA", SIDE, SIDE, pixels)
dest = ImageRecord("RGBA", SIDE, SIDE)
n = SIDE * SIDE


def bridge_put():
    img = tkinter.PhotoImage(master=root)
    root.tk.call("PyRastraPhoto", img.name, str(src.address))
    return img


def ppm_data():
    rgb = bytearray(n * 3)
    for c in range(3):
        rgb[c::3] = pixels[c::4]
    return b"P6\n%d %d\n255\n" % (SIDE, SIDE) + bytes(rgb)


def ppm_put(data=None):
    return tkinter.PhotoImage(master=root, data=data or ppm_data(), format="ppm")


photo = bridge_put()


def bridge_get():
    root.tk.call("PyRastraPhotoGet", photo.name, str(dest.address))


def ppm_get():
    data = root.tk.call(photo.name, "data", "-format", "ppm")
    rgba = bytearray(b"\xff" * (n * 4))
    body = data[len(data) - n * 3:]
    for c in range(3):
        rgba[c::4] = body[c::3]
    return rgba


# Both routes must deliver the same picture.
def as_ppm(img):
    return root.tk.call(img.name, "data", "-format", "ppm")


assert as_ppm(ppm_put()) == as_ppm(photo)
bridge_get()
assert dest.pixels == pixels and ppm_get()[0::4] == pixels[0::4]

premade = ppm_data()
same_size = tkinter.PhotoImage(master=root, width=SIDE, height=SIDE)
put_bridge, put_ppm = best(bridge_put), best(ppm_put)
put_tk_only = best(lambda: ppm_put(premade))
update_bridge = best(lambda: root.tk.call("PyRastraPhoto", same_size.name, str(src.address)))
update_ppm = best(lambda: root.tk.call(same_size.name, "put", ppm_data(), "-format", "ppm"))
get_bridge, get_ppm = best(bridge_get), best(ppm_get)


def ms(t):
    return f"{t * 1000:.1f} ms"


print(f"put {SIDE}x{SIDE} RGBA into a new photo: bridge {ms(put_bridge)}, PPM route {ms(put_ppm)} "
      f"(of which Tk's PPM reader {ms(put_tk_only)})")
print(f"put into a photo of that size: bridge {ms(update_bridge)}, PPM route {ms(update_ppm)}")
print(f"get {SIDE}x{SIDE} RGBA: bridge {ms(get_bridge)}, PPM route {ms(get_ppm)}")
row("photobridge", f"put {SIDE}x{SIDE} RGBA, new photo", ms(put_bridge), f"PPM route {ms(put_ppm)}",
    put_ppm / put_bridge, ">= 5")
row("photobridge", f"put {SIDE}x{SIDE} RGBA, same-size photo", ms(update_bridge),
    f"PPM route {ms(update_ppm)}", update_ppm / update_bridge, ">= 5")
row("photobridge", f"get {SIDE}x{SIDE} RGBA", ms(get_bridge), f"PPM route {ms(get_ppm)}",
    get_ppm / get_bridge, "-")
