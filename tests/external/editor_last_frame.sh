#!/bin/bash
# A finite animation shows its last frame when played, on a virtual X display driven with xdotool: ImageMagick
# makes three 120x90 frames (red for 1 s, lime and blue for 8 s each) and gifsicle takes the loop block away (the
# file plays once). It is opened with Ctrl+O and played with Ctrl+P: the main window must show frame 2 (lime),
# then the last frame (blue) while the play goes on, then frame 1 (red) again, the still frame of the selected
# row. The play used to end right after drawing the last frame, which was never seen. File, Exit ends the
# program with status 0.
# $1 is the build folder.
# Budget: 90 s
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/lib/editor_check.sh"
editor_begin "${1:-}" gifsicle
# Frames that stay up for 8 s: the play goes by once, and a grab with its count took more than 3 s beside
# compilers and busy workers, so that a frame of 3 s could pass between two grabs.
convert -size 120x90 -delay 100 xc:red -delay 800 xc:lime xc:blue "$W/made.gif" || editor_fail "ImageMagick made no GIF"
gifsicle --no-loopcount "$W/made.gif" >"$W/once.gif" || editor_fail "gifsicle did not take the loop block away"
! gifsicle --info "$W/once.gif" | grep -q loop || editor_fail "the fixture still has a loop block"

editor_untitled
editor_open "$W/once.gif"
read -r wx wy ww wh <<<"$(editor_geometry)"
area="${ww}x$wh+$wx+$wy"
# Most of a frame's 10800 pixels, in the main window.
wait_for_pixels "$W/still.png" 10 "rgb(255,0,0)" 9000 "$area" || editor_fail "the preview does not show frame 1"
editor_key ctrl+p
# The frames of the play go by on the program's clock: the grabs rest at most a second, an eighth of a frame.
WAIT_PACE=1 wait_for_pixels "$W/frame2.png" 20 "rgb(0,255,0)" 9000 "$area" || editor_fail "the play does not show frame 2"
WAIT_PACE=1 wait_for_pixels "$W/frame3.png" 20 "rgb(0,0,255)" 9000 "$area" ||
    editor_fail "the play does not show its last frame"
wait_for_pixels "$W/ended.png" 20 "rgb(255,0,0)" 9000 "$area" ||
    editor_fail "after the last frame the preview does not show the still frame 1 again"
editor_quit
echo "editor last frame: a play of three frames showed frames 2 and 3, then the still frame"
