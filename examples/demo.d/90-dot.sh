# dot: draw the example graphs, and the graphs the earlier steps wrote, as
# SVG and PNG files.
set -eu
draw() {    # draw DRAWINGS-FOLDER FILE...
    dest=$1
    shift
    mkdir -p "$dest"
    for f in "$@"; do
        [ -f "$f" ] || continue
        name=$(basename "$f")
        if [ "$(wc -c < "$f")" -gt 200000 ]; then
            echo "  $name: skipped, too large to draw quickly"
            continue
        fi
        cp "$f" "$dest/$name"
        if "$BIN/dot" -Tsvg -Tpng -O "$dest/$name" 2> "$dest/$name.err"; then
            rm -f "$dest/$name.err"
            made=$(cd "$dest" && ls "$name".*svg "$name".*png 2>/dev/null | tr '\n' ' ' || true)
            echo "  $name: ${made:-holds no graph}"
        else
            echo "  $name: not drawn (status $?): $(head -1 "$dest/$name.err")"
        fi
        rm -f "$dest/$name"
    done
}
echo "dot drew the example graphs into $OUT/drawings/examples:"
draw "$OUT/drawings/examples" "$GRAPHS"/*.gv
echo "dot drew the graphs written by the earlier demo steps into $OUT/drawings/steps:"
draw "$OUT/drawings/steps" "$OUT"/*.gv
echo "Open the .svg files in a web browser, the .png files in any image viewer."
