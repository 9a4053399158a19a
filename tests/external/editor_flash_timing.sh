#!/bin/bash
# The Flash movie's timing, on a virtual X display driven with xdotool: a 3-frame GIF made by ImageMagick
# (60 x 40, red for 0.10 s, green for 0.20 s, blue for 0.05 s, looping) is opened with Ctrl+O and saved as a
# Flash movie (Alt+F, four times Down, Return, a path typed into Qt's save dialog); the HTML dialog's Close
# button ends it and Alt+F4 the program. A reader of SWF tags that shares nothing with the program
# (lib/swf_frames.py) finds the rate 20 (the smallest delay, 50 ms, a frame) and 2, 4 and 1 ShowFrame tags
# after the three bitmaps: each picture is shown for its delay, 0.35 s in all.
# $1 is the build folder.
# Budget: 60 s
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/lib/editor_check.sh"
editor_begin "${1:-}" python3
convert -size 60x40 -delay 10 xc:red -delay 20 xc:lime -delay 5 xc:blue -loop 0 "$W/anim.gif" ||
    editor_fail "ImageMagick made no animation"

editor_untitled
editor_open "$W/anim.gif"

# File: New, Open, Save, Save As, then the Flash movie.
editor_key alt+f
editor_key Down Down Down Down Return
editor_file_dialog "$W/movie.swf"
editor_wait_window "HTML to insert for Flash Movies"
html_window=$EDITOR_DIALOG
editor_layout_click "$html_window" TSWFHTMLFrm Button1
editor_wait_gone "$html_window"
editor_key alt+F4
editor_wait_exit 20 || editor_fail "the editor did not end after Alt+F4"
[ "$EDITOR_STATUS" = 0 ] || editor_fail "the editor ended with status $EDITOR_STATUS"

python3 "$HERE/lib/swf_frames.py" "$W/movie.swf" >"$W/frames.txt" 2>&1 || editor_fail "the movie cannot be read: $(cat "$W/frames.txt")"
got=$(tr '\n' ' ' <"$W/frames.txt")
echo "movie: $got"
[ "$got" = "rate 20 frames 2 frames 4 frames 1 " ] ||
    editor_fail "the movie is \"$got\", not rate 20 with 2, 4 and 1 frames for delays of 0.10, 0.20 and 0.05 s"
echo "editor flash timing: every picture is shown for its delay"
