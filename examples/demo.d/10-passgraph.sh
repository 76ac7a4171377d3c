# passgraph: read graphs and write them back in canonical form, or just check them.
set -eu
"$BIN/passgraph" "$GRAPHS/two-graphs.gv" > "$OUT/two-graphs.canonical.gv"
echo "passgraph rewrote the two graphs of two-graphs.gv in canonical form: $OUT/two-graphs.canonical.gv"
if "$BIN/passgraph" -p "$GRAPHS"/*.gv; then
    echo "passgraph -p checked every example graph: all of them parse"
fi
printf 'digraph broken { a -> }\n' > "$OUT/broken.gv"
if "$BIN/passgraph" -p "$OUT/broken.gv" 2> "$OUT/broken.err"; then
    echo "unexpected: a broken graph passed the check" >&2
    exit 1
else
    echo "passgraph -p rejected a broken graph with status $?; its message: $(cat "$OUT/broken.err")"
fi
