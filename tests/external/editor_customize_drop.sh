#!/bin/bash
# A command dragged from the Customize window onto the free part of the editor's toolbar (build/loomwick on a
# virtual X display, driven with xdotool, read by the OCR program tesseract): the end mark's "Add or Remove
# Buttons" > "Customize..." opens the window; on its Commands page, category Tools, "Palette Defaults..." is
# dragged onto the toolbar's second row, right of its last button "Goto First Frame", where no button is; the
# toolbar then shows "Palette Defaults..." after "Goto First Frame", on the same row.
# $1 is the build folder.
# Beside a -j 40 build of the project it used up to 43 s of processor time (every process a check starts costs
# three to four times its quiet price there): the budget leaves a third or more to spare.
# Budget: 120 s
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/lib/editor_check.sh"
editor_begin "${1:-}" xwininfo tesseract
source "$HERE/lib/barsdemo_check.sh"
source "$HERE/lib/bar_drag.sh"
source "$HERE/lib/editor_toolbar.sh"

# dialog_find WORD: where the OCR program reads WORD in the Customize window ($EDITOR_TEXT_PLACE).
dialog_find() {
    local area
    area=$(xdotool getwindowgeometry --shell "$EDITOR_DIALOG" | awk -F= '{ v[$1] = $2 } END { print v["X"], v["Y"], v["WIDTH"], v["HEIGHT"] }')
    EDITOR_TEXT_PSM=11 wait_until 30 editor_text_read_in "$area" "$1" ||
        editor_fail "no \"$1\" read in the Customize window"
}
# dialog_click WORD: a click there.
dialog_click() {
    dialog_find "$1"
    # shellcheck disable=SC2086 # "x y"
    xdotool mousemove $EDITOR_TEXT_PLACE click 1
}

editor_untitled
wait_for_still "$EDITOR_WORK/ready.png" 20 || editor_fail "the main window did not settle"
read -r wx wy ww wh < <(editor_geometry)
LIST_TOP=$(list_top)
[ -n "$LIST_TOP" ] || editor_fail "no frame list found"
wait_until 30 toolbar_reads Goto || editor_fail "the toolbar shows no \"Goto First Frame\""
read -r goto_x goto_y <<<"$EDITOR_TEXT_PLACE"
echo "\"Goto First Frame\", the toolbar's last button, at $goto_x,$goto_y"

find_mark "$LIST_TOP" || editor_fail "no end mark on the toolbar"
open_add_or_remove "$MARK"
click_entry Customize...
editor_wait_window Customize
dialog_click Commands
dialog_click Tools
dialog_find Palette
read -r from_x from_y <<<"$EDITOR_TEXT_PLACE"
# Onto the second row, 250 pixels right of the last button: the toolbar's free part.
bar_drag "$from_x" "$from_y" $((goto_x + 250)) "$goto_y"
wait_until 30 toolbar_reads Palette || editor_fail "the toolbar shows no \"Palette Defaults...\" after the drop"
read -r x y <<<"$EDITOR_TEXT_PLACE"
echo "\"Palette Defaults...\" dropped: at $x,$y"
[ "$x" -gt "$goto_x" ] && [ $((y - goto_y)) -ge -3 ] && [ $((y - goto_y)) -le 3 ] ||
    editor_fail "\"Palette Defaults...\" is not after \"Goto First Frame\" on its row"
editor_dialog_key Escape
editor_wait_gone "$EDITOR_DIALOG"
editor_quit
echo "editor customize drop: as expected"
