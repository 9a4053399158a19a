#!/bin/bash
# A delay typed for a frame read without a graphic control extension changes its delay and nothing else, on a
# virtual X display driven with xdotool. gifsicle puts a 160 x 120 sky-blue background and two 60 x 30 orange
# boxes (at 20,20 and 100,50) made by ImageMagick into one GIF; it writes no control extension for a frame
# without delay, disposal or transparency, so none of the three has one. Opened with Ctrl+O, row 2 clicked
# (below the row opening selects), Alt+D, Home, Shift+End, "0.3", Tab, then text that is no number put in the
# same way ("abc" pasted from xclip's clipboard with Ctrl+V, and "-" typed), each followed by Tab, and Ctrl+S:
# gifsicle --info must show the original's frames with "delay 0.30s" for image #1 alone (such text once set
# the delay to 0) (no disposal: the box once got "disposal
# background", and the frame after it showed a 60 x 30 hole where it was), and ImageMagick's coalesced
# frames must equal the original's (compare -metric AE 0). File, Exit ends the program with
# status 0.
# $1 is the build folder.
# Budget: 90 s
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/lib/editor_check.sh"
editor_begin "${1:-}" gifsicle compare

convert -size 160x120 xc:skyblue "$W/bg.gif" && convert -size 60x30 xc:orange "$W/orange.gif" ||
    editor_fail "ImageMagick made no pictures"
gifsicle "$W/bg.gif" --position 20,20 "$W/orange.gif" --position 100,50 "$W/orange.gif" >"$W/original.gif" ||
    editor_fail "gifsicle made no animation"
# No control extension (its introducer 21 F9) anywhere in the file.
! od -An -tx1 -v "$W/original.gif" | tr -d ' \n' | grep -q 21f904 || editor_fail "the fixture has a control extension"
GIF=$W/nogce.gif
cp "$W/original.gif" "$GIF"

editor_untitled
editor_open "$GIF"
# Row 2: the row below the selected first one, clicked in its middle; the selection moves down a row.
wait_for_grab "$W/opened.png" 20 editor_find_rows "$W/opened.png" || editor_fail "no selected row after opening"
first=$EDITOR_ROW_TOP height=$EDITOR_ROW_HEIGHT
read -r wx _ ww _ <<<"$(editor_geometry)"
xdotool mousemove $((wx + ww / 4)) $((first + height + height / 2)) click 1
row_two() { editor_find_rows "$1" && [ "$EDITOR_ROW_TOP" -gt $((first + height / 2)) ] && editor_row_has_text -1; }
wait_for_grab "$W/row2.png" 20 row_two "$W/row2.png" || editor_fail "row 2 was not selected by the click"

before=$(stat -c %.9Y.%s "$GIF")
editor_key alt+d Home shift+End
editor_type "0.3"
editor_key Tab
printf abc | xclip -quiet -selection clipboard -i >/dev/null 2>&1 &
holder=$!
wait_until 10 eval '[ "$(timeout $(stretch 5) xclip -selection clipboard -o 2>/dev/null)" = abc ]' ||
    editor_fail "xclip holds no text"
editor_key alt+d Home shift+End ctrl+v Tab
editor_key alt+d Home shift+End minus Tab
editor_key ctrl+s
wait_until 10 eval '[ "$(stat -c %.9Y.%s "$GIF")" != "$before" ]' || editor_fail "Ctrl+S wrote nothing"
kill "$holder" 2>/dev/null
wait "$holder" 2>/dev/null
editor_quit

# The file: image #1's delay, nothing else.
gifsicle --info "$W/original.gif" | grep -E "image #|disposal|delay|transparent" >"$W/original.info"
gifsicle --info "$GIF" | grep -E "image #|disposal|delay|transparent" >"$W/edited.info" ||
    editor_fail "gifsicle cannot read the saved file"
sed '/image #1 /a\    delay 0.30s' "$W/original.info" >"$W/expected.info"
diff "$W/expected.info" "$W/edited.info" || editor_fail "gifsicle --info differs from the original but for image #1's delay"
convert "$W/original.gif" -coalesce "$W/o-%d.png" && convert "$GIF" -coalesce "$W/e-%d.png" || editor_fail "no coalesced frames"
for i in 0 1 2; do
    ae=$(compare -metric AE "$W/o-$i.png" "$W/e-$i.png" null: 2>&1)
    [ "$ae" = 0 ] || editor_fail "coalesced frame $i differs from the original's in $ae pixels"
done
echo "editor read delay: a delay typed for a frame without a control extension changed its delay alone; text that is no number changed nothing"
