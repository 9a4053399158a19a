#!/bin/bash
# The separate preview window on a virtual X display, driven with xdotool: an animation made by ImageMagick
# (three 120x90 frames, red for 0.30 s, lime and blue for 3 s each, looping) is opened with Ctrl+O and the toolbar's
# "Toggle Preview Window" (read by tesseract) is clicked. Within the window's own area the screen must show
# frame 1 (red) without any other action, then, after Play (Ctrl+P), frames 2 and 3 (lime and blue): the
# window plays with the main window; after Pause (Ctrl+X) it shows frame 1 again. File, Exit ends the program
# with status 0.
# $1 is the build folder.
# Budget: 60 s
set -u
BUILD=${1:?build folder}
BUILD=$(cd "$BUILD" 2>/dev/null && pwd) || { echo "skipped: no build folder $1"; exit 77; }
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/lib/xvfb.sh"
source "$HERE/lib/editor_check.sh"
editor_need tesseract
[ -x "$BUILD/loomwick" ] || { echo "missing $BUILD/loomwick"; exit 1; }

editor_setup 1024x768x24
W=$EDITOR_WORK
TITLE="Quorvane Loomwick Version 7.5"
# The frames the check must see playing stay up for 3 s: a grab and its count take a second or more on a busy
# machine, and frames of 0.3 s could pass between two grabs every time round.
convert -loop 0 -size 120x90 -delay 30 xc:red -delay 300 xc:lime xc:blue "$W/colours.gif" ||
    editor_fail "ImageMagick made no GIF"

editor_start "$BUILD"
editor_find_window "$TITLE - [UNTITLED]"
editor_key ctrl+o
editor_file_dialog "$W/colours.gif"
editor_wait_title "$TITLE - $W/colours.gif"
editor_click_text Toggle
editor_wait_window "Preview"
eval "$(xdotool getwindowgeometry --shell "$EDITOR_DIALOG" | sed -n 's/^\(X\|Y\|WIDTH\|HEIGHT\)=/P_\1=/p')"
area="${P_WIDTH}x${P_HEIGHT}+${P_X}+${P_Y}"
# Most of the frame's 10800 pixels, inside the window.
wait_for_pixels "$W/shown.png" 10 "rgb(255,0,0)" 9000 "$area" ||
    editor_fail "the preview window does not show frame 1 when shown"
editor_key ctrl+p
# The frames of the play go by on the program's clock: the grabs come one after another.
WAIT_PACE=0.2 wait_for_pixels "$W/frame2.png" 20 "rgb(0,255,0)" 9000 "$area" ||
    editor_fail "the preview window does not play frame 2"
WAIT_PACE=0.2 wait_for_pixels "$W/frame3.png" 10 "rgb(0,0,255)" 9000 "$area" ||
    editor_fail "the preview window does not play frame 3"
editor_key ctrl+x
wait_for_still "$W/paused.png" 10
[ "$(wait_pixel_count "$W/paused.png" "rgb(255,0,0)" "$area")" -ge 9000 ] ||
    editor_fail "the preview window does not stay on frame 1 after Pause"
editor_keep "$W/frame2.png" editor_preview_window-playing.png
editor_quit
echo "editor preview window: shown at once, played with Play, still after Pause"
