#!/bin/bash
# The I/O component's "Parameters preview" window on a virtual X display through the Qt screen, driven by
# xdotool keys only, on a PNG made by ImageMagick (ikparams FILE FORMAT opens the window on that format's page
# and saves with the options chosen after OK):
#   jpeg    the quality typed as 30, then Enter (OK): identify -format %Q reads 30 from the file saved;
#   tiff    on the simplified TIFF page G4Fax chosen with the arrow keys, which forces "2" colours: tiffinfo
#           reports CCITT Group 4 and one bit a sample;
#   gif     on the simplified GIF page 16 colours chosen and Preview pressed: the screen grab's result view
#           (the rectangle ikparams prints, a pixel in from each edge, where the rounding of the zoomed size
#           may leave the view's background) holds at most 16 colours and differs from the grab before
#           Preview; after OK the file holds at most 16 colours (identify -format %k);
#   bmp-pcx, png-tga, jp2-tiff, gif-jpeg  the other pages (BMP, PCX, PNG, TGA, JPEG 2000, the full TIFF and
#           GIF pages and the simplified JPEG page), each shown and left with Escape: ikparams says "cancelled"
#           and no file is written.
# A screen grab of each page is made; with IKPARAMS_SCREENSHOTS=DIR they are kept in DIR.
# $1 is the build folder, $2 the part (all of them without it).
# Parts: jpeg tiff gif bmp-pcx png-tga jp2-tiff gif-jpeg
# Budget: 120 s
set -u
BUILD=${1:?build folder}
PART=${2:-all}
TOOL=$BUILD/tools/ikparams
LIB=$(cd "$(dirname "$0")/lib" && pwd)
source "$LIB/xvfb.sh"
source "$LIB/wait.sh"
for tool in convert identify tiffinfo import xdotool timeout; do
    command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
done
[ -x "$TOOL" ] || { echo "missing $TOOL: build the target tool_ikparams"; exit 1; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/loomwick-ikparams.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
export XDG_RUNTIME_DIR=$WORK/runtime
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
fail() {
    echo "FAIL: $*"
    for f in "$WORK"/*.out "$WORK"/*.err; do [ -f "$f" ] && { echo "--- $f"; cat "$f"; }; done
    exit 1
}

# The corpus, with the command that made it.
convert rose: -resize 120x90! "$WORK/rose.png" || fail "convert rose: -resize 120x90! rose.png"

xvfb_need
xvfb_start 1024x768x24 || exit 1

# params_start NAME FORMAT [OPTIONS]: runs ikparams on the rose, its output in WORK/NAME.out, and waits until
# its window shows on the screen (grabbed into WORK/NAME.png) with the keyboard focus.
params_start() {
    local name=$1
    shift
    "$TOOL" "$WORK/rose.png" "$@" >"$WORK/$name.out" 2>"$WORK/$name.err" &
    echo $! >"$WORK/$name.pid"
    wait_until 30 grep -q '^ready' "$WORK/$name.out" || fail "$name: ikparams did not say ready"
    wait_for_window "Parameters Preview" 20 || fail "$name: no window named Parameters Preview"
    xdotool windowfocus --sync "$WAIT_WINDOW" 2>/dev/null
    local x y w h
    read -r x y w h < <(sed -n 's/^window \([0-9]*\),\([0-9]*\) \([0-9]*\)x\([0-9]*\)$/\1 \2 \3 \4/p' "$WORK/$name.out")
    # The window's face fills most of its rectangle once it is drawn.
    wait_for_pixels "$WORK/$name.png" 20 "rgb(212,208,200)" $((w * h / 4)) "${w}x$h+$x+$y" ||
        fail "$name: the window is not drawn at ${w}x$h+$x+$y"
}
# params_end NAME WORD: waits for ikparams to end and say WORD ("saved" or "cancelled") with status 0.
params_end() {
    local pid status
    pid=$(cat "$WORK/$1.pid")
    wait_until 30 grep -q "^$2\$" "$WORK/$1.out" || fail "$1: ikparams did not say $2"
    wait "$pid"
    status=$?
    [ "$status" = 0 ] || fail "$1: ikparams ended with status $status"
}

part_jpeg() {
    params_start jpeg jpeg --out "$WORK/out.jpg"
    # The page control has the focus; Tab reaches the quality, whose text the 30 typed replaces.
    xdotool key Tab 3 0 Return
    params_end jpeg saved
    local quality
    quality=$(identify -format '%Q' "$WORK/out.jpg" 2>&1)
    echo "JPEG quality 30 typed: identify reads quality $quality"
    [ "$quality" = 30 ] || fail "the JPEG saved has quality '$quality', not 30"
}

part_tiff() {
    params_start tiff tiff --simplified --out "$WORK/out.tif"
    # Uncompressed, CCITT1D, G3Fax1D, G3Fax2D, G4Fax.
    xdotool key Tab Down Down Down Down Return
    params_end tiff saved
    local info
    info=$(tiffinfo "$WORK/out.tif" 2>&1)
    echo "$info" | grep -E 'Compression Scheme|Bits/Sample'
    grep -q 'Compression Scheme: CCITT Group 4' <<<"$info" || fail "tiffinfo does not report CCITT Group 4"
    grep -q 'Bits/Sample: 1' <<<"$info" || fail "G4Fax did not force two colours (one bit a sample)"
}

part_gif() {
    params_start gif gif --simplified --out "$WORK/out.gif"
    local x y w h colours
    read -r x y w h < <(sed -n 's/^result \([0-9]*\),\([0-9]*\) \([0-9]*\)x\([0-9]*\)$/\1 \2 \3 \4/p' "$WORK/gif.out")
    [ -n "${h:-}" ] || fail "ikparams printed no result rectangle"
    local inner="$((w - 2))x$((h - 2))+$((x + 1))+$((y + 1))"
    # 256 is chosen (the PNG is 24-bit); four up give 16. Then OK, Cancel, Preview.
    xdotool key Tab Up Up Up Up Tab Tab Tab space
    wait_for_change "$WORK/gif-preview.png" "$WORK/gif.png" 20 "$inner" ||
        fail "the result view did not change after Preview"
    # The preview's colours show once the whole rectangle is drawn: wait until the screen stands still.
    wait_for_still "$WORK/gif-preview.png" 20
    colours=$(convert "$WORK/gif-preview.png" -crop "$inner" +repage -format '%k' info:)
    echo "GIF page, 16 colours: the result view's $inner holds $colours colours"
    [ "$colours" -le 16 ] && [ "$colours" -gt 1 ] || fail "the result view holds $colours colours, not 2 to 16"
    # Back to OK and press it.
    xdotool key shift+Tab shift+Tab space
    params_end gif saved
    colours=$(identify -format '%k' "$WORK/out.gif" 2>&1)
    echo "GIF saved with 16 colours: identify counts $colours"
    [ "$colours" -le 16 ] || fail "the GIF saved holds $colours colours"
}

# cancel_runs RUN...: each run a format, or FORMAT-simplified.
cancel_runs() {
    local run format
    for run in "$@"; do
        format=${run%-simplified}
        if [ "$format" = "$run" ]; then
            params_start "$run" "$format" --out "$WORK/cancel-$run"
        else
            params_start "$run" "$format" --simplified --out "$WORK/cancel-$run"
        fi
        xdotool key Escape
        params_end "$run" cancelled
        [ -e "$WORK/cancel-$run" ] && fail "$run: Cancel wrote a file"
        echo "$run page: cancelled, no file"
    done
}
part_bmp-pcx() { cancel_runs bmp pcx; }
part_png-tga() { cancel_runs png tga; }
part_jp2-tiff() { cancel_runs jp2 tiff; }
part_gif-jpeg() { cancel_runs gif jpeg-simplified; }

case $PART in
jpeg | tiff | gif | bmp-pcx | png-tga | jp2-tiff | gif-jpeg) "part_$PART" ;;
all) for part in jpeg tiff gif bmp-pcx png-tga jp2-tiff gif-jpeg; do "part_$part"; done ;;
*) fail "unknown part $PART" ;;
esac
if [ -n "${IKPARAMS_SCREENSHOTS:-}" ]; then
    mkdir -p "$IKPARAMS_SCREENSHOTS"
    cp "$WORK"/*.png "$IKPARAMS_SCREENSHOTS/" 2>/dev/null
fi
echo "parameters preview ($PART): passed"
