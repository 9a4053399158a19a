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
#   hiding miLoop and miSave. Grabs of the sub-menu's window (ImageMagick's import) show miLoop's check cell as
#   the Flat painter draws a shown command's before the click and a hidden one's after it, the sub-menu still
#   viewable (xwininfo), and the command's own glyph (the demo's green square) beside the cell both times.
# - The same sub-menu drawn by the Enhanced painter (the Standard painter's items, with a quick menu): miLoop's
#   check cell is sunken (button shadow along its top and left edges, button highlight along its bottom and right
#   ones) beside the command's glyph, and flat in the menu's button face after a click (the pointer moved on to
#   another entry), the glyph still beside it.
# Usage: bars_quickmenu.sh BUILD_DIR [PART]: PART "popup" (the toolbars popup), "flat" or "enhanced" (the end
# mark's menu in that painter), each an entry of its own for CTest; without it the script does all three.
# Budget: 90 s
# Parts: popup flat enhanced
set -u
BUILD=${1:?build folder}
part=${2:-}
# want PART: whether this run checks that part.
want() { [[ -z $part || $part == "$1" ]]; }
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/lib/xvfb.sh"
source "$HERE/lib/barsdemo_check.sh"
barsdemo_need "$BUILD"
barsdemo_setup
OUT=$BARS_WORK/demo.out

xvfb_start "${BARS_W}x${BARS_H}x24" || exit 1
if want popup; then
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
    barsdemo_stop
fi

# open_quick_menu STYLE: a narrow form cuts the docked toolbar off at its end mark; the bars draw with the
# painter of STYLE in the classic system colours, whose check cells the grabs below are checked against. A click
# on the mark opens the quick menu, a click on "Add or Remove Buttons" its sub-menu; sets quick (the menu's
# window), sub (the sub-menu's), lx ly lw lh (miLoop's entry on the screen) and kx ky ks (its check cell in the
# sub-menu's window).
open_quick_menu() {
    LOOMWICK_THEME=classic barsdemo_start --width 260 --style "$1"
    barsdemo_find_form
    read -r cx cy cw ch < <(barsdemo_rect window form "$OUT")
    read -r mx my mw mh < <(barsdemo_rect mark docked "$OUT")
    [ -n "${mw:-}" ] || barsdemo_fail "the demo printed no end mark of the docked toolbar"
    cut=$(sed -n 's/^button \(mi[A-Za-z]*\) -\?[0-9]*,-\?[0-9]* 0x0$/\1/p' "$OUT" | paste -sd '|')
    [ -n "$cut" ] || barsdemo_fail "at 260 pixels the docked toolbar shows every command"
    before=$(popups)
    xdotool mousemove $((mx + mw / 2)) $((my + mh / 2)) click 1
    # The Flat painter's menus cast shadows, thin override-redirect windows of their own: the menu is the new popup
    # wider and higher than a shadow whose top is the mark's bottom (the mark's hint, a popup too, may come up
    # below the pointer before the menu does on a busy machine).
    new_menu() {
        BARS_NEW_POPUP=$(popups | grep -vxF -f <(printf '%s\n' "$before") |
            awk -v top=$((my + mh)) '{ split($2, s, "x") } s[1] > 8 && s[2] > 8 && $4 == top { print; exit }')
        [ -n "$BARS_NEW_POPUP" ]
}
wait_until 20 new_menu ||
    barsdemo_fail "a click on the end mark showed no popup below it; new popups: $(popups | grep -vxF -f <(printf '%s\n' "$before") | paste -sd ';')"
read -r quick geometry ux uy <<<"$BARS_NEW_POPUP"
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
read -r lx ly lw lh < <(barsdemo_rect entry buttons/miLoop "$OUT")
read -r sx sy sw sh < <(barsdemo_rect menu buttons "$OUT")
sub=$(barsdemo_wait_window_at "$sx" "$sy" "$sw" "$sh")
[ -n "$sub" ] || barsdemo_fail "no viewable window at the sub-menu's ${sw}x$sh+$sx+$sy"
kx=$((lx - sx)) ky=$((ly - sy)) ks=$lh
}
# cell_is POINTS COLOUR: a grab of the sub-menu's window (import, in $BARS_WORK/sub.png) has COLOUR at every
# point "X,Y" of POINTS; the first that has not in $CELL_SEEN.
cell_is() {
    local at rgb
    import -window "$sub" "$BARS_WORK/sub.png" 2>/dev/null || { CELL_SEEN="no grab of $sub"; return 1; }
    for at in $1; do
        rgb=$(convert "$BARS_WORK/sub.png" -crop "1x1+${at%,*}+${at#*,}" -depth 8 rgb:- 2>/dev/null |
            od -An -tu1 | awk '{ printf "%d,%d,%d", $1, $2, $3 }')
        [ "$rgb" = "$2" ] || { CELL_SEEN="$rgb at $at"; return 1; }
    done
}
# miLoop's glyph is a green square (0,192,0) in an olive border.
GLYPH=0,192,0

if want flat; then
    open_quick_menu flat
    # The check cell is the square at the entry's left, as high as the entry. The Flat painter draws it, for a command
    # the toolbar shows, framed in the highlight colour with a 2-pixel column right of it in the selection colour
    # (button face -2 %, highlight 30 %, window 72 %, each term rounded); for a hidden one, framed in the menu's
    # window colour. The classic colours: face 212,208,200, highlight 10,36,106, window 255,255,255.
    HIGHLIGHT=10,36,106 WINDOW=255,255,255
    SELECTION=$(awk 'function md(a, b) { p = a * b; q = int((p < 0 ? -p : p) / 100 + 0.5); return p < 0 ? -q : q }
        BEGIN { split("212,208,200", f, ","); split("10,36,106", h, ","); split("255,255,255", w, ",")
            for (i = 1; i <= 3; i++) { c = md(f[i], -2) + md(h[i], 30) + md(w[i], 72); c = c < 0 ? 0 : c > 255 ? 255 : c
                printf "%s%d", (i > 1 ? "," : ""), c } }')
    # The cell's corner and edge middles, and the column right of it, in the window's own coordinates.
    ring="$kx,$ky $((kx + ks / 2)),$ky $((kx + ks - 1)),$((ky + ks / 2)) $((kx + ks / 2)),$((ky + ks - 1)) $kx,$((ky + ks / 2))"
    column="$((kx + ks)),$((ky + ks / 2)) $((kx + ks + 1)),$((ky + ks / 2))"
    # The entry's button lies right of the cell: its glyph square is as high as the row less its 1-pixel ring, and
    # the glyph is centred in it (hot under the pointer, so neither lightened nor moved off its centre).
    glyph="$((kx + ks + 1 + (ks - 2) / 2)),$((ky + 1 + (ks - 2) / 2))"
    cell_checked() { cell_is "$ring" "$HIGHLIGHT" && cell_is "$column" "$SELECTION"; }
    # A click on the check "miLoop" hides the command and leaves both menus open; Return on the selected check
    # below it ("miSave") hides that one too.
    xdotool mousemove $((lx + lw / 2)) $((ly + lh / 2))
    wait_until 10 cell_checked ||
        barsdemo_fail "miLoop's check cell is not drawn checked ($HIGHLIGHT frame, $SELECTION column): $CELL_SEEN"
    cell_is "$glyph" "$GLYPH" || barsdemo_fail "miLoop's glyph is not beside its checked cell: $CELL_SEEN"
    xdotool click 1
    wait_until 10 cell_is "$ring" "$WINDOW" ||
        barsdemo_fail "after the click miLoop's check cell is not framed in $WINDOW: $CELL_SEEN"
    cell_is "$glyph" "$GLYPH" || barsdemo_fail "after the click miLoop's glyph is not beside its cell: $CELL_SEEN"
    barsdemo_viewable "$sub" || barsdemo_fail "the click on miLoop's check closed the sub-menu"
    echo "the click on miLoop's check redrew its cell from checked to unchecked beside the glyph"
    echo "the sub-menu $sub stays open"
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
    barsdemo_stop
fi

if want enhanced; then
    open_quick_menu enhanced
    # The Standard painter's cell of a shown command: a sunken outer edge round the square, in the classic button
    # shadow and highlight; the glyph centred in the square of the row's height right of the cell.
    FACE=212,208,200 SHADOW=128,128,128 LIGHT=255,255,255
    upper="$kx,$((ky + ks / 2)) $((kx + ks / 2)),$ky"
    lower="$((kx + ks - 1)),$((ky + ks / 2)) $((kx + ks / 2)),$((ky + ks - 1))"
    glyph="$((kx + ks + ks / 2)),$((ky + ks / 2))"
    cell_sunken() { cell_is "$upper" "$SHADOW" && cell_is "$lower" "$LIGHT" && cell_is "$glyph" "$GLYPH"; }
    wait_until 10 cell_sunken || barsdemo_fail "miLoop's cell is not sunken beside its glyph: $CELL_SEEN"
    # The click hides the command; the pointer then moves on to miAbout, whose row becomes the hot one.
    xdotool mousemove $((lx + lw / 2)) $((ly + lh / 2)) click 1
    read -r ax ay aw ah < <(barsdemo_rect entry buttons/miAbout "$OUT")
    xdotool mousemove $((ax + aw / 2)) $((ay + ah / 2))
    cell_flat() { cell_is "$upper $lower" "$FACE" && cell_is "$glyph" "$GLYPH"; }
    wait_until 10 cell_flat || barsdemo_fail "after the click miLoop's cell is not flat beside its glyph: $CELL_SEEN"
    echo "Enhanced: miLoop's sunken check cell beside its glyph, flat after the click"
    barsdemo_stop
fi
echo "PASS"
