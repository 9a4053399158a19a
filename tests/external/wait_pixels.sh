#!/bin/bash
# The checks' pixel counter (lib/wait.sh's wait_pixel_count, which every wait for a colour on the screen and
# editor_count_colour use) counts exactly the pixels of the colour asked for, whatever the colour: on a
# picture ImageMagick makes here (10 x 10 red, a 3 x 3 black square, a 2 x 2 white one, one pixel of a blue
# one step from black), black counts 9 and not the whole picture, white 4, the near-black blue 1, and a colour
# the picture lacks none; in an area, only the area's. A count of every pixel would let a wait for black (an
# arrow, a dashed outline) pass before anything was drawn.
# $1 is the build folder (unused).
# Budget: 30 s
set -u
command -v convert >/dev/null || { echo "skipped: ImageMagick's convert is not installed"; exit 77; }
source "$(dirname "$0")/lib/wait.sh"
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
convert -size 10x10 xc:'rgb(255,0,0)' -fill 'rgb(0,0,0)' -draw 'rectangle 0,0 2,2' \
    -fill 'rgb(255,255,255)' -draw 'rectangle 5,5 6,6' -fill 'rgb(0,0,1)' -draw 'point 9,9' "$TMP/mix.png" ||
    { echo "FAIL: no picture made"; exit 1; }
failures=0
# counts COLOUR [GEOMETRY] EXPECTED
counts() {
    local got
    got=$(wait_pixel_count "$TMP/mix.png" "$1" "${3:+$2}")
    [ "$got" = "${3:-$2}" ] || { echo "FAIL: $1 ${3:+in $2 }counted $got, not ${3:-$2}"; failures=$((failures + 1)); }
}
counts 'rgb(0,0,0)' 9
counts '#000000' 9
counts 'rgb(255,255,255)' 4
counts 'rgb(255,0,0)' 86
counts 'rgb(0,0,1)' 1
counts 'rgb(0,0,255)' 0
counts 'rgb(0,0,0)' 2x2+1+1 4
counts 'rgb(255,255,255)' 3x3+6+6 1
[ "$failures" = 0 ] || exit 1
echo "black, white, red, near-black counted exactly, in the whole picture and in areas"
