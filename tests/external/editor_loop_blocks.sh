#!/bin/bash
# A loop block that does not stand in front of frame 1 keeps its count, on a virtual X display driven with
# xdotool: gifsicle makes three 20x10 frames (red, lime, blue) with "loop count 5", and lib/move_loop_block.py
# moves the block. Part before2 puts it in front of frame 2; part after puts it after the last frame, followed
# by a comment. The file is opened with Ctrl+O and saved unchanged with File, Save As under another name:
# gifsicle --info of the copy must read "loop count 5" (where the editor wrote "loop forever"), 3 images, and for
# part after the comment still at the end ("end comment the end"). The frame list shows three rows, not a
# fourth for the extensions after the last frame. File, Exit ends the program with status 0.
# $1 is the build folder, $2 the part (both without it).
# Parts: before2 after
# Budget: 90 s
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
PART=${2:-}
if [ -z "$PART" ]; then
    bash "$0" "${1:-}" before2 && bash "$0" "${1:-}" after
    exit
fi
source "$HERE/lib/editor_check.sh"
editor_begin "${1:-}" gifsicle python3
for colour in red lime blue; do
    convert -size 20x10 "xc:$colour" "$W/$colour.gif" || editor_fail "ImageMagick made no GIF"
done
gifsicle --loopcount=5 --delay 20 "$W/red.gif" "$W/lime.gif" "$W/blue.gif" >"$W/loop.gif" ||
    editor_fail "gifsicle made no animation"
case $PART in
before2) where=1 ;;
after) where=end ;;
*) editor_fail "no part $PART" ;;
esac
python3 "$HERE/lib/move_loop_block.py" "$W/loop.gif" "$W/moved.gif" "$where" || editor_fail "the block was not moved"
gifsicle --info "$W/moved.gif" | grep -q "loop count 5" || editor_fail "gifsicle reads no loop count 5 in the fixture"

editor_untitled
editor_open "$W/moved.gif"
three_rows() { editor_find_rows "$1" && editor_row_has_text 2 && editor_row_empty 3; }
wait_for_grab "$W/opened.png" 10 three_rows "$W/opened.png"
editor_list_rows "$W/opened.png"
editor_row_has_text 2 || editor_fail "no third row"
editor_row_empty 3 || editor_fail "a fourth row for the extensions after the last frame"

editor_key alt+f
editor_key a
editor_file_dialog "$W/saved.gif"
editor_wait_title "$TITLE - $W/saved.gif"
gifsicle --info "$W/saved.gif" >"$W/saved.info" 2>&1 || editor_fail "gifsicle cannot read the saved file"
grep -q "loop count 5" "$W/saved.info" ||
    editor_fail "the copy does not keep the count: $(grep -i loop "$W/saved.info" | tr -s ' ')"
grep -q "saved.gif 3 images" "$W/saved.info" || editor_fail "the copy has not 3 images: $(head -n 1 "$W/saved.info")"
if [ "$PART" = after ]; then
    grep -q "end comment the end" "$W/saved.info" || editor_fail "the comment after the last frame was not kept"
fi
editor_quit
echo "editor loop blocks ($PART): the count kept on Save As (gifsicle: loop count 5), three rows"
