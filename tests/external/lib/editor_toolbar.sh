# The editor's toolbar and the menus of its end mark, for the checks that drive them (sourced after
# lib/editor_check.sh and lib/barsdemo_check.sh, with the main window's "$wx $wy $ww $wh" read):
#
#     top=$(list_top)                  # where the frame list's body starts: it moves with the toolbar's rows
#     wait_until 20 list_top_is -le 200   # until it starts that high ($LIST_TOP)
#     LIST_TOP=$top; toolbar_reads New # whether the OCR program reads a word in the toolbar's rows
#     find_mark "$top"                 # the end mark: "x y" in $MARK
#     open_add_or_remove "$MARK"       # the end mark, then "Add or Remove Buttons": the sub-menu's area in $MENU
#     click_entry Toggle               # a click on the entry of that sub-menu whose caption holds the word

# list_top: where the frame list's white body starts: the first run of five white pixels down a column of the
# main window's left part (the bars' edges are white lines of a pixel or two).
list_top() {
    editor_grab "$EDITOR_WORK/list.png"
    convert "$EDITOR_WORK/list.png" -crop "1x$((wh - 40))+$((wx + 200))+$((wy + 40))" +repage -depth 8 txt:- |
        awk -F'[,: ]+' -v top=$((wy + 40)) '/#FFFFFF/ { if (++run == 5) { print top + $2 - 4; exit } next } { run = 0 }'
}

# list_top_is OP Y: whether a fresh list_top (kept in $LIST_TOP) compares so with Y ("-le 200").
list_top_is() {
    LIST_TOP=$(list_top)
    [ -n "$LIST_TOP" ] && [ "$LIST_TOP" "$1" "$2" ]
}

# toolbar_reads WORD: whether the OCR program reads WORD in the toolbar's rows, between the menu bar and the
# list's header (20 pixels high) above LIST_TOP.
toolbar_reads() {
    editor_text_read_in "$wx $((wy + 44)) $ww $((LIST_TOP - wy - 66))" "$1"
}

# find_mark LIST_TOP: the toolbar's end mark, whose arrow is the rightmost black of the toolbar's rows (below
# the menu bar, above the list's header, 20 pixels high); "x y" in $MARK.
find_mark() {
    editor_grab "$EDITOR_WORK/mark.png"
    MARK=$(convert "$EDITOR_WORK/mark.png" -crop "${ww}x$(($1 - wy - 66))+$wx+$((wy + 44))" +repage -depth 8 txt:- |
        awk -F'[,: ]+' -v x="$wx" -v y=$((wy + 44)) '/#000000/ && $1 >= best { best = $1; row = $2 }
            END { if (best) print x + best, y + row }')
    [ -n "$MARK" ]
}

# open_add_or_remove "X Y": a click on the end mark there, then on "Add or Remove Buttons" in the window it
# opens; the sub-menu of check entries shows: its area "X Y W H" in $MENU.
open_add_or_remove() {
    local before quick geometry w h x y
    before=$(popups)
    # shellcheck disable=SC2086 # "x y"
    xdotool mousemove $1 click 1
    quick=$(new_popup "$before") || editor_fail "a click on the end mark opened no window"
    read -r _ geometry x y <<<"$quick"
    w=${geometry%x*} h=${geometry#*x}
    before=$(popups)
    xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 1
    read -r _ geometry x y <<<"$(new_popup "$before")" || editor_fail "\"Add or Remove Buttons\" opened no menu"
    MENU="$x $y ${geometry%x*} ${geometry#*x}"
}

# click_entry WORD: clicks the entry of the open sub-menu whose caption holds WORD.
click_entry() {
    wait_until 30 editor_text_read_in "$MENU" "$1" || editor_fail "no \"$1\" read in the sub-menu"
    # shellcheck disable=SC2086 # "x y"
    xdotool mousemove $EDITOR_TEXT_PLACE click 1
}

# popups: the viewable override-redirect windows on the root window (menus), "ID WxH X Y" a line, asked of the
# helper (lib/barsdemo_check.sh's popups asks xwininfo about every top-level window).
popups() {
    editor_ask popups
    [ -z "$EDITOR_ANSWER" ] || printf '%s\n' "${EDITOR_ANSWER//;/$'\n'}"
}

# toolbar_no_popups: whether no menu of the program shows.
toolbar_no_popups() { [ -z "$(popups)" ]; }
