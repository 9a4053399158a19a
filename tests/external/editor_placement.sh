#!/bin/bash
# Where the editor's windows appear, on a virtual X display with a window manager (openbox, which frames
# them) and without one (the program's own frames), read back with xwininfo: on the first start the main
# window stands in the middle of the 1024 x 768 screen; the About box (Help, About) and the palette dialog
# (Tools, Palette Defaults) stand in the middle of the main window (each rectangle is what the X server has:
# under openbox both are client areas, without it whole windows); moved to 200,150 and closed with File,
# Exit, forminfo.ini holds Left 200 and Top 150, and the next start puts the window back there.
# $1 is the build folder; $2, when given, is the one part to run.
# Budget: 90 s
# Parts: openbox bare
set -u
BUILD=${1:?build folder}
PART=${2:-}
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/lib/xvfb.sh"
source "$HERE/lib/editor_check.sh"
editor_need xwininfo
[ -x "$BUILD/loomwick" ] || { echo "missing $BUILD/loomwick"; exit 1; }
if [ -z "$PART" ]; then
    for part in openbox bare; do
        bash "$0" "$BUILD" "$part" || exit 1
    done
    exit 0
fi
if [ "$PART" = openbox ]; then
    for tool in openbox wmctrl; do
        command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
    done
fi

editor_setup 1024x768x24
TITLE="Quorvane Loomwick Version 7.5 - [UNTITLED]"
INI=$XDG_CONFIG_HOME/loomwick/forminfo.ini
if [ "$PART" = openbox ]; then
    editor_window_manager
fi

# centred WINDOW X Y W H: the window stands in the middle of that rectangle ($GEOMETRY holds where it is).
centred() {
    local x y w h
    GEOMETRY=$(editor_window_geometry "$1")
    read -r x y w h <<<"$GEOMETRY"
    [ -n "$h" ] && [ "$x" = $(($2 + ($4 - w) / 2)) ] && [ "$y" = $(($3 + ($5 - h) / 2)) ]
}
# at WINDOW X Y: the window's top-left corner is there.
at() {
    GEOMETRY=$(editor_window_geometry "$1")
    [ "${GEOMETRY% * *}" = "$2 $3" ]
}
# dialog_centred NAME KEYS...: the keys open the dialog, which must stand in the middle of the main window;
# Escape closes it (each has a Cancel button).
dialog_centred() {
    local name=$1
    shift
    editor_key "$@"
    editor_wait_window "$name"
    wait_until 10 centred "$EDITOR_DIALOG" $MAIN ||
        editor_fail "\"$name\" stands at $GEOMETRY (x y w h), not in the middle of the main window ($MAIN)"
    echo "\"$name\" centred: $GEOMETRY"
    editor_dialog_key Escape
    editor_wait_gone "$EDITOR_DIALOG"
}

editor_start "$BUILD"
editor_find_window "$TITLE"
wait_until 20 centred "$EDITOR_WINDOW" 0 0 1024 768 ||
    editor_fail "first start: the main window stands at $GEOMETRY (x y w h), not in the middle of the screen"
MAIN=$GEOMETRY
echo "$PART: main window centred: $MAIN"
dialog_centred "About Quorvane Loomwick" alt+h a
dialog_centred "Palettes" alt+t p

xdotool windowmove "$EDITOR_WINDOW" 200 150
wait_until 10 at "$EDITOR_WINDOW" 200 150 || editor_fail "moved to 200,150, the window stands at $GEOMETRY"
editor_quit
left=$(sed -n 's/^Left=//p' "$INI")
top=$(sed -n 's/^Top=//p' "$INI")
[ "$left,$top" = "200,150" ] || editor_fail "forminfo.ini holds Left $left, Top $top, not 200,150: $(cat "$INI")"

editor_start "$BUILD"
editor_find_window "$TITLE"
wait_until 20 at "$EDITOR_WINDOW" 200 150 ||
    editor_fail "second start: the window stands at $GEOMETRY, not where it was closed (200,150)"
# Still there once it has settled.
editor_key alt+h a
editor_wait_window "About Quorvane Loomwick"
editor_dialog_key Return
editor_wait_gone "$EDITOR_DIALOG"
at "$EDITOR_WINDOW" 200 150 || editor_fail "after a dialog the window moved to $GEOMETRY"
editor_quit
echo "$PART: centred on the first start, dialogs centred on it, back at 200,150 after a move and a restart"
