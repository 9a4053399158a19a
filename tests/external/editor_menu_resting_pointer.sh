#!/bin/bash
# A menu the keys open selects its first entry, and the pointer resting over another of its entries takes
# nothing until it moves, on a virtual X display under openbox and under fluxbox (a part each), three times a
# part in the order a user found the fault in: Ctrl+N; the pointer goes into the new-animation wizard ("Animation
# Wizard"), out onto the title bar the manager drew over it, presses there and drags the wizard in 15 steps with
# the button held, until it rests over the Tools menu's second entry, "Frame Size Defaults..." (where the OCR
# program read "Frame" in the menu Alt+T opened at the start); Escape closes the wizard; Alt+T and, once its menu
# shows, Return. The first entry, "Palette Defaults...", must run: the window that opens is "Palettes", not
# "Frame Size Difference" (the resting pointer's entry).
# While the manager drags the wizard the program sees no motion (the pointer is on the manager's frame): the
# last it saw lies where the pointer left the wizard. The desktop tells it the resting point only when the menu
# shows under the pointer (the window under it changed), a motion at the point where the pointer rests, which is
# no move; it once took that for one, and "Frame Size Difference" opened every time (18 of 18 rounds under each
# manager).
# The keys and waits go through lib/window_questions.py (one process), the drag is one xdotool run; Escape waits
# until the manager has let the keyboard go (openbox holds it grabbed while it moves a window, until it has
# handled the button's release, and drops a key typed meanwhile: the wizard stayed open once in 62 runs).
# Three at a time it used 15 to 20 s of processor time, beside stress-ng --cpu 8 too, and 26 s at most beside a
# machine load of 58.
# $1 is the build folder; $2, when given, is the one part to run.
# Budget: 60 s
# Parts: openbox fluxbox
set -u
BUILD=${1:?build folder}
PART=${2:-}
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/lib/editor_check.sh"
if [ -z "$PART" ]; then
    for part in openbox fluxbox; do
        bash "$0" "$BUILD" "$part" || exit 1
    done
    exit 0
fi
ROUNDS=3
editor_prepare "$BUILD" "$PART" tesseract
editor_window_manager "$PART"
editor_start "$BUILD"
editor_untitled
editor_questions_start

# menu_shown: whether a pop-up window of the program that $BEFORE (an answer to "popups") lacks shows; the
# largest such one (a menu may come with the thin windows of its shadow) as "ID WxH X Y" in $MENU.
menu_shown() {
    editor_ask popups
    MENU=$(tr ';' '\n' <<<"$EDITOR_ANSWER" | grep -vxF -f <(tr ';' '\n' <<<"$BEFORE") |
        awk '{ split($2, size, "x"); if (size[1] * size[2] > most) { most = size[1] * size[2]; menu = $0 } }
            END { if (most > 0) print menu }')
    [ -n "$MENU" ]
}
# tools_menu_shown: whether the Tools menu shows again, at the place and size it first had ($TOOLS_MENU).
tools_menu_shown() {
    editor_ask popups
    [[ ";$EDITOR_ANSWER;" == *" $TOOLS_MENU;"* ]]
}
# title_bar WINDOW: whether the manager has drawn its title bar over the window; "X Y W H" of the bar in $BAR.
title_bar() {
    editor_ask "bar $1 $W/bar.pgm"
    [ "$EDITOR_ANSWER" != none ] && BAR=${EDITOR_ANSWER#* }
}
# opened: whether "Palettes" or "Frame Size Difference" shows; its name in $OPENED, the window in $EDITOR_DIALOG.
opened() {
    for OPENED in "Palettes" "Frame Size Difference"; do
        editor_ask "named $OPENED"
        [ "$EDITOR_ANSWER" != none ] && EDITOR_DIALOG=$EDITOR_ANSWER && return 0
    done
    editor_ended && editor_fail "the editor ended after Alt+T, Return"
    return 1
}

# Where the Tools menu's second entry lies.
editor_ask popups
BEFORE=$EDITOR_ANSWER
editor_ask_key "$EDITOR_WINDOW" alt+t
wait_until 10 menu_shown || editor_fail "Alt+T showed no menu"
read -r _ size mx my <<<"$MENU"
wait_until 30 editor_text_read_in "$mx $my ${size/x/ }" Frame || editor_fail "no \"Frame\" read in the Tools menu ($MENU)"
read -r tx ty <<<"$EDITOR_TEXT_PLACE"
TOOLS_MENU="$size $mx $my"
echo "$PART: the Tools menu at ${size}+$mx+$my, \"Frame Size Defaults...\" at $tx,$ty"
editor_ask "key Escape Escape"

wrong=0
for ((round = 1; round <= ROUNDS; round++)); do
    editor_ask_key "$EDITOR_WINDOW" ctrl+n
    editor_ask_window "Animation Wizard"
    wizard=$EDITOR_DIALOG
    wait_until 10 title_bar "$wizard" || editor_fail "no title bar over the wizard"
    read -r bx by bw bh <<<"$BAR"
    sx=$((bx + bw / 2)) sy=$((by + bh / 2))
    # Into the wizard, onto its title bar, pressed there and dragged: the pointer's steps paced as a hand's.
    drag=(mousemove "$sx" $((by + bh + 40)) sleep 0.2 mousemove "$sx" "$sy" sleep 0.2 mousedown 1)
    for ((step = 1; step <= 15; step++)); do
        drag+=(sleep 0.05 mousemove $((sx + (tx - sx) * step / 15)) $((sy + (ty - sy) * step / 15)))
    done
    xdotool "${drag[@]}" sleep 0.1 mouseup 1
    # The manager takes the keys typed before it has handled the release.
    editor_ask_keyboard_free
    editor_ask_key "$wizard" Escape
    editor_ask_gone "$wizard"
    editor_ask_key "$EDITOR_WINDOW" alt+t
    wait_until 10 tools_menu_shown || editor_fail "round $round: Alt+T showed no Tools menu at $TOOLS_MENU"
    editor_ask "key Return"
    wait_until 20 opened || editor_fail "round $round: Alt+T, Return opened neither \"Palettes\" nor \"Frame Size Difference\""
    pointer=$(xdotool getmouselocation)
    echo "$PART, round $round: the pointer rests at ${pointer%% screen*}; \"$OPENED\" opened"
    [ "$OPENED" = Palettes ] || wrong=$((wrong + 1))
    editor_ask_key "$EDITOR_DIALOG" Escape
    editor_ask_gone "$EDITOR_DIALOG"
done
[ "$wrong" = 0 ] ||
    editor_fail "$PART: Alt+T, Return ran the entry under the resting pointer, not the first, in $wrong of $ROUNDS rounds"
editor_quit
echo "$PART: a menu opened by the keys kept its first entry under a resting pointer ($ROUNDS of $ROUNDS rounds)"
