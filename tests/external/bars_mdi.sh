#!/bin/bash
# MDI command bars on a virtual X display: tools/barsdemo --mdi (the demo's form an MDI frame holding "Picture
# A", whose own main menu bar has "&Image", and "Picture B" in front of it with "&Frames"; B's icon is blue),
# driven with xdotool and looked at with ImageMagick.
# - A double click on B's caption maximizes it: the frame's main menu bar becomes "[icon] &File &Help &Frames",
#   the icon in the place the first entry had, and a grab shows B's blue icon there; the three caption buttons
#   sit side by side at the bar's right end, each with its dark glyph in the grab.
#   The desktop's title of the frame (xdotool getwindowname) reads "Loomwick command bars - [Picture B]".
# - A click on the close button closes B: the bar loses "&Frames" (A, maximized in its place, brings "&Image"),
#   and the title names A.
# $1 is the build folder.
# Budget: 60 s
set -u
BUILD=${1:?build folder}
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/lib/xvfb.sh"
source "$HERE/lib/barsdemo_check.sh"
barsdemo_need "$BUILD"
barsdemo_setup
OUT=$BARS_WORK/demo.out
xvfb_start "${BARS_W}x${BARS_H}x24" || exit 1
barsdemo_start --mdi
barsdemo_find_form

grep -q '^merged &File &Help$' "$OUT" || barsdemo_fail "the frame's menu bar did not start as \"&File &Help\""
read -r cx cy < <(sed -n 's/^caption ChildB \([0-9]*\),\([0-9]*\)$/\1 \2/p' "$OUT")
[ -n "${cx:-}" ] || barsdemo_fail "the demo printed no caption of ChildB"
read -r fx fy _ < <(barsdemo_rect button siFile "$OUT")
read -r mx my mw mh < <(barsdemo_rect window menubar "$OUT")

# A double click on the caption.
xdotool mousemove "$cx" "$cy" click --repeat 2 --delay 60 1
barsdemo_wait_line '^merged \[icon\] &File &Help &Frames$' 10 ||
    barsdemo_fail "a double click on B's caption did not put its icon and \"&Frames\" on the frame's bar"
barsdemo_wait_line '^mdibutton 2 ' || barsdemo_fail "the demo printed no caption buttons"
xdotool mousemove "$BARS_PX" "$BARS_PY"
read -r ix iy iw ih < <(barsdemo_rect icon ChildB "$OUT")
[ "$ix" -eq "$fx" ] || barsdemo_fail "the icon is at x $ix, not in the first entry's place $fx"
echo "double click: the frame's bar is [icon] &File &Help &Frames, the icon at $ix,$iy"
title_is() { [ "$(xdotool getwindowname "$form" 2>/dev/null)" = "$1" ]; }
wait_until 10 title_is "Loomwick command bars - [Picture B]" ||
    barsdemo_fail "the frame's title is \"$(xdotool getwindowname "$form")\", not naming the maximized Picture B"
echo "title: $(xdotool getwindowname "$form")"

# The buttons side by side at the bar's right end.
prev=""
for i in 0 1 2; do
    read -r bx by bw bh < <(barsdemo_rect mdibutton $i "$OUT")
    [ "$by" -ge "$my" ] && [ $((by + bh)) -le $((my + mh)) ] || barsdemo_fail "button $i ($by+$bh) is outside the bar"
    [ -z "$prev" ] || [ "$bx" -ge "$prev" ] || barsdemo_fail "button $i at $bx overlaps the one before it (ends $prev)"
    prev=$((bx + bw))
done
[ "$prev" -le $((mx + mw)) ] && [ "$prev" -ge $((mx + mw - 20)) ] ||
    barsdemo_fail "the close button ends at $prev, not at the bar's right end $((mx + mw))"

# The grab: the blue icon, and each button's dark glyph.
icon_shown() {
    barsdemo_grab
    [ "$(barsdemo_rgb_at "$BARS_WORK/shot.rgb" $((ix + iw / 2)) $((iy + ih / 2)))" = "0,0,255" ]
}
wait_until 20 icon_shown || barsdemo_fail "the grab has $(barsdemo_rgb_at "$BARS_WORK/shot.rgb" $((ix + iw / 2)) \
$((iy + ih / 2))) at the icon's centre, not B's blue"
for i in 0 1 2; do
    read -r bx by bw bh < <(barsdemo_rect mdibutton $i "$OUT")
    dark=$(convert "$BARS_WORK/shot.png" -crop "${bw}x${bh}+$bx+$by" +repage -depth 8 txt:- | grep -c '#000000')
    [ "$dark" -ge 4 ] || barsdemo_fail "caption button $i shows $dark black pixels, no glyph"
done
echo "grab: B's blue icon first, three caption buttons with their glyphs at the bar's right end (ends $prev)"

# The close button.
read -r bx by bw bh < <(barsdemo_rect mdibutton 2 "$OUT")
xdotool mousemove $((bx + bw / 2)) $((by + bh / 2)) click 1
barsdemo_wait_line '^merged \[icon\] &File &Help &Image$' 10 ||
    barsdemo_fail "the close button did not take \"&Frames\" off the frame's bar"
last=$(grep '^merged ' "$OUT" | tail -n 1)
case $last in *"&Frames"*) barsdemo_fail "the bar still shows &Frames: $last" ;; esac
echo "close button: B closed, the bar is now \"${last#merged }\""
wait_until 10 title_is "Loomwick command bars - [Picture A]" ||
    barsdemo_fail "after B closed the frame's title is \"$(xdotool getwindowname "$form")\", not naming Picture A"
barsdemo_stop
echo "bars mdi: maximized child's icon, caption buttons and merged entries as expected"
