#!/bin/bash
# What the editor's hot and open states and its radio buttons look like on the screen, on a virtual X display
# driven with xdotool, with tests/data/editor/disposal.gif open. The words are found by the OCR program
# tesseract; the pixels are compared with the classic system colours the bars paint with (button text black,
# highlight text white, button face 212,208,200) and the blue scheme's border colour (0,45,150):
# - the pointer over the toolbar's "Open..." (a raised button face): inside the word's box the caption's pixels
#   are black (more than 10 darker than a quarter of full brightness; white text would leave none, as the
#   edges are white and grey);
# - Alt+E (the menu bar's "Edit" title, on the face, its menu open): the same in the title's box;
# - the radio button left of "Loop Forever": the border colour's pixels there make a 13 x 13 box whose middle
#   of every side is the border colour and whose pixels two in from a corner along a side are not (a disc,
#   where a square's border runs straight through them).
# $1 is the build folder.
# Budget: 120 s
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
DATA=$(cd "$HERE/../data/editor" && pwd)
source "$HERE/lib/editor_check.sh"
editor_begin "${1:-}" tesseract
cp "$DATA/disposal.gif" "$W/look.gif"
editor_untitled
editor_open "$W/look.gif"

# word_box WORD: "x y w h" on the screen of the first place tesseract reads WORD in a grab of the main window.
word_box() {
    local wx wy ww wh
    read -r wx wy ww wh <<<"$(editor_geometry)"
    editor_grab "$W/words.png"
    editor_text_crop "$W/words.png" "$wx $wy $ww $wh" "$W/words-big.png"
    OMP_THREAD_LIMIT=1 tesseract "$W/words-big.png" stdout --psm 11 tsv 2>/dev/null |
        awk -F'\t' -v word="$1" -v x="$wx" -v y="$wy" \
            '$12 == word { printf "%d %d %d %d\n", x + int($7 / 3), y + int($8 / 3), int(($9 + 2) / 3), int(($10 + 2) / 3); exit }'
}
# black FILE X Y W H: the pixels darker than a quarter of full brightness (the button text, black, with the
# edges of its smoothed strokes) in the rectangle of the grab.
black() {
    convert "$1" -crop "${4}x${5}+${2}+${3}" +repage -alpha off -colorspace gray -threshold 25% -negate \
        -format '%[fx:int(mean*w*h+0.5)]' info:
}
BORDER="rgb(0,45,150)"

# The caption of a hot toolbar button.
box=""
wait_until 20 eval 'box=$(word_box Open...); [ -n "$box" ]' || editor_fail "tesseract does not read \"Open...\""
read -r x y w h <<<"$box"
xdotool mousemove $((x + w / 2)) $((y + h / 2))
hot_read() { [ "$(black "$W/hot.png" $x $y $w $h)" -gt 10 ]; }
wait_for_grab "$W/hot.png" 10 hot_read || {
    editor_keep "$W/hot.png" editor_look-hot.png
    editor_fail "the hot \"Open...\" ($box) holds $(black "$W/hot.png" $x $y $w $h) black pixels, not more than 10"
}
echo "hot toolbar caption: black on the face ($box)"
xdotool mousemove 5 5

# The menu bar's open title.
wait_until 20 eval 'box=$(word_box Edit); [ -n "$box" ]' || editor_fail "tesseract does not read \"Edit\""
read -r x y w h <<<"$box"
editor_key alt+e
open_read() { [ "$(black "$W/open.png" $x $y $w $h)" -gt 10 ]; }
wait_for_grab "$W/open.png" 10 open_read || {
    editor_keep "$W/open.png" editor_look-open.png
    editor_fail "the open \"Edit\" title ($box) holds $(black "$W/open.png" $x $y $w $h) black pixels, not more than 10"
}
echo "open menu title: black on the face ($box)"
editor_key Escape Escape

# The radio button of "Loop Forever", in the 18 pixels left of the word "Loop" (the group box's frame, of the
# same colour, lies further left).
wait_until 20 eval 'box=$(word_box Loop); [ -n "$box" ]' || editor_fail "tesseract does not read \"Loop\""
read -r x y w h <<<"$box"
# The border's pixels there, as "x y" lines.
convert "$W/words.png" -crop "18x$((h + 16))+$((x - 18))+$((y - 8))" +repage -alpha off -fill black +opaque "$BORDER" \
    -fill white -opaque "$BORDER" txt:- | awk -F'[,: ]+' -v ox=$((x - 18)) -v oy=$((y - 8)) \
    '/#FFFFFF/ { print $1 + ox, $2 + oy }' >"$W/border.txt"
read -r left top right bottom < <(awk 'NR == 1 { l = r = $1; t = b = $2 }
    { if ($1 < l) l = $1; if ($1 > r) r = $1; if ($2 < t) t = $2; if ($2 > b) b = $2 } END { print l, t, r, b }' "$W/border.txt")
[ -n "${bottom:-}" ] && [ $((right - left + 1))x$((bottom - top + 1)) = 13x13 ] ||
    editor_fail "the radio button's border pixels left of \"Loop\" span ${left:-?},${top:-?} to ${right:-?},${bottom:-?}, not 13 x 13"
border_at() { grep -qx "$((left + $1)) $((top + $2))" "$W/border.txt"; }
for p in "6 0" "0 6" "12 6" "6 12"; do
    border_at $p || editor_fail "the radio button's border misses the middle of a side at $p (from $left,$top)"
done
for p in "2 0" "0 2" "10 0" "12 2" "0 10" "2 12" "12 10" "10 12"; do
    border_at $p && editor_fail "the radio button is square: its border runs through $p (from $left,$top)"
done
echo "radio button: a disc at $left,$top"
editor_quit
echo "editor look: hot and open captions readable, radio buttons round"
