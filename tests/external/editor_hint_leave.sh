#!/bin/bash
# A toolbar hint goes when the pointer leaves the button for somewhere that is no window of the editor, on a
# virtual X display driven with xdotool: the pointer rests on the toolbar's "New" (read by tesseract) until
# its hint shows (a window of the editor titled "New (Ctrl+N)"), then jumps off the main window onto the bare desktop,
# as it does onto another program or a window manager's frame (such as the Preview window's title bar). The
# hint must be gone within 6 s (it stayed up for its full 10 s, the button hot, as no window of the editor
# heard the pointer leave). File, Exit ends the program with status 0.
# The times come from the X server's record (lib/screen_record.sh): the hint's map and unmap and the pointer's
# leave, by the server's clock, however late the check looks. And once the hint has gone the button must show
# its face as before the pointer came (a grab): the fault leaves it hot for good, so a check too slow to leave
# before the hint's own 10 s are up still tells it.
# $1 is the build folder.
# Budget: 60 s
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/lib/editor_check.sh"
source "$HERE/lib/screen_record.sh"
editor_begin "${1:-}" tesseract

editor_untitled
read -r wx wy ww wh <<<"$(editor_geometry)"
wait_until 30 editor_text_read_in "$wx $wy $ww $wh" New || editor_fail "no \"New\" read on the toolbar"
read -r nx ny <<<"$EDITOR_TEXT_PLACE"
# The button's face before the pointer comes: a box around the caption.
face="40x30+$((nx - 20))+$((ny - 15))"
editor_grab "$W/cold.png"
screen_record_start "$W/hint.rec" || editor_fail "the screen record did not start: $(cat "$W/hint.rec.err")"
# hint_mapped: the hint's window (an override-redirect window titled "New (Ctrl+N)") mapped: "ID T" in $HINT.
hint_mapped() {
    HINT=$(awk '$2 == "map" && $8 == "override" && $9 == "New" && $10 == "(Ctrl+N)" && $11 == "" { print $3, $1; exit }' \
        "$W/hint.rec")
    [ -n "$HINT" ]
}
# hint_unmapped: the time the hint's window was unmapped after its map, in $UNMAPPED.
hint_unmapped() {
    UNMAPPED=$(awk -v id="$hint_id" -v at="$map_at" '$1 >= at && $2 == "unmap" && $3 == id { print $1; exit }' "$W/hint.rec")
    [ -n "$UNMAPPED" ]
}
# Two moves: the first enters the button, the second rests on it.
xdotool mousemove "$nx" "$ny"
xdotool mousemove $((nx + 1)) "$ny"
wait_until 10 hint_mapped || editor_fail "no hint showed over the toolbar's New"
read -r hint_id map_at <<<"$HINT"
# Off every window of the editor in one jump: below and right of the main window.
off_x=$((wx + ww + 40)) off_y=$((wy + wh + 40))
xdotool mousemove "$off_x" "$off_y"
# The hint goes by itself 10 s after its map at the latest; the wait is longer.
wait_until 20 hint_unmapped || editor_fail "the hint stayed up after the pointer left the editor"
wait_for_same "$W/left.png" "$W/cold.png" 10 "$face" || editor_fail "the button stayed hot after the pointer left the editor"
screen_record_stop || editor_fail "the screen record failed"
leave_at=$(awk -v at="$map_at" -v x="$off_x" -v y="$off_y" '$1 >= at && $2 == "motion" && $3 == x && $4 == y { print $1; exit }' \
    "$W/hint.rec")
[ -n "$leave_at" ] || editor_fail "the record holds no move of the pointer off the editor"
echo "the hint mapped at $map_at ms, the pointer left at $leave_at ms, the hint went at $UNMAPPED ms (server time)"
# The limit is what is checked: 6 s leaves a machine five times busier than its cores room to hide the hint,
# and lies well below the 10 s the fault keeps it.
[ $((UNMAPPED - leave_at)) -lt 6000 ] ||
    editor_fail "the hint stayed up $((UNMAPPED - leave_at)) ms after the pointer left the editor"
editor_quit
echo "editor hint leave: a toolbar hint went when the pointer left the editor's windows"
