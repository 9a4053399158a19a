#!/bin/bash
# The checks' window recorder (lib/window_history.py) on a virtual X display, against a small client of this
# check's own and against programs nobody here wrote (xmessage, openbox). Without a window manager, the client
# (python3-xlib) shows windows whose history is known: a window mapped at 100,100 200 x 150 and moved to 300,200 in
# the same batch of requests (no round trip between, so that only the server's own reports can tell) has exactly
# those two rectangles; a window moved to 300,200 before its map has one; size hints (USPosition 300,200) set
# before the map are the hints at the map, sure, also when they change after the recorder saw the map; hints
# changed in the batch that maps the window are never taken for those at the map (unsure, or the ones before); a
# window at 10,20 with a border of 2 in one at 50,60 with a border of 4 has its inside at 66,86; a window given
# its names, class, owner, type and icon before its map has each of them at the map, sure, and no change after;
# one named only after its map, twice, has an empty name at the map and both changes after it, in order; one
# made, named, shown and named again under a grab of the server (so that nothing the recorder asks can come
# before the map, as on a busy machine) has its first name at the map, sure, and the second after it. These
# records are exact; a window made in another and shown under a grab of the server, before the recorder could
# watch the one around it, is asked for, and its record says so (patched). Under openbox (started through
# lib/window_manager.sh, which waits until it manages windows, and held until the recorder watches the window),
# xmessage -geometry +300+200 shows its window first where openbox put it (what xwininfo says of it then) and
# nowhere else, exactly, with its hints, name and class at the map sure; moved with xdotool windowmove, its
# history grows by the new place, at the same size: the window's own area, not its frame's.
# $1 (the build folder) is not used.
# Budget: 60 s
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/lib/xvfb.sh"
source "$HERE/lib/window_manager.sh"
xvfb_need
for tool in xmessage xdotool xwininfo; do
    command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
done
window_manager_need openbox
RECORDER=$HERE/lib/window_history.py

WORK=$(mktemp -d "${TMPDIR:-/tmp}/loomwick-window-history.XXXXXX") || exit 1
# A window manager held when the check ends is let go, to end with its display.
trap 'kill -CONT "${WINDOW_MANAGER_PID:-}" 2>/dev/null; rm -rf "$WORK"' EXIT
cleanup_on_signals
xvfb_start 1024x768x24 || exit 1

# The client: a command a line on its input, answered "done ID" (the window's id) once the server has handled
# it; "quit" ends it, and its windows with its connection.
cat >"$WORK/client.py" <<'EOF'
import sys
import time

from Xlib import X, Xatom, display

limit = float(sys.argv[1])
d = display.Display()
root = d.screen().root
# WM_SIZE_HINTS: USPosition, USSize and PMinSize at 300,200 200 x 150, at least 50 x 40; then PPosition and
# PSize elsewhere.
AT_MAP = [1 | 2 | 16, 300, 200, 200, 150, 50, 40] + [0] * 11
AFTER = [4 | 8, 10, 10, 120, 90] + [0] * 13
NET_WM_NAME, UTF8 = d.intern_atom('_NET_WM_NAME'), d.intern_atom('UTF8_STRING')
TYPE, DIALOG = d.intern_atom('_NET_WM_WINDOW_TYPE'), d.intern_atom('_NET_WM_WINDOW_TYPE_DIALOG')
ICON = d.intern_atom('_NET_WM_ICON')


def window(name, x, y, parent=root, width=200, height=150, border=0):
    w = parent.create_window(x, y, width, height, border, X.CopyFromParent)
    w.set_wm_name(name)
    return w


def watched(w):
    # The recorder's selection shows in the window's event masks: a change made from now on (of a property,
    # a window made in it) is reported to it.
    d.sync()
    deadline, rest = time.monotonic() + limit, 0.01
    while not w.get_attributes().all_event_masks & X.PropertyChangeMask:
        if time.monotonic() > deadline:
            sys.exit('the recorder did not watch window %s within %g s' % (hex(w.id), limit))
        time.sleep(rest)
        rest = min(rest * 2, 0.2)


def hints(w, values):
    w.change_property(Xatom.WM_NORMAL_HINTS, Xatom.WM_SIZE_HINTS, 32, values)


c1 = None
for line in iter(sys.stdin.readline, ''):
    command = line.strip()
    if command == 'quit':
        break
    if command == 'same-flush':
        w = window('case a', 100, 100)
        w.map()
        w.configure(x=300, y=200)
    elif command == 'configured':
        w = window('case b', 100, 100)
        w.configure(x=300, y=200)
        w.map()
    elif command == 'hints-map':
        w = c1 = window('case c1', 300, 200)
        watched(w)
        hints(w, AT_MAP)
        w.map()
    elif command == 'hints-change':
        w = c1
        hints(w, AFTER)
    elif command == 'nested':
        outer = window('case d frame', 50, 60, border=4)
        watched(outer)
        w = window('case d', 10, 20, outer, 100, 80, 2)
        outer.map()
        w.map()
    elif command == 'unseen':
        # Made and shown under a grab of the server: the recorder hears of the window around it only after
        # the window was made in it, and must ask the server for it.
        d.grab_server()
        outer = window('case e frame', 400, 300)
        w = window('case e', 5, 6, outer, 100, 80)
        outer.map()
        w.map()
        d.ungrab_server()
    elif command == 'named-before':
        # Everything the record tells at the first map set before it, the recorder watching.
        w = window('case f', 300, 200)
        w.change_property(NET_WM_NAME, UTF8, 8, 'case f \u2013 named'.encode())
        w.set_wm_class('casef', 'CaseF')
        w.set_wm_transient_for(c1)
        w.change_property(TYPE, Xatom.ATOM, 32, [DIALOG])
        w.change_property(ICON, Xatom.CARDINAL, 32, [2, 3] + [0xff0000ff] * 6)
        watched(w)
        w.map()
    elif command == 'named-late':
        # Named only after its map, in the same batch, then again: each change after the map is told.
        w = window('', 300, 200)
        watched(w)
        w.map()
        w.set_wm_name('case g')
        d.sync()
        w.set_wm_name('case g again')
    elif command == 'named-unseen':
        d.grab_server()
        w = window('case h', 300, 200)
        w.map()
        w.set_wm_name('case h again')
        d.ungrab_server()
    elif command == 'hints-same-flush':
        w = window('case c2', 300, 200)
        watched(w)
        hints(w, AT_MAP)
        w.map()
        hints(w, AFTER)
    d.sync()
    print('done', hex(w.id), flush=True)
EOF

fail() {
    echo "FAIL: $*"
    for f in "$WORK"/*.live "$WORK"/*.err "$WORK"/openbox.log; do
        [ -s "$f" ] && { echo "--- ${f##*/}"; tail -n 40 "$f"; }
    done
    exit 1
}

# record NAME: starts the recorder ($RECORDER_PID), its record to come in $WORK/NAME.txt, what it sees
# meanwhile in NAME.live.
record() {
    RECORD=$WORK/$1.txt LIVE=$WORK/$1.live
    "$XLIB_PYTHON" "$RECORDER" --live "$RECORD" >"$LIVE" 2>"$WORK/$1.err" &
    RECORDER_PID=$!
    wait_until 10 grep -q '^ready$' "$LIVE" || fail "the recorder did not listen within $(stretch 10) s"
}
# stop: ends the recorder, which writes its record.
stop() {
    kill -TERM "$RECORDER_PID"
    wait_until 10 ended "$RECORDER_PID" || fail "the recorder did not end within $(stretch 10) s of TERM"
    wait "$RECORDER_PID" || fail "the recorder ended with status $?"
    [ -s "$RECORD" ] || fail "the recorder wrote no record"
}
ended() {
    ! kill -0 "$1" 2>/dev/null
}
# seen ID: the recorder has seen the window shown.
seen() {
    grep -q "^[0-9]* $(printf '%#x' "$1") [-0-9]" "$LIVE"
}
# ask COMMAND: the client carried it out ($ID: its window).
ask() {
    local answer=""
    echo "$1" >&"${CLIENT[1]}"
    read -r -t "$(stretch 10)" -u "${CLIENT[0]}" answer
    [[ $answer == "done "* ]] ||
        fail "the client did not carry out \"$1\" within $(stretch 10) s: $(cat "$WORK/client.err")"
    ID=${answer#done }
}
# history TITLE: the rectangles (and "unmapped") of the window of that name in the record, ";" between them.
history() {
    "$XLIB_PYTHON" "$RECORDER" --title "$1" "$RECORD" | cut -d' ' -f2- | paste -sd';'
}
# block TITLE: the window's block of the record.
block() {
    awk -v name="name $1" 'BEGIN { RS = "" } index("\n" $0 "\n", "\n" name "\n") { print }' "$RECORD"
}
# judge TITLE HISTORY RECORD [HINTS]: the window has that history, its record is "exact" or "patched" (it rests
# on the server's answers to questions), and its size hints at its first map match the expression HINTS.
judge() {
    local have
    have=$(history "$1")
    [ "$have" = "$2" ] || fail "$1: the history is \"$have\", not \"$2\"; its record:"$'\n'"$(block "$1")"
    block "$1" | grep -qx "record $3" || fail "$1: the record is not $3:"$'\n'"$(block "$1")"
    [ -z "${4:-}" ] || block "$1" | grep -Eqx "$4" ||
        fail "$1: the hints at the map are not \"$4\":"$'\n'"$(block "$1")"
}

# Without a window manager.
record bare
coproc CLIENT { exec "$XLIB_PYTHON" "$WORK/client.py" "$(stretch 10)" 2>"$WORK/client.err"; }
ask same-flush
ask configured
ask hints-map
C1=$ID
# The recorder has handled the map (and read the hints that stood then) before the hints change.
wait_until 10 seen "$ID" || fail "the recorder did not see the window \"case c1\" within $(stretch 10) s"
ask hints-change
ask hints-same-flush
ask named-before
ask named-late
ask named-unseen
ask nested
ask unseen
echo quit >&"${CLIENT[1]}"
wait_until 10 ended "$CLIENT_PID" || fail "the client did not end within $(stretch 10) s"
stop
HINTS='flags=USPosition,USSize,PMinSize x=300 y=200 w=200 h=150 min=50x40'
while IFS='|' read -r title history record hints; do
    judge "$title" "$history" "$record" "$hints"
done <<EOF
case a|100 100 200 150;300 200 200 150;unmapped|exact|
case b|300 200 200 150;unmapped|exact|
case c1|300 200 200 150;unmapped|exact|hints sure $HINTS
case c2|300 200 200 150;unmapped|exact|hints (unsure .*|sure $HINTS)
case d|66 86 100 80;unmapped|exact|
case e|405 306 100 80 patched;unmapped|patched|
EOF
# What the windows carried at their first map, and the names' changes after it (their times left out).
map_lines() {
    block "$1" | sed -En 's/^(renamed|changed) [0-9]+ /\1 T /; /^(map|changes|renamed|changed) /p' | paste -sd';'
}
while IFS='|' read -r title lines; do
    have=$(map_lines "$title")
    [[ $have =~ ^($lines)$ ]] || fail "$title: at the map and after it \"$have\", not \"$lines\""
done <<EOF
case f|map WM_NAME sure "case f";map _NET_WM_NAME sure "case f – named";map WM_CLASS sure "casef" "CaseF";map WM_TRANSIENT_FOR sure $C1;map _NET_WM_WINDOW_TYPE sure _NET_WM_WINDOW_TYPE_DIALOG;map _NET_WM_ICON sure 2x3;changes whole
case h again|map WM_NAME sure "case h";map _NET_WM_NAME sure none;map WM_CLASS sure none;map WM_TRANSIENT_FOR sure none;map _NET_WM_WINDOW_TYPE sure none;map _NET_WM_ICON sure none;changes whole;renamed T WM_NAME sure "case h again"
case g again|map WM_NAME sure "";map _NET_WM_NAME sure none;map WM_CLASS sure none;map WM_TRANSIENT_FOR sure none;map _NET_WM_WINDOW_TYPE sure none;map _NET_WM_ICON sure none;changes whole;renamed T WM_NAME (sure "case g"|unsure "case g again");renamed T WM_NAME sure "case g again"
EOF

# Under openbox. openbox is held until the recorder watches xmessage's window (it read the window's name):
# had openbox put the window into its frame and shown it before that, what became of the window would have
# been reported to nobody here, and its record rest on a question, on a busy machine now and then.
record openbox
window_manager_start openbox "$WORK" || fail "$WINDOW_MANAGER_FAILURE"
kill -STOP "$WINDOW_MANAGER_PID"
xmessage -geometry +300+200 -title "window history" "a message to move" 2>"$WORK/xmessage.err" &
MESSAGE_PID=$!
wait_until 10 grep -q '^[0-9]* 0x[0-9a-f]* name window history$' "$LIVE" ||
    fail "the recorder did not watch xmessage's window within $(stretch 10) s"
kill -CONT "$WINDOW_MANAGER_PID"
wait_for_window "window history" 10 || fail "xmessage did not show within $(stretch 10) s"
MESSAGE=$WAIT_WINDOW
# inside ID: the window's own area on the screen ($RECT: x y w h); xwininfo gives the border's corner.
inside() {
    local info border
    info=$(xwininfo -id "$1" 2>/dev/null) || return 1
    border=$(sed -n 's/^ *Border width: *//p' <<<"$info")
    RECT="$(($(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info") + border))"
    RECT+=" $(($(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info") + border))"
    RECT+=" $(sed -n 's/^ *Width: *//p' <<<"$info") $(sed -n 's/^ *Height: *//p' <<<"$info")"
}
# moved_from "X Y W H": the window is no longer there ($RECT: where it is).
moved_from() {
    inside "$MESSAGE" && [ "$RECT" != "$1" ]
}
wait_until 10 seen "$MESSAGE" || fail "the recorder did not see xmessage's window within $(stretch 10) s"
inside "$MESSAGE" || fail "xmessage's window went away"
PUT=$RECT
xdotool windowmove "$MESSAGE" 500 400
wait_until 10 moved_from "$PUT" || fail "xmessage's window did not move from $PUT within $(stretch 10) s"
MOVED=$RECT
[ "${MOVED#* * }" = "${PUT#* * }" ] || fail "xmessage's window changed its size from $PUT to $MOVED"
stop
judge "window history" "$PUT;$MOVED" exact "hints sure flags=USPosition,.* x=300 y=200 .*"
for line in 'map WM_NAME sure "window history"' 'map WM_CLASS sure "xmessage" "Xmessage"' 'changes whole'; do
    block "window history" | grep -qxF "$line" || fail "window history: no \"$line\":"$'\n'"$(block "window history")"
done
kill "$MESSAGE_PID" "$WINDOW_MANAGER_PID" 2>/dev/null
echo "ok: the client's windows moved, placed, hinted, named, nested and asked for;" \
    "xmessage under openbox put at $PUT, moved to $MOVED"
