# _recordsum_checks and _accum_checks: numpy universal functions from the build tree.
set -eu
PYTHONPATH="$BUILD/python-lib" /usr/bin/python3 - > "$OUT/numpy-ufuncs.txt" <<'PY'
import numpy as np
import _accum_checks as ac
import _recordsum_checks as rc

t = np.dtype([("f0", "u8"), ("f1", "u8"), ("f2", "u8")])
a = np.array([(1, 2, 3), (2**64 - 1, 0, 7)], t)
b = np.array([(10, 20, 30), (1, 5, 0)], t)
print("add_triplet", a.tolist(), "+", b.tolist(), "=", rc.add_triplet(a, b).tolist())
try:
    rc.register_fail()
    print("register_fail: numpy accepted the loop twice")
except RuntimeError as e:
    print("register_fail: numpy refused the second registration:", e)
x = np.array([1, 2, 3], dtype=np.int64)
ac.inplace_add(x, np.array([10, 20, 30], dtype=np.int64))
one = np.array([5], dtype=np.int64)
ac.inplace_add(one, np.arange(1, 101, dtype=np.int64))
print("inplace_add: [1, 2, 3] += [10, 20, 30] ->", x.tolist(), "; [5] += 1..100 ->", one.tolist())
PY
cat "$OUT/numpy-ufuncs.txt"
echo "the numpy ufunc modules' results are in $OUT/numpy-ufuncs.txt"
