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
editor_key alt
editor_key Escape Escape
kill -0 "$EDITOR_PID" 2>/dev/null || editor_fail "Alt alone ended the program"

editor_key alt+F4
editor_wait_exit 20 || editor_fail "the program still runs 20 s after Alt+F4"
[ "$EDITOR_STATUS" = 0 ] || editor_fail "the program ended with status $EDITOR_STATUS"
echo "editor Alt+F4: the program ended"
