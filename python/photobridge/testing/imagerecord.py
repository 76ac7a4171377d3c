"""A stand-in for the Vitra image core's memory record, for the photo
bridge's tests, benchmark and demo.

The bridge reads six fields of the record at fixed positions: the mode name
at 0, width at 20, height at 24, the row table at 48, the contiguous pixel
block at 64 and the line size at 84.  Everything else of the record is ours."""

import ctypes


class _Record(ctypes.Structure):
    _fields_ = [
        ("mode", ctypes.c_char * 20),
        ("width", ctypes.c_int32),
        ("height", ctypes.c_int32),
        ("_unused1", ctypes.c_char * 20),
        ("rows", ctypes.c_void_p),
        ("_unused2", ctypes.c_char * 8),
        ("block", ctypes.c_void_p),
        ("_unused3", ctypes.c_char * 12),
        ("linesize", ctypes.c_int32),
    ]


for _name, _pos in [("mode", 0), ("width", 20), ("height", 24), ("rows", 48),
                    ("block", 64), ("linesize", 84)]:
    assert getattr(_Record, _name).offset == _pos, _name


def pixel_size(mode):
    """Bytes per pixel the image core uses: 1 for "1", "L" and "P", else 4."""
    return 1 if mode in ("1", "L", "P") else 4


class ImageRecord:
    """Image memory of the given mode and size.  `pixels` is the pixel block as
    a bytearray (rows of `linesize` bytes, top to bottom); `address` is what
    the Tcl commands take.  contiguous=False leaves the block pointer null
    (rows only), as for an image not held in one block; linesize may pad the
    rows, and `pixels` may be longer than the rows need."""

    def __init__(self, mode, width, height, pixels=None, contiguous=True, linesize=None):
        self.mode, self.width, self.height = mode, width, height
        self.linesize = width * pixel_size(mode) if linesize is None else linesize
        size = self.linesize * height
        self.pixels = bytearray(size) if pixels is None else bytearray(pixels)
        assert len(self.pixels) >= size
        self._buffer = (ctypes.c_char * max(len(self.pixels), 1)).from_buffer(self.pixels) \
            if self.pixels else ctypes.create_string_buffer(1)
        base = ctypes.addressof(self._buffer)
        self._rows = (ctypes.c_void_p * max(height, 1))(
            *[base + y * self.linesize for y in range(height)])
        self._record = _Record(mode=mode.encode(), width=width, height=height,
                               rows=ctypes.addressof(self._rows),
                               block=base if contiguous else None, linesize=self.linesize)

    @property
    def address(self):
        return ctypes.addressof(self._record)

    @property
    def block_address(self):
        return ctypes.addressof(self._buffer)

    def set_mode(self, mode):
        """Rewrites the mode name only (the pixels stay as they are)."""
        self._record.mode = mode.encode()

    def pixel(self, x, y):
        size = pixel_size(self.mode)
        start = y * self.linesize + x * size
        return bytes(self.pixels[start:start + size])
