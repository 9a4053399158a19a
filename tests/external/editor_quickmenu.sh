#!/bin/bash
# The end mark of the editor's toolbar (build/loomwick on a virtual X display, driven with xdotool and looked at
# with xwininfo): at the window's first size the toolbar wraps its commands onto a second row, so nothing is cut
# off. A right click on the toolbar or on the menu bar opens no window (the editor's bars can be neither closed
# nor customized); a click on the toolbar's end mark (the last 11 columns of its rows) opens one override-redirect
# window, right-aligned with the mark and below it; a click on the main window closes it.
# $1 is the build folder.
# Budget: 60 s
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/lib/editor_check.sh"
editor_begin "${1:-}" xwininfo
source "$HERE/lib/barsdemo_check.sh"

editor_untitled
# The bars are laid out and painted once the screen is still.
wait_for_still "$EDITOR_WORK/ready.png" 20 || editor_fail "the main window did not settle"
read -r wx wy ww wh < <(editor_geometry)
[ -n "$wh" ] || editor_fail "no geometry of the main window"

# The toolbar's two rows lie below the menu bar, from 45 to 97 pixels below the window's top.
before=$(popups)
xdotool mousemove $((wx + ww / 2)) $((wy + 86)) click 3
xdotool mousemove $((wx + ww / 2)) $((wy + 35)) click 3
# The end mark of the toolbar: its last 11 columns, on the rows' right edge.
mark_right=$((wx + ww - 5)) mark_bottom=$((wy + 97))
xdotool mousemove $((mark_right - 6)) $((wy + 71)) click 1
# The clicks are handled in order: once the mark's window shows, the right clicks have had their answer.
read -r quick geometry ux uy < <(new_popup "$before") || editor_fail "a click on the toolbar's end mark showed no window"
added=$(popups | grep -cvxF -f <(printf '%s\n' "$before"))
[ "$added" -eq 1 ] || editor_fail "$added windows opened: the right clicks opened one besides the end mark's"
qw=${geometry%x*}
echo "end mark: window $quick ($geometry+$ux+$uy), the mark's right edge at $mark_right"
[ $((ux + qw)) -ge $((mark_right - 2)) ] && [ $((ux + qw)) -le $((mark_right + 2)) ] ||
    editor_fail "the end mark's window $geometry+$ux+$uy is not right-aligned with the mark at $mark_right"
[ "$uy" -ge $((mark_bottom - 3)) ] && [ "$uy" -le $((mark_bottom + 3)) ] ||
    editor_fail "the end mark's window $geometry+$ux+$uy does not start below the toolbar at $mark_bottom"
echo "the right clicks opened nothing; the end mark opened one window below it"
# A press on the main window outside it closes it.
xdotool mousemove $((wx + ww / 2)) $((wy + wh - 20)) click 1
gone "$quick" || editor_fail "a click on the main window left the end mark's window open"
echo "editor quick menu: as expected"
