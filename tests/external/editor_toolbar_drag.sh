#!/bin/bash
# The editor's toolbar dragged by the user (build/loomwick on a virtual X display): xdotool drags it by its
# grip into the window, where it floats as a top-level window under the pointer and its Open button still
# opens the Open dialog; dragged by its caption back over the top dock it docks again; after a restart it
# sits docked (the editor keeps no bar layout).
# $1 is the build folder.
# Budget: 60 s
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/lib/bar_drag.sh"
source "$HERE/lib/editor_check.sh"
editor_begin "${1:-}" xwininfo

# The top-level windows shown, other than the main window, that hold a point.
window_at_point() {
    editor_ask top
    tr ';' '\n' <<<"$EDITOR_ANSWER" | awk -v px="$1" -v py="$2" -v main="$(printf '%#x' "$EDITOR_WINDOW")" '
        { split($2, size, "x") }
        $1 != main && px >= $3 && px < $3 + size[1] && py >= $4 && py < $4 + size[2] { print $1; exit }'
}
origin() { xwininfo -id "$1" | awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 } END { print x, y }'; }

editor_untitled
# The window has laid out its bars and painted before the grip is pressed.
wait_for_still "$EDITOR_WORK/ready.png" 20 || editor_fail "the main window did not settle"
read -r wx wy < <(origin "$EDITOR_WINDOW")
# The toolbar's grip: below the menu bar, at the left edge of the client area.
gx=$((wx + 9)) gy=$((wy + 58))
tx=$((wx + 180)) ty=$((wy + 340))
bar_drag "$gx" "$gy" "$tx" "$ty"
floating=$(bar_wait_window_at_point 1 "$tx" "$ty") || editor_fail "the toolbar dragged by its grip does not float under the pointer"
read -r fx fy < <(origin "$floating")
echo "dragged off: the toolbar floats as window $floating at $fx,$fy"
# Its Open button, second on the first row of the floating layout.
xdotool mousemove $((fx + 65)) $((fy + 31)) click 1
editor_wait_window "Open" 10 || editor_fail "the floating toolbar's Open button opened no Open dialog"
dialog=$EDITOR_DIALOG
editor_dialog_key Escape
editor_wait_gone "$dialog" 10 || editor_fail "the Open dialog did not close"
echo "the floating toolbar's Open button opens the Open dialog"
bar_drag $((fx + 60)) $((fy + 10)) $((wx + 200)) $((wy + 60))
bar_wait_window_at_point 0 $((wx + 200)) $((wy + 60)) || editor_fail "the toolbar dragged back over the top dock still floats"
echo "dragged back: docked again"
editor_stop
editor_start "$BUILD"
editor_untitled
# The bars are laid out (a bar the program restored floating would show by now) once the screen is still.
wait_for_still "$EDITOR_WORK/restarted.png" 20 || editor_fail "the main window did not settle after the restart"
[ -z "$(window_at_point $((wx + 200)) $((wy + 60)))" ] || editor_fail "the toolbar floats after a restart"
[ -z "$(window_at_point "$tx" "$ty")" ] || editor_fail "a window floats where the toolbar was dragged to, after a restart"
echo "after a restart the toolbar sits docked"
editor_stop
echo "editor toolbar drag: as expected"
