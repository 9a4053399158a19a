#!/bin/bash
# The look-and-feel painters checked with ImageMagick: in the gallery of every operation of every painter in
# every state, the Standard container border's two rings, the Standard track's checker, the UltraFlat hot
# arrow's frame on its hot face, the themed Office11 pressed face and the WinXP arrow's border have the
# colours of the classic system colours, the UltraFlat blend and the blue scheme's table (typed here, not
# read from the program). Under a virtual X display the gallery shown through the Qt screen is pixel for
# pixel the BMP the tool wrote. $1 is the build folder.
# Budget: 120 s
set -u
BUILD=${1:?build folder}
GALLERY=$BUILD/tools/lfgallery
for tool in convert compare identify; do
    command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
done
[ -x "$GALLERY" ] || { echo "missing $GALLERY: build the target tool_lfgallery"; exit 1; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/loomwick-lf-painters.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
fail=0

bmp=$WORK/gallery.bmp
cells=$WORK/cells.txt
"$GALLERY" "$bmp" --cells "$cells" >/dev/null || { echo "FAIL: lfgallery"; exit 1; }
identify "$bmp" >/dev/null || { echo "FAIL: ImageMagick cannot read the gallery"; exit 1; }

# One query for every pixel asked about: "x,y" pairs in, colours out in the same order.
points=()
expected=()
what=()
ask() { # WHAT X Y COLOUR
    what+=("$1")
    points+=("$2,$3")
    expected+=("$4")
}
cell() { # PAINTER OPERATION STATE -> X Y W H
    grep "^cell $1 $2 $3 " "$cells" | cut -d' ' -f5-
}

read -r x y w h < <(cell Standard PaintContainerBorder normal)
ask "Standard border, outer top-left" "$x" "$y" "srgb(128,128,128)"
ask "Standard border, outer top" "$((x + w / 2))" "$y" "srgb(128,128,128)"
ask "Standard border, outer bottom-right" "$((x + w - 1))" "$((y + h - 1))" "srgb(255,255,255)"
ask "Standard border, outer right" "$((x + w - 1))" "$((y + h / 2))" "srgb(255,255,255)"
ask "Standard border, inner top-left" "$((x + 1))" "$((y + 1))" "srgb(64,64,64)"
ask "Standard border, inner left" "$((x + 1))" "$((y + h / 2))" "srgb(64,64,64)"
ask "Standard border, inner bottom-right" "$((x + w - 2))" "$((y + h - 2))" "srgb(212,208,200)"
ask "Standard border, inside" "$((x + 2))" "$((y + 2))" "srgb(255,255,255)"

# The track's checker: white where column and row differ in parity, the button face elsewhere.
read -r x y w h < <(cell Standard ScrollBarTrackBefore normal)
for ((i = 0; i < 4; i++)); do
    for ((j = 0; j < 3; j++)); do
        px=$((x + 3 + i)) py=$((y + 5 + j))
        if [ $(((px + py) % 2)) -eq 1 ]; then c="srgb(255,255,255)"; else c="srgb(212,208,200)"; fi
        ask "Standard track at $px,$py" "$px" "$py" "$c"
    done
done

read -r x y w h < <(cell UltraFlat ScrollBarLineUp hot)
ask "UltraFlat hot arrow, frame" "$x" "$((y + 5))" "srgb(10,36,106)"
ask "UltraFlat hot arrow, frame bottom" "$((x + 8))" "$((y + h - 1))" "srgb(10,36,106)"
ask "UltraFlat hot arrow, face" "$((x + 1))" "$((y + 1))" "srgb(183,191,212)"

read -r x y w h < <(cell Office11 PaintButton pressed)
ask "Office11 pressed face" "$((x + 2))" "$((y + 2))" "srgb(255,211,142)"
ask "Office11 pressed face, left" "$((x + 1))" "$((y + h / 2))" "srgb(255,211,142)"

read -r x y w h < <(cell WinXP ScrollBarLineUp normal)
ask "WinXP arrow border, left" "$x" "$((y + 8))" "srgb(0,45,150)"
ask "WinXP arrow border, top" "$((x + 8))" "$y" "srgb(0,45,150)"

format=""
for p in "${points[@]}"; do
    format+="%[pixel:p{$p}]\n"
done
mapfile -t got < <(convert "$bmp" -format "$format" info:)
[ "${#got[@]}" -eq "${#points[@]}" ] || { echo "FAIL: ImageMagick answered ${#got[@]} of ${#points[@]} pixels"; exit 1; }
for i in "${!points[@]}"; do
    if [ "${got[$i]}" != "${expected[$i]}" ]; then
        echo "FAIL: ${what[$i]} (${points[$i]}): ${got[$i]}, expected ${expected[$i]}"
        fail=1
    fi
done
[ $fail -eq 0 ] && echo "ok: ${#points[@]} pixels of the gallery as expected"

# The gallery on a desktop: the Qt screen shows exactly the pixels of the BMP.
XVFB_LIB=$(dirname "$0")/lib/xvfb.sh
if [ ! -f "$XVFB_LIB" ] || ! command -v Xvfb >/dev/null 2>&1 || ! command -v import >/dev/null 2>&1; then
    echo "the desktop half is skipped: no virtual display helper, Xvfb or import"
    exit $fail
fi
# shellcheck source=lib/xvfb.sh
source "$XVFB_LIB"
xvfb_start 1280x1760x24 || exit 1
export XDG_RUNTIME_DIR=$WORK/runtime
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
# shellcheck source=lib/shown_bmp.sh
source "$(dirname "$0")/lib/shown_bmp.sh"
shown_bmp_matches "$WORK" "$bmp" "$GALLERY" "$WORK/shown.bmp" --window || exit 1
exit $fail
