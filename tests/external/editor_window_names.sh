#!/bin/bash
# Every top-level window of the editor carries its title from its first map: a window manager reads the name
# as it takes a window on, and one named a moment after its map showed Qt's name of the program, "loomwick",
# in its title bar. build/loomwick on a virtual X display, driven by keys and clicks as a user does.
# What a window carried at its first map comes from the X server's own reports, in its order
# (lib/window_history.py, started before the program): for each window WM_NAME, _NET_WM_NAME, WM_CLASS,
# WM_TRANSIENT_FOR, _NET_WM_WINDOW_TYPE, WM_NORMAL_HINTS and _NET_WM_ICON at the map, and every change of them
# after it. Judged for each window: both names are its title (the exact caption it shows) at the map; WM_CLASS
# is the main window's, of two names; _NET_WM_WINDOW_TYPE and WM_NORMAL_HINTS are there; none of the names,
# class, owner, type or icon changes after the map (the icon, where a window has one, is there from the map),
# but for the main window's title naming the file opened. The values are sure however busy the machine: the
# recorder follows each window from its making through the requests the X server records for it (its RECORD
# extension, in the order the server carries them out), so every window is judged at its first map (the map
# itself without a window manager; under fluxbox the program's request to be shown), and a window whose map
# it could not tell fails the check. What was found is printed for each window.
# The part "none", without a window manager: the main window, the About box (Alt+H, A), the new-animation wizard
# (Ctrl+N), "Palettes" and "Frame Size Difference" (Tools: the two defaults), then, with
# tests/data/editor/localpal.gif opened (Ctrl+O, Qt's file dialog, which is Qt's and not judged), "HTML Code"
# (Tools, Get HTML Code...) and its message box "Information" (Alt+C, copied), the optimisation wizard (Tools,
# its last item), "Transparent Color" (Alt+C, Select Color...), the preview window (the toolbar's "Toggle
# Preview Window", read by the OCR program tesseract, clicked again to hide it), the command bars' "Customize"
# window (the toolbar's end mark, "Add or Remove Buttons", "Customize...") and "HTML to insert for Flash Movies"
# (File, Save As Macromedia Flash, a path typed into Qt's save dialog), each shown and closed in turn.
# Without a window manager the program draws every window's frame itself and names no owner (WM_TRANSIENT_FOR):
# a window that names one must name its own.
# The part "fluxbox": the new-animation wizard opened with Ctrl+N and closed with Escape 50 times under fluxbox;
# each time, once fluxbox has shown the wizard's frame and its title bar holds still in two grabs in a row,
# the OCR program must read "Animation Wizard" in the title bar as drawn on the screen (the bar alone, grey,
# enlarged three times; the same pixels are read once), not in the window's properties. The first opening is
# judged at its map too (the recorder runs until then), the wizard as a window manager's dialog: owned by the
# main window (WM_TRANSIENT_FOR), _NET_WM_WINDOW_TYPE_DIALOG, and the main window a normal one.
# The windows are waited for, keyed and the title bar grabbed through one helper (lib/window_questions.py):
# fifty openings through xdotool, xwininfo and ImageMagick at every try of a wait started more processes than
# the budget allows.
# $1 is the build folder; $2, when given, is the one part to run.
# Budget: 120 s
# Parts: none fluxbox
set -u
BUILD=${1:?build folder}
PART=${2:-}
HERE=$(cd "$(dirname "$0")" && pwd)
DATA=$(cd "$HERE/../data/editor" && pwd)
if [ -z "$PART" ]; then
    for part in none fluxbox; do
        bash "$0" "$BUILD" "$part" || exit 1
    done
    exit 0
fi
source "$HERE/lib/editor_check.sh"
case $PART in
none) editor_prepare "$BUILD" tesseract ;;
fluxbox) editor_prepare "$BUILD" tesseract fluxbox ;;
*) echo "no part $PART"; exit 2 ;;
esac
WIZARD="Animation Wizard"

# The recorder (lib/window_history.py): started before the program, its record in $W/history, what it sees
# meanwhile in $W/recorder.out, read as it comes (a file descriptor that the shell reads on: no process).
declare -A FIRST_MAP=() # the recorder's word on a window's first map, by id: watched or unwatched
record_start() {
    : >"$W/recorder.out"
    exec {RECORDER_OUT}<"$W/recorder.out"
    "$XLIB_PYTHON" "$HERE/lib/window_history.py" --live "$W/history" >"$W/recorder.out" 2>&1 &
    RECORDER=$!
    wait_until 10 record_read ready || editor_fail "the recorder did not start: $(cat "$W/recorder.out")"
}
# record_read WORD: reads what the recorder said since; whether it said WORD (ready, or a window's id in hex
# once its first map is known).
RECORDER_PART="" # a line the recorder had not finished writing
record_read() {
    local line
    while IFS= read -r -u "$RECORDER_OUT" line || { RECORDER_PART+=$line; false; }; do
        line=$RECORDER_PART$line
        RECORDER_PART=""
        [ "$line" = ready ] && FIRST_MAP[ready]=watched
        [[ $line =~ ^[0-9]+\ (0x[0-9a-f]+)\ first-map\ (.*)$ ]] && FIRST_MAP[${BASH_REMATCH[1]}]=${BASH_REMATCH[2]}
    done
    [ -n "${FIRST_MAP[$1]:-}" ]
}
record_stop() {
    kill -TERM "$RECORDER"
    wait "$RECORDER" || editor_fail "the recorder failed: $(cat "$W/recorder.out")"
}
# watched ID NAME: the recorder has seen the window's first map and can tell what the window carried then
# (it followed the window from its making); fails the check otherwise.
watched() {
    local id
    printf -v id '%#x' "$1"
    wait_until 10 record_read "$id" || editor_fail "the recorder did not see \"$2\" shown"
    [ "${FIRST_MAP[$id]}" = watched ] || editor_fail "the recorder cannot tell what \"$2\" carried at its map"
}
# watched_opening NAME OPENER CLOSER [keep]: OPENER shows the window NAME ($EDITOR_DIALOG), which CLOSER closes
# (not with "keep"), once the recorder has seen its map.
watched_opening() {
    $2
    editor_ask_window "$1"
    watched "$EDITOR_DIALOG" "$1"
    [ "${4:-}" = keep ] || $3
}
# start_watched: starts the program ($MAIN: its main window), once the recorder has seen its map.
start_watched() {
    editor_start "$BUILD"
    editor_untitled
    MAIN=$EDITOR_WINDOW
    watched "$MAIN" "the main window"
}
# escape: Escape closes the window shown ($EDITOR_DIALOG).
escape() {
    editor_ask_key "$EDITOR_DIALOG" Escape
    editor_ask_gone "$EDITOR_DIALOG"
}

# judge MODE "TITLE|OWNER"...: the recorder's record ($W/history) judged as the header says, for the windows of
# those titles (the first one the main window, its owner "-"; OWNER "main" or the title of another). MODE
# "none": a window names no owner or its own; "managed": a window with an owner names it and is a dialog
# (_NET_WM_WINDOW_TYPE_DIALOG), one without is a normal window. $OPENED: the main window's title once the file
# is opened, its one change of name.
judge() {
    local verdict
    verdict=$(python3 - "$1" "$W/history" "${OPENED:-}" "${@:2}" 2>&1 <<'JUDGE'
import json
import sys

mode, path, opened = sys.argv[1:4]
table = [tuple(a.split('|')) for a in sys.argv[4:]]
main_title = table[0][0]
NAMES = ('WM_NAME', '_NET_WM_NAME')
KEPT = ('WM_CLASS', 'WM_TRANSIENT_FOR', '_NET_WM_WINDOW_TYPE', '_NET_WM_ICON')


def parse(block):
    lines = block.strip('\n').split('\n')
    w = {'id': lines[0].split()[1], 'map': {}, 'changes': [], 'name': None, 'hints': None, 'whole': False}
    for line in lines[1:]:
        word, _, rest = line.partition(' ')
        if word == 'name':
            w['name'] = rest
        elif word == 'hints':
            w['hints'] = rest.split(' ', 1)
        elif word == 'map':
            atom, sure, value = rest.split(' ', 2)
            w['map'][atom] = (sure == 'sure', value)
        elif word == 'changes':
            w['whole'] = rest == 'whole'
        elif word in ('renamed', 'changed'):
            t, atom, sure, value = rest.split(' ', 3)
            w['changes'].append((int(t), atom, sure == 'sure', value))
    return w


def quoted(text):
    return json.dumps(text, ensure_ascii=False)


blocks = [parse(b) for b in open(path).read().split('\n\n') if b.strip().startswith('window ')]
mapped = [w for w in blocks if w['hints']]


def names(w):
    return ({quoted(w['name'])} | {w['map'][a][1] for a in NAMES if a in w['map']} |
            {v for _, a, _, v in w['changes'] if a in NAMES})


def windows(title):
    wanted = {quoted(title)} | ({quoted(opened)} if title == main_title and opened else set())
    return [w for w in mapped if names(w) & wanted]


faults = []
judged = set()
main = [w for w in windows(main_title) if w['whole']]
main_class = main[0]['map']['WM_CLASS'][1] if main else None
for title, owner in table:
    found = windows(title)
    if not [w for w in found if w['whole']]:
        faults.append('%s: %s' % (title, 'never shown' if not found else 'never watched from before its map'))
    owners = [] if owner == '-' else [w['id'] for w in windows(main_title if owner == 'main' else owner)]
    for w in found:
        judged.add(w['id'])
        said = []
        for t, atom, sure, value in w['changes']:
            if atom in NAMES and not (title == main_title and value == quoted(opened)):
                said.append('%s changed after its map (at %d ms) to %s' % (atom, t, value))
            elif atom in KEPT:
                said.append('%s changed after its map (at %d ms) to %s' % (atom, t, value))
        m = w['map']
        if not w['whole']:
            print('%s (%s): shown before the recorder could watch it, not judged at its map' % (title, w['id']))
        else:
            for atom in NAMES:
                # A value not sure was read after a change that followed the map, which is told above.
                if m[atom][0] and m[atom][1] != quoted(title):
                    said.append('%s at its map was %s, not its title' % (atom, m[atom][1]))
            if m['WM_CLASS'][1] == 'none' or '""' in m['WM_CLASS'][1] or m['WM_CLASS'][1] != main_class:
                said.append('WM_CLASS at its map was %s, not the main window\'s %s' % (m['WM_CLASS'][1],
                                                                                       main_class))
            transient = m['WM_TRANSIENT_FOR'][1]
            want = 'none' if owner == '-' else ' or '.join(owners) + ' (%s)' % owner
            if owner == '-' and transient != 'none':
                said.append('WM_TRANSIENT_FOR at its map was %s, not none' % transient)
            elif owner != '-' and transient not in owners and (mode == 'managed' or transient != 'none'):
                said.append('WM_TRANSIENT_FOR at its map was %s, not its owner %s' % (transient, want))
            types = m['_NET_WM_WINDOW_TYPE'][1]
            kind = '_NET_WM_WINDOW_TYPE_' + ('NORMAL' if owner == '-' else 'DIALOG')
            if types == 'none' or (mode == 'managed' and types.split()[0] != kind):
                said.append('_NET_WM_WINDOW_TYPE at its map was %s%s' % (
                    types, ', not ' + kind if mode == 'managed' else ''))
            if w['hints'][1] == 'none':
                said.append('it had no WM_NORMAL_HINTS at its map')
            print('%s (%s) at its map: WM_NAME %s, _NET_WM_NAME %s, WM_CLASS %s, WM_TRANSIENT_FOR %s, '
                  '_NET_WM_WINDOW_TYPE %s, WM_NORMAL_HINTS %s, _NET_WM_ICON %s; %d change(s) after it' % (
                      title, w['id'], m['WM_NAME'][1], m['_NET_WM_NAME'][1], m['WM_CLASS'][1], transient, types,
                      w['hints'][1], m['_NET_WM_ICON'][1], len(w['changes'])))
        faults += ['%s (%s): %s' % (title, w['id'], s) for s in said]
if mode == 'none':
    for w in mapped:
        if w['id'] not in judged and 'TOOLTIP' not in w['map']['_NET_WM_WINDOW_TYPE'][1]:
            print('also shown, not judged: %s named %s, of type %s' % (w['id'], quoted(w['name']),
                                                                     w['map']['_NET_WM_WINDOW_TYPE'][1]))
for fault in faults:
    print('FAULT ' + fault)
sys.exit(1 if faults else 0)
JUDGE
    )
    local status=$?
    echo "$verdict"
    if [ "$status" != 0 ]; then
        local kept=$EDITOR_BUILD/external-shots/editor_window_names-$PART.txt
        mkdir -p "${kept%/*}" && cp "$W/history" "$kept" && echo "the record: $kept"
        editor_fail "$(grep -c '^FAULT' <<<"$verdict") fault(s) above"
    fi
}

# ---- fluxbox: the wizard's title bar, read -------------------------------------------------------------------
if [ "$PART" = fluxbox ]; then
    window_manager_need fluxbox
    editor_window_manager fluxbox
    record_start
    start_watched
    declare -A READ=() # what the OCR program read, by the checksum of the title bar's pixels
    # title_drawn: one grab of the wizard's title bar; true once it is the same as the grab before and the
    # OCR program reads words in it ($TITLE_READ).
    title_drawn() {
        local sum words
        editor_ask "bar $EDITOR_DIALOG $W/bar.pgm"
        [ "$EDITOR_ANSWER" != none ] || return 1
        sum=${EDITOR_ANSWER%% *}
        [ "$sum" = "$LAST_BAR" ] || { LAST_BAR=$sum; return 1; }
        if [ -z "${READ[$sum]+read}" ]; then
            read -r -d '' -a words < <(OMP_THREAD_LIMIT=1 tesseract "$W/bar.pgm" stdout --psm 7 2>/dev/null)
            READ[$sum]=${words[*]} # one line, single spaces
        fi
        TITLE_READ=${READ[$sum]}
        [ -n "$TITLE_READ" ]
    }
    for ((opening = 1; opening <= 50; opening++)); do
        editor_ask_key "$MAIN" ctrl+n
        wait_until 20 editor_asked_window "$WIZARD" || editor_fail "opening $opening: no window \"$WIZARD\""
        # The recorder runs until it has seen the first opening's map.
        [ "$opening" = 1 ] && watched "$EDITOR_DIALOG" "$WIZARD"
        LAST_BAR=""
        wait_until 20 title_drawn || editor_fail "opening $opening: no title drawn on the wizard's frame"
        if [ "$TITLE_READ" != "$WIZARD" ]; then
            convert "$W/bar.pgm" "$W/bar.png" 2>/dev/null && editor_keep "$W/bar.png" editor_window_names-title-bar.png
            editor_fail "opening $opening: the wizard's title bar reads \"$TITLE_READ\", not \"$WIZARD\""
        fi
        escape
        [ "$opening" = 1 ] && record_stop
    done
    echo "fluxbox: the wizard's title bar read \"$WIZARD\" in 50 openings (${#READ[@]} different grabs read)"
    judge managed "$TITLE - [UNTITLED]|-" "$WIZARD|main"
    editor_quit
    exit 0
fi

# ---- none: what each window carried at its map ---------------------------------------------------------------
source "$HERE/lib/barsdemo_check.sh"
source "$HERE/lib/editor_toolbar.sh"
cp "$DATA/localpal.gif" "$W/anim.gif"
record_start
start_watched

# The windows' openers (each leaves the window shown) and closers.
about() { editor_ask_key "$MAIN" alt+h a; }
close_about() {
    editor_ask_key "$EDITOR_DIALOG" Return
    editor_ask_gone "$EDITOR_DIALOG"
}
wizard() { editor_ask_key "$MAIN" ctrl+n; }
palettes() { editor_ask_key "$MAIN" alt+t Return; }
frame_size() { editor_ask_key "$MAIN" alt+t Down Return; }
html_code() { editor_ask_key "$MAIN" alt+t Down Down Return; }
information() { editor_ask_key "$HTML" alt+c; }
optimise() { editor_ask_key "$MAIN" alt+t Up Return; }
transparent() { editor_ask_key "$MAIN" alt+c; }
# The toolbar's "Toggle Preview Window" shows the window and hides it again.
toggle_preview() {
    # shellcheck disable=SC2086 # "x y"
    xdotool mousemove $TOGGLE click 1
}
close_preview() {
    toggle_preview
    editor_ask_gone "$EDITOR_DIALOG"
}
customize() {
    find_mark "$LIST_TOP" || editor_fail "no end mark on the toolbar"
    open_add_or_remove "$MARK"
    click_entry Customize...
}
flash=0
flash_html() {
    flash=$((flash + 1))
    editor_save_flash "$W/movie$flash.swf"
}

watched_opening "About Quorvane Loomwick" about close_about
watched_opening "$WIZARD" wizard escape
watched_opening Palettes palettes escape
watched_opening "Frame Size Difference" frame_size escape
editor_open "$W/anim.gif"
watched_opening "HTML Code" html_code escape keep
HTML=$EDITOR_DIALOG
watched_opening Information information escape
EDITOR_DIALOG=$HTML
escape
watched_opening "GIF Optimization Wizard" optimise escape
watched_opening "Transparent Color" transparent escape
wait_for_still "$W/ready.png" 20 || editor_fail "the main window did not settle"
read -r wx wy ww wh < <(editor_geometry)
LIST_TOP=$(list_top)
[ -n "$LIST_TOP" ] || editor_fail "no frame list found"
wait_until 30 toolbar_reads Toggle || editor_fail "the toolbar shows no \"Toggle Preview Window\""
TOGGLE=$EDITOR_TEXT_PLACE
watched_opening Preview toggle_preview close_preview
watched_opening Customize customize escape
watched_opening "HTML to insert for Flash Movies" flash_html escape
editor_quit
record_stop
OPENED="$TITLE - $W/anim.gif" judge none "$TITLE - [UNTITLED]|-" "About Quorvane Loomwick|main" "$WIZARD|main" \
    "Palettes|main" "Frame Size Difference|main" "HTML Code|main" "Information|HTML Code" \
    "GIF Optimization Wizard|main" "Transparent Color|main" "Preview|main" "Customize|main" \
    "HTML to insert for Flash Movies|main"
echo "none: every window carried its title, class, type and size hints from its first map, and kept its names"
