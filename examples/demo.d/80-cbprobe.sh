# _cbprobe: callbacks in capsules, the build chosen for this processor, and the
# rounding difference between the AVX-512 and the plain build.
set -eu
PYTHONPATH=$BUILD/python-lib /usr/bin/python3 - > "$OUT/cbprobe.txt" <<'PY'
import ctypes
import cbprobe

api = ctypes.pythonapi
for f in (api.PyCapsule_GetPointer, api.PyCapsule_GetContext):
    f.restype = ctypes.c_void_p
api.PyCapsule_GetPointer.argtypes = [ctypes.py_object, ctypes.c_char_p]
api.PyCapsule_GetContext.argtypes = [ctypes.py_object]
D = ctypes.c_double
FOOTPRINT = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.POINTER(D), ctypes.c_int64, ctypes.POINTER(D), ctypes.c_void_p)
LINE = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.POINTER(D), ctypes.c_int64, ctypes.POINTER(D), ctypes.c_int64,
                        ctypes.c_void_p)

def weighted_sum(capsule, values):
    fn = FOOTPRINT(api.PyCapsule_GetPointer(capsule, None))
    out = D(0)
    status = fn((D * len(values))(*values), len(values), ctypes.byref(out), api.PyCapsule_GetContext(capsule))
    return status, out.value

print(f"builds this processor runs: {cbprobe.supported_builds()}; chosen: {cbprobe.build}")
cap = cbprobe._cbprobe.filter1d(3)
avg = LINE(api.PyCapsule_GetPointer(cap, None))
out = (D * 3)()
status = avg((D * 5)(1, 2, 3, 4, 5), 5, out, 3, api.PyCapsule_GetContext(cap))
print(f"filter1d(3) over 1 2 3 4 5: status {status}, {list(out)}")
status = avg((D * 4)(1, 2, 3, 4), 4, out, 3, api.PyCapsule_GetContext(cap))
print(f"the same over a line of 4 values, too short for 3 outputs: status {status} (refused)")
x = 1 + 2 ** -30
for build in cbprobe.supported_builds():
    mod = cbprobe.load("_cbprobe", build)
    print(f"{build:6} build: 1*(-x*x) + x*x with x = 1 + 2**-30 gives {weighted_sum(mod.filter2d([1.0, x]), [-(x * x), x])}")
print(f"more values than weights: {weighted_sum(cbprobe._cbprobe.filter2d([0.5, 0.5]), [1.0, 2.0, 3.0])} (refused)")
PY
cat "$OUT/cbprobe.txt"
echo "(also written to $OUT/cbprobe.txt)"
