# Vitra._photobridge: an image made in Python is put into a Tk photo through
# the PyRastraPhoto command, checked through Tk itself, written out by Tk as
# PNG, and read back into image memory with PyRastraPhotoGet.
set -eu
top=$(cd "$(dirname "$0")/../.." && pwd)
export PYTHONPATH="$top/python/photobridge/testing"
run=""
if [ -z "${DISPLAY:-}" ]; then
    run="xvfb-run -a"   # no screen: a virtual display
fi
$run /usr/bin/python3 - "$OUT" <<'PY'
import os
import site
import sys
import tkinter

# The build's module folder as a site folder: its .pth file brings the
# stand-in for the Vitra package's finder module.
site.addsitedir(os.path.join(os.environ["BUILD"], "python-lib"))
from imagerecord import ImageRecord
from Vitra import _photobridge

out = sys.argv[1]
root = tkinter.Tk()
_photobridge.tkinit(root.tk.interpaddr(), 1)

# A 256 x 128 gradient: red across, green down, alpha fading out at the right.
w, h = 256, 128
pixels = bytearray()
for y in range(h):
    for x in range(w):
        pixels += bytes([x, y * 2, 128, 255 if x < 192 else (255 - x) * 4])
image = ImageRecord("RGBA", w, h, pixels)

photo = tkinter.PhotoImage(master=root)
root.tk.call("PyRastraPhoto", photo.name, str(image.address))
print(f"put a {w}x{h} RGBA image into Tk photo {photo.name}: Tk reports "
      f"{photo.width()}x{photo.height()}, pixel (100, 50) = {photo.get(100, 50)}")
photo.write(f"{out}/photobridge-gradient.png", format="png")
print(f"Tk wrote the photo as {out}/photobridge-gradient.png")

back = ImageRecord("RGBA", w, h)
root.tk.call("PyRastraPhotoGet", photo.name, str(back.address))
same = back.pixels == image.pixels
print(f"read the photo back with PyRastraPhotoGet: {'identical to' if same else 'DIFFERENT from'} "
      f"the original, alpha included")

small = ImageRecord("RGBA", 10, 10)
try:
    root.tk.call("PyRastraPhotoGet", photo.name, str(small.address))
except tkinter.TclError as e:
    print(f"a record too small for the photo is refused: {e}")
root.destroy()
sys.exit(0 if same else 1)
PY
