#!/bin/bash
# The editor's main window comes back at the size and place it was closed at, on a virtual X display of
# 1280 x 1024 with a window manager (openbox, fluxbox, icewm or xfwm4, which frame it) and without one (the
# program's own frame), read back with xwininfo: with forminfo.ini holding an 800 x 600 window at 300,200, the
# window shows there (the program places it before it shows it), and is still there once the program has
# handled a key (the About box). A size the user gives it (xdotool windowsize, 700 x 500) is kept and written
# by File, Exit; under a window manager the window is maximised (wmctrl, as the manager's button asks) before
# the exit, which writes the state with the restored rectangle, and the next start shows that rectangle
# (position and size come back, not the state). icewm sizes the window it maximises before it says it has
# maximised it, fluxbox sizes it down first, says so, then sizes it across: neither size is the one to
# restore. In that next start the user makes the window span the work area from top to bottom (moved to its
# top and sized to its height, as a drag of both edges does) and maximises it: File, Exit writes the state
# with that tall rectangle, the user's last, which spans the work area down as the managers' own sizes on the
# way to a maximise do.
# Under fluxbox the first start holds the window manager (SIGSTOP) until the program has asked for the stored
# place (its size hints name it), as a busy manager is late: fluxbox takes the window on only after the
# program has asked to show it there, and shows it at the stored place. A last start, held the same way, puts
# back a window stored near the screen's right and bottom edges.
# Under a window manager slow to carry out requests (lib/slow_window_manager.py, one every half second), which
# names the frame's widths only as it maps a window, as fluxbox does, three starts (in the middle, near the
# right and bottom edges, near the bottom at the window's least height) each show the stored placement and
# File, Exit writes it back (the part slow). In the first, the window is maximised in fluxbox's order: sized
# to span the screen's height and said to be maximised down only, then a second later sized across and said
# to be maximised. The tall size on the way is the manager's, not the user's: File, Exit writes the maximised
# state with the rectangle before. The part slow_orders stages the manager's other orders, a start each:
# - the manager puts the new window at a place of its own (40,60) as it maps it, and drops the program's first
#   request after that (as fluxbox drops one it took before it managed the window): the program asks again,
#   for a geometry Qt holds already, and the window comes to the stored place;
# - the same for 800 x 600 stored at 300,422: the frame's bottom width (4), named as the window maps, reaches
#   2 pixels past the screen's bottom, and the window moves in to 300,420 (the program's rectangle is fitted,
#   not the manager's place Qt heard of);
# - a manager that maps the new window only a second and a half after the program asked (a busy one), at its
#   own place (40,60): the window made at the stored place and not shown yet is no answer, and the window
#   comes to the stored place;
# The part slow_reports stages a manager's late reports:
# - a manager that reports each request it carried out late, as the rectangle the window had before (a
#   synthetic ConfigureNotify, which Qt takes for the window's geometry): the user's size, in one step and in a
#   drag of two, is kept, drawn whole and written, neither undone by the late report of the size before nor
#   missed (Qt passes on only the last of the reports it reads together);
# - under the same manager the user moves the window partly past the screen's right edge, in one step and in a
#   drag of two: it stays where the user put it, not pulled back into the screen as a window the program
#   placed.
# Under xfwm4 the window comes back as under the others, and the manager is told the window's least size
# (535 x 441), at which xfwm4 stops a drag of the frame (the drag was measured by hand).
# $1 is the build folder; $2, when given, is the one part to run.
# Beside a -j 40 build of the project a part used up to 49 s of processor time (the fluxbox part 34 s in the
# last measurement): the budget leaves a third or more to spare. Beside stress-ng --cpu 8 on 8 cores the part
# slow used up to 29 s, slow_orders (then four starts) up to 37 s. With a fifth start slow_orders used 57 s on a
# quiet machine; split in two (slow_orders three starts, slow_reports two), beside the -j 40 build they used 37
# and 38 s, the fluxbox part 43 s.
# Budget: 120 s
# Parts: openbox bare slow slow_orders slow_reports fluxbox icewm xfwm4
set -u
BUILD=${1:?build folder}
PART=${2:-}
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/lib/xvfb.sh"
source "$HERE/lib/editor_check.sh"
editor_need xwininfo
[ -x "$BUILD/loomwick" ] || { echo "missing $BUILD/loomwick"; exit 1; }
if [ -z "$PART" ]; then
    for part in openbox bare slow slow_orders slow_reports fluxbox icewm xfwm4; do
        bash "$0" "$BUILD" "$part" || exit 1
    done
    exit 0
fi
case $PART in
openbox | fluxbox | icewm | xfwm4)
    WM=$PART
    window_manager_need "$WM"
    for tool in wmctrl xprop; do
        command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
    done
    ;;
*) WM="" ;;
esac
if [ "$PART" = slow ] || [ "$PART" = slow_orders ] || [ "$PART" = slow_reports ]; then
    xvfb_xlib_python
    command -v wmctrl >/dev/null 2>&1 || { echo "skipped: wmctrl is not installed"; exit 77; }
fi

editor_setup 1280x1024x24
TITLE="Quorvane Loomwick Version 7.5 - [UNTITLED]"
INI=$XDG_CONFIG_HOME/loomwick/forminfo.ini
mkdir -p "$XDG_CONFIG_HOME/loomwick"
[ -n "$WM" ] && editor_window_manager "$WM"

# sized W H: the main window has that size, wherever it is ($GEOMETRY).
sized() {
    GEOMETRY=$(editor_window_geometry "$EDITOR_WINDOW")
    [ "$(cut -d' ' -f3,4 <<<"$GEOMETRY")" = "$*" ]
}
# maximised: the main window spans the screen's width and most of its height ($GEOMETRY).
maximised() {
    GEOMETRY=$(editor_window_geometry "$EDITOR_WINDOW")
    local w h
    read -r _ _ w h <<<"$GEOMETRY"
    [ "$w" -gt 1200 ] && [ "$h" -gt 900 ]
}
# start: the program started and its main window found.
start() {
    editor_start "$BUILD"
    editor_find_window "$TITLE"
}
# painted: the program has drawn the whole window the desktop shows ($GEOMETRY): the window's last row and
# last column of pixels are not black (fewer than a tenth of them), as the part of a window the desktop
# shows larger than the program holds it stays. Without a window manager (the part bare) the program draws
# a frame of its own there: not asked.
painted() {
    GEOMETRY=$(editor_window_geometry "$EDITOR_WINDOW")
    [ "$PART" = bare ] && return 0
    local x y w h
    read -r x y w h <<<"$GEOMETRY"
    wait_grab "$EDITOR_WORK/painted.ppm" || return 1
    local bottom right
    bottom=$(wait_pixel_count "$EDITOR_WORK/painted.ppm" "rgb(0,0,0)" "${w}x1+$x+$((y + h - 1))")
    right=$(wait_pixel_count "$EDITOR_WORK/painted.ppm" "rgb(0,0,0)" "1x$h+$((x + w - 1))+$y")
    [ -n "$bottom" ] && [ -n "$right" ] && [ "$bottom" -lt $((w / 10)) ] && [ "$right" -lt $((h / 10)) ]
}
# shown_at X Y W H: the window shows there, drawn whole, and still does once the program has handled what came
# before.
shown_at() {
    wait_until 20 editor_shows "$@" || editor_fail "$WHAT: the window shows at $GEOMETRY (x y w h), not at $*"
    editor_handled
    editor_shows "$@" || editor_fail "$WHAT: the window moved on to $GEOMETRY (x y w h) from $*"
    wait_until 20 painted || editor_fail "$WHAT: the window at $GEOMETRY is not drawn to its edges"
}
# hints_name WINDOW LINE: a line of the window's size hints (WM_NORMAL_HINTS, as xprop says them) reads so.
hints_name() {
    [[ $(xprop -id "$1" WM_NORMAL_HINTS 2>/dev/null)$'\n' == *"$2"$'\n'* ]]
}
# asked_for X Y: the program's main window exists (shown or not) and its size hints name that place, which the
# program asks the window manager for.
asked_for() {
    editor_window_named "$TITLE" any && hints_name "$WAIT_WINDOW" "user specified location: $1, $2"
}
# held_start X Y: starts the program while fluxbox is held, and lets fluxbox go on once the program has asked
# for that place.
held_start() {
    kill -STOP "$EDITOR_WM_PID"
    editor_start "$BUILD"
    wait_until 30 asked_for "$1" "$2"
    local asked=$?
    kill -CONT "$EDITOR_WM_PID"
    [ "$asked" = 0 ] || editor_fail "$WHAT: the program never asked for $1,$2"
    EDITOR_WINDOW=$WAIT_WINDOW
}
# numbers PROPERTY: the window's (or with -root, the root window's) cardinal property as words.
numbers() {
    xprop "$@" | sed 's/^[^=]*= //; s/,//g'
}

# slow_manager DELAY [OPTION...]: lib/slow_window_manager.py manages the screen with those options, in place
# of the one started before (if any), once it says so.
slow_manager() {
    if [ -n "${SLOW_PID:-}" ]; then
        kill "$SLOW_PID" 2>/dev/null
        wait "$SLOW_PID" 2>/dev/null
    fi
    # (Emptied here, not by the manager's shell alone: the wait below may read it before that shell has.)
    : >"$EDITOR_WORK/slow.out"
    "$XLIB_PYTHON" "$HERE/lib/slow_window_manager.py" "$@" >"$EDITOR_WORK/slow.out" 2>&1 &
    SLOW_PID=$!
    wait_until 10 grep -q '^ready' "$EDITOR_WORK/slow.out" ||
        editor_fail "the slow window manager ($*) did not start: $(cat "$EDITOR_WORK/slow.out")"
}
# stored_start X Y W H: the program started with that placement stored, and its window shown there.
stored_start() {
    editor_placement_store 0 "$@"
    start
    shown_at "$@"
}

if [ "$PART" = slow ]; then
    slow_manager 500 --place 1,20 --frame 1,1,20,4 --maximise-down 1000
    for place in "300 200 800 600" "700 520 560 460" "400 540 600 441"; do
        # shellcheck disable=SC2086 # X Y W H
        set -- $place
        WHAT="under the slow window manager, $3 x $4 stored at $1,$2"
        stored_start "$@"
        state=0
        if [ "$1" = 300 ]; then
            WHAT="$WHAT, maximised down first and across a second later"
            wmctrl -i -r "$EDITOR_WINDOW" -b add,maximized_vert,maximized_horz
            wait_until 20 maximised || editor_fail "$WHAT: the window shows at $GEOMETRY"
            state=1
        fi
        editor_quit
        editor_placement_written $state "$@"
    done
    echo "slow: 3 starts back at their stored places (near the edges too) and written so; maximised down" \
        "first, then across: written with the maximised state and the rectangle before"
    exit 0
fi

if [ "$PART" = slow_orders ]; then
    slow_manager 500 --place-all 40,60 --drop-first --frame 1,1,20,4
    WHAT="800 x 600 stored at 300,200, put at 40,60 by the manager, the program's first request dropped"
    stored_start 300 200 800 600
    editor_quit
    editor_placement_written 0 300 200 800 600
    WHAT="800 x 600 stored at 300,422, put at 40,60 by the manager, its frame (4 at the bottom) named then"
    editor_placement_store 0 300 422 800 600
    start
    # The frame's bottom reaches 2 pixels past the screen's: the window moves in.
    shown_at 300 420 800 600
    editor_quit
    editor_placement_written 0 300 420 800 600
    # A busy manager takes the new window on a second and a half after the program asked to show it, and puts
    # it at its own place then: until the map the window is where the program made it, at the stored place,
    # which is no answer (the program would take the manager's place for the user's move after it).
    slow_manager 500 --place-all 40,60 --map-late 1500 --frame 1,1,20,4
    WHAT="800 x 600 stored at 300,200, put at 40,60 by a manager that maps it late"
    editor_placement_store 0 300 200 800 600
    start
    wait_until 20 editor_window_named "$TITLE" || editor_fail "$WHAT: the window was never shown"
    shown_at 300 200 800 600
    editor_quit
    editor_placement_written 0 300 200 800 600
    echo "slow_orders: back at the stored place though the manager placed the window and dropped the first" \
        "request, or placed it as it mapped it late; moved in as the frame was named late"
    exit 0
fi

if [ "$PART" = slow_reports ]; then
    # Qt keeps only the last of several reports of a window it reads together: the server's report of the
    # user's change and the manager's late report of the rectangle before, which names the rectangle Qt holds
    # already, told the program of no change at all (written 800 x 600), and a late report after a drag's
    # second step left Qt holding the first step's size, which the window was drawn at (its last rows black).
    # A step the user makes alone, and a drag of two, each end where the user put the window, drawn whole.
    slow_manager 500 --stale-reports --frame 1,1,20,4
    WHAT="the user's size from 800 x 600 at 300,200 to 700 x 500, reported late"
    stored_start 300 200 800 600
    xdotool windowsize "$EDITOR_WINDOW" 700 500
    shown_at 300 200 700 500
    WHAT="the user's size from 700 x 500 to 750 x 550, then 800 x 650, each reported late"
    xdotool windowsize "$EDITOR_WINDOW" 750 550 windowsize "$EDITOR_WINDOW" 800 650
    shown_at 300 200 800 650
    editor_quit
    editor_placement_written 0 300 200 800 650
    WHAT="the user's move from 300,200 to 600,200 (past the screen's edge), reported late"
    stored_start 300 200 800 600
    xdotool windowmove "$EDITOR_WINDOW" 600 200
    shown_at 600 200 800 600
    WHAT="the user's move from 600,200 to 550,250, then 650,250 (past the edge), each reported late"
    xdotool windowmove "$EDITOR_WINDOW" 550 250 windowmove "$EDITOR_WINDOW" 650 250
    shown_at 650 250 800 600
    editor_quit
    editor_placement_written 0 650 250 800 600
    echo "slow_reports: the user's size and move past the edge kept though reported late"
    exit 0
fi

WHAT="the stored size"
editor_placement_store 0 300 200 800 600
if [ "$PART" = fluxbox ]; then
    WHAT="the stored place, fluxbox held"
    held_start 300 200
else
    start
fi
shown_at 300 200 800 600
if [ "$PART" = xfwm4 ]; then
    # The window manager is told the window's least size (its size hints name it), and keeps the window no
    # smaller: a drag of the frame's edge stops there. (The drag itself is not made here: xfwm4 sizes a
    # window no further until the program has drawn the last size, and on a quiet machine it now and then
    # misses the program's word of it and stands still until the button is let go, a program of Qt alone
    # too.)
    WHAT="the window's least size"
    hints_name "$EDITOR_WINDOW" "program specified minimum size: 535 by 441" ||
        editor_fail "$WHAT: the size hints name none: $(xprop -id "$EDITOR_WINDOW" WM_NORMAL_HINTS)"
    editor_quit
    editor_placement_written 0 300 200 800 600
    echo "xfwm4: back at 300,200 800x600 and written so; the manager told the least size"
    exit 0
fi
xdotool windowsize "$EDITOR_WINDOW" 700 500
wait_until 20 editor_shows 300 200 700 500 || editor_fail "$WHAT: made 700 x 500, the window shows at $GEOMETRY"
# The program has the new size before the user goes on, as a user sees the window drawn at it first.
editor_handled
if [ "$PART" = bare ]; then
    editor_quit
    editor_placement_written 0 300 200 700 500
    echo "bare: back at 300,200 800x600; made 700x500 by the user: kept and written"
    exit 0
fi
wmctrl -i -r "$EDITOR_WINDOW" -b add,maximized_vert,maximized_horz
wait_until 20 maximised || editor_fail "$WHAT: maximised, the window shows at $GEOMETRY"
wait_until 20 painted || editor_fail "$WHAT: maximised, the window at $GEOMETRY is not drawn to its edges"
editor_quit
editor_placement_written 1 300 200 700 500

WHAT="after the maximised window"
start
shown_at 300 200 700 500
# The user spans the work area down: the window moved to its top and sized to its height (its frame too).
read -r _ area_top _ area_height _ <<<"$(numbers -root _NET_WORKAREA)"
read -r left right top bottom <<<"$(numbers -id "$EDITOR_WINDOW" _NET_FRAME_EXTENTS)"
WHAT="the user's window spanning the work area down, then maximised"
xdotool windowmove "$EDITOR_WINDOW" 300 $((area_top + top))
xdotool windowsize "$EDITOR_WINDOW" 700 $((area_height - top - bottom))
wait_until 20 sized 700 $((area_height - top - bottom)) || editor_fail "$WHAT: the window shows at $GEOMETRY"
editor_handled
sized 700 $((area_height - top - bottom)) || editor_fail "$WHAT: the window went on to $GEOMETRY"
wait_until 20 painted || editor_fail "$WHAT: the window at $GEOMETRY is not drawn to its edges"
read -r tall_x tall_y tall_w tall_h <<<"$GEOMETRY"
wmctrl -i -r "$EDITOR_WINDOW" -b add,maximized_vert,maximized_horz
wait_until 20 maximised || editor_fail "$WHAT: maximised, the window shows at $GEOMETRY"
wait_until 20 painted || editor_fail "$WHAT: maximised, the window at $GEOMETRY is not drawn to its edges"
editor_quit
editor_placement_written 1 "$tall_x" "$tall_y" "$tall_w" "$tall_h"
if [ "$PART" = fluxbox ]; then
    WHAT="a place near the right and bottom edges, fluxbox held"
    editor_placement_store 0 700 520 560 460
    held_start 700 520
    shown_at 700 520 560 460
    editor_quit
    editor_placement_written 0 700 520 560 460
fi
echo "$PART: back at 300,200 800x600; the user's 700x500 kept, written with the maximised state and back;" \
    "the user's window spanning the work area down written with the maximised state"
[ "$PART" = fluxbox ] && echo "fluxbox: back near the right and bottom edges and written so"
exit 0
