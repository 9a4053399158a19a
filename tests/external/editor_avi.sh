#!/bin/bash
# The editor's AVI import on a virtual X display, driven with xdotool as a user would: with a GIF opened
# (Ctrl+O), Alt+F, I and the path of an AVI made by ffmpeg (12 frames of its test picture, 320 x 240, MJPEG,
# 15 frames a second) typed into Qt's open dialog import it: the progress window ("Progress") shows and goes
# (the X server's record of the program's windows tells, lib/screen_record.sh: it shows for a moment only,
# which a look at the screen can miss), then the title "... - [UNTITLED]" and twelve rows, the first selected
# (screenshot kept). Ctrl+S asks for a
# name in Qt's save dialog; the saved file passes gifsicle --info with 12 images of 320 x 240, each of
# delay 0.07s, looping forever.
# $1 is the build folder.
# Beside a -j 40 build of the project it used up to 37 s of processor time (every process a check starts costs
# three to four times its quiet price there): the budget leaves a third or more to spare.
# Budget: 90 s
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/lib/editor_check.sh"
source "$HERE/lib/screen_record.sh"
ffmpeg -hide_banner -encoders 2>/dev/null | grep -qE '^ V[^ ]* +mjpeg ' || { echo "skipped: ffmpeg has no MJPEG encoder"; exit 77; }
editor_begin "${1:-}" ffmpeg gifsicle
convert -delay 50 -size 60x40 xc:red xc:lime -loop 0 "$W/anim.gif" || editor_fail "ImageMagick made no animation"
ffmpeg -nostdin -v error -f lavfi -i testsrc=size=320x240:rate=15 -frames:v 12 -c:v mjpeg -q:v 3 "$W/clip.avi" ||
    editor_fail "ffmpeg made no AVI"

editor_untitled
editor_open "$W/anim.gif"

# The program's windows mapped and unmapped from before the path is typed until the import has ended.
screen_record_start "$W/windows.rec" || editor_fail "the screen record did not start: $(cat "$W/windows.rec.err")"
editor_key alt+f
editor_key i
editor_file_dialog "$W/clip.avi"
editor_wait_title "$TITLE - [UNTITLED]" 40
# The progress window: its id once mapped, and whether it was unmapped after.
progress() {
    awk '$2 == "map" && $9 == "Progress" && $10 == "" { id = $3; gone = 0 } $2 == "unmap" && $3 == id { gone = 1 }
        END { print (id ? id : "none"), gone + 0 }' "$W/windows.rec"
}
wait_until 10 eval 'read -r progress_id progress_gone < <(progress); [ "$progress_gone" = 1 ]'
screen_record_stop || editor_fail "the screen record failed"
read -r progress_id progress_gone < <(progress)
[ "$progress_id" != none ] || editor_fail "no progress window was mapped"
[ "$progress_gone" = 1 ] || editor_fail "the progress window $progress_id stayed after the import"
twelve_rows() { editor_find_rows "$1" && editor_row_has_text 11 && ! editor_row_has_text 12; }
wait_for_grab "$W/imported.png" 20 twelve_rows "$W/imported.png"
editor_keep "$W/imported.png" editor_avi-imported.png

# The list: twelve rows, the first selected.
editor_list_rows "$W/imported.png"
editor_row_has_text 11 || editor_fail "no twelfth row"
! editor_row_has_text 12 || editor_fail "a thirteenth row"

# Ctrl+S on the untitled import asks for a name.
editor_key ctrl+s
editor_file_dialog "$W/saved.gif"
editor_wait_title "$TITLE - $W/saved.gif"
editor_quit
gifsicle --info "$W/saved.gif" >"$W/info.txt" || editor_fail "gifsicle cannot read the saved file"
grep -q "^\* .* 12 images$" "$W/info.txt" || editor_fail "not 12 frames: $(head -n 1 "$W/info.txt")"
grep -q "loop forever" "$W/info.txt" || editor_fail "the saved file does not loop forever"
[ "$(grep -c '^  + image #[0-9]* 320x240$' "$W/info.txt")" = 12 ] || editor_fail "a frame is not 320 x 240 at 0,0"
[ "$(grep -c 'delay 0.07s' "$W/info.txt")" = 12 ] || editor_fail "not every frame has delay 0.07s"
echo "editor AVI import: progress shown and gone, twelve rows, untitled, saved under the name asked for"
