#!/bin/bash
# The customizing popup of a toolbar button in tools/barsdemo --customize on a virtual X display: the docked
# toolbar's first button (miNew, a 16 x 16 picture without caption) shows no text that the OCR program tesseract
# reads as "New" in an ImageMagick grab; a right click on it opens the popup, whose entry "&Text Only (Always)"
# the demo prints; a click on that entry closes the popup, and at once the button shows its caption: tesseract
# reads "New" starting within the button's old place, and the picture's red square (#FF0000) is gone from that
# place.
# $1 is the build folder.
# Budget: 60 s
set -u
BUILD=${1:?build folder}
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/lib/xvfb.sh"
source "$HERE/lib/barsdemo_check.sh"
barsdemo_need "$BUILD"
command -v tesseract >/dev/null 2>&1 || { echo "skipped: tesseract is not installed"; exit 77; }
barsdemo_setup
OUT=$BARS_WORK/demo.out

xvfb_start "${BARS_W}x${BARS_H}x24" || exit 1
barsdemo_start --customize
barsdemo_wait_customize

read -r bx by bw bh < <(barsdemo_rect button miNew "$OUT")
[ -n "${bh:-}" ] || barsdemo_fail "no button line miNew printed"
read -r dx dy dw dh < <(barsdemo_rect window docked "$OUT")

# words: what tesseract reads in the docked toolbar's row, as "LEFT WORD" lines (screen x of each word).
words() {
    barsdemo_grab
    convert "$BARS_WORK/shot.png" -crop "${dw}x${dh}+${dx}+${dy}" +repage -colorspace gray -resize 400% \
        "$BARS_WORK/row.png" || barsdemo_fail "ImageMagick cannot crop the grab"
    OMP_THREAD_LIMIT=1 tesseract "$BARS_WORK/row.png" stdout --psm 11 tsv 2>/dev/null |
        awk -F'\t' -v x="$dx" 'NR > 1 && $12 != "" { print x + int($7 / 4), $12 }'
}
# new_at_button: tesseract reads "New" starting inside the button's old place.
new_at_button() {
    words | awk -v l="$bx" -v r=$((bx + bw)) 'index($2, "New") == 1 && $1 >= l && $1 < r { found = 1 } END { exit !found }'
}
# picture_pixels: the pixels of the picture's red square within the button's old place (its olive border is
# the transparent colour).
picture_pixels() {
    convert "$BARS_WORK/shot.png" -crop "${bw}x${bh}+${bx}+${by}" +repage -depth 8 txt:- |
        grep -c "#FF0000"
}

new_at_button && barsdemo_fail "tesseract reads \"New\" on the button before its paint style changed"
[ "$(picture_pixels)" -gt 0 ] || barsdemo_fail "the button miNew shows no picture before its paint style changed"

before=$(popups)
xdotool mousemove $((bx + bw / 2)) $((by + bh / 2)) click 3
read -r popup geometry _ < <(new_popup "$before") || barsdemo_fail "a right click on miNew showed no popup"
barsdemo_wait_line '^entry [^ ]*/&Text Only \(Always\) ' ||
    barsdemo_fail "the demo reported no entry \"&Text Only (Always)\": $(grep '^entry ' "$OUT" | tail -n 12 | tr '\n' '|')"
entry=$(sed -n 's|^entry \([^ ]*\)/&Text Only (Always) .*|\1|p' "$OUT" | tail -n 1)
read -r ex ey ew eh < <(barsdemo_rect entry "$entry/&Text Only (Always)" "$OUT")
xdotool mousemove $((ex + ew / 2)) $((ey + eh / 2))
barsdemo_wait_line "^entry $entry/&Text Only \(Always\) " 1
xdotool click 1
gone "$popup" || barsdemo_fail "the customizing popup stayed after \"Text Only (Always)\""

wait_until 20 new_at_button ||
    barsdemo_fail "tesseract does not read \"New\" at the button after \"Text Only (Always)\": $(words | tr '\n' '|')"
[ "$(picture_pixels)" -eq 0 ] || barsdemo_fail "the button's picture is still on the screen after \"Text Only (Always)\""
echo "Text Only (Always): the button shows its caption \"New\" and no picture"
echo "bars paint style: as expected"
