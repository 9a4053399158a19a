#!/bin/bash
# The frame list's vertical scroll bar follows the rows, on a virtual X display driven with xdotool: a
# 60-frame GIF made by ImageMagick is opened with Ctrl+O and, without any scrolling, the strip right of the
# selected row (the first, drawn in the selection colour up to the list's inner edge) must show the bar: its
# face colour down most of the list and the thumb's dark shadow. A 3-frame GIF opened next must leave no bar,
# thumb or arrow behind: the same strip is white from the first row down to the list's bottom. File, Exit ends the program with status 0.
# $1 is the build folder.
# Budget: 90 s
set -u
source "$(dirname "$0")/lib/editor_check.sh"
editor_begin "${1:-}"
convert -delay 10 -size 8x8 xc:red xc:blue -duplicate 29,0-1 "$W/long.gif" &&
    convert -delay 10 -size 8x8 xc:red xc:blue xc:lime "$W/short.gif" || editor_fail "the fixtures were not made"
FACE="rgb(212,208,200)"

# right_edge FILE: the rightmost pixel of the selected row's band in the window's left half (the end of the
# last column, where the bar stands beside 60 rows). The focused list's dotted focus rectangle inverts every
# other pixel of the band's last column.
right_edge() {
    local wx wy ww wh
    read -r wx wy ww wh <<<"$(editor_geometry)"
    convert "$1" -crop "$((ww / 2 + 120))x1+${wx}+$((EDITOR_ROW_TOP + EDITOR_ROW_HEIGHT / 2))" +repage -alpha off txt:- |
        awk -F'[,: ]+' -v x0="$wx" '/#0A246A|#F5DB95/ { last = $1 } END { print x0 + last }'
}

# row_shown FILE: the selected row is found in the grab, below the title bar and the bars (which share its
# colour while the list has none).
row_shown() {
    editor_find_rows "$1" && [ "$EDITOR_ROW_TOP" -gt $((wy + 60)) ]
}

editor_untitled
read -r wx wy ww wh <<<"$(editor_geometry)"
editor_open "$W/long.gif"
wait_for_grab "$W/long.png" 20 row_shown "$W/long.png" || editor_fail "no selected row after opening"
edge=$(right_edge "$W/long.png")
bottom=$((wy + wh - 40))
strip="16x$((bottom - EDITOR_ROW_TOP))+$((edge + 1))+${EDITOR_ROW_TOP}"
face=$(wait_pixel_count "$W/long.png" "$FACE" "$strip")
shadow=$(wait_pixel_count "$W/long.png" "rgb(64,64,64)" "$strip")
echo "long file: list edge at x $edge, the strip $strip holds $face face and $shadow dark shadow pixels"
[ "$face" -ge $(((bottom - EDITOR_ROW_TOP) * 8)) ] && [ "$shadow" -ge 8 ] || {
    editor_keep "$W/long.png" editor_list_scroll-long.png
    editor_fail "no vertical scroll bar beside the 60 rows"
}

editor_open "$W/short.gif"
# The same strip, where the bar stood, is white from the first row down: the short file's rows are found
# once the list shows them (its first row selected: a band one row high, the others white).
short_rows() {
    row_shown "$1" && [ "$(editor_row_text_lines 3)" -eq 0 ]
}
wait_for_grab "$W/short.png" 20 short_rows "$W/short.png" || editor_fail "the 3 rows are not shown"
white=$(wait_pixel_count "$W/short.png" "rgb(255,255,255)" "$strip")
echo "short file: the strip $strip holds $white white pixels"
[ "$white" -eq $((16 * (bottom - EDITOR_ROW_TOP))) ] || {
    editor_keep "$W/short.png" editor_list_scroll-short.png
    editor_fail "something of the scroll bar stays where it stood beside the 60 rows"
}
editor_quit
echo "editor list scroll: the bar shows for 60 rows at once and leaves nothing behind for 3"
