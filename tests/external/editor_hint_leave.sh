#!/bin/bash
# A toolbar hint goes when the pointer leaves the button for somewhere that is no window of the editor, on a
# virtual X display driven with xdotool: the pointer rests on the toolbar's "New" (read by tesseract) until
# its hint shows (a window of the editor titled "New (Ctrl+N)"), then jumps off the main window onto the bare desktop,
# as it does onto another program or a window manager's frame (such as the Preview window's title bar). The
# hint must be gone within 6 s (it stayed up for its full 10 s, the button hot, as no window of the editor
# heard the pointer leave). File, Exit ends the program with status 0.
# $1 is the build folder.
# Budget: 60 s
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/lib/editor_check.sh"
editor_begin "${1:-}" tesseract

editor_untitled
read -r wx wy ww wh <<<"$(editor_geometry)"
wait_until 30 editor_text_read_in "$wx $wy $ww $wh" New || editor_fail "no \"New\" read on the toolbar"
read -r nx ny <<<"$EDITOR_TEXT_PLACE"
# hint_shown: a visible window of the editor's titled "New (Ctrl+N)" (the hint window's title is its text).
hint_shown() {
    local id pid viewable override name
    questions_windows
    while read -r id pid viewable override name; do
        [ "$pid" = "$EDITOR_PID" ] && [ "$viewable" = yes ] && [ "$name" = "New (Ctrl+N)" ] && return 0
    done <<<"$QUESTIONS_WINDOWS"
    return 1
}
# Two moves: the first enters the button, the second rests on it.
xdotool mousemove "$nx" "$ny"
xdotool mousemove $((nx + 1)) "$ny"
wait_until 10 hint_shown || editor_fail "no hint showed over the toolbar's New"
# Off every window of the editor in one jump: below and right of the main window.
xdotool mousemove $((wx + ww + 40)) $((wy + wh + 40))
# The limit is what is checked, so it is not stretched (lib/wait.sh's wait_within): 6 s leaves a machine
# five times busier than its cores room to hide the hint, and lies well below the 10 s the fault keeps it.
wait_within 6 eval '! hint_shown' || editor_fail "the hint stayed up 6 s after the pointer left the editor"
editor_quit
echo "editor hint leave: a toolbar hint went when the pointer left the editor's windows"
