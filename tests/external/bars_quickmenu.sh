#!/bin/bash
# The toolbars popup of tools/barsdemo on a virtual X display, driven with xdotool and looked at with xwininfo:
# - A right click on the top dock, right of its toolbars, opens a new override-redirect window at the pointer;
#   the demo prints it as the "toolbars" menu with one entry per closable bar that is not the main menu bar
#   ("Tools", "Frames", "Edits"), then "&Customize...".
# - A click on "Frames" closes the popup and hides the floating toolbar "Frames" (its window is no longer
#   viewable).
# - A right click on the docked toolbar opens the popup at the pointer as well; Escape closes it.
# - With a form 260 pixels wide the docked toolbar is cut off: a click on its end mark opens a popup whose top
#   edge is the mark's bottom and right edge the mark's right, listing the commands the toolbar has no room for
#   (those the demo printed without a rectangle) and "&Add or Remove Buttons", inside the window. Its sub-menu
#   holds one check per command. A click on the check "miLoop", then Down and Return (on "miSave"), hide those
#   commands and leave both menus open; Escape closes them, and on alt+F4 the demo prints the toolbar "Tools"
#   hiding miLoop and miSave.
# $1 is the build folder.
# Budget: 40 s
set -u
BUILD=${1:?build folder}
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/lib/xvfb.sh"
source "$HERE/lib/barsdemo_check.sh"
barsdemo_need "$BUILD"
barsdemo_setup
OUT=$BARS_WORK/demo.out

xvfb_start "${BARS_W}x${BARS_H}x24" || exit 1
barsdemo_start
barsdemo_find_form

read -r fx fy fw fh < <(barsdemo_rect window floating "$OUT")
floating=$(barsdemo_wait_window_at "$fx" "$fy" "$fw" "$fh")
[ -n "$floating" ] || barsdemo_fail "no viewable window at the floating toolbar's ${fw}x$fh+$fx+$fy"

# A right click on the top dock, between the docked toolbar's right end and the form's right edge.
read -r cx cy cw ch < <(barsdemo_rect window form "$OUT")
read -r dx dy dw dh < <(barsdemo_rect window docked "$OUT")
px=$((cx + cw - 30)) py=$((dy + dh / 2))
[ "$px" -gt $((dx + dw)) ] || barsdemo_fail "the docked toolbar reaches the form's right edge: no dock to click"
before=$(popups)
xdotool mousemove "$px" "$py" click 3
read -r popup geometry ux uy < <(new_popup "$before") || barsdemo_fail "a right click on the dock showed no popup"
[ "$ux" -eq "$px" ] && [ "$uy" -eq "$py" ] || barsdemo_fail "the toolbars popup is at $ux,$uy, not at the pointer $px,$py"
barsdemo_wait_line '^entry toolbars/&Customize\.\.\. ' || barsdemo_fail "the demo reported no toolbars popup"
entries=$(sed -n 's|^entry toolbars/\(.*\) -\?[0-9]*,-\?[0-9]* [0-9]*x[0-9]*$|\1|p' "$OUT" | paste -sd '|')
[ "$entries" = "Tools|Frames|Edits|&Customize..." ] || barsdemo_fail "the toolbars popup lists $entries"
echo "right click on the dock: popup $popup ($geometry) at the pointer, entries $entries"

# A click on "Frames" hides the floating toolbar.
read -r ex ey ew eh < <(barsdemo_rect entry toolbars/Frames "$OUT")
xdotool mousemove $((ex + ew / 2)) $((ey + eh / 2))
barsdemo_wait_line '^entry toolbars/Frames ' 1
xdotool click 1
gone "$popup" || barsdemo_fail "the toolbars popup stayed after its entry ran"
gone "$floating" || barsdemo_fail "the floating toolbar $floating is still viewable after \"Frames\""
echo "Frames: the popup closed and the floating toolbar $floating is hidden"

# A right click on the docked toolbar itself opens it too.
before=$(popups)
xdotool mousemove $((dx + dw - 4)) "$py" click 3
read -r popup geometry ux uy < <(new_popup "$before") || barsdemo_fail "a right click on the toolbar showed no popup"
[ "$ux" -eq $((dx + dw - 4)) ] && [ "$uy" -eq "$py" ] || barsdemo_fail "the toolbars popup is at $ux,$uy, not at the pointer"
xdotool key Escape
gone "$popup" || barsdemo_fail "Escape left the toolbars popup open"
echo "right click on the toolbar: popup $popup at the pointer; Escape closed it"

# A narrow form cuts the docked toolbar off at its end mark.
barsdemo_stop
barsdemo_start --width 260
barsdemo_find_form
read -r cx cy cw ch < <(barsdemo_rect window form "$OUT")
read -r mx my mw mh < <(barsdemo_rect mark docked "$OUT")
[ -n "${mw:-}" ] || barsdemo_fail "the demo printed no end mark of the docked toolbar"
cut=$(sed -n 's/^button \(mi[A-Za-z]*\) -\?[0-9]*,-\?[0-9]* 0x0$/\1/p' "$OUT" | paste -sd '|')
[ -n "$cut" ] || barsdemo_fail "at 260 pixels the docked toolbar shows every command"
before=$(popups)
xdotool mousemove $((mx + mw / 2)) $((my + mh / 2)) click 1
read -r quick geometry ux uy < <(new_popup "$before") || barsdemo_fail "a click on the end mark showed no popup"
qw=${geometry%x*}
[ "$uy" -eq $((my + mh)) ] && [ $((ux + qw)) -eq $((mx + mw)) ] ||
    barsdemo_fail "the quick menu $geometry+$ux+$uy is not below the mark $mw x $mh+$mx+$my, right-aligned"
barsdemo_wait_line '^entry quick/&Add or Remove Buttons ' || barsdemo_fail "the demo reported no quick menu"
entries=$(sed -n 's|^entry quick/\(.*\) -\?[0-9]*,-\?[0-9]* [0-9]*x[0-9]*$|\1|p' "$OUT" | paste -sd '|')
[ "$entries" = "$cut|&Add or Remove Buttons" ] || barsdemo_fail "the quick menu lists $entries, the toolbar cuts off $cut"
echo "end mark: popup $quick ($geometry+$ux+$uy) below the mark, entries $entries"

# The sub-menu: one check per command of the toolbar.
read -r ex ey ew eh < <(barsdemo_rect entry "quick/&Add or Remove Buttons" "$OUT")
qh=${geometry#*x}
[ "$ex" -ge "$ux" ] && [ "$ey" -ge "$uy" ] && [ $((ex + ew)) -le $((ux + qw)) ] && [ $((ey + eh)) -le $((uy + qh)) ] ||
    barsdemo_fail "\"Add or Remove Buttons\" at ${ew}x$eh+$ex+$ey lies outside the quick menu $geometry+$ux+$uy"
xdotool mousemove $((ex + ew / 2)) $((ey + eh / 2)) click 1
barsdemo_wait_line '^entry buttons/miAbout ' 10 || barsdemo_fail "\"Add or Remove Buttons\" opened no sub-menu"
checks=$(sed -n 's|^entry buttons/\(mi[A-Za-z]*\) .*|\1|p' "$OUT" | paste -sd '|')
[ "$checks" = "miNew|miLoop|miSave|miAbout" ] || barsdemo_fail "the sub-menu's checks are $checks"
echo "Add or Remove Buttons: a sub-menu of the checks $checks"
# A click on the check "miLoop" hides the command and leaves both menus open; Return on the selected check
# below it ("miSave") hides that one too.
read -r lx ly lw lh < <(barsdemo_rect entry buttons/miLoop "$OUT")
xdotool mousemove $((lx + lw / 2)) $((ly + lh / 2)) click 1
xdotool key Down Return
xdotool key Escape
wait_until 10 grep -q '^closed buttons$' "$OUT" || barsdemo_fail "the checks closed the sub-menu or Escape left it open"
barsdemo_viewable "$quick" || barsdemo_fail "a check closed the quick menu"
xdotool key Escape
gone "$quick" || barsdemo_fail "Escape left the quick menu open"
echo "Escape closed the sub-menu and the quick menu"
focus_form
xdotool key alt+F4
barsdemo_wait_line '^hiddenlinks Tools' 20 || barsdemo_fail "alt+F4 did not end the demo"
hidden=$(sed -n 's/^hiddenlinks Tools\( \|$\)//p' "$OUT")
[ "$hidden" = "miLoop miSave" ] || barsdemo_fail "the toolbar hides \"$hidden\", not miLoop and miSave"
echo "the checks hid $hidden"
echo "PASS"
