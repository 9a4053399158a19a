#!/bin/bash
# The editor's settings at the close while another program holds the settings files' locks and never lets go
# (flock on the lock files beside registry.ini and forminfo.ini): Tools, Palette Defaults, OK returns at once
# and Help, About shows right after it; the window moved to 200,150, then File, Exit: the main window goes at
# once, and after the saves have waited their patience a box "Settings Not Saved" names both files, the
# reason and the palette values (read by tesseract); after OK the program ends with status 0 and neither
# settings file was written. Without a holder the same steps end the program with no box and both files hold
# the values (read back with crudini).
# $1 is the build folder; $2, when given, is the one part to run.
# Budget: 180 s
# Parts: locked free
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/lib/editor_check.sh"
if [ -z "${2:-}" ]; then
    for part in locked free; do
        bash "$0" "$1" "$part" || exit 1
    done
    exit 0
fi
PART=$2
editor_prepare "$1" tesseract flock crudini
CONFIG=$XDG_CONFIG_HOME/loomwick
mkdir -p "$CONFIG"
if [ "$PART" = locked ]; then
    # One process holds both locks until the check ends.
    HELD=$EDITOR_WORK/held
    (
        exec 8>"$CONFIG/.registry.ini.lock" 9>"$CONFIG/.forminfo.ini.lock"
        flock 8 && flock 9 && touch "$HELD" && exec sleep 600
    ) &
    HOLDER=$!
    trap 'kill "$HOLDER" 2>/dev/null; editor_stop; rm -rf "$EDITOR_WORK"' EXIT
    wait_until 10 test -e "$HELD" || editor_fail "the lock holder did not start"
fi
editor_start "$BUILD"
editor_untitled

# Palette Defaults, OK: the dialog goes, and the window answers, well inside the 30 s a save would wait for the lock.
editor_key alt+t p
editor_wait_window Palettes
editor_dialog_key Return
wait_within 10 editor_asked_gone "$EDITOR_DIALOG" || editor_fail "Palette Defaults stayed on screen after OK"
# The window answers after OK: Help, About shows.
editor_key alt+h a
wait_within 10 editor_window_named "About Quorvane Loomwick" || editor_fail "Help, About did not show after OK"
EDITOR_DIALOG=$WAIT_WINDOW
editor_dialog_key Return
editor_wait_gone "$EDITOR_DIALOG"
xdotool windowmove "$EDITOR_WINDOW" 200 150
wait_until 10 eval '[ "$(xdotool getwindowgeometry "$EDITOR_WINDOW" | sed -n "s/.*Position: \([0-9]*,[0-9]*\).*/\1/p")" = 200,150 ]' ||
    editor_fail "the window did not move to 200,150"

editor_key alt+f
editor_key x
if [ "$PART" = free ]; then
    editor_wait_exit 30 || editor_fail "File, Exit did not end the program (windows: $(editor_shown_names))"
    [ "$EDITOR_STATUS" = 0 ] || editor_fail "the program ended with status $EDITOR_STATUS, not 0"
    left=$(crudini --get "$CONFIG/forminfo.ini" frmGifMainPosition Left 2>/dev/null)
    top=$(crudini --get "$CONFIG/forminfo.ini" frmGifMainPosition Top 2>/dev/null)
    [ "$left,$top" = 200,150 ] || editor_fail "forminfo.ini holds Left $left, Top $top: $(cat "$CONFIG/forminfo.ini")"
    grep -q '^PaletteType=' "$CONFIG/registry.ini" 2>/dev/null ||
        editor_fail "registry.ini holds no palette answer: $(cat "$CONFIG/registry.ini" 2>/dev/null)"
    echo "free: no box, placement 200,150 and the palette answers saved"
    exit 0
fi
# The window goes before the saves wait for the held locks.
wait_within 10 editor_asked_gone "$EDITOR_WINDOW" || editor_fail "the closed window stayed on screen"
# Two saves, each waiting its patience of 30 s, come before the box.
editor_wait_window "Settings Not Saved" 40
editor_box_reads "Settings Not Saved" forminfo.ini registry "another program has held its lock" PaletteType MaxColorCount
editor_dialog_key Return
editor_wait_exit 20 || editor_fail "OK in \"Settings Not Saved\" did not end the program"
[ "$EDITOR_STATUS" = 0 ] || editor_fail "the program ended with status $EDITOR_STATUS, not 0"
[ ! -e "$CONFIG/forminfo.ini" ] && [ ! -e "$CONFIG/registry.ini" ] ||
    editor_fail "a settings file was written under the held lock: $(ls "$CONFIG")"
echo "locked: Palette Defaults at once, the window gone at the close, the box named both files and the values"
