#!/bin/sh
# Runs every demo step in examples/demo.d in order against a build tree.
# Each step prints what it did and where its output went.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$here")
BUILD=$(cd "${1:-$top/build}" && pwd)
OUT=$top/demo-out
BIN=$BUILD/bin
GRAPHS=$here/graphs
export BUILD OUT BIN GRAPHS
rm -rf "$OUT"
mkdir -p "$OUT"
for step in "$here"/demo.d/*.sh; do
    echo "== $(basename "$step" .sh)"
    sh "$step"
    echo
done
echo "All demo output is in $OUT"
