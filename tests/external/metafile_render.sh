#!/bin/bash
# Metafile pictures against pixel values computed from their records and against ImageMagick's WMF reader
# (libwmf, an independent player). lib/metafile_fixtures.py writes WMF and EMF files with shapes, thick and
# dashed strokes, pies, a negative window extent, DIB blits with raster operations, regions, hatched brushes,
# a world transform and metric mapping, each with small black squares in its corners, and lists the colours
# their geometry puts at chosen points. picdump (through the pictures) and picdump --io (through the I/O
# component's metafile import) render each; every listed point must hold its colour, and for the WMF files
# that ImageMagick draws as the system's GDI does (named in the list), at least 95% of our pixels must lie
# within 10% colour distance of the reference pixel or one of its neighbours. (metafile_screen.sh shows one
# of them on screen.)
# $1 is the build folder.
# Budget: 60 s
set -u
BUILD=$(cd "${1:?build folder}" && pwd)
PICDUMP=$BUILD/tools/picdump
HERE=$(cd "$(dirname "$0")" && pwd)
for tool in python3 convert timeout; do
    command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
done
[ -x "$PICDUMP" ] || { echo "missing $PICDUMP: build the target tool_picdump"; exit 1; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/loomwick-metafile.XXXXXX")
trap 'rm -rf "$WORK"' EXIT



cd "$WORK" || exit 1
python3 "$HERE/lib/metafile_fixtures.py" || { echo "FAIL: the fixtures could not be written"; exit 1; }
wmfReader=yes
convert -list format 2>/dev/null | grep -q ' WMF' || wmfReader=no
source "$HERE/lib/batch.sh"
status=0
# Every rendering in one picdump process, then the points and the references each in one Python process.
runs=() points=() refs=() labels=() refLabels=()
for f in shapes.wmf mirror.wmf blits.wmf regions.wmf world.emf; do
    runs+=("$(batch_add runs.txt "$f" "$f.pictures.pam")")
    runs+=("$(batch_add runs.txt --io "$f" "$f.io.pam")")
done
batch_run "$PICDUMP" runs.txt
i=0
for f in shapes.wmf mirror.wmf blits.wmf regions.wmf world.emf; do
    for road in pictures io; do
        n=${runs[$i]}
        i=$((i + 1))
        if ! batch_ok runs.txt "$n"; then
            echo "FAIL: picdump could not render $f through the $road: $(batch_errors runs.txt "$f")"
            status=1
            continue
        fi
        points+=("$f" "$f.$road.pam") labels+=("$f through the $road")
        if grep -qx "$f" imagemagick.txt; then
            if [ $wmfReader = no ]; then
                echo "  (ImageMagick reads no WMF here: libmagickcore-6.q16-6-extra is missing)"
                continue
            fi
            [ -f "$f.ref.ppm" ] || convert -density 96 "$f" -background white -flatten -depth 8 "$f.ref.ppm"
            refs+=("$f.$road.pam" "$f.ref.ppm") refLabels+=("$f through the $road")
        fi
    done
done
if [ ${#points[@]} -gt 0 ]; then
    python3 "$HERE/lib/metafile_compare.py" expect "${points[@]}" > points.txt || status=1
    i=0
    while read -r result; do
        echo "${labels[$i]}: points $result"
        i=$((i + 1))
    done < points.txt
fi
if [ ${#refs[@]} -gt 0 ]; then
    python3 "$HERE/lib/metafile_compare.py" reference "${refs[@]}" > refs.txt || status=1
    i=0
    while read -r result; do
        echo "${refLabels[$i]} against ImageMagick: $result"
        i=$((i + 1))
    done < refs.txt
fi

exit $status
