#!/bin/bash
# A finite animation shows its last frame when played, on a virtual X display driven with xdotool: ImageMagick
# makes three 120x90 frames (red for 1 s, lime and blue for 8 s each) and gifsicle takes the loop block away (the
# file plays once). It is opened with Ctrl+O and played with Ctrl+P: the main window must show frame 2 (lime),
# then the last frame (blue) for 4 s or more, then frame 1 (red) again, the still frame of the selected row. The
# play used to end right after drawing the last frame, which was never seen. File, Exit ends the program with
# status 0.
# The frames of the play are judged from the X server's record of what the program drew into its window, by
# the server's clock (lib/screen_record.sh), not from grabs that must come while a frame is up: a busy machine
# delays the grabs but not the record. The still frame before and after the play is grabbed, and every pixel
# the record knows at the end must be the grab's.
# $1 is the build folder.
# Budget: 90 s
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/lib/editor_check.sh"
source "$HERE/lib/screen_record.sh"
# The program's pictures reach the X server in requests the record reads, not through shared memory.
export QT_XCB_NO_MITSHM=1
editor_begin "${1:-}" gifsicle
# Frames of 8 s: the last one's time on the screen, measured by the server's clock from its drawing to the
# still frame's, must be half its delay or more (a busy machine lengthens it; the fault shows it for no time).
convert -size 120x90 -delay 100 xc:red -delay 800 xc:lime xc:blue "$W/made.gif" || editor_fail "ImageMagick made no GIF"
gifsicle --no-loopcount "$W/made.gif" >"$W/once.gif" || editor_fail "gifsicle did not take the loop block away"
! gifsicle --info "$W/once.gif" | grep -q loop || editor_fail "the fixture still has a loop block"

editor_untitled
editor_open "$W/once.gif"
read -r wx wy ww wh <<<"$(editor_geometry)"
area="${ww}x$wh+$wx+$wy"
# Most of a frame's 10800 pixels, in the main window.
wait_for_pixels "$W/still.png" 10 "rgb(255,0,0)" 9000 "$area" || editor_fail "the preview does not show frame 1"
RED="rgb(255,0,0)" LIME="rgb(0,255,0)" BLUE="rgb(0,0,255)"
screen_record_start "$W/play.rec" --images "$W/play" --paint "$EDITOR_WINDOW" "${ww}x$wh+0+0" "$RED" "$LIME" "$BLUE" ||
    editor_fail "the screen record did not start: $(cat "$W/play.rec.err")"
editor_key ctrl+p
# The play in the record: "T red lime blue" of each paint of the window, and the times frame 2, then frame 3,
# then the still frame again first covered most of a frame's 10800 pixels.
play_times() {
    awk '$2 == "paint" { red = $4; lime = $5; blue = $6
            if (!lime_at && lime >= 9000) lime_at = $1
            else if (lime_at && !blue_at && blue >= 9000) blue_at = $1
            else if (blue_at && !red_at && red >= 9000) red_at = $1 }
        END { print lime_at + 0, blue_at + 0, red_at + 0 }' "$W/play.rec"
}
played() {
    read -r lime_at blue_at red_at < <(play_times)
    [ "$red_at" != 0 ]
}
wait_until 40 played
wait_for_pixels "$W/ended.png" 20 "$RED" 9000 "$area" ||
    editor_fail "after the last frame the preview does not show the still frame 1 again"
screen_record_stop || editor_fail "the screen record failed"
read -r lime_at blue_at red_at < <(play_times)
unlike=$(screen_record_unlike "$W/ended.png" "$W/play.$(printf 0x%x "$EDITOR_WINDOW").pam" "$area")
echo "play: frame 2 at $lime_at ms, frame 3 at $blue_at ms, the still frame at $red_at ms (server time);" \
    "at the end ${unlike:-?} pixels drawn differ from the screen"
[ "$lime_at" != 0 ] || editor_fail "the play does not show frame 2"
[ "$blue_at" != 0 ] || editor_fail "the play does not show its last frame"
[ "$red_at" != 0 ] || editor_fail "after the last frame the play does not draw the still frame 1 again"
[ $((red_at - blue_at)) -ge 4000 ] ||
    editor_fail "the last frame (8 s) was up for $((red_at - blue_at)) ms before the still frame came back"
[ "$unlike" = 0 ] || editor_fail "at the end ${unlike:-some} pixels drawn in the window differ from the screen"
editor_quit
echo "editor last frame: a play of three frames showed frames 2 and 3, the last for $((red_at - blue_at)) ms, then the still frame"
