#!/bin/bash
# The separate preview window on a virtual X display, driven with xdotool: an animation made by ImageMagick
# (three 120x90 frames, red for 0.30 s, lime and blue for 3 s each, looping) is opened with Ctrl+O and the toolbar's
# "Toggle Preview Window" (read by tesseract) is clicked. Within the window's own area the screen must show
# frame 1 (red) without any other action, then, after Play (Ctrl+P), frames 2 and 3 (lime and blue): the
# window plays with the main window; after Pause (Ctrl+X) it shows frame 1 again. File, Exit ends the program
# with status 0.
# The frames of the play are judged from the X server's record of what the program drew into the Preview
# window (lib/screen_record.sh), by the server's clock, not from grabs that must come while a frame is up;
# every pixel the record knows after Pause must be the screen's.
# $1 is the build folder.
# Budget: 90 s
set -u
BUILD=${1:?build folder}
BUILD=$(cd "$BUILD" 2>/dev/null && pwd) || { echo "skipped: no build folder $1"; exit 77; }
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/lib/xvfb.sh"
source "$HERE/lib/editor_check.sh"
source "$HERE/lib/screen_record.sh"
editor_need tesseract
# The program's pictures reach the X server in requests the record reads, not through shared memory.
export QT_XCB_NO_MITSHM=1
[ -x "$BUILD/loomwick" ] || { echo "missing $BUILD/loomwick"; exit 1; }

editor_setup 1024x768x24
W=$EDITOR_WORK
TITLE="Quorvane Loomwick Version 7.5"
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
RED="rgb(255,0,0)" LIME="rgb(0,255,0)" BLUE="rgb(0,0,255)"
screen_record_start "$W/play.rec" --images "$W/play" --paint "$EDITOR_DIALOG" "${P_WIDTH}x$P_HEIGHT+0+0" "$RED" \
    "$LIME" "$BLUE" || editor_fail "the screen record did not start: $(cat "$W/play.rec.err")"
editor_key ctrl+p
# The play in the record ("T paint ID red lime blue unknown"): the times frame 2, then frame 3 first covered
# most of a frame's 10800 pixels in the window.
play_times() {
    awk '$2 == "paint" { if (!lime_at && $5 >= 9000) lime_at = $1; else if (lime_at && !blue_at && $6 >= 9000) blue_at = $1 }
        END { print lime_at + 0, blue_at + 0 }' "$W/play.rec"
}
played() {
    read -r lime_at blue_at < <(play_times)
    [ "$blue_at" != 0 ]
}
wait_until 20 played
editor_key ctrl+x
wait_for_still "$W/paused.png" 10
screen_record_stop || editor_fail "the screen record failed"
read -r lime_at blue_at < <(play_times)
unlike=$(screen_record_unlike "$W/paused.png" "$W/play.$(printf 0x%x "$EDITOR_DIALOG").pam" "$area")
echo "play: frame 2 at $lime_at ms, frame 3 at $blue_at ms (server time); after Pause ${unlike:-?} pixels drawn differ from the screen"
[ "$lime_at" != 0 ] || editor_fail "the preview window does not play frame 2"
[ "$blue_at" != 0 ] || editor_fail "the preview window does not play frame 3"
[ "$(wait_pixel_count "$W/paused.png" "$RED" "$area")" -ge 9000 ] ||
    editor_fail "the preview window does not stay on frame 1 after Pause"
[ "$unlike" = 0 ] || editor_fail "after Pause ${unlike:-some} pixels drawn in the preview window differ from the screen"
editor_keep "$W/paused.png" editor_preview_window-paused.png
editor_quit
echo "editor preview window: shown at once, played with Play, still after Pause"
