#!/bin/bash
# The end mark of the editor's toolbar (build/loomwick on a virtual X display, driven with xdotool and looked at
# with xwininfo): at the window's first size the toolbar wraps its commands onto a second row, so nothing is cut
# off. A right click on the toolbar or on the menu bar opens no window (the editor's bars can be neither closed
# nor customized; a hint may show), in particular none at the pointer; a click on the toolbar's end mark (the last
# 11 columns of its rows) opens an override-redirect window, right-aligned with the mark and below it, in which
# the OCR program reads "Add or Remove Buttons"; a click on the main window closes it.
# The windows the clicks opened are those the X server's record (lib/screen_record.sh) says were mapped: one a
# right click opened and the next click closed counts too.
# $1 is the build folder.
# Budget: 60 s
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/lib/editor_check.sh"
editor_begin "${1:-}" xwininfo tesseract
source "$HERE/lib/barsdemo_check.sh"
source "$HERE/lib/editor_toolbar.sh"
source "$HERE/lib/screen_record.sh"

# popup_reads TEXT: whether the OCR program reads TEXT in a fresh grab of the end mark's window alone.
popup_reads() {
    editor_grab "$EDITOR_WORK/popup.png"
    convert "$EDITOR_WORK/popup.png" -crop "$geometry+$ux+$uy" +repage -colorspace gray -resize 300% \
        "$EDITOR_WORK/popup-big.png" 2>/dev/null &&
        OMP_THREAD_LIMIT=1 tesseract "$EDITOR_WORK/popup-big.png" stdout 2>/dev/null | grep -qF "$1"
}

# mark_window_shown: whether a new override-redirect window lies right-aligned with the end mark (within two
# pixels) and starts below the toolbar (within three); "ID WxH X Y" in $MARK_WINDOW.
mark_window_shown() {
    MARK_WINDOW=$(popups | grep -vxF -f <(printf '%s\n' "$before") |
        awk -v r="$mark_right" -v b="$mark_bottom" '{ w = $2; sub(/x.*/, "", w); d = $3 + w - r; e = $4 - b }
            d >= -2 && d <= 2 && e >= -3 && e <= 3 { print; exit }')
    [ -n "$MARK_WINDOW" ]
}

editor_untitled
# The bars are laid out and painted once the screen is still.
wait_for_still "$EDITOR_WORK/ready.png" 20 || editor_fail "the main window did not settle"
read -r wx wy ww wh < <(editor_geometry)
[ -n "$wh" ] || editor_fail "no geometry of the main window"

# The toolbar's two rows lie below the menu bar, from 45 to 97 pixels below the window's top.
before=$(popups)
screen_record_start "$EDITOR_WORK/clicks.rec" || editor_fail "the screen record did not start: $(cat "$EDITOR_WORK/clicks.rec.err")"
xdotool mousemove $((wx + ww / 2)) $((wy + 86)) click 3
xdotool mousemove $((wx + ww / 2)) $((wy + 35)) click 3
# The end mark of the toolbar: its last 11 columns, on the rows' right edge.
mark_right=$((wx + ww - 5)) mark_bottom=$((wy + 97))
xdotool mousemove $((mark_right - 6)) $((wy + 71)) click 1
# The clicks are handled in order: once the mark's window shows, the right clicks have had their answer. A hint
# may show beside the pointer meanwhile.
wait_until 20 mark_window_shown ||
    editor_fail "a click on the toolbar's end mark showed no window below it: $(popups | tr '\n' '|')"
read -r quick geometry ux uy <<<"$MARK_WINDOW"
echo "end mark: window $quick ($geometry+$ux+$uy), the mark's right edge at $mark_right"
popups | grep -vxF -f <(printf '%s\n' "$before") |
    awk -v a="$((wx + ww / 2)) $((wy + 86))" -v b="$((wx + ww / 2)) $((wy + 35))" \
        '($3 " " $4) == a || ($3 " " $4) == b { bad = 1 } END { exit !bad }' &&
    editor_fail "a right click opened a window at the pointer: $(popups | tr '\n' '|')"
screen_record_stop || editor_fail "the screen record failed"
at_pointer=$(awk -v a="$((wx + ww / 2)) $((wy + 86))" -v b="$((wx + ww / 2)) $((wy + 35))" \
    '$2 == "map" && (($4 " " $5) == a || ($4 " " $5) == b) { print $3, $6 "x" $7, $4, $5, $9 }' "$EDITOR_WORK/clicks.rec")
[ -z "$at_pointer" ] || editor_fail "a right click mapped a window at the pointer: $at_pointer"
wait_until 30 popup_reads "Add or Remove Buttons" ||
    editor_fail "no \"Add or Remove Buttons\" read in the end mark's window"
echo "the right clicks opened nothing; the end mark's window lists \"Add or Remove Buttons\""
# A press on the main window outside it closes it.
xdotool mousemove $((wx + ww / 2)) $((wy + wh - 20)) click 1
gone "$quick" || editor_fail "a click on the main window left the end mark's window open"
echo "editor quick menu: as expected"
