# prune: cut what hangs below a node; unflatten: make a wide graph lay out narrower.
set -eu
# Edges of a graph, counted in canonical form (one edge a line).
edges() { "$BIN/passgraph" "$1" | grep -c -- '->' || true; }

"$BIN/prune" -v -n storage -N color=red "$GRAPHS/module-tree.gv" > "$OUT/module-tree.pruned.gv" 2> "$OUT/prune.log"
echo "prune -n storage removed the storage layer's own modules from module-tree.gv:"
echo "  edges before: $(edges "$GRAPHS/module-tree.gv"), after: $(edges "$OUT/module-tree.pruned.gv")"
echo "  the shared cache stays (network uses it too); storage is kept and coloured red"
echo "  the walk, as -v reported it: $(grep -c descendant "$OUT/prune.log") descendants reached ($OUT/prune.log)"
echo "  result: $OUT/module-tree.pruned.gv"

if "$BIN/prune" -n a "$GRAPHS/two-graphs.gv" > /dev/null 2> "$OUT/prune-undirected.err"; then
    echo "unexpected: prune accepted an undirected graph" >&2
    exit 1
else
    echo "prune refused the undirected graph in two-graphs.gv with status $?: $(cat "$OUT/prune-undirected.err")"
fi

"$BIN/unflatten" -l 3 -f -c 4 -o "$OUT/org-chart.unflat.gv" "$GRAPHS/org-chart.gv"
echo "unflatten -l 3 -f -c 4 restaged the wide org-chart.gv:"
echo "  $(grep -c 'minlen=' "$OUT/org-chart.unflat.gv") edges now have minlen 1, 2 or 3, so the 14 direct reports spread over 3 ranks"
echo "  $(grep -c 'style=invis' "$OUT/org-chart.unflat.gv") invisible edges chain the people without any link into a column of at most 5"
echo "  result: $OUT/org-chart.unflat.gv"
if [ -x "$BIN/dot" ]; then
    "$BIN/dot" -Tsvg "$GRAPHS/org-chart.gv" -o "$OUT/org-chart.svg"
    "$BIN/dot" -Tsvg "$OUT/org-chart.unflat.gv" -o "$OUT/org-chart.unflat.svg"
    echo "  drawn before and after: $OUT/org-chart.svg, $OUT/org-chart.unflat.svg"
fi
