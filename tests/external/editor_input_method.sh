#!/bin/bash
# An input method's composition in the editor's field, typed through ibus with an m17n engine (Vietnamese
# telex: "t a a" commits "t" and composes "â", which stays composed until the next key). On a virtual X display
# of its own, ibus-daemon runs the engine beside a D-Bus session bus of its own; the editor and a window of two of
# Qt's own fields (lib/qt_line_edits.py, QLineEdit through PyQt6) run with QT_IM_MODULE=ibus in the locale
# C.UTF-8, find the daemon through IBUS_ADDRESS_FILE (the bus file it wrote), and get the same keys by keycode
# through XTEST (the server's US layout). The engine is set once the file is open (it would make another path
# of the one typed into Qt's file dialog). The editor's fields are "Link" and "Hint" of "HTML Code" (Tools, Get
# HTML Code..., with tests/data/editor/disposal.gif opened), read back with Alt+L or Alt+T, Ctrl+A, Ctrl+C and
# the clipboard (xclip).
# Part "shown": "t a a" typed into Qt's first field emptied, which then holds the text committed and is told of
# the text composed; the same keys typed into "Link" emptied (Alt+L selects what it holds): its pixels must then
# show that text as the field's font and colours give it (lib/composed_pixels.py: the committed and the
# composed text drawn by Qt's painter from the font file fontconfig names for the field's "MS Sans Serif" of 11
# pixels, dark on light, and a line under the composed text only), and the HTML code the dialog shows, which
# follows "Link", must be as it was once "t" was typed: the composed text is not yet the field's. Space then
# commits it: "Link" holds what Qt's field holds.
# Part "leave": "t a a" typed into the first field (shown as in "shown"), then the focus moved to the field below
# it mid-composition, by a click, then by Tab: "Link" must then hold what Qt's first field holds once Qt's focus
# is in its second (the composition committed where it was typed), and "Hint", once "Link" no longer shows the
# composition, "b" typed and nothing else. (Qt's second field is no model there: ibus, told to drop the
# composition Qt committed to the first, commits it again, to the second, and its m17n engine goes on composing
# from it.)
# $1 is the build folder; $2, when given, is the one part to run.
# Budget: 120 s
# Parts: shown leave
set -u
BUILD=${1:?build folder}
PART=${2:-}
HERE=$(cd "$(dirname "$0")" && pwd)
if [ -z "$PART" ]; then
    for part in shown leave; do
        bash "$0" "$BUILD" "$part" || exit $?
    done
    exit 0
fi
for tool in ibus-daemon ibus dbus-daemon; do
    command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed (ibus)"; exit 77; }
done
# The engine, its Vietnamese table and Qt's module for ibus.
for file in /usr/libexec/ibus-engine-m17n /usr/share/m17n/vi-telex.mim; do
    [ -e "$file" ] || { echo "skipped: $file is not installed (ibus-m17n, m17n-db)"; exit 77; }
done
ls /usr/lib/*/qt6/plugins/platforminputcontexts/libibusplatforminputcontextplugin.so >/dev/null 2>&1 ||
    { echo "skipped: Qt's ibus module is not installed"; exit 77; }
QT_PYTHON=""
for python in /usr/bin/python3 python3; do
    "$python" -c 'import PyQt6.QtWidgets, Xlib' 2>/dev/null && QT_PYTHON=$python && break
done
[ -n "$QT_PYTHON" ] || { echo "FAIL: no python3 with PyQt6 and Xlib (scripts/setup installs python3-pyqt6)"; exit 1; }
# shellcheck disable=SC2034 # lib/window_questions.sh runs lib/window_questions.py with it
XLIB_PYTHON=$QT_PYTHON
source "$HERE/lib/editor_check.sh"
editor_prepare "$BUILD" fc-match compare
case $PART in
shown | leave) ;;
*) echo "no part $PART"; exit 2 ;;
esac
export LC_ALL=C.UTF-8
unset XMODIFIERS GTK_IM_MODULE
# The session bus and the input method's own daemon, ended with the check.
ime_stop() {
    [ -n "${IBUS_PID:-}" ] && kill "$IBUS_PID" 2>/dev/null && wait "$IBUS_PID" 2>/dev/null
    [ -n "${BUS_PID:-}" ] && kill "$BUS_PID" 2>/dev/null && wait "$BUS_PID" 2>/dev/null
    IBUS_PID="" BUS_PID=""
}
eval "set -- $(trap -p EXIT)"
# shellcheck disable=SC2064 # the previous command is fixed now, on purpose
trap "ime_stop${3:+; $3}" EXIT
ORPHAN_GUARD=()
command -v setpriv >/dev/null 2>&1 && ORPHAN_GUARD=(setpriv --pdeathsig TERM)
# A bus of the daemon's alone, which starts no service (the system's session services would start another
# ibus-daemon, with its XIM server, and its portal).
cat >"$W/bus.conf" <<BUS
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$W</listen>
  <auth>EXTERNAL</auth>
  <policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy>
</busconfig>
BUS
: >"$W/bus"
"${ORPHAN_GUARD[@]}" dbus-daemon --config-file="$W/bus.conf" --nofork --nopidfile --print-address=3 3>"$W/bus" \
    2>"$W/bus.err" &
BUS_PID=$!
wait_until 20 grep -q . "$W/bus" || editor_fail "the session bus did not start: $(cat "$W/bus.err")"
# The programs reach the daemon through its own bus (IBUS_ADDRESS_FILE), not through this one, on which Qt
# would look for accessibility services; the daemon's settings are kept in memory (no dconf service).
BUS=$(head -n 1 "$W/bus")
unset DBUS_SESSION_BUS_ADDRESS
# Without its panel; its XIM server is off unless asked for (ibus 1.5 takes "--xim=false" for "--xim").
DBUS_SESSION_BUS_ADDRESS=$BUS GSETTINGS_BACKEND=memory "${ORPHAN_GUARD[@]}" ibus-daemon --panel=disable --emoji-extension=disable --config=disable \
    >"$W/ibus.out" 2>&1 &
IBUS_PID=$!
bus_file() {
    IBUS_ADDRESS_FILE=$(ls "$XDG_CONFIG_HOME"/ibus/bus/*-unix-"${DISPLAY#:}" 2>/dev/null | head -n 1)
    [ -n "$IBUS_ADDRESS_FILE" ] && grep -q '^IBUS_ADDRESS=' "$IBUS_ADDRESS_FILE"
}
wait_until 20 bus_file || editor_fail "ibus-daemon wrote no bus file: $(cat "$W/ibus.out")"
export IBUS_ADDRESS_FILE
export QT_IM_MODULE=ibus

editor_start "$BUILD"
cp "$HERE/../data/editor/disposal.gif" "$W/anim.gif" || exit 1
mkfifo "$W/qt.in" "$W/qt.out"
"$QT_PYTHON" "$HERE/lib/qt_line_edits.py" 700 680 <"$W/qt.in" >"$W/qt.out" 2>"$W/qt.err" &
QT_PID=$!
exec {QT_IN}>"$W/qt.in" {QT_OUT}<"$W/qt.out"
qt_ask() {
    kill -0 "$QT_PID" 2>/dev/null || editor_fail "the Qt fields' program ended: $(cat "$W/qt.err")"
    wait_stretch 20
    { echo "$1" >&"$QT_IN" && IFS= read -r -t "$WAIT_STRETCHED" -u "$QT_OUT" QT_ANSWER; } 2>/dev/null ||
        editor_fail "no answer to \"$1\" from the Qt fields: $(cat "$W/qt.err")"
}
wait_stretch 20
read -r -t "$WAIT_STRETCHED" -u "$QT_OUT" _ QT_WINDOW QT_X1 QT_Y1 QT_X2 QT_Y2 ||
    editor_fail "the Qt fields did not show: $(cat "$W/qt.err")"
# qt_text: what Qt's fields hold ($QT_FIRST, $QT_SECOND), what the one with the focus composes ($QT_COMPOSING)
# and which has the focus ($QT_FOCUS: 1, 2, 0 for none).
qt_text() {
    qt_ask text
    QT_TEXT=${QT_ANSWER#text }
    IFS='|' read -r QT_FIRST QT_SECOND QT_COMPOSING QT_FOCUS <<<"$QT_TEXT"
}
qt_composing() {
    qt_text
    [ -n "$QT_COMPOSING" ]
}
qt_committed() {
    qt_text
    [ -z "$QT_COMPOSING" ]
}
qt_second_focused() {
    qt_text
    [ "$QT_FOCUS" = 2 ]
}

# The keycodes of the keys the check presses (a US keyboard's, the server's evdev keycodes).
K_TAB=23 K_CTRL=37 K_ALT=64 K_SPACE=65 K_T=28 K_A=38 K_B=56 K_C=54 K_L=46
codes() {
    editor_ask "codes $*"
    [ "$EDITOR_ANSWER" = sent ] || editor_fail "the keys $* were not sent: $EDITOR_ANSWER"
}
focus_on() {
    wait_until 10 editor_asked_focus "$1" ||
        editor_fail "the focus stayed on \"$(editor_window_name "$EDITOR_ANSWER")\", not on \"$(editor_window_name "$1")\""
}

editor_ask "move 1 1"
editor_untitled
editor_open "$W/anim.gif"
editor_key alt+t Down Down Return
editor_ask_window "HTML Code"
HTML=$EDITOR_DIALOG

# The place on the screen of a control of "HTML Code" by its layout ($PLACE: "X Y W H"); a field of the group
# "Image Attributes" with the group's place added.
FORM=$HERE/../../resources/forms/TfrmGifHTMLCode.txt
place_of() {
    local cw ch l t w h gl=0 gt=0
    read -r cw ch < <(awk '$1 == "ClientWidth" && !cw { cw = $3 } $1 == "ClientHeight" && !ch { ch = $3 }
        END { print cw, ch }' "$FORM")
    [ "${2:-}" = grouped ] && read -r gl gt < <(awk '$1 == "object" && $2 == "grpAttributes:" { g = 1 }
        g && $1 == "Left" && !gl { gl = $3 } g && $1 == "Top" && !gt { gt = $3 } END { print gl, gt }' "$FORM")
    read -r l t w h < <(awk -v object="$1" '$1 == "object" && $2 == object ":" { inside = 1 }
        inside && $1 == "Left" { l = $3 } inside && $1 == "Top" { t = $3 } inside && $1 == "Width" { w = $3 }
        inside && $1 == "Height" { h = $3; inside = 0 } END { print l, t, w, h }' "$FORM")
    eval "$(xdotool getwindowgeometry --shell "$HTML" | sed -n 's/^\(X\|Y\|WIDTH\|HEIGHT\)=/D_\1=/p')"
    local border=$(((D_WIDTH - cw) / 2))
    PLACE="$((D_X + border + gl + l)) $((D_Y + D_HEIGHT - border - ch + gt + t)) $w $h"
}
place_of txtLink grouped
LINK=$PLACE
place_of txtHint grouped
HINT=$PLACE
place_of txtHTML
MEMO=$PLACE
# The engine once the file is open (the telex engine would make another path of the one typed into the file
# dialog). (ibus 1.5.27 sets the engine and exits with 1 all the same: the daemon's word is what counts.)
engine_set() {
    DBUS_SESSION_BUS_ADDRESS=$BUS ibus engine m17n:vi:telex >"$W/engine.out" 2>&1
    [ "$(DBUS_SESSION_BUS_ADDRESS=$BUS ibus engine 2>>"$W/engine.out")" = m17n:vi:telex ]
}
wait_until 20 engine_set || editor_fail "ibus took no engine m17n:vi:telex: $(cat "$W/engine.out" "$W/ibus.out")"

# The field's font: the layout's "MS Sans Serif" of 11 pixels, which the editor draws with fontconfig's match.
FONT_FILE=$(fc-match -f '%{file}' 'MS Sans Serif')
FONT_PIXELS=11
# link_shows COMMITTED COMPOSED FILE: whether a grab shows them in "Link" (lib/composed_pixels.py, inside the
# field's sunken edge of two pixels); why not in $SHOWN.
link_shows() {
    local x y w h
    read -r x y w h <<<"$LINK"
    convert "$3" -crop "$((w - 4))x$((h - 4))+$((x + 2))+$((y + 2))" +repage "$W/link.png" &&
        SHOWN=$(QT_QPA_PLATFORM=offscreen "$QT_PYTHON" "$HERE/lib/composed_pixels.py" "$W/link.png" "$FONT_FILE" \
            "$FONT_PIXELS" "$1" "$2" 2>/dev/null)
    [ "$SHOWN" = shown ]
}
# link_left FILE: whether a grab shows "Link" no longer as it showed the composition (the focus has left it).
link_left() {
    ! link_shows "$QT_COMMITTED" "$QT_COMPOSED" "$1"
}
# qt_typed KEYS...: the keys typed into Qt's first field emptied: what it holds and composes then
# ($QT_COMMITTED, $QT_COMPOSED; the check fails when it composes nothing).
qt_typed() {
    focus_on "$QT_WINDOW"
    qt_ask clear
    codes "$@"
    wait_until 10 qt_composing || editor_fail "Qt's field composes nothing after the keys $*: \"$QT_TEXT\""
    QT_COMMITTED=$QT_FIRST QT_COMPOSED=$QT_COMPOSING
    echo "after the keys $*, Qt's field holds \"$QT_COMMITTED\" and composes \"$QT_COMPOSED\""
}
# link_typed KEYS...: "Link" emptied (Alt+L selects what it holds), the keys typed: it must show what Qt's field
# holds and composes.
link_typed() {
    focus_on "$HTML"
    codes "$K_ALT+$K_L"
    codes "$@"
    wait_for_grab "$W/composing.png" 10 link_shows "$QT_COMMITTED" "$QT_COMPOSED" "$W/composing.png" ||
        { EDITOR_FAIL_SHOT=$W/composing.png; editor_fail "\"Link\" does not show \"$QT_COMMITTED\" and \"$QT_COMPOSED\" composed: $SHOWN"; }
    echo "\"Link\" shows \"$QT_COMMITTED\" and \"$QT_COMPOSED\" composed, underlined"
}
# read_field KEY LABEL: what the field KEY (with Alt) gives the focus holds ($FIELD), by Ctrl+A, Ctrl+C and the
# clipboard.
read_field() {
    echo -n "marker" | xclip -selection clipboard -i
    wait_until 10 clipboard_marked || editor_fail "xclip did not take the clipboard"
    codes "$K_ALT+$1" "$K_CTRL+$K_A" "$K_CTRL+$K_C"
    wait_until 10 clipboard_changed || editor_fail "Ctrl+A, Ctrl+C in \"$2\" copied nothing"
    FIELD=$CLIP
}
clipboard_marked() {
    ! clipboard_changed
}
clipboard_changed() {
    CLIP=$(timeout "$(stretch 5)" xclip -selection clipboard -o 2>/dev/null)
    [ "$CLIP" != marker ]
}
# memo FILE OUT: the HTML code "HTML Code" shows in a grab, as a picture.
memo() {
    local x y w h
    read -r x y w h <<<"$MEMO"
    convert "$1" -crop "${w}x$h+$x+$y" +repage "$2"
}
memo_changed() {
    memo "$1" "$W/memo-t.png"
    ! same_picture "$W/memo-t.png" "$W/memo-empty.png"
}
same_picture() {
    [ "$(compare -metric AE "$1" "$2" null: 2>&1)" = 0 ]
}

case $PART in
shown)
    qt_typed "$K_T" "$K_A" "$K_A"
    codes "$K_SPACE"
    wait_until 10 qt_committed || editor_fail "Qt's field still composes after Space: \"$QT_TEXT\""
    QT_FINAL=$QT_FIRST
    echo "after Space, Qt's field holds \"$QT_FINAL\""
    [ "$QT_FINAL" = "$QT_COMMITTED$QT_COMPOSED " ] ||
        editor_fail "Qt's field holds \"$QT_FINAL\" after Space, not what it held and composed and a space"

    # The HTML code "HTML Code" shows follows "Link": once it has taken the committed key, the composition must
    # leave the code as it was.
    focus_on "$HTML"
    codes "$K_ALT+$K_L"
    editor_grab "$W/empty.png"
    memo "$W/empty.png" "$W/memo-empty.png"
    codes "$K_T"
    wait_for_grab "$W/t.png" 10 memo_changed "$W/t.png" || editor_fail "the HTML code did not follow \"Link\" after t"
    codes "$K_A" "$K_A"
    wait_for_grab "$W/composing.png" 10 link_shows "$QT_COMMITTED" "$QT_COMPOSED" "$W/composing.png" ||
        { EDITOR_FAIL_SHOT=$W/composing.png; editor_fail "\"Link\" does not show \"$QT_COMMITTED\" and \"$QT_COMPOSED\" composed: $SHOWN"; }
    echo "\"Link\" shows \"$QT_COMMITTED\" and \"$QT_COMPOSED\" composed, underlined"
    memo "$W/composing.png" "$W/memo-composing.png"
    same_picture "$W/memo-composing.png" "$W/memo-t.png" ||
        { EDITOR_FAIL_SHOT=$W/composing.png; editor_fail "the HTML code changed with the composition: \"Link\" took it as its text"; }
    codes "$K_SPACE"
    read_field "$K_L" Link
    [ "$FIELD" = "$QT_FINAL" ] || editor_fail "\"Link\" holds \"$FIELD\" after Space, where Qt's field holds \"$QT_FINAL\""
    echo "after Space, \"Link\" holds \"$FIELD\" as Qt's field does"
    ;;
leave)
    # The focus moved to the field below mid-composition, by a click, then by Tab; "b" typed once that is done.
    for how in click Tab; do
        qt_typed "$K_T" "$K_A" "$K_A"
        if [ "$how" = click ]; then
            editor_ask "move $QT_X2 $QT_Y2"
            editor_ask "click 1"
        else
            codes "$K_TAB"
        fi
        wait_until 10 qt_second_focused || editor_fail "the $how left the focus in Qt's field $QT_FOCUS: \"$QT_TEXT\""
        echo "after the $how, Qt's first field holds \"$QT_FIRST\""
        QT_LEFT=$QT_FIRST
        link_typed "$K_T" "$K_A" "$K_A"
        if [ "$how" = click ]; then
            read -r x y w h <<<"$HINT"
            editor_ask "move $((x + w / 2)) $((y + h / 2))"
            editor_ask "click 1"
        else
            codes "$K_TAB"
        fi
        wait_for_grab "$W/left.png" 10 link_left "$W/left.png" ||
            { EDITOR_FAIL_SHOT=$W/left.png; editor_fail "\"Link\" still shows a composition after the $how"; }
        codes "$K_B"
        read_field "$K_L" Link
        LINK_HOLDS=$FIELD
        read_field "$K_T" Hint
        [ "$LINK_HOLDS" = "$QT_LEFT" ] && [ "$FIELD" = b ] ||
            editor_fail "after the $how and b, \"Link\" holds \"$LINK_HOLDS\" and \"Hint\" \"$FIELD\", where Qt's first" \
                "field holds \"$QT_LEFT\" and \"Hint\" must hold \"b\""
        echo "after the $how and b, \"Link\" holds \"$LINK_HOLDS\" as Qt's first field does, \"Hint\" \"$FIELD\""
    done
    ;;
esac
