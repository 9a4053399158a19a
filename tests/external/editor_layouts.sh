#!/bin/bash
# The editor under the keyboard layouts people type with, on a virtual X display: every key is sent by its
# keycode through XTEST (lib/window_questions.py's "codes", "hold", "release"), so that the layout the X server
# holds (set with setxkbmap while the programs run) decides what it types, as a keyboard's keys do. What a key
# must type comes from programs nobody here wrote: the same keycodes typed, under the same layout, into a GTK
# entry (lib/gtk_entry.py), whose text must also be what xkbcommon says the keys type (lib/xkb_keys.py: each
# key's keysym at its level, through the locale's compose table). The editor's field is "Link" of "HTML Code"
# (Tools, Get HTML Code..., with tests/data/editor/disposal.gif opened): it holds an "x" (Alt+L, X with the US
# layout) before each round, and is read back as a user would: with the US layout, Ctrl+A and Ctrl+C in it, and
# the clipboard read by the GTK entry's program once it has had a new owner (XFixes). Judged at each read-back
# besides the text: nothing else happened since the marker the GTK entry's program put on the clipboard before
# the round (no window of the program mapped, no menu, no box; in "altgr" and "dead" the clipboard's one new
# owner is the read-back's, as at the first read-back, made before any other layout); the desktop's focus is
# still on "HTML Code". The editor and GTK run in the locale C.UTF-8 (the compose tables are the locale's)
# without an input method server.
# Part "altgr": de, fr, pl, se, es, it, ch, gb and us(intl), one layout a round: every key of a 105-key
# keyboard's typing block and the space bar at every level (plain, Shift, AltGr, Shift+AltGr; a key that is a
# dead key at a level is followed by the space bar, or left out where the compose table gives the two no
# character) typed into the field without a pause, which must hold what GTK holds. The rounds go on after one
# whose text alone differs, and how many characters of each level the field holds in their place is said at
# the end. Then, with "HTML Code" closed, the AltGr and Shift+AltGr levels of the letters' keys of each layout
# are typed in the main window, and "HTML Code" opened again with the US layout by its menu keys: nothing but
# what that opening maps may have been mapped since (an AltGr key taken for Alt opens a menu, the window's menu
# or a box), and File, Exit must end the program without a question (a mnemonic pressed by AltGr changes the
# animation).
# Part "dead": dead keys and compose among the other keys of words, typed without a pause, each layout's text
# also as written in the table below: de "Café Crêpe 2^8 voilà" (´ e, ^ e, ^ space, ` a), fr "naïf hôtel",
# us(intl) "café it's über" (' e, ' space, " u), es "está pingüino", us with compose:ralt (AltGr is Multi_key)
# "© 2026 Straße" (o c, s s).
# Part "nonlatin": in the field, under us (the control), ru, us,ru with ru switched on (grp:caps_toggle and the
# Caps Lock key), gr, us,gr likewise, and de: the keys of "hello" type the layout's letters (what GTK types);
# Ctrl+A, Ctrl+C copy the field's text, Ctrl+X cuts it, Ctrl+Z undoes the cut, and after End Ctrl+V pastes the
# text again. Ctrl+letter takes the key that types the letter in the active group, or the letter's US place
# where the group has no Latin letters (xkbcommon says which): under de, Ctrl+Z is keycode 29, where US has Y.
# Part "shortcuts": in the main window under us, ru, us,ru (ru on), gr, us,gr (gr on): Ctrl+N shows the
# new-animation wizard, Ctrl+O the open dialog (each closed with Escape), Ctrl+S saves the opened file (its time
# of change moves), and Alt+F, Alt+E, Alt+V, Alt+T, Alt+H (US places) open the menus they open under us, at the
# same places and sizes (each closed with Escape, Escape).
# Part "accent": a key that leaves an accent pending (de ^ and ´, fr ^, us(intl) ', us with compose:ralt's
# Multi_key) before a shortcut. In the field: the accent, Ctrl+A and Ctrl+C copy the field's "x", and the keys
# that end the accent's sequence then type over the selection what they type after the accent alone (xkbcommon's
# text, and the GTK entry's: ê, é, ô, ©): the shortcut acted, and its letter was not composed with the accent,
# which stayed pending. In the main window: the accent, then Ctrl+O shows the open dialog, the accent and Alt+E
# opens the Edit menu where it opens under us, the accent and Ctrl+S saves the file. The keys of the shortcuts'
# letters are those of the active layout (xkbcommon: AZERTY's A is keycode 24).
# Part "altswitch": Alt pressed and released alone makes the menu bar active (Down then opens a menu); then in
# Delay (Alt+D, "1"), under us,ru with each layout switch that holds Alt (grp:alt_shift_toggle with Alt or
# Shift pressed first, grp:lalt_lshift_toggle, grp:alt_caps_toggle, grp:alt_space_toggle): the switch, 2, the
# switch back, 3 leave "123" in Delay (a menu bar left active took the digits).
# Part "altdrag", under openbox: Alt alone as above; then with "1" in Delay, Alt held while openbox moves the
# window by a drag of the pointer, the button let go, Alt once openbox has ended the move (the program sees Alt
# go down and up with nothing between): 2 then leaves "12" in Delay.
# Part "mnemonics": in "HTML Code" under us (the control), ru, us,ru (ru on), gr and us,gr (gr on): Alt+T and two
# digits, Alt+B and two, Alt+L and two (US places), then Alt+C ("&Copy To Clipboard"): the clipboard must hold
# the code with each field's digits where it goes (alt, border, href), the digits the round's own; the box that
# says so is closed with Escape.
# Part "click", under openbox: with a 5-frame GIF opened (gifsicle) and its first row clicked, the GTK entry's
# window has the keyboard and the pointer is on it; Shift is pressed there, the pointer moved onto the third row
# of the frame list and the row clicked (Shift released after): rows one to three are selected. Then likewise
# with Ctrl on the fifth row: rows one to three and five. The rows are told by the selection's colour in grabs.
# Beside other builds (load 13 to 60, some runs beside stress-ng --cpu 8) a part used 8 to 27 s of processor time;
# "accent", "altswitch", "altdrag" and "mnemonics" used 6 to 17 s (ten runs each on a quiet machine, five beside
# stress-ng --cpu 8).
# $1 is the build folder; $2, when given, is the one part to run.
# Budget: 90 s
# Parts: altgr dead nonlatin shortcuts accent altswitch altdrag mnemonics click
set -u
shopt -s extglob
BUILD=${1:?build folder}
PART=${2:-}
HERE=$(cd "$(dirname "$0")" && pwd)
if [ -z "$PART" ]; then
    for part in altgr dead nonlatin shortcuts accent altswitch altdrag mnemonics click; do
        bash "$0" "$BUILD" "$part" || exit 1
    done
    exit 0
fi
# One Python for GTK, Xlib and xkbcommon, the system's first (a python3 earlier on the path may be a version
# manager's shim, which costs a second of processor time at each start on a busy machine), chosen before the
# helper that answers the questions about windows starts with it (editor_prepare).
GTK_PYTHON=""
for python in /usr/bin/python3 python3; do
    "$python" -c 'import ctypes, gi, Xlib
gi.require_version("Gtk", "3.0")
ctypes.CDLL("libxkbcommon.so.0")' 2>/dev/null && GTK_PYTHON=$python && break
done
if [ -z "$GTK_PYTHON" ]; then
    echo "skipped: no python3 with GTK 3 (python3-gi), Xlib (python3-xlib) and libxkbcommon"
    exit 77
fi
# shellcheck disable=SC2034 # lib/window_questions.sh runs lib/window_questions.py with it
XLIB_PYTHON=$GTK_PYTHON
source "$HERE/lib/editor_check.sh"
case $PART in
altgr | dead | nonlatin | shortcuts | accent | mnemonics) editor_prepare "$BUILD" setxkbmap ;;
click) editor_prepare "$BUILD" openbox gifsicle ;;
altswitch) editor_prepare "$BUILD" setxkbmap ;;
altdrag) editor_prepare "$BUILD" setxkbmap openbox ;;
*) echo "no part $PART"; exit 2 ;;
esac
# Both programs type through their toolkits' own compose support, which reads the locale's table.
export LC_ALL=C.UTF-8
unset QT_IM_MODULE GTK_IM_MODULE XMODIFIERS
[ "$PART" = click ] || [ "$PART" = altdrag ] && editor_window_manager
editor_start "$BUILD"
# A picture of the editor's checks (tests/data/editor/README.md) with four frames; five for the click, its
# second frame again after them (gifsicle: ImageMagick's GIF writer costs seconds of processor time on a busy
# machine).
if [ "$PART" = click ]; then
    gifsicle "$HERE/../data/editor/disposal.gif" '#0-3' '#1' >"$W/anim.gif" ||
        editor_fail "gifsicle made no animation"
else
    cp "$HERE/../data/editor/disposal.gif" "$W/anim.gif" || exit 1
fi

# The keycodes of the keys the check presses by their place (the X server's evdev keycodes).
K_ESCAPE=9 K_CTRL=37 K_SHIFT=50 K_ALT=64 K_SPACE=65 K_CAPS=66 K_HOME=110 K_END=115 K_DOWN=116
# The digits' keys, 1 to 3, on every layout the check sets.
K_1=10 K_2=11 K_3=12
# The letters where a US keyboard has them.
declare -A US=([a]=38 [b]=56 [c]=54 [d]=40 [e]=26 [f]=41 [h]=43 [l]=46 [n]=57 [o]=32 [s]=39 [t]=28 [v]=55 [x]=53 [z]=52)

# ask QUESTION: a question lib/window_questions.py must answer ($EDITOR_ANSWER); codes CHORD...: keys sent.
ask() {
    editor_ask "$1"
}
codes() {
    ask "codes $*"
    [ "$EDITOR_ANSWER" = sent ] || editor_fail "the keys $* were not sent: $EDITOR_ANSWER"
}
# focus_on WINDOW: the desktop's focus on the window or inside it, 10 s at most. It is asked for again only
# every three seconds: a busy window manager handles a request late, and one asked twice at once could give
# the window the focus again after a click has taken it elsewhere.
focus_on() {
    FOCUS_ASKED=0
    wait_until 10 focus_is "$1" && return 0
    ask focus
    editor_fail "the focus stayed on $EDITOR_ANSWER ($(xdotool getwindowname "$EDITOR_ANSWER" 2>/dev/null)), not on" \
        "$1 ($(xdotool getwindowname "$1" 2>/dev/null))"
}
focus_is() {
    ask "focused $1"
    [ "$EDITOR_ANSWER" = yes ] && return 0
    if ((EPOCHSECONDS >= FOCUS_ASKED + 3)); then
        ask "activate $1"
        FOCUS_ASKED=$EPOCHSECONDS
    fi
    return 1
}

# layout SPEC: the X server's layout, named as lib/xkb_keys.py names it ("de", "us(intl)", "us/compose:ralt";
# "us,ru/grp:caps_toggle@2": the Caps Lock key then switches to the second group). The server keeps a group
# switched on across a new layout: the second group is switched off again before one is set.
LAYOUT_GROUP=1
layout() {
    local spec=${1%@*} names options="" layouts="" variants="" name
    names=${spec%%/*}
    [[ $spec == */* ]] && options=${spec#*/}
    for name in ${names//,/ }; do
        layouts+=,${name%%(*}
        variants+=,
        [[ $name == *\(* ]] && name=${name#*\(} && variants+=${name%\)}
    done
    [ "$LAYOUT_GROUP" = 2 ] && codes "$K_CAPS"
    setxkbmap -option '' -layout "${layouts#,}" -variant "${variants#,}" ${options:+-option "$options"} ||
        editor_fail "setxkbmap took no layout $1"
    LAYOUT_GROUP=1
    if [[ $1 == *@2 ]]; then
        codes "$K_CAPS"
        LAYOUT_GROUP=2
    fi
}

# The GTK entry (lib/gtk_entry.py) at the screen's lower right, answering over two pipes: $GTK_WINDOW.
mkfifo "$W/gtk.in" "$W/gtk.out"
"$GTK_PYTHON" "$HERE/lib/gtk_entry.py" 770 690 <"$W/gtk.in" >"$W/gtk.out" 2>"$W/gtk.err" &
GTK_PID=$!
exec {GTK_IN}>"$W/gtk.in" {GTK_OUT}<"$W/gtk.out"
gtk_ask() {
    kill -0 "$GTK_PID" 2>/dev/null || editor_fail "the GTK entry's program ended: $(cat "$W/gtk.err")"
    wait_stretch 20
    { echo "$1" >&"$GTK_IN" && IFS= read -r -t "$WAIT_STRETCHED" -u "$GTK_OUT" GTK_ANSWER; } 2>/dev/null ||
        editor_fail "no answer to \"$1\" from the GTK entry: $(cat "$W/gtk.err")"
}
wait_stretch 20
read -r -t "$WAIT_STRETCHED" -u "$GTK_OUT" GTK_WINDOW ||
    editor_fail "the GTK entry did not show: $(cat "$W/gtk.err")"
GTK_WINDOW=${GTK_WINDOW#ready }
# gtk_typed CHORD...: what the GTK entry holds after the keys, typed into it emptied ($GTK_TEXT).
gtk_typed() {
    focus_on "$GTK_WINDOW"
    gtk_ask clear
    codes "$@"
    gtk_ask text
    GTK_TEXT=${GTK_ANSWER#text }
}

# The clipboard: a marker of the check's, which the GTK entry's program holds until another program takes the
# clipboard, and what the clipboard holds, asked of its owner by that program.
MARKS=0
clip_marker() {
    MARKER="marker $((MARKS += 1)) of the check"
    gtk_ask "own $MARKER"
}
# clip_other_than TEXT: whether the clipboard holds something else ($CLIP: "" when it holds no text).
clip_other_than() {
    gtk_ask clipboard
    CLIP=""
    [ "$GTK_ANSWER" = "no text" ] || CLIP=${GTK_ANSWER#clipboard }
    [ "$CLIP" != "$1" ]
}

# The field: "Link" of "HTML Code" ($HTML). field_reset: the field holds "x" and has the keyboard (Alt+L,
# whose label names the field, selects what it holds; US layout). field_focus: the desktop's focus on "HTML
# Code", the caret at the end of the field (a dialog that has the focus back selects what the field holds, as
# the window system's dialogs do).
html_code_open() {
    editor_key alt+t Down Down Return
    editor_ask_window "HTML Code"
    HTML=$EDITOR_DIALOG
}
editor_asked_html_code() {
    ask "named HTML Code"
    [ "$EDITOR_ANSWER" != none ] && HTML=$EDITOR_ANSWER
}
field_reset() {
    focus_on "$HTML"
    codes "$K_ALT+${US[l]}" "${US[x]}"
}
field_focus() {
    focus_on "$HTML"
    codes "$K_END"
}
# watched_marker: a new marker, and lib/window_questions.py's record of maps and clipboard owners begun after it.
watched_marker() {
    clip_marker
    ask watch
    ask seen
}
# field_read: what the field holds ($FIELD), read back once the clipboard has had a new owner since the
# read-back's keys (what it holds may be what it held before them: a text cut); lib/window_questions.py's record
# since the last watched_marker ($SEEN; $MAPPED: the windows mapped, "" for none); where the desktop's focus was
# ($FOCUS: "" on "HTML Code"). The US layout is set for the read-back.
field_read() {
    SEEN=""
    seen_add
    layout us
    codes "$K_CTRL+${US[a]}" "$K_CTRL+${US[c]}"
    wait_until 10 read_back_owned ||
        editor_fail "$LABEL: Ctrl+A, Ctrl+C in the field gave the clipboard no new owner (the field without the" \
            "keyboard?); since the marker: \"$SEEN\""
    clip_other_than ""
    FIELD=$CLIP
    seen_add
    local entries entry
    MAPPED=""
    IFS=';' read -r -a entries <<<"$SEEN"
    for entry in "${entries[@]}"; do
        [[ $entry == map* ]] && MAPPED+="$entry;"
    done
    ask "focused $HTML"
    FOCUS=""
    if [ "$EDITOR_ANSWER" != yes ]; then
        ask focus
        FOCUS="on $EDITOR_ANSWER ($(xdotool getwindowname "$EDITOR_ANSWER" 2>/dev/null))"
    fi
}
# seen_add: lib/window_questions.py's record since it was asked last, added to $SEEN (each entry followed by
# ";"). read_back_owned: the same, and whether it had a new owner of the clipboard.
seen_add() {
    ask seen
    [ "$EDITOR_ANSWER" = none ] || SEEN+="$EDITOR_ANSWER;"
}
read_back_owned() {
    seen_add
    [ "$EDITOR_ANSWER" != none ] && [[ ";$EDITOR_ANSWER" == *";clipboard "* ]]
}

# xkb QUESTION...: lib/xkb_keys.py's answers, one question's a line, in $W/xkb.
xkb() {
    "$GTK_PYTHON" "$HERE/lib/xkb_keys.py" "$@" >"$W/xkb" 2>"$W/xkb.err" ||
        editor_fail "lib/xkb_keys.py: $(cat "$W/xkb.err")"
}

# kept REFERENCE... -- GOT: for each level's (list's) reference text, how many of its characters the field holds
# in their place (one alignment of the whole), and those it holds elsewhere or not at all.
kept() {
    "$GTK_PYTHON" - "$@" <<'KEPT'
import difflib
import sys
args = sys.argv[1:]
cut = args.index('--')
parts, got = args[:cut], args[cut + 1]
names = ['plain', 'Shift', 'AltGr', 'Shift+AltGr'] if len(parts) == 4 else ['characters'] * len(parts)
whole = ''.join(parts)
matched = set()
for block in difflib.SequenceMatcher(None, whole, got, autojunk=False).get_matching_blocks():
    matched.update(range(block.a, block.a + block.size))
start, said = 0, []
for name, part in zip(names, parts):
    out = ''.join(whole[i] for i in range(start, start + len(part)) if i not in matched)
    said.append('%s %d of %d in place%s' % (name, len(part) - len(out), len(part),
                                           ' (out of place or lost: "%s")' % out if out else ''))
    start += len(part)
print(', '.join(said))
KEPT
}

# typed_alike SPEC LABEL LIST...: one round: each list of chords (a word each: "50+24 38") typed under the
# layout into the emptied GTK entry, whose text must be the list's in $EXPECTED (by xkbcommon, or the table's),
# then all lists after each other into the field: the field must hold "x" and what GTK holds, and nothing else
# may have happened. A round whose text alone differs is added to $LOST (what was kept, by list), and the
# check goes on.
LOST=""
typed_alike() {
    local spec=$1 list references=() reference="" i=0
    LABEL=$2
    shift 2
    layout "$spec"
    for list in "$@"; do
        # shellcheck disable=SC2086 # the list's words are the chords
        gtk_typed $list
        [ "$GTK_TEXT" = "${EXPECTED[i]}" ] ||
            editor_fail "$LABEL: GTK typed \"$GTK_TEXT\" where xkbcommon (or the table) says \"${EXPECTED[i]}\", keys $list"
        references+=("$GTK_TEXT")
        reference+=$GTK_TEXT
        i=$((i + 1))
    done
    watched_marker
    field_focus
    for list in "$@"; do
        # shellcheck disable=SC2086
        codes $list
    done
    field_read
    if [ "$SEEN" != "$READ_BACK_OWNER" ] || [ -n "$FOCUS" ]; then
        editor_fail "$LABEL: the keys did more than type; since the marker: \"$SEEN\" (the read-back alone:" \
            "\"$READ_BACK_OWNER\")${FOCUS:+, the focus $FOCUS}; the field read back \"$FIELD\", where GTK holds" \
            "\"$reference\""
    fi
    if [ "$FIELD" = "x$reference" ]; then
        echo "$LABEL: the field holds what GTK holds: \"$reference\""
    else
        LOST+="$LABEL: $(kept "${references[@]}" -- "${FIELD#x}")"$'\n'
        echo "$LABEL: the field holds \"${FIELD#x}\", GTK \"$reference\""
    fi
    field_reset
}

# escape: Escape closes the window shown ($EDITOR_DIALOG), once it has the focus.
escape() {
    focus_on "$EDITOR_DIALOG"
    codes "$K_ESCAPE"
    editor_ask_gone "$EDITOR_DIALOG"
}

# popup_is: whether a menu (a window bypassing the window manager) shows on the screen; $POPUP: where and how
# large, "WxH X Y" each. (Openbox keeps a window of its own at -100 -100.)
popup_is() {
    local entries entry
    ask popups
    IFS=';' read -r -a entries <<<"$EDITOR_ANSWER"
    POPUP=""
    for entry in "${entries[@]}"; do
        [[ $entry == *\ -* ]] || POPUP+="${POPUP:+;}${entry#0x+([0-9a-f]) }"
    done
    [ -n "$POPUP" ]
}
no_popup() {
    ! popup_is
}

# selected_rows FILE: the rows of the frame list (1 to 5, from $ROW_TOP, $ROW_HEIGHT high) that show a
# selection's colour across an eighth of the window's width or more at their middle, in a grab ($ROWS, " "
# between them): the selection's own (clHighlight) while the list has the focus, clBtnFace while another
# window has it (a window manager may give the focus back late to the window that had it).
selected_rows() {
    local wx ww colour
    read -r wx _ ww _ <<<"$MAIN_GEOMETRY"
    ROWS=$(for colour in "rgb(10,36,106)" "rgb(212,208,200)"; do
        editor_colour_rows "$1" "$colour" $((wx + 8)) "$ROW_TOP" $((ww / 2 - 8)) $((5 * ROW_HEIGHT))
    done | awk -v top="$ROW_TOP" -v h="$ROW_HEIGHT" -v min=$((ww / 8)) '
        $2 >= min && ($1 - top) % h == int(h / 2) { row[int(($1 - top) / h) + 1] = 1 }
        END { for (k = 1; k <= 5; k++) if (k in row) rows = rows " " k; print substr(rows, 2) }')
}
rows_are() {
    selected_rows "$1"
    [ "$ROWS" = "$2" ]
}
# held_click KEYCODE ROW: the GTK entry's window has the keyboard and the pointer; the key is pressed there, the
# pointer moved onto the row of the frame list and the row clicked, then the key released.
held_click() {
    local wx ww
    focus_on "$GTK_WINDOW"
    ask "move $GTK_X $GTK_Y"
    ask "hold $1"
    read -r wx _ ww _ <<<"$MAIN_GEOMETRY"
    ask "move $((wx + ww / 8)) $((ROW_TOP + ($2 - 1) * ROW_HEIGHT + ROW_HEIGHT / 2))"
    ask "click 1"
    ask "release $1"
}

# delay_set: "1" in Delay, which then has the keyboard (Alt+D, Home, Shift+End, 1; the US layout's group).
# delay_read: what Delay holds ($DELAY), copied with the US layout.
delay_set() {
    focus_on "$EDITOR_WINDOW"
    codes "$K_ALT+${US[d]}" "$K_HOME" "$K_SHIFT+$K_END" "$K_1"
}
delay_read() {
    layout us
    focus_on "$EDITOR_WINDOW"
    clip_marker
    codes "$K_ALT+${US[d]}" "$K_HOME" "$K_SHIFT+$K_END" "$K_CTRL+${US[c]}"
    wait_until 10 clip_other_than "$MARKER" || editor_fail "$LABEL: Alt+D, Home, Shift+End, Ctrl+C copied nothing"
    DELAY=$CLIP
}
# alt_alone: Alt pressed and released alone makes the menu bar active, which takes the keys typed next: Down
# then opens the File menu (closed with Escape, Escape).
alt_alone() {
    LABEL="Alt alone"
    layout us
    delay_set
    codes "$K_ALT" "$K_DOWN"
    wait_until 10 popup_is || editor_fail "Alt pressed and released alone, then Down opened no menu"
    codes "$K_ESCAPE" "$K_ESCAPE"
    wait_until 10 no_popup || editor_fail "Escape left a menu open: $POPUP"
    echo "Alt pressed and released alone made the menu bar active"
}

# The pointer in the screen's corner, where no window of the program shows: no hint comes up by chance.
ask "move 1 1"
editor_untitled
editor_open "$W/anim.gif"
if [ "$PART" != shortcuts ] && [ "$PART" != click ] && [ "$PART" != altswitch ] && [ "$PART" != altdrag ]; then
    html_code_open
    # The first read-back, of the "x" alone, with the US layout: the clipboard's owner it shows is the one
    # every read-back must show alone.
    LABEL="the first read-back" READ_BACK_OWNER=""
    layout us
    watched_marker
    field_reset
    field_read
    [ "$FIELD" = x ] || editor_fail "the field read back \"$FIELD\" after Alt+L, X with the US layout"
    [ -z "$FOCUS" ] || editor_fail "the focus went $FOCUS"
    [[ $SEEN =~ ^clipboard\ 0x[0-9a-f]+\;$ ]] || editor_fail "the first read-back did more than take the clipboard: $SEEN"
    READ_BACK_OWNER=$SEEN
    field_reset
fi

case $PART in
altgr)
    LAYOUTS=(de fr pl se es it ch gb 'us(intl)')
    xkb levels "${LAYOUTS[@]}"
    for spec in "${LAYOUTS[@]}"; do
        lists=() EXPECTED=()
        while IFS=$'\t' read -r s _ chords text _; do
            [ "$s" = "$spec" ] && lists+=("$chords") && EXPECTED+=("$text")
        done <"$W/xkb"
        typed_alike "$spec" "$spec" "${lists[@]}"
    done
    [ -z "$LOST" ] || editor_fail $'the field does not hold what GTK holds:\n'"$LOST"

    # The main window: what opening "HTML Code" by its menu keys maps (the Tools menu, the dialog), then the
    # AltGr levels typed there, then the same opening, which must be all that was mapped since.
    EDITOR_DIALOG=$HTML escape
    layout us
    ask watch
    ask seen
    html_code_open
    ask seen
    opening=${EDITOR_ANSWER//0x+([0-9a-f])/}
    EDITOR_DIALOG=$HTML escape
    ask seen
    for spec in "${LAYOUTS[@]}"; do
        layout "$spec"
        focus_on "$EDITOR_WINDOW"
        while IFS=$'\t' read -r s level chords _; do
            [ "$s" = "$spec" ] && [[ $level == *altgr ]] || continue
            # The keys of the letters' places (a US keyboard's Q to P, A to L, Z to M), where the mnemonics of
            # the menus and the window's controls lie, each a dead key's space bar after it.
            letters="" kept=""
            for chord in $chords; do
                if [ "$chord" = 65 ]; then
                    [ -n "$kept" ] && letters+=" $chord"
                    continue
                fi
                kept=""
                [[ $chord =~ \+(2[4-9]|3[0-3]|3[89]|4[0-6]|5[2-8])$ ]] && kept=1 && letters+=" $chord"
            done
            # shellcheck disable=SC2086
            codes $letters
        done <"$W/xkb"
    done
    layout us
    editor_key alt+t Down Down Return
    if ! wait_until 20 editor_asked_html_code; then
        ask seen
        editor_fail "after the AltGr levels in the main window its menu keys opened no \"HTML Code\"; mapped since: \"$EDITOR_ANSWER\""
    fi
    ask seen
    [ "${EDITOR_ANSWER//0x+([0-9a-f])/}" = "$opening" ] ||
        editor_fail "the AltGr levels in the main window mapped windows: the record is \"$EDITOR_ANSWER\", where opening \"HTML Code\" alone maps \"$opening\""
    echo "the AltGr levels of ${LAYOUTS[*]} in the main window mapped no window"
    EDITOR_DIALOG=$HTML escape
    ;;
dead)
    # LAYOUT|KEYSYMS|TEXT: the keysyms typed one after another (each found on a key at a level of the layout),
    # and the text a desktop field keeps.
    CASES=(
        'de|C a f dead_acute e space C r dead_circumflex e p e space 2 dead_circumflex space 8 space v o i l dead_grave a|Café Crêpe 2^8 voilà'
        'fr|n a dead_diaeresis i f space h dead_circumflex o t e l|naïf hôtel'
        "us(intl)|c a f dead_acute e space i t dead_acute space s space dead_diaeresis u b e r|café it's über"
        'es|e s t dead_acute a space p i n g dead_diaeresis u i n o|está pingüino'
        'us/compose:ralt|Multi_key o c space 2 0 2 6 space S t r a Multi_key s s e|© 2026 Straße'
    )
    questions=()
    for case in "${CASES[@]}"; do
        IFS='|' read -r spec keysyms _ <<<"$case"
        # shellcheck disable=SC2206 # the keysyms are words
        questions+=(find "$spec" $keysyms --)
    done
    xkb "${questions[@]}"
    i=0
    while IFS=$'\t' read -r -u 3 chords text; do
        IFS='|' read -r spec keysyms want <<<"${CASES[i]}"
        [ "$text" = "$want" ] || editor_fail "$spec: xkbcommon types \"$text\" for $keysyms (keys $chords), the table says \"$want\""
        EXPECTED=("$want")
        typed_alike "$spec" "$spec $keysyms" "$chords"
        i=$((i + 1))
    done 3<"$W/xkb"
    [ -z "$LOST" ] || editor_fail $'the field does not hold what GTK holds:\n'"$LOST"
    ;;
nonlatin)
    CONFIGS=(us ru 'us,ru/grp:caps_toggle@2' gr 'us,gr/grp:caps_toggle@2' de)
    HELLO="${US[h]} ${US[e]} ${US[l]} ${US[l]} ${US[o]}"
    questions=()
    for spec in "${CONFIGS[@]}"; do
        # shellcheck disable=SC2206 # the keycodes are words
        questions+=(shortcut "$spec" a c x v z -- text "$spec" $HELLO --)
    done
    xkb "${questions[@]}"
    i=0
    while read -r -u 3 a c x v z && IFS= read -r -u 3 hello; do
        spec=${CONFIGS[i]}
        LABEL=$spec
        layout "$spec"
        # shellcheck disable=SC2086
        gtk_typed $HELLO
        [ "$GTK_TEXT" = "$hello" ] || editor_fail "$spec: GTK typed \"$GTK_TEXT\" for the keys of hello, xkbcommon says \"$hello\""
        watched_marker
        field_focus
        # shellcheck disable=SC2086
        codes $HELLO "$K_CTRL+$a" "$K_CTRL+$c"
        wait_until 10 clip_other_than "$MARKER" || { field_read; editor_fail "$spec: Ctrl+A, Ctrl+C (keycodes $a, $c) copied nothing; the field then held \"$FIELD\""; }
        [ "$CLIP" = "x$GTK_TEXT" ] || { field_read; editor_fail "$spec: Ctrl+A, Ctrl+C copied \"$CLIP\", not \"x$GTK_TEXT\"; the field then held \"$FIELD\""; }
        clip_marker
        codes "$K_CTRL+$x"
        wait_until 10 clip_other_than "$MARKER" || { field_read; editor_fail "$spec: Ctrl+X (keycode $x) cut nothing; the field then held \"$FIELD\""; }
        [ "$CLIP" = "x$GTK_TEXT" ] || { field_read; editor_fail "$spec: Ctrl+X cut \"$CLIP\", not \"x$GTK_TEXT\"; the field then held \"$FIELD\""; }
        codes "$K_CTRL+$z" "$K_END" "$K_CTRL+$v"
        field_read
        [ -z "$MAPPED" ] && [ -z "$FOCUS" ] || editor_fail "$spec: the keys did more: windows mapped \"$MAPPED\"${FOCUS:+, the focus $FOCUS}"
        [ "$FIELD" = "x${GTK_TEXT}x$GTK_TEXT" ] ||
            editor_fail "$spec: after Ctrl+Z, End, Ctrl+V (keycodes $z, $K_END, $v) the field holds \"$FIELD\", not" \
                "\"x${GTK_TEXT}x$GTK_TEXT\" (the cut undone, the text pasted after it)"
        echo "$spec: \"$GTK_TEXT\" typed as GTK types it; Ctrl+A, C, X, Z, V (keycodes $a $c $x $z $v) selected," \
            "copied, cut, undid the cut and pasted"
        field_reset
        i=$((i + 1))
    done 3<"$W/xkb"
    ;;
shortcuts)
    CONFIGS=(us ru 'us,ru/grp:caps_toggle@2' gr 'us,gr/grp:caps_toggle@2')
    declare -A MENUS=()
    for spec in "${CONFIGS[@]}"; do
        layout "$spec"
        focus_on "$EDITOR_WINDOW"
        codes "$K_CTRL+${US[n]}"
        editor_ask_window "Animation Wizard"
        escape
        focus_on "$EDITOR_WINDOW"
        codes "$K_CTRL+${US[o]}"
        editor_ask_window "Open"
        escape
        focus_on "$EDITOR_WINDOW"
        stamp=$(editor_file_stamp "$W/anim.gif")
        codes "$K_CTRL+${US[s]}"
        wait_until 15 editor_file_changed "$W/anim.gif" "$stamp" || editor_fail "$spec: Ctrl+S did not save the file"
        for letter in f e v t h; do
            codes "$K_ALT+${US[$letter]}"
            wait_until 10 popup_is || editor_fail "$spec: Alt+${letter^} opened no menu"
            [ "$POPUP" = "${MENUS[$letter]:-$POPUP}" ] ||
                editor_fail "$spec: Alt+${letter^} opened a menu at \"$POPUP\", where it opens \"${MENUS[$letter]}\" under us"
            MENUS[$letter]=$POPUP
            codes "$K_ESCAPE" "$K_ESCAPE"
            wait_until 10 no_popup || editor_fail "$spec: Escape left a menu open: $POPUP"
        done
        echo "$spec: Ctrl+N, Ctrl+O, Ctrl+S and Alt+F, E, V, T, H did as under us"
    done
    ;;
accent)
    # SPEC|KEYSYMS: a layout, the key of it that leaves an accent (or a compose sequence) pending, and the keys
    # that end the sequence.
    CASES=('de|dead_circumflex e' 'de|dead_acute e' 'fr|dead_circumflex o' 'us(intl)|dead_acute e'
        'us/compose:ralt|Multi_key o c')
    questions=()
    for case in "${CASES[@]}"; do
        IFS='|' read -r spec keysyms <<<"$case"
        # shellcheck disable=SC2206 # the keysyms are words
        questions+=(find "$spec" $keysyms -- shortcut "$spec" a c e o s --)
    done
    xkb "${questions[@]}"
    SEQUENCES=() TEXTS=() LETTERS=()
    while IFS=$'\t' read -r -u 3 chords text && read -r -u 3 letters; do
        [[ $chords == none* ]] && editor_fail "xkbcommon finds no key: $chords"
        SEQUENCES+=("$chords") TEXTS+=("$text") LETTERS+=("$letters")
    done 3<"$W/xkb"
    # In the field, which holds "x": the accent, Ctrl+A and Ctrl+C copy "x", and the keys that end the sequence
    # then type over the selection what they type after the accent alone (xkbcommon's text, and the GTK
    # entry's): the accent stayed pending, and no shortcut's letter was composed with it.
    for i in "${!CASES[@]}"; do
        LABEL="${CASES[i]/|/ }"
        read -r a c _ <<<"${LETTERS[i]}"
        read -r accent rest <<<"${SEQUENCES[i]}"
        layout "${CASES[i]%|*}"
        # shellcheck disable=SC2086 # the chords are words
        gtk_typed $accent $rest
        [ "$GTK_TEXT" = "${TEXTS[i]}" ] ||
            editor_fail "$LABEL: GTK typed \"$GTK_TEXT\" where xkbcommon says \"${TEXTS[i]}\", keys ${SEQUENCES[i]}"
        watched_marker
        field_focus
        codes "$accent" "$K_CTRL+$a" "$K_CTRL+$c"
        wait_until 10 clip_other_than "$MARKER" ||
            { field_read; editor_fail "$LABEL: the accent, Ctrl+A, Ctrl+C copied nothing; the field then held \"$FIELD\""; }
        [ "$CLIP" = x ] || { field_read; editor_fail "$LABEL: the accent, Ctrl+A, Ctrl+C copied \"$CLIP\", not \"x\""; }
        # shellcheck disable=SC2086
        codes $rest
        field_read
        [ -z "$MAPPED" ] && [ -z "$FOCUS" ] || editor_fail "$LABEL: the keys did more: windows mapped \"$MAPPED\"${FOCUS:+, the focus $FOCUS}"
        [ "$FIELD" = "$GTK_TEXT" ] ||
            editor_fail "$LABEL: the accent, Ctrl+A, Ctrl+C and the keys $rest left \"$FIELD\" in the field, not \"$GTK_TEXT\""
        echo "$LABEL: the accent, then Ctrl+A, Ctrl+C copied \"x\"; the keys after typed \"$FIELD\" over it"
        field_reset
    done
    # In the main window: the accent, then Ctrl+O shows the open dialog, Alt+E opens the Edit menu where it
    # opens under us, Ctrl+S saves. Escape ends what an accent left pending.
    EDITOR_DIALOG=$HTML escape
    layout us
    focus_on "$EDITOR_WINDOW"
    codes "$K_ALT+${US[e]}"
    wait_until 10 popup_is || editor_fail "us: Alt+E opened no menu"
    EDIT_MENU=$POPUP
    codes "$K_ESCAPE" "$K_ESCAPE"
    wait_until 10 no_popup || editor_fail "us: Escape left a menu open: $POPUP"
    for i in "${!CASES[@]}"; do
        LABEL="${CASES[i]/|/ }"
        read -r _ _ e o s <<<"${LETTERS[i]}"
        accent=${SEQUENCES[i]%% *}
        layout "${CASES[i]%|*}"
        focus_on "$EDITOR_WINDOW"
        codes "$accent" "$K_CTRL+$o"
        editor_ask_window "Open"
        escape
        focus_on "$EDITOR_WINDOW"
        codes "$accent" "$K_ALT+$e"
        wait_until 10 popup_is || editor_fail "$LABEL: the accent, then Alt+E opened no menu"
        [ "$POPUP" = "$EDIT_MENU" ] || editor_fail "$LABEL: the accent, then Alt+E opened a menu at \"$POPUP\", not the Edit menu's \"$EDIT_MENU\""
        codes "$K_ESCAPE" "$K_ESCAPE"
        wait_until 10 no_popup || editor_fail "$LABEL: Escape left a menu open: $POPUP"
        stamp=$(editor_file_stamp "$W/anim.gif")
        codes "$accent" "$K_CTRL+$s" "$K_ESCAPE"
        wait_until 15 editor_file_changed "$W/anim.gif" "$stamp" || editor_fail "$LABEL: the accent, then Ctrl+S did not save the file"
        echo "$LABEL: the accent, then Ctrl+O, Alt+E and Ctrl+S showed the open dialog, opened the Edit menu and saved"
    done
    ;;
altswitch)
    alt_alone
    # OPTION|HELD|PRESSED: the layout switch that holds a key and presses another.
    SWITCHES=("grp:alt_shift_toggle|$K_ALT|$K_SHIFT" "grp:alt_shift_toggle|$K_SHIFT|$K_ALT"
        "grp:lalt_lshift_toggle|$K_ALT|$K_SHIFT" "grp:alt_caps_toggle|$K_ALT|$K_CAPS"
        "grp:alt_space_toggle|$K_ALT|$K_SPACE")
    for switch in "${SWITCHES[@]}"; do
        IFS='|' read -r option held pressed <<<"$switch"
        LABEL="us,ru $option, $held held and $pressed pressed"
        layout "us,ru/$option"
        delay_set
        # To ru and back, a digit typed after each switch.
        ask "hold $held"
        codes "$pressed"
        ask "release $held"
        codes "$K_2"
        ask "hold $held"
        codes "$pressed"
        ask "release $held"
        codes "$K_3"
        delay_read
        [ "$DELAY" = 123 ] || editor_fail "$LABEL: 1, the switch, 2, the switch, 3 left \"$DELAY\" in Delay, not \"123\""
        echo "$LABEL: the digits typed after the switches reached Delay"
    done
    ;;
altdrag)
    alt_alone
    # Openbox moves the window by Alt and a drag: it takes the pointer while Alt is held. The pointer goes on
    # in steps until the window follows it; the button is let go, and Alt once openbox has ended the move (it
    # holds the keyboard until then), so that Alt's release reaches the program.
    LABEL="Alt and a drag"
    layout us
    delay_set
    read -r wx wy ww wh <<<"$(editor_geometry)"
    DRAG_X=$((wx + ww / 2)) DRAG_Y=$((wy + wh / 2))
    dragged() {
        ask "move $((DRAG_X += 10)) $((DRAG_Y += 5))"
        [ "$(editor_geometry)" != "$wx $wy $ww $wh" ]
    }
    ask "move $DRAG_X $DRAG_Y"
    ask "hold $K_ALT"
    ask "press 1"
    wait_until 10 dragged || editor_fail "$LABEL: openbox did not move the window from $wx $wy $ww $wh"
    ask "unpress 1"
    editor_ask_keyboard_free
    ask "release $K_ALT"
    codes "$K_2"
    delay_read
    [ "$DELAY" = 12 ] || editor_fail "$LABEL: 1, Alt and a drag, 2 left \"$DELAY\" in Delay, not \"12\""
    echo "$LABEL: openbox moved the window, and the digit typed after it reached Delay"
    ;;
mnemonics)
    # Each round types two digits of its own into Hint, Border and Link (the digit row types digits under
    # every layout here), each reached by its Alt+letter, then copies the code with Alt+C.
    CONFIGS=(us ru 'us,ru/grp:caps_toggle@2' gr 'us,gr/grp:caps_toggle@2')
    for i in "${!CONFIGS[@]}"; do
        spec=${CONFIGS[i]} LABEL=${CONFIGS[i]} round=$((i + 1))
        layout "$spec"
        focus_on "$HTML"
        clip_marker
        codes "$K_ALT+${US[t]}" $((9 + round)) "$K_1" "$K_ALT+${US[b]}" $((9 + round)) "$K_2" \
            "$K_ALT+${US[l]}" $((9 + round)) "$K_3" "$K_ALT+${US[c]}"
        wait_until 10 clip_other_than "$MARKER" ||
            editor_fail "$LABEL: Alt+T, $round 1, Alt+B, $round 2, Alt+L, $round 3, Alt+C copied nothing"
        for want in "href=\"${round}3\"" "alt=\"${round}1\"" "border=\"${round}2\""; do
            [[ $CLIP == *"$want"* ]] ||
                editor_fail "$LABEL: Alt+T, $round 1, Alt+B, $round 2, Alt+L, $round 3, Alt+C copied \"$CLIP\", without $want"
        done
        # The box that says the code was copied.
        editor_ask_window "Information"
        escape
        echo "$LABEL: Alt+T, Alt+B, Alt+L and Alt+C took the fields and the button as under us: \"$CLIP\""
    done
    ;;
click)
    wait_for_grab "$W/opened.ppm" 20 editor_find_rows "$W/opened.ppm" || editor_fail "no selected row after the open"
    ROW_TOP=$EDITOR_ROW_TOP ROW_HEIGHT=$EDITOR_ROW_HEIGHT MAIN_GEOMETRY=$(editor_geometry)
    read -r GTK_X GTK_Y _ <<<"$(xdotool getwindowgeometry --shell "$GTK_WINDOW" |
        awk -F= '/^X=/ { x = $2 } /^Y=/ { y = $2 } END { print x + 20, y + 20 }')"
    rows_are "$W/opened.ppm" 1 || editor_fail "after the open the rows selected are \"$ROWS\", not the first"
    # The first row clicked, the mark a range with Shift starts from (the open's selection sets none).
    read -r wx _ ww _ <<<"$MAIN_GEOMETRY"
    ask "move $((wx + ww / 8)) $((ROW_TOP + ROW_HEIGHT / 2))"
    ask "click 1"
    held_click "$K_SHIFT" 3
    wait_for_grab "$W/shift.ppm" 10 rows_are "$W/shift.ppm" "1 2 3" ||
        editor_fail "Shift held from another window and a click on the third row selected the rows \"$ROWS\", not 1 2 3"
    echo "Shift held from another window, a click on the third row: rows 1 2 3 selected"
    held_click "$K_CTRL" 5
    wait_for_grab "$W/ctrl.ppm" 10 rows_are "$W/ctrl.ppm" "1 2 3 5" ||
        editor_fail "Ctrl held from another window and a click on the fifth row selected the rows \"$ROWS\", not 1 2 3 5"
    echo "Ctrl held from another window, a click on the fifth row: rows 1 2 3 5 selected"
    ;;
esac
layout us
# "HTML Code" closed where the part left it open, then File, Exit.
[ "$PART" = dead ] || [ "$PART" = nonlatin ] || [ "$PART" = mnemonics ] && EDITOR_DIALOG=$HTML escape
# (Delay changed the animation.)
if [ "$PART" = altswitch ] || [ "$PART" = altdrag ]; then
    editor_quit_unsaved
else
    editor_quit
fi
