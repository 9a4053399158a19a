#!/bin/bash
# The editor's main window comes back at the size and place it was closed at, on a virtual X display of
# 1280 x 1024 with a window manager (openbox, fluxbox or icewm, which frame it) and without one (the program's
# own frame), read back with xwininfo: with forminfo.ini holding an 800 x 600 window at 300,200, the window
# shows there, and is still there once the program has handled a key (the About box): it shows first at its
# layout's size and place and puts itself back as it becomes active, and a late report of that first size is
# no resize of the user's. A size the user gives it (xdotool windowsize, 700 x 500) is kept and written by
# File, Exit; under a window manager the window is maximised (wmctrl, as the manager's button asks) before the
# exit, which writes the state with the restored rectangle, and the next start shows that rectangle (position
# and size come back, not the state). icewm sizes the window it maximises before it says it has maximised it,
# fluxbox sizes it down first, says so, then sizes it across: neither size is the one to restore.
# Under fluxbox the first start holds the window manager (SIGSTOP) until the program has asked for the stored
# place (its size hints name it), as a busy manager is late: fluxbox then takes the window on where it was
# shown, at 0,0, moves it clear of the screen's edge to 1,20, and only then carries out the program's
# request. Its placement is no move of the user's: the window shows at the stored place.
# Under a window manager slow to carry out requests (lib/slow_window_manager.py, one every half second), the
# window's first size is reported only after the program asked for the stored one, and after Qt has told
# the window that size itself; and it puts the new window, which the program shows at 0,0, at 1,20 as it maps
# it, as fluxbox does, before it carries out the program's request: three starts each show the stored
# placement and File, Exit writes it back.
# $1 is the build folder; $2, when given, is the one part to run.
# Beside a -j 40 build of the project its slow part used up to 49 s of processor time: the budget leaves
# a third or more to spare.
# Budget: 90 s
# Parts: openbox bare slow fluxbox icewm
set -u
BUILD=${1:?build folder}
PART=${2:-}
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/lib/xvfb.sh"
source "$HERE/lib/editor_check.sh"
editor_need xwininfo
[ -x "$BUILD/loomwick" ] || { echo "missing $BUILD/loomwick"; exit 1; }
if [ -z "$PART" ]; then
    for part in openbox bare slow fluxbox icewm; do
        bash "$0" "$BUILD" "$part" || exit 1
    done
    exit 0
fi
case $PART in
openbox | fluxbox | icewm)
    WM=$PART
    for tool in "$WM" wmctrl xprop; do
        command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
    done
    ;;
*) WM="" ;;
esac
if [ "$PART" = slow ]; then
    # A Python that reaches Xlib (the system's, when the first python3 on the path is another).
    XLIB_PYTHON=""
    for python in python3 /usr/bin/python3; do
        "$python" -c 'import Xlib' 2>/dev/null && { XLIB_PYTHON=$python; break; }
    done
    [ -n "$XLIB_PYTHON" ] || { echo "skipped: no python3 with Xlib (python3-xlib)"; exit 77; }
fi

editor_setup 1280x1024x24
TITLE="Quorvane Loomwick Version 7.5 - [UNTITLED]"
INI=$XDG_CONFIG_HOME/loomwick/forminfo.ini
mkdir -p "$XDG_CONFIG_HOME/loomwick"
[ -n "$WM" ] && editor_window_manager "$WM"

# shows X Y W H: the main window is there at that size ($GEOMETRY holds where it is).
shows() {
    GEOMETRY=$(editor_window_geometry "$EDITOR_WINDOW")
    [ "$GEOMETRY" = "$*" ]
}
# store STATE X Y W H: forminfo.ini holds that placement, as the program writes it.
store() {
    printf '[frmGifMainPosition]\nState=%d\nTop=%d\nLeft=%d\nRight=%d\nBottom=%d\n' "$1" "$3" "$2" \
        $(($2 + $4)) $(($3 + $5)) >"$INI"
}
# written STATE X Y W H: what File, Exit wrote is that placement.
written() {
    local want have
    want=$(printf 'State=%d Top=%d Left=%d Right=%d Bottom=%d' "$1" "$3" "$2" $(($2 + $4)) $(($3 + $5)))
    have=$(grep -E '^(State|Top|Left|Right|Bottom)=' "$INI" | tr '\n' ' ')
    [ "$have" = "$want " ] || editor_fail "$WHAT: File, Exit wrote \"$have\", not \"$want\""
}
# start: the program started and its main window found.
start() {
    editor_start "$BUILD"
    editor_find_window "$TITLE"
}
# shown_at X Y W H: the window shows there, and still does once the program has handled what came before a
# key (the About box opened and closed: the desktop's reports came before the keys).
shown_at() {
    wait_until 20 shows "$@" || editor_fail "$WHAT: the window shows at $GEOMETRY (x y w h), not at $*"
    editor_key alt+h a
    editor_wait_window "About Quorvane Loomwick"
    editor_dialog_key Return
    editor_wait_gone "$EDITOR_DIALOG"
    shows "$@" || editor_fail "$WHAT: the window moved on to $GEOMETRY (x y w h) from $*"
}

store 0 300 200 800 600
if [ "$PART" = slow ]; then
    "$XLIB_PYTHON" "$HERE/lib/slow_window_manager.py" 500 --place 1,20 >"$EDITOR_WORK/slow.out" 2>&1 &
    wait_until 10 grep -q '^ready' "$EDITOR_WORK/slow.out" ||
        editor_fail "the slow window manager did not start: $(cat "$EDITOR_WORK/slow.out")"
    for run in 1 2 3; do
        WHAT="start $run under the slow window manager"
        start
        shown_at 300 200 800 600
        editor_quit
        written 0 300 200 800 600
    done
    echo "slow: 3 starts back at 300,200 800x600 and written so"
    exit 0
fi
# asked_for X Y: the program's main window exists (shown or not) and its size hints name that place, which the
# program asks the window manager for.
asked_for() {
    wait_window_named "$TITLE" any &&
        [[ $(xprop -id "$WAIT_WINDOW" WM_NORMAL_HINTS 2>/dev/null)$'\n' == *"user specified location: $1, $2"$'\n'* ]]
}

WHAT="the stored size"
if [ "$PART" = fluxbox ]; then
    WHAT="the stored place, fluxbox held"
    kill -STOP "$EDITOR_WM_PID"
    editor_start "$BUILD"
    wait_until 30 asked_for 300 200
    asked=$?
    kill -CONT "$EDITOR_WM_PID"
    [ "$asked" = 0 ] || editor_fail "$WHAT: the program never asked for 300,200"
    EDITOR_WINDOW=$WAIT_WINDOW
else
    start
fi
shown_at 300 200 800 600
xdotool windowsize "$EDITOR_WINDOW" 700 500
wait_until 20 shows 300 200 700 500 || editor_fail "$WHAT: made 700 x 500, the window shows at $GEOMETRY"
if [ "$PART" = bare ]; then
    editor_quit
    written 0 300 200 700 500
    echo "bare: back at 300,200 800x600; made 700x500 by the user: kept and written"
    exit 0
fi
wmctrl -i -r "$EDITOR_WINDOW" -b add,maximized_vert,maximized_horz
maximised() { ! shows 300 200 700 500 && [ "${GEOMETRY##* }" -gt 900 ]; }
wait_until 20 maximised || editor_fail "$WHAT: maximised, the window shows at $GEOMETRY"
editor_quit
written 1 300 200 700 500
WHAT="after the maximised window"
start
shown_at 300 200 700 500
editor_quit
written 0 300 200 700 500
echo "$PART: back at 300,200 800x600; the user's 700x500 kept, written with the maximised state and back"
