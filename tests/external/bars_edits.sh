#!/bin/bash
# The command bars' window items on a virtual X display: tools/barsdemo's second toolbar (an edit item edName
# and a combo cbPick of one, two and three) and the numbered list of recent files at the end of its File menu,
# driven with xdotool, looked at with xwininfo and ImageMagick, against its own render on the headless screen
# with the combo's list open (--render --drop cbPick).
# - A click into the edit selects its text (the selection colour shows there), "hello" typed and Return: the
#   demo prints "edit hello".
# - A click on the combo's button: a new override-redirect window shows at the render's list bounds, just below
#   the combo; a grab equals the render at the centre of each entry; a click on the third entry prints
#   "combo 2" and the list goes.
# - Alt+F shows the list's entries in the File menu (liRecent.0, liRecent.1); a click on the second prints
#   "list 1".
# $1 is the build folder.
# Budget: 90 s
set -u
BUILD=${1:?build folder}
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/lib/xvfb.sh"
source "$HERE/lib/barsdemo_check.sh"
barsdemo_need "$BUILD"
barsdemo_setup
OUT=$BARS_WORK/demo.out
# The selection colour of the classic scheme the demo shows (clHighlight).
HOT=10,36,106

barsdemo_render drop --drop cbPick
RENDER=$BARS_WORK/drop.out
xvfb_start "${BARS_W}x${BARS_H}x24" || exit 1
barsdemo_start
barsdemo_same_places drop

barsdemo_find_form

# The edit: a click into it, "hello", Return.
focus_form
read -r ex ey ew eh < <(barsdemo_rect button edName "$OUT")
xdotool mousemove $((ex + 10)) $((ey + eh / 2)) click 1
# The click gives the edit the keyboard and selects its text, which the typing replaces.
barsdemo_wait_colour "$HOT" 50 "$ex" "$ey" "$ew" "$eh" || barsdemo_fail "a click into the edit selected no text"
xdotool type --delay 30 hello
xdotool key Return
barsdemo_wait_line '^edit hello$' || barsdemo_fail "typing hello and Return printed no \"edit hello\""
echo "edit: hello typed and committed"

# The combo's button: its list below it, as the render shows it.
read -r cx cy cw ch < <(barsdemo_rect button cbPick "$OUT")
read -r lx ly lw lh < <(barsdemo_rect list cbPick "$RENDER")
[ -n "$lx" ] || barsdemo_fail "the render printed no list"
[ "$lx" -eq "$cx" ] && [ "$ly" -eq $((cy + ch)) ] || barsdemo_fail "the render's list is at $lx,$ly, not below the combo"
before=$(popups)
xdotool mousemove $((cx + cw - 5)) $((cy + ch / 2)) click 1
read -r list geometry px py < <(new_popup "$before") || barsdemo_fail "a click on the combo's button showed no list"
[ "$geometry $px $py" = "${lw}x$lh $lx $ly" ] ||
    barsdemo_fail "the list is ${geometry}+$px+$py, the render's ${lw}x$lh+$lx+$ly"
echo "combo: list $list at ${geometry}+$px+$py, below the combo"
xdotool mousemove "$BARS_PX" "$BARS_PY"
barsdemo_compare_pixels drop "cbPick/"
[ "$BARS_POINTS" -eq 3 ] || barsdemo_fail "the render printed $BARS_POINTS entry points"
echo "pixels: the grab equals the render at the 3 entries' centres"
read -r _ _ xy _ < <(grep '^point cbPick/2 ' "$RENDER")
xdotool mousemove "${xy%,*}" "${xy#*,}"
# The entry under the pointer becomes the list's selected one: the click chooses it once its row, 9 pixels
# around the centre across the list, is mostly in the selection colour.
barsdemo_wait_colour "$HOT" $((lw * 9 / 2)) "$lx" $((${xy#*,} - 4)) "$lw" 9 ||
    barsdemo_fail "the pointer on the third entry did not select it"
xdotool click 1
barsdemo_wait_line '^combo 2$' || barsdemo_fail "a click on the third entry printed no \"combo 2\""
gone "$list" || barsdemo_fail "the list stayed after an entry was chosen"
echo "combo: the third entry chosen, index 2"
xdotool mousemove "$BARS_PX" "$BARS_PY"

# The File menu's numbered list.
focus_form
xdotool key alt+f
barsdemo_wait_line '^entry siFile/liRecent\.1 ' || barsdemo_fail "the File menu shows no entries of the list"
read -r rx ry rw rh < <(barsdemo_rect entry siFile/liRecent.1 "$OUT")
xdotool mousemove $((rx + rw / 2)) $((ry + rh / 2))
barsdemo_wait_colour "$HOT" $((rw * rh / 2)) "$rx" "$ry" "$rw" "$rh" ||
    barsdemo_fail "the pointer on the list's second entry did not select it"
xdotool click 1
barsdemo_wait_line '^list 1$' || barsdemo_fail "a click on the list's second entry printed no \"list 1\""
echo "menu: the list's second entry chosen, index 1"
barsdemo_stop
echo "bars edits: edit, combo and numbered list as expected"
