#!/bin/bash
# The user's drag of a toolbar in the command bars' demonstration (tools/barsdemo) on a virtual X display:
# xdotool presses on the docked toolbar's grip and drags it into the form's middle, where it must become a
# top-level window under the pointer (xwininfo), viewable, its caption in the system's caption colour (an
# ImageMagick grab); dragged back over the top edge of the form it must dock again (no top-level window under
# the pointer but the form's).
# $1 is the build folder.
# Budget: 60 s
set -u
BUILD=${1:?build folder}
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/lib/xvfb.sh"
source "$HERE/lib/bar_drag.sh"
source "$HERE/lib/barsdemo_check.sh"
barsdemo_need "$BUILD"
barsdemo_setup
OUT=$BARS_WORK/demo.out

xvfb_start "${BARS_W}x${BARS_H}x24" || exit 1
barsdemo_start

read -r dx dy dw dh < <(barsdemo_rect window docked "$OUT")
read -r wx wy ww wh < <(barsdemo_rect window form "$OUT")
[ -n "${dw:-}" ] && [ "$dw" -gt 0 ] && [ -n "${ww:-}" ] || barsdemo_fail "no docked toolbar or form printed"

# The top-level window (other than the form's) holding a point, or nothing.
window_at_point() {
    barsdemo_top_level | awk -v px="$1" -v py="$2" -v fx="$wx" -v fy="$wy" '{
        split($2, s, "x"); if ($3 == fx && $4 == fy) next;
        if (px >= $3 && px < $3 + s[1] && py >= $4 && py < $4 + s[2]) { print $1; exit } }'
}

gx=$((dx + 3)) gy=$((dy + dh / 2))
tx=$((wx + ww / 2)) ty=$((wy + wh / 2))
bar_drag "$gx" "$gy" "$tx" "$ty"
floating=$(bar_wait_window_at_point 1 "$tx" "$ty") ||
    barsdemo_fail "no top-level window under the pointer at $tx,$ty after dragging the grip (top level: $(barsdemo_top_level | tr '\n' '|'))"
barsdemo_viewable "$floating" || barsdemo_fail "the dragged toolbar's window is not shown"
echo "dragged off: the toolbar floats as window $floating under the pointer at $tx,$ty"

# Its caption is filled with the system's caption colour, active (10,36,106) or inactive (128,128,128) as its
# form is: most of a band across the caption's middle, the title's letters aside, has one of them.
read -r fx fy fw < <(xwininfo -id "$floating" | awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 } /Width:/ { w = $2 } END { print x, y, w }')
band="$((fw - 8))x4+$((fx + 4))+$((fy + 5))"
caption_coloured() {
    local c n
    for c in 'rgb(10,36,106)' 'rgb(128,128,128)'; do
        n=$(wait_pixel_count "$BARS_WORK/caption.png" "$c" "$band")
        [ "${n:-0}" -ge $(((fw - 8) * 4 / 2)) ] && { echo "caption: $n of $(((fw - 8) * 4)) pixels $c"; return 0; }
    done
    return 1
}
wait_for_grab "$BARS_WORK/caption.png" 5 caption_coloured ||
    barsdemo_fail "the floating toolbar's caption band $band has neither caption colour (most frequent: $(convert "$BARS_WORK/caption.png" -crop "$band" +repage -format %c histogram:info:- | sort -rn | head -n 2 | tr '\n' ' '))"

# Back by its caption over the form's top edge: it docks (the mouse rests there past the docking wait).
read -r cx cy < <(xwininfo -id "$floating" | awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 } END { print x + 12, y + 6 }')
bx=$((dx + 40)) by=$((dy + 2))
bar_drag "$cx" "$cy" "$bx" "$by"
bar_wait_window_at_point 0 "$bx" "$by" ||
    barsdemo_fail "the toolbar dragged back over the top dock still floats (top level: $(barsdemo_top_level | tr '\n' '|'))"
echo "dragged back: docked again at the top"
barsdemo_stop
echo "bars drag: off and back as expected"
