#!/bin/bash
# The editor at the smallest size its window allows, on a virtual X display without a window manager, driven
# with xdotool: tests/data/editor/disposal.gif is opened, the window is asked to become 300 x 300 and must stay
# at its minimum, 535 x 441 (xwininfo); then the OCR program tesseract, reading a grab of the window as
# sparse text, must find the captions of every part of it: the toolbar's buttons up to its last ones (Remove
# Frame, Move Frame Down, Toggle Preview Window, Play Animation: the toolbar wraps instead of hiding them), the
# property panel whole (Loop Forever, Transparent Color:, the delay's Seconds at the right of its box,
# Disposal:) beside the frame list (Frame), and the preview page's tab. A click on "Forever" must reach that radio button (its dot: the panel is there to use, not a
# strip), read back from the saved file (gifsicle --info: "loop forever" again after Alt+P chose "&Play").
# $1 is the build folder.
# Budget: 90 s
set -u
BUILD=${1:?build folder}
HERE=$(cd "$(dirname "$0")" && pwd)
DATA=$(cd "$HERE/../data/editor" && pwd)
source "$HERE/lib/xvfb.sh"
source "$HERE/lib/editor_check.sh"
editor_need xwininfo tesseract gifsicle
[ -x "$BUILD/loomwick" ] || { echo "missing $BUILD/loomwick"; exit 1; }

editor_setup 1024x768x24
W=$EDITOR_WORK
TITLE="Quorvane Loomwick Version 7.5"
cp "$DATA/disposal.gif" "$W/small.gif"

editor_start "$BUILD"
editor_find_window "$TITLE - [UNTITLED]"
editor_key ctrl+o
editor_file_dialog "$W/small.gif"
editor_wait_title "$TITLE - $W/small.gif"

size() { xwininfo -id "$EDITOR_WINDOW" | awk '/Width:/ { w = $NF } /Height:/ { h = $NF } END { print w "x" h }'; }
xdotool windowsize "$EDITOR_WINDOW" 300 300
wait_until 10 eval '[ "$(size)" = 535x441 ]' || editor_fail "asked for 300 x 300, the window is $(size), not 535x441"

# The words tesseract reads in the window, one a line.
WORDS=$W/words.txt
read_words() {
    local wx wy ww wh
    read -r wx wy ww wh <<<"$(editor_geometry)"
    editor_grab "$W/small.png" || return 1
    editor_text_crop "$W/small.png" "$wx $wy $ww $wh" "$W/small-big.png"
    # A label's colon is read with its word ("Disposal:") or apart from it.
    OMP_THREAD_LIMIT=1 tesseract "$W/small-big.png" stdout --psm 11 tsv 2>/dev/null |
        awk -F'\t' 'NR > 1 && $12 != "" { sub(/:$/, "", $12); print $12 }' >"$WORDS"
}
NEEDED="Remove Down Toggle Animation Forever Transparent Seconds Disposal Frame Preview"
all_read() {
    read_words || return 1
    local word
    MISSING=""
    for word in $NEEDED; do
        grep -qxF -- "$word" "$WORDS" || MISSING="$MISSING $word"
    done
    [ -z "$MISSING" ]
}
wait_until 30 all_read || {
    editor_keep "$W/small.png" editor_small_window-failed.png
    editor_fail "at 535 x 441 these captions are not on the screen:$MISSING (read: $(tr '\n' ' ' <"$WORDS"))"
}
editor_keep "$W/small.png" editor_small_window.png

# The loop choice, made with the keyboard and with a click, reaches the document.
gifsicle --info "$W/small.gif" | grep -q "loop forever" || editor_fail "the fixture does not loop forever"
editor_key alt+p
editor_key ctrl+s
wait_until 10 eval '! gifsicle --info "$W/small.gif" 2>/dev/null | grep -q "loop forever"' ||
    editor_fail "Alt+P (\"&Play\") then Ctrl+S still saved an endless loop"
editor_click_text Forever
editor_key ctrl+s
wait_until 10 eval 'gifsicle --info "$W/small.gif" 2>/dev/null | grep -q "loop forever"' ||
    editor_fail "a click on \"Loop Forever\" at 535 x 441 then Ctrl+S saved no endless loop: $(gifsicle --info "$W/small.gif" | grep -i loop)"
editor_quit
echo "editor at 535 x 441: every caption read, the loop choice saved (gifsicle)"
