# slimlink drops the edges that other paths imply; acyclic breaks cycles by
# reversing the edges that lead back.
set -eu
edges() { grep -c -- '->' "$1" || true; }
edge_list() { "$BIN/passgraph" "$1" | grep -- '->' | sed 's/\t\[.*//; s/;$//; s/^\t*//' | sort; }

"$BIN/slimlink" "$GRAPHS/build-deps.gv" > "$OUT/build-deps.reduced.gv"
echo "slimlink reduced build-deps.gv from $(edges "$GRAPHS/build-deps.gv") to $(edges "$OUT/build-deps.reduced.gv") edges: $OUT/build-deps.reduced.gv"
edge_list "$GRAPHS/build-deps.gv" > "$OUT/build-deps.all-edges"
edge_list "$OUT/build-deps.reduced.gv" > "$OUT/build-deps.kept-edges"
echo "    implied by longer paths, so removed: $(comm -23 "$OUT/build-deps.all-edges" "$OUT/build-deps.kept-edges" | paste -sd, - | sed 's/,/, /g')"

"$BIN/slimlink" "$GRAPHS/tasks-with-loop.gv" > "$OUT/tasks.reduced.gv" 2> "$OUT/tasks.reduced.err"
echo "slimlink on tasks-with-loop.gv warns that the reduction of a cyclic graph is not unique:"
sed 's/^/    /' "$OUT/tasks.reduced.err"

status=0
"$BIN/acyclic" -v -o "$OUT/tasks.dag.gv" "$GRAPHS/tasks-with-loop.gv" 2> "$OUT/tasks.dag.err" || status=$?
if [ "$status" -ne 1 ]; then
    echo "unexpected: acyclic ended with status $status on a graph with a cycle" >&2
    exit 1
fi
echo "acyclic found a cycle in tasks-with-loop.gv (status 1) and said: $(cat "$OUT/tasks.dag.err")"
echo "    review -> design became design -> review with the same label and colour: $OUT/tasks.dag.gv"
sed 's/^/    /' "$OUT/tasks.dag.gv"

if "$BIN/acyclic" -n "$OUT/tasks.dag.gv"; then
    echo "acyclic -n confirms that $OUT/tasks.dag.gv is acyclic (status 0)"
fi

"$BIN/acyclic" "$GRAPHS/tasks-with-loop.gv" | "$BIN/slimlink" > "$OUT/tasks.dag.reduced.gv"
echo "acyclic | slimlink gives the reduced plan without the cycle warning: $OUT/tasks.dag.reduced.gv"
