#!/bin/bash
# The editor's main window is first seen where it comes to rest: at the place and size it was closed at, or
# centred on the work area when nothing is stored, never first at its layout's place and size (0,0, 784 x 520)
# and then moved, on a virtual X display of 1280 x 1024 without a window manager and under openbox, fluxbox,
# icewm and xfwm4. Every place and size the X server gave the window from the program's start is recorded
# from the server's own reports, in its order (lib/window_history.py), not polled: a window mapped in one
# place and moved a moment later, in the same batch of requests, shows in the record too. Judged for each
# start:
# - the window as the desktop shows it (under a manager the frame it put the program's window in, without one
#   the program's window itself) has one rectangle from the moment it is first seen: it never moves nor
#   changes its size;
# - the program's window in it has one size throughout, and rests at the stored place (or the centre);
#   within the frame it may move by the manager's own layout (fluxbox shows every program's window one row up
#   for an instant as it maps it, xmessage's too);
# - the window's size hints (WM_NORMAL_HINTS) name that place and size as the user's before the window is
#   mapped, and, under a manager, its least size, 535 x 441 (the layout's; without one the program sizes the
#   frame it draws itself, and no hints are read). Where the recorder cannot tell the hints at the map itself
#   (the program makes and maps its window in one batch, before anyone can watch it, with no manager to delay
#   the map), the hints it reads at the end must name them, unchanged since it watched the window;
# - once it rests (and the About box that went over it has closed), the window is painted: in a grab of the
#   screen, the frame list's white and the panels' face colour (212,208,200) each cover a tenth of its area or
#   more, where a window shown unpainted is black or of one colour;
# - File, Exit writes the placement back (the window did not move on after it was judged).
# Three starts a part: stored in the middle (300,200 800 x 600), near the right and bottom edges (700,520
# 560 x 460), and nothing stored. Each start ends once the program has handled a key (the About box), by when
# the desktop's reports have reached it.
# $1 is the build folder; $2, when given, is the one part to run.
# Budget: 120 s
# Parts: none openbox fluxbox icewm xfwm4
set -u
BUILD=${1:?build folder}
PART=${2:-}
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/lib/xvfb.sh"
source "$HERE/lib/editor_check.sh"
source "$HERE/lib/window_manager.sh"
editor_need xwininfo
[ -x "$BUILD/loomwick" ] || { echo "missing $BUILD/loomwick"; exit 1; }
if [ -z "$PART" ]; then
    for part in none openbox fluxbox icewm xfwm4; do
        bash "$0" "$BUILD" "$part" || exit 1
    done
    exit 0
fi
[ "$PART" = none ] || window_manager_need "$PART"
xvfb_xlib_python # for the recorder

editor_setup 1280x1024x24
TITLE="Quorvane Loomwick Version 7.5 - [UNTITLED]"
INI=$XDG_CONFIG_HOME/loomwick/forminfo.ini
mkdir -p "$XDG_CONFIG_HOME/loomwick"
# The manager's own process (xfwm4 runs under a D-Bus session of its own), which a start holds.
MANAGER=""
if [ "$PART" != none ]; then
    window_manager_start "$PART" "$EDITOR_WORK" || editor_fail "$WINDOW_MANAGER_FAILURE"
    MANAGER=$WINDOW_MANAGER_PID
    [ "$PART" = xfwm4 ] && MANAGER=$(pgrep -P "$WINDOW_MANAGER_PID" -x xfwm4)
    [ -n "$MANAGER" ] || editor_fail "no process of $PART to hold"
fi

# centred: the main window is in the middle of the work area ($GEOMETRY; $WANT the rectangle it is then).
centred() {
    local x y w h ax ay aw ah
    GEOMETRY=$(editor_window_geometry "$EDITOR_WINDOW")
    read -r x y w h <<<"$GEOMETRY"
    read -r ax ay aw ah <<<"$WORK_AREA"
    WANT="$((ax + (aw - w) / 2)) $((ay + (ah - h) / 2)) $w $h"
    [ -n "$w" ] && [ "$w" -gt 100 ] && [ "$GEOMETRY" = "$WANT" ]
}
# painted GRAB "X Y W H": the window's area of the grab holds the frame list's white and the panels' face
# colour, each a tenth of it or more ($PAINT: the two shares, in per cent).
painted() {
    local x y w h
    read -r x y w h <<<"$2"
    PAINT=$(convert "$1" -crop "${w}x$h+$x+$y" +repage -format %c histogram:info:- 2>/dev/null |
        awk -v area=$((w * h)) '/#FFFFFF / { white = $1 + 0 } /#D4D0C8 / { face = $1 + 0 }
            END {
                printf "%d%% and %d%%", 100 * white / area, 100 * face / area
                exit !(white * 10 >= area && face * 10 >= area)
            }')
}
# recording: the recorder has said it listens.
recording() {
    grep -q '^ready' "$EDITOR_WORK/recorder.out"
}

# first_seen X Y W H, or first_seen centred: one start, judged as the header says.
first_seen() {
    local want
    if [ "$1" = centred ]; then
        WHAT="$PART, nothing stored"
        rm -f "$INI"
    else
        WHAT="$PART, $3 x $4 stored at $1,$2"
        editor_placement_store 0 "$@"
    fi
    : >"$EDITOR_WORK/recorder.out"
    "$XLIB_PYTHON" "$HERE/lib/window_history.py" --live "$EDITOR_WORK/history" >"$EDITOR_WORK/recorder.out" 2>&1 &
    local recorder=$!
    wait_until 10 recording || editor_fail "$WHAT: the recorder did not start: $(cat "$EDITOR_WORK/recorder.out")"
    # The manager is held until the recorder watches the program's window, which it shows by naming it: a
    # manager that takes the window on at once may put it in its frame before the recorder watches it (icewm
    # always does), and then the recorder has to ask where it is, and cannot tell the hints at the map. The
    # manager takes the window on a moment later, as a busy one does.
    [ -n "$MANAGER" ] && kill -STOP "$MANAGER"
    editor_start "$BUILD"
    if [ -n "$MANAGER" ]; then
        wait_until 30 grep -qF " name $TITLE" "$EDITOR_WORK/recorder.out"
        local watched=$?
        kill -CONT "$MANAGER"
        [ "$watched" = 0 ] || editor_fail "$WHAT: the recorder never saw the window named"
    fi
    editor_find_window "$TITLE"
    if [ "$1" = centred ]; then
        # The work area as the manager gives it (the whole screen without one).
        WORK_AREA="0 0 1280 1024"
        if [ "$PART" != none ]; then
            WORK_AREA=$(xprop -root _NET_WORKAREA | sed -n 's/^[^=]*= //p' | cut -d, -f1-4 | tr -d ',')
        fi
        wait_until 20 centred || editor_fail "$WHAT: the window shows at $GEOMETRY, not centred ($WANT)"
        want=$WANT
    else
        wait_until 20 editor_shows "$@" || editor_fail "$WHAT: the window shows at $GEOMETRY, not at $*"
        want="$*"
    fi
    editor_handled
    kill -TERM "$recorder"
    wait "$recorder" || editor_fail "$WHAT: the recorder failed: $(cat "$EDITOR_WORK/recorder.out")"
    local verdict
    verdict=$("$XLIB_PYTHON" - "$EDITOR_WORK/history" "$TITLE" "$want" "$PART" 2>&1 <<'JUDGE'
import sys

path, title, want, part = sys.argv[1:5]
want = tuple(int(v) for v in want.split())
blocks = {}
for text in open(path).read().split('\n\n'):
    lines = text.strip().split('\n')
    if lines and lines[0].startswith('window '):
        blocks[lines[0].split()[1]] = lines


def field(lines, key):
    for line in lines:
        if line.startswith(key + ' '):
            return line[len(key) + 1:]
    return ''


def history(lines):
    rows = lines[lines.index('history') + 1:lines.index('end')] if 'history' in lines else []
    return [tuple(int(v) for v in row.split()[1:5]) for row in rows if 'unmapped' not in row]


named = [lines for lines in blocks.values() if field(lines, 'name') == title]
if len(named) != 1:
    sys.exit('%d windows named "%s" in the record' % (len(named), title))
client = named[0]
chain = field(client, 'parents').split()
# The window the desktop shows: the one just under the root (a manager's frame, or the program's window).
top = blocks.get(chain[-2]) if len(chain) >= 2 else client
if top is None:
    sys.exit('the frame %s is not in the record' % chain[-2])
seen = history(top)
if not seen:
    sys.exit('the window was never seen')
if any(r != seen[-1] for r in seen):
    sys.exit('the window (%s) was first seen at %s, then at %s' % (
        top[0].split()[1], ' '.join(map(str, seen[0])), ' / '.join(' '.join(map(str, r)) for r in seen[1:])))
own = history(client)
if not own or own[-1] != want:
    sys.exit('the program\'s window rests at %s, not at %s' % (own[-1:] or 'nowhere', want))
if any(r[2:] != want[2:] for r in own):
    sys.exit('the program\'s window was first seen at %s x %s, then at %s x %s' % (own[0][2], own[0][3], want[2], want[3]))
hints = field(client, 'hints').split()
values = dict(v.split('=', 1) for v in hints[1:] if '=' in v)
flags = values.get('flags', '').split(',')
named_rect = tuple(int(values.get(k, -1)) for k in ('x', 'y', 'w', 'h'))
if not hints or 'USPosition' not in flags or 'USSize' not in flags or named_rect != want:
    sys.exit('the size hints at the map name %s' % ' '.join(hints))
if part != 'none' and ('PMinSize' not in flags or values.get('min') != '535x441'):
    sys.exit('the size hints at the map name no least size of 535x441: %s' % ' '.join(hints))
if hints[0] != 'sure' and part != 'none':
    sys.exit('the recorder cannot tell the hints at the map: %s' % ' '.join(hints))
print('first seen at %s (%s), one rectangle; hints %s' % (' '.join(map(str, want)), field(client, 'record'), hints[0]))
JUDGE
    ) || editor_fail "$WHAT: $verdict"
    echo "$WHAT: $verdict"
    wait_for_grab "$EDITOR_WORK/rest.png" 10 painted "$EDITOR_WORK/rest.png" "$want" ||
        editor_fail "$WHAT: the window at rest is not painted (the list's white and the face colour: $PAINT)"
    echo "$WHAT: painted at rest (the list's white and the face colour: $PAINT of its area)"
    # shellcheck disable=SC2086 # X Y W H
    set -- $want
    editor_quit
    editor_placement_written 0 "$@"
}

first_seen 300 200 800 600
first_seen 700 520 560 460
first_seen centred
echo "$PART: the window first seen where it comes to rest, three starts"
exit 0
