#!/bin/bash
# Alt+F4 closes the editor on a virtual X display without a window manager (no desktop to turn the keys into a
# close request: the program itself must), driven with xdotool: tests/data/editor/disposal.gif is opened with
# Ctrl+O (the focus is then on the frame list), and Alt+F4 must end the program by itself, with status 0.
# Alt alone first enters the menu bar, and Escape leaves it, without closing anything.
# $1 is the build folder.
# Budget: 60 s
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
DATA=$(cd "$HERE/../data/editor" && pwd)
source "$HERE/lib/editor_check.sh"
editor_begin "${1:-}"
cp "$DATA/disposal.gif" "$W/disposal.gif"

editor_untitled
editor_open "$W/disposal.gif"
# The menu bar in the top rows of the window, as it is before Alt, once the screen has settled: Alt shows it in
# its keyboard mode, Escape brings it back as it was. The program has handled the keys once the screen shows
# that, and is still running.
read -r wx wy ww _ <<<"$(editor_geometry)"
bar="${ww}x60+$wx+$wy"
wait_for_still "$W/before-alt.png" 20 || editor_fail "the screen did not settle after the file opened"
editor_key alt
wait_for_change "$W/alt.png" "$W/before-alt.png" 20 "$bar" || editor_fail "Alt alone did not enter the menu bar"
editor_key Escape Escape
wait_for_same "$W/escape.png" "$W/before-alt.png" 20 "$bar" || {
    editor_ended && editor_fail "Alt alone ended the program"
    editor_fail "Escape did not leave the menu bar"
}
kill -0 "$EDITOR_PID" 2>/dev/null || editor_fail "Alt alone ended the program"

editor_key alt+F4
editor_wait_exit 20 || editor_fail "the program still runs 20 s after Alt+F4"
[ "$EDITOR_STATUS" = 0 ] || editor_fail "the program ended with status $EDITOR_STATUS"
echo "editor Alt+F4: the program ended"
