#!/bin/bash
# The Flat and Office11 families' painting, checked against colours worked out without the bar library:
# build/tools/barsgallery draws the bars (menu bar, toolbar buttons in each state, an open menu, a floating bar, a
# dock of two rows) in each family and in four schemes (the built-in system colours, a white and a black button
# face, and the built-in visual style in its blue scheme); ImageMagick reads its BMP files and bars_families.py,
# written from the two families' drawing rules and the Office-2003 colour set alone, derives the Flat brushes
# and the Office11 colours (from the system colours, or the blue scheme's row) and compares them at the places
# the gallery printed: faces, frames and gradients of toolbar buttons, the toolbar's and the dock's gradients,
# the docked toolbar's rounded corners, menu and floating frames.
# $1 is the build folder; $2, when given, is the one family to do ("flat" or "office11").
# Budget: 60 s
# Parts: flat office11
set -u
BUILD=${1:?build folder}
PART=${2:-}
HERE=$(cd "$(dirname "$0")" && pwd)
GALLERY=$BUILD/tools/barsgallery
for tool in convert python3; do
    command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
done
[ -x "$GALLERY" ] || { echo "missing $GALLERY: build the target tool_barsgallery"; exit 1; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/loomwick-barsfamilies.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
fail=0
for style in flat office11; do
    [ -z "$PART" ] || [ "$PART" = "$style" ] || continue
    for scheme in classic white black blue; do
        dir=$WORK/$style-$scheme
        mkdir -p "$dir"
        if ! "$GALLERY" "$style" "$scheme" "$dir" >"$dir.txt" 2>"$dir.err"; then
            echo "FAIL: barsgallery $style $scheme"; cat "$dir.err"; fail=1; continue
        fi
        python3 "$HERE/bars_families.py" "$style" "$scheme" "$dir.txt" "$dir" || fail=1
    done
done
[ "$fail" = 0 ] && echo "ok: bars families${PART:+, $PART}"
exit $fail
