#!/bin/bash
# A loop-count edit alone is an edit the editor asks about before it is lost, on a virtual X display driven
# with xdotool: tests/data/editor/disposal.gif (looping forever) is opened with Ctrl+O, "Play" clicked (its
# caption found by the OCR program tesseract), 5 typed into the count (Tab, the text replaced, Tab) and Alt+F, X: the "Confirm" box must ask
# "Would you like to save the changes to disposal.gif ?" (the program once ended without a question and the
# file still looped forever). Yes saves it and the program ends with status 0: gifsicle --info reads
# "loop count 4" (five plays: the first and four repeats, as browsers read the block) and every frame's delay, disposal and place as before; ImageMagick's coalesced frames equal
# the original's (compare -metric AE 0).
# $1 is the build folder.
# Budget: 90 s
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
DATA=$(cd "$HERE/../data/editor" && pwd)
source "$HERE/lib/editor_check.sh"
editor_begin "${1:-}" gifsicle compare tesseract
GIF=$W/disposal.gif
cp "$DATA/disposal.gif" "$GIF"
gifsicle --info "$GIF" | grep -q "loop forever" || editor_fail "the fixture does not loop forever"

editor_untitled
editor_open "$GIF"
# Both "Play"s are read first (the toolbar's "Play Animation" above, the panel's lower): just after the file
# opens the panel may not be painted yet, and the lowest "Play" read would be the toolbar's.
editor_click_text Play 2
editor_key Tab Home shift+End
editor_type "5"
editor_key Tab

before=$(stat -c %Y.%s "$GIF")
editor_key alt+f
editor_key x
editor_wait_window Confirm 10
editor_dialog_key Return
editor_wait_exit 20 || editor_fail "Yes in the Confirm box did not save and end the program"
[ "$EDITOR_STATUS" = 0 ] || editor_fail "the program ended with status $EDITOR_STATUS"
[ "$(stat -c %Y.%s "$GIF")" != "$before" ] || editor_fail "Yes wrote nothing"

gifsicle --info "$GIF" | tee "$W/saved.info" | grep -q "loop count 4" || editor_fail "the saved file does not play 5 times"
gifsicle --info "$DATA/disposal.gif" | grep -E "^ *[+] image #|^ *disposal |^ *delay " >"$W/original.frames"
grep -E "^ *[+] image #|^ *disposal |^ *delay " "$W/saved.info" >"$W/saved.frames"
diff "$W/original.frames" "$W/saved.frames" || editor_fail "the frames' places, delays or disposals changed"
convert "$DATA/disposal.gif" -coalesce "$W/o-%d.png" && convert "$GIF" -coalesce "$W/s-%d.png" ||
    editor_fail "ImageMagick cannot coalesce the files"
for i in 0 1 2 3; do
    ae=$(compare -metric AE "$W/o-$i.png" "$W/s-$i.png" null: 2>&1)
    [ "$ae" = 0 ] || editor_fail "coalesced frame $i differs from the original's in $ae pixels"
done
echo "editor loop count: the edit was asked about, saved as 5 plays, and the pictures kept"
