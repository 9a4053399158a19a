#!/bin/bash
# The Flash movie's timing, on a virtual X display driven with xdotool: a 3-frame GIF made by ImageMagick
# (60 x 40, red for 0.10 s, green for 0.20 s, blue for 0.05 s, looping) is opened with Ctrl+O and saved as a
# Flash movie (Alt+F, four times Down, Return, a path typed into Qt's save dialog); the HTML dialog's Close
# button ends it and Alt+F4 the program. A reader of SWF tags that shares nothing with the program
# (lib/swf_frames.py) finds the rate 20 (the smallest delay, 50 ms, a frame) and 2, 4 and 1 ShowFrame tags
# after the three bitmaps: each picture is shown for its delay, 0.35 s in all. Then a second GIF whose delays are
# not multiples of the smallest (0.4 s, 0.5 s, 0.4 s: a 1.3 s loop) saved the same way: the rate is 10 (the
# delays' common divisor, 0.1 s, a frame) with 4, 5 and 4 ShowFrame tags, not 2 frames a second that would
# show every picture for 0.5 s.
# $1 is the build folder.
# Budget: 90 s
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/lib/editor_check.sh"
editor_begin "${1:-}" python3
convert -size 60x40 -delay 10 xc:red -delay 20 xc:lime -delay 5 xc:blue -loop 0 "$W/anim.gif" ||
    editor_fail "ImageMagick made no animation"
convert -size 60x40 -delay 40 xc:red -delay 50 xc:lime -delay 40 xc:blue -loop 0 "$W/tenths.gif" ||
    editor_fail "ImageMagick made no animation"

editor_untitled

# export GIF MOVIE: opens the GIF and saves it as a Flash movie; the HTML dialog's Close button ends it.
export_movie() {
    editor_open "$1"
    editor_save_flash "$2"
    local html_window=$EDITOR_DIALOG
    editor_layout_click "$html_window" TSWFHTMLFrm Button1
    editor_wait_gone "$html_window"
}
export_movie "$W/anim.gif" "$W/movie.swf"
export_movie "$W/tenths.gif" "$W/tenths.swf"
editor_key alt+F4
editor_wait_exit 20 || editor_fail "the editor did not end after Alt+F4"
[ "$EDITOR_STATUS" = 0 ] || editor_fail "the editor ended with status $EDITOR_STATUS"

python3 "$HERE/lib/swf_frames.py" "$W/movie.swf" >"$W/frames.txt" 2>&1 || editor_fail "the movie cannot be read: $(cat "$W/frames.txt")"
got=$(tr '\n' ' ' <"$W/frames.txt")
echo "movie: $got"
[ "$got" = "rate 20 frames 2 frames 4 frames 1 " ] ||
    editor_fail "the movie is \"$got\", not rate 20 with 2, 4 and 1 frames for delays of 0.10, 0.20 and 0.05 s"
python3 "$HERE/lib/swf_frames.py" "$W/tenths.swf" >"$W/tenths.txt" 2>&1 || editor_fail "the second movie cannot be read: $(cat "$W/tenths.txt")"
got=$(tr '\n' ' ' <"$W/tenths.txt")
echo "second movie: $got"
[ "$got" = "rate 10 frames 4 frames 5 frames 4 " ] ||
    editor_fail "the second movie is \"$got\", not rate 10 with 4, 5 and 4 frames for delays of 0.4, 0.5 and 0.4 s"
echo "editor flash timing: every picture is shown for its delay"
