# What the checks that drive the editor itself share (sourced by them; it sources lib/xvfb.sh and lib/wait.sh):
#
#     source "$(dirname "$0")/lib/editor_check.sh"
#     editor_begin "$1" [TOOL...]         # all of the first four lines below, and the program started:
#                                         # $BUILD, the work folder $W, the main window's $TITLE
#     ... the check's files, made while the program starts ...
#     editor_untitled                     # its empty main window: $EDITOR_WINDOW
#     editor_open "$W/file.gif"           # Ctrl+O, the path typed into Qt's dialog, the title shows it
#     editor_new_wizard "$W/pictures/" '"a.png" "b.png"'   # New: the wizard with those pictures, Finish
#
#     editor_need [TOOL...]               # skips (77) without Xvfb, xdotool, python3-xlib, ImageMagick or a TOOL
#     editor_setup                        # work folder $EDITOR_WORK, fresh $XDG_CONFIG_HOME, an X server
#     editor_start "$BUILD"               # starts build/loomwick, $EDITOR_PID
#     editor_find_window "Quorvane Loomwick Version 7.5 - [UNTITLED]"   # $EDITOR_WINDOW
#     editor_key ctrl+o; editor_file_dialog "/path/to/file.gif"          # Qt's open or save dialog
#     editor_file_dialog_entries "/path/to/folder/" '"a.png" "b.png"'     # a folder, then several names
#     editor_wait_window "Palettes"; editor_dialog_key Return            # one of the program's dialogs
#     editor_box_reads Warning "is damaged"  # a box whose text tesseract reads
#     ! wait_never 2 editor_box_shown     # no box or dialog of the program came up ($EDITOR_BOX_NAME if one did)
#     editor_grab shot.png; editor_count_colour shot.png "rgb(255,0,0)"
#     wait_for_pixels shot.png 20 "rgb(255,0,0)" 1600    # lib/wait.sh: a grab once the screen shows it
#     editor_keep shot.png check-step.png  # kept as BUILD/external-shots/check-step.png
#     editor_wait_exit 20                 # the program ended by itself
#     editor_click_text Transparency      # a caption the OCR program tesseract reads in the main window, clicked
#     editor_text_read_in "X Y W H" Reset # whether it reads a word in an area (a menu); its place in $EDITOR_TEXT_PLACE
#     editor_layout_click "$EDITOR_DIALOG" TfrmNewGifWizard btnNext     # a dialog's control, placed by its layout
#     editor_handled                      # the About box opened and closed: what came before has been handled
#     editor_placement_store 0 300 200 800 600; editor_shows 300 200 800 600   # forminfo.ini; the window there
#     editor_placement_written 0 300 200 800 600                            # what File, Exit wrote
#     editor_quit                         # File, Exit: the program ends by itself with status 0
#     editor_quit_unsaved                 # File, Exit, No to saving the changes: the same
#     editor_window_manager [NAME]        # openbox (or fluxbox, icewm, xfwm4) on the display; editor_focus_on WINDOW,
#                                         # editor_focus_name
#     editor_press Escape                 # keys to whatever window has the focus
#     editor_ask_window "Palettes"; editor_ask_key "$EDITOR_DIALOG" Escape; editor_ask_gone "$EDITOR_DIALOG"
#     editor_ask_keyboard_free            # no other client holds the keyboard (a manager's move has ended)
#     editor_ask "popups"                 # any other question to lib/window_questions.py: $EDITOR_ANSWER
#
# The waits for windows, the questions about the focus and the keys all go to one helper, lib/window_questions.py
# (lib/window_questions.sh), which editor_setup starts beside the check: a wait's try costs no process. xdotool
# moves the pointer and clicks, and reads a window's place.
#
# Every wait is bounded (lib/wait.sh); a failure says what it waited for and shows the program's output. A
# grab that checks the result of a key or a click waits for it, never after a fixed sleep. Keys and clicks are
# sent without a pause after them: the X server queues them for the program in the order they were sent, and
# the program handles each after those before it, so a key sent right after another (Alt+F, then X) finds
# what the first one did; whatever reads the screen or waits for a window afterwards polls for it. The program runs
# with a configuration folder of its own ($XDG_CONFIG_HOME under the work folder), so "forminfo.ini" and the
# settings start empty and can be read afterwards.

[ "$(type -t xvfb_start)" = function ] || source "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"
EDITOR_LIB_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$(dirname "${BASH_SOURCE[0]}")/wait.sh"
source "$(dirname "${BASH_SOURCE[0]}")/file_dialog.sh"
QUESTIONS_FAIL=editor_fail
source "$(dirname "${BASH_SOURCE[0]}")/window_manager.sh"

# editor_window_manager [NAME]: starts a window manager on the check's display, openbox or the one named
# (fluxbox, icewm, xfwm4; the check names it and wmctrl among its tools), and returns once it manages the
# windows mapped from then on (lib/window_manager.sh, which says how that is known). Its process is
# $EDITOR_WM_PID, its messages are in the work folder's NAME.log, and the settings it writes at its first
# start go to a home folder of its own there.
editor_window_manager() {
    window_manager_start "${1:-openbox}" "$EDITOR_WORK" || editor_fail "$WINDOW_MANAGER_FAILURE"
    EDITOR_WM_PID=$WINDOW_MANAGER_PID
}

# editor_questions_start: the helper that answers the questions (lib/window_questions.sh), started once;
# editor_setup starts it. editor_ask QUESTION: its answer in $EDITOR_ANSWER.
editor_questions_start() {
    questions_start "$EDITOR_WORK/questions.err"
}
editor_ask() {
    questions_ask "$1"
    EDITOR_ANSWER=$QUESTIONS_ANSWER
}
# editor_ask_window NAME [SECONDS]: editor_wait_window without the focus: waits (default 20 s) for a viewable
# window of exactly that name, keeps it in $EDITOR_DIALOG.
editor_ask_window() {
    EDITOR_DIALOG=""
    wait_until "${2:-20}" editor_asked_window "$1" && return 0
    editor_fail "no window \"$1\" within $(stretch "${2:-20}") s"
}
editor_asked_window() {
    editor_ask "named $1"
    [ "$EDITOR_ANSWER" != none ] && EDITOR_DIALOG=$EDITOR_ANSWER && return 0
    editor_ended && editor_fail "the editor ended while waiting for \"$1\""
    return 1
}
# editor_ask_key WINDOW KEY...: the keys (X names, "+" after a modifier) sent once the window has the focus; the
# desktop is asked to give it the focus until it has (10 s at most), and the check fails if it does not.
editor_ask_key() {
    local window=$1
    shift
    wait_until 10 editor_asked_focus "$window" ||
        editor_fail "the focus stayed on \"$(editor_window_name "$EDITOR_ANSWER")\", not on \"$(editor_window_name "$window")\""
    editor_press "$@"
}
editor_asked_focus() {
    questions_focus "$1"
    local focused=$?
    EDITOR_ANSWER=$QUESTIONS_ANSWER
    return $focused
}
# editor_ask_gone WINDOW [SECONDS]: editor_wait_gone.
editor_ask_gone() {
    editor_wait_gone "$@"
}
editor_asked_gone() {
    questions_gone "$1"
}

# editor_ask_keyboard_free [SECONDS]: waits (default 10 s) until no other client holds the keyboard grabbed: a
# window manager that moves a window dragged by its frame takes the keys typed before it has handled the
# button's release (openbox drops them), so a key after such a drag waits for it.
editor_ask_keyboard_free() {
    wait_until "${1:-10}" editor_asked_keyboard_free && return 0
    editor_fail "the keyboard stayed grabbed (by the window manager?) for $(stretch "${1:-10}") s"
}
editor_asked_keyboard_free() {
    editor_ask keyboard
    [ "$EDITOR_ANSWER" = free ]
}

# editor_focus_on WINDOW: whether the desktop's keyboard focus is on that window. editor_focus_name: the name
# of the window that has it.
editor_focus_on() {
    editor_ask focus
    [ "$EDITOR_ANSWER" = "$1" ]
}
editor_focus_name() {
    editor_ask focus
    editor_window_name "$EDITOR_ANSWER"
}
# editor_window_name WINDOW: the window's name (nothing when it has none).
editor_window_name() {
    editor_ask "name $1"
    echo "$EDITOR_ANSWER"
}

# editor_focus WINDOW: gives the window the focus (the desktop is asked until it has, 10 s at most); the keys
# that follow go to whatever has it.
editor_focus() {
    wait_until 10 editor_asked_focus "$1"
}

# editor_press KEY...: presses and releases each key (X names, "+" after a modifier: ctrl+o, alt+F4, Return) in
# whatever window has the focus.
editor_press() {
    editor_ask "key $*"
    [ "$EDITOR_ANSWER" = sent ] || editor_fail "the keys $* were not sent: $EDITOR_ANSWER"
}

# editor_gtk_python: $GTK_PYTHON, a Python that reaches GTK 3 (the system's, when the first python3 on the
# path is another), for lib/gtk_drag_source.py; skips the check (77) when there is none.
editor_gtk_python() {
    local python
    GTK_PYTHON=""
    for python in python3 /usr/bin/python3; do
        if "$python" -c 'import gi; gi.require_version("Gtk", "3.0")' 2>/dev/null; then
            GTK_PYTHON=$python
            return
        fi
    done
    echo "skipped: no python3 with GTK 3 (python3-gi, gir1.2-gtk-3.0)"
    exit 77
}

editor_need() {
    xvfb_need
    local tool
    for tool in xdotool xclip xwininfo import convert timeout "$@"; do
        command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
    done
    [ -n "${XLIB_PYTHON:-}" ] || xvfb_xlib_python
}

# editor_setup [WxHxDEPTH]: the work folder (removed at exit), the configuration and runtime folders, the
# X server and the helper that answers the questions about its windows.
editor_setup() {
    EDITOR_WORK=$(mktemp -d "${TMPDIR:-/tmp}/loomwick-editor.XXXXXX") || exit 1
    trap 'editor_stop; rm -rf "$EDITOR_WORK"' EXIT
    cleanup_on_signals
    export XDG_CONFIG_HOME=$EDITOR_WORK/config
    export XDG_RUNTIME_DIR=$EDITOR_WORK/runtime
    mkdir -p "$XDG_CONFIG_HOME" && mkdir -p -m 700 "$XDG_RUNTIME_DIR"
    xvfb_start "${1:-1024x768x24}" || exit 1
    editor_questions_start
}

# editor_begin BUILD [TOOL...]: what starts every check of the editor: skips (77) without the build folder or a
# tool, fails without the program, then the work folder and X server of editor_setup and the program started
# (it takes seconds to show its window: the check makes its files meanwhile). Sets $BUILD (the build folder
# as a full path), $W (the work folder) and $TITLE (the main window's title before " - " and the document).
# editor_prepare does the same but starts no program (the check then calls editor_start "$BUILD").
editor_prepare() {
    BUILD=$(cd "${1:?build folder}" 2>/dev/null && pwd) || { echo "skipped: no build folder $1"; exit 77; }
    shift
    editor_need "$@"
    [ -x "$BUILD/loomwick" ] || { echo "missing $BUILD/loomwick"; exit 1; }
    editor_setup 1024x768x24
    W=$EDITOR_WORK
    TITLE="Quorvane Loomwick Version 7.5"
}
editor_begin() {
    editor_prepare "$@"
    editor_start "$BUILD"
}

# editor_untitled: waits for the main window of a program just started, with no document ($EDITOR_WINDOW).
editor_untitled() {
    editor_find_window "$TITLE - [UNTITLED]"
}

# editor_open FILE: opens the file as a user does (Ctrl+O, its path typed into Qt's dialog) and waits until the
# title names it.
editor_open() {
    editor_key ctrl+o
    editor_file_dialog "$1"
    editor_wait_title "$TITLE - $1"
}

# editor_fail MESSAGE: reports, keeps a grab of the screen, shows the program's output and ends the check.
editor_fail() {
    echo "FAIL: $*"
    # The screen as it was, kept beside the other grabs: the grab made when the fault was seen
    # ($EDITOR_FAIL_SHOT, where the check made one), or one now.
    local shot=${EDITOR_BUILD:-}/external-shots/$(basename "$0" .sh)-failed.png
    if [ -n "${EDITOR_BUILD:-}" ] && mkdir -p "$EDITOR_BUILD/external-shots" 2>/dev/null; then
        if [ -n "${EDITOR_FAIL_SHOT:-}" ] && cp "$EDITOR_FAIL_SHOT" "$shot" 2>/dev/null; then
            echo "the screen when it was seen: $shot"
        elif import -window root "$shot" 2>/dev/null; then
            echo "the screen: $shot"
        fi
    fi
    [ -f "$EDITOR_WORK/editor.out" ] && { echo "--- the editor's output:"; tail -n 40 "$EDITOR_WORK/editor.out"; }
    exit 1
}

# editor_start BUILD: starts the program in the background ($EDITOR_PID); its output goes to
# $EDITOR_WORK/editor.out (appended, so a restart keeps the first run's).
editor_start() {
    EDITOR_BUILD=$1
    "$1/loomwick" >>"$EDITOR_WORK/editor.out" 2>&1 &
    EDITOR_PID=$!
    EDITOR_WINDOW=""
}

# editor_stop: ends a program still running (the EXIT trap calls it).
editor_stop() {
    if [ -n "${EDITOR_PID:-}" ]; then
        kill "$EDITOR_PID" 2>/dev/null
        wait "$EDITOR_PID" 2>/dev/null
        EDITOR_PID=""
    fi
}

# editor_wait_exit SECONDS: waits for the program to end by itself; its exit status in $EDITOR_STATUS.
editor_wait_exit() {
    wait_until "$1" editor_ended || return 1
    wait "$EDITOR_PID"
    EDITOR_STATUS=$?
    EDITOR_PID=""
}
editor_ended() {
    ! kill -0 "$EDITOR_PID" 2>/dev/null
}

# editor_new_wizard FOLDER NAMES: builds a new animation as a user does: Ctrl+N, Next, Alt+A and in Qt's
# dialog the folder, then the names in one quoted list ('"a.png" "b.png"'), Next, Finish; the palette question
# is answered with "Make this the Default" ticked (Alt+D, Return); waits until the wizard is gone.
editor_new_wizard() {
    local wizard
    editor_key ctrl+n
    editor_wait_window "Animation Wizard"
    wizard=$EDITOR_DIALOG
    editor_layout_click "$wizard" TfrmNewGifWizard btnNext
    editor_dialog_key alt+a
    editor_file_dialog_entries "$1" "$2"
    editor_layout_click "$wizard" TfrmNewGifWizard btnNext
    editor_layout_click "$wizard" TfrmNewGifWizard btnNext
    editor_wait_window "Palettes"
    editor_dialog_key alt+d Return
    editor_wait_gone "$EDITOR_DIALOG"
    editor_wait_gone "$wizard"
}

# editor_quit: ends the program as a user does, with File, Exit (Alt+F, X; nothing may be left unsaved), and
# fails unless it ends within 30 s with status 0: a sanitizer's report at exit (a leak, a race) is a failure.
editor_quit() {
    editor_key alt+f
    editor_key x
    editor_wait_exit 30 || editor_fail "File, Exit did not end the program (a question left open?)"
    [ "$EDITOR_STATUS" = 0 ] || editor_fail "the program ended with status $EDITOR_STATUS, not 0"
}

# editor_quit_unsaved: the same with changes left unsaved: File, Exit, and No to the question whether to save
# them (Tab, Space in the "Confirm" box); fails unless the program ends within 20 s with status 0.
editor_quit_unsaved() {
    editor_key alt+f
    editor_key x
    editor_wait_window Confirm
    editor_dialog_key Tab space
    editor_wait_exit 20 || editor_fail "Alt+F, X and No did not end the program"
    [ "$EDITOR_STATUS" = 0 ] || editor_fail "the program ended with status $EDITOR_STATUS"
}

# editor_window_named NAME [any]: whether a visible window (with "any", any window, shown or not yet) of
# exactly that name exists (kept in $WAIT_WINDOW; the first one, where several have the name and "any" is given,
# else none); fails the check when the program has ended.
editor_window_named() {
    local id pid viewable override name
    WAIT_WINDOW=""
    if [ "${2:-}" = any ]; then
        questions_windows
        while read -r id pid viewable override name; do
            [ "$name" = "$1" ] && { WAIT_WINDOW=$id; return 0; }
        done <<<"$QUESTIONS_WINDOWS"
    else
        editor_ask "named $1"
        [ "$EDITOR_ANSWER" != none ] && { WAIT_WINDOW=$EDITOR_ANSWER; return 0; }
    fi
    editor_ended && editor_fail "the editor ended while waiting for \"$1\""
    return 1
}
# editor_any_shown NAME: whether one viewable window or more has exactly that name (for a window that must
# not come again).
editor_any_shown() {
    local id pid viewable override name
    questions_windows
    while read -r id pid viewable override name; do
        [ "$viewable" = yes ] && [ "$name" = "$1" ] && return 0
    done <<<"$QUESTIONS_WINDOWS"
    return 1
}
# editor_shown_names: the names of the viewable windows, "|" after each (for a failure's report).
editor_shown_names() {
    local id pid viewable override name names=""
    questions_windows
    while read -r id pid viewable override name; do
        [ "$viewable" = yes ] && names+="$name|"
    done <<<"$QUESTIONS_WINDOWS"
    echo "$names"
}

# editor_box_shown: whether a box or dialog of the program shows (kept in $WAIT_WINDOW, its title in
# $EDITOR_BOX_NAME): a window of the program's own, other than its main window, that shows now and is managed
# by the window manager. The program's pop-up windows (menus, hints, the file dialog's list of names) bypass
# the window manager, and a window that goes while it is looked at is none. The screen is grabbed at once: a
# failure that follows keeps that grab.
editor_box_shown() {
    local id pid viewable override name
    questions_windows
    while read -r id pid viewable override name; do
        [ "$pid" = "$EDITOR_PID" ] && [ "$viewable" = yes ] && [ "$override" = no ] && [ "$id" != "$EDITOR_WINDOW" ] ||
            continue
        EDITOR_BOX_NAME=$name
        WAIT_WINDOW=$id
        import -window root "$EDITOR_WORK/box-shown.png" 2>/dev/null && EDITOR_FAIL_SHOT=$EDITOR_WORK/box-shown.png
        return 0
    done <<<"$QUESTIONS_WINDOWS"
    return 1
}

# editor_find_window NAME [SECONDS]: waits (default 30 s) until a window of exactly that name exists, and
# keeps it in $EDITOR_WINDOW.
editor_find_window() {
    local name=$1 limit=${2:-30}
    if wait_until "$limit" editor_window_named "$name" any; then
        EDITOR_WINDOW=$WAIT_WINDOW
        return 0
    fi
    editor_fail "no window \"$name\" within $((limit * WAIT_SCALE)) s (windows: $(editor_shown_names))"
}

# editor_wait_window NAME [SECONDS]: waits (default 20 s) until a visible window of exactly that name exists
# (a dialog of the program), keeps it in $EDITOR_DIALOG and gives it the focus.
editor_wait_window() {
    local name=$1 limit=${2:-20}
    EDITOR_DIALOG=""
    if wait_until "$limit" editor_window_named "$name"; then
        EDITOR_DIALOG=$WAIT_WINDOW
        editor_focus "$EDITOR_DIALOG"
        return 0
    fi
    editor_fail "no window \"$name\" within $((limit * WAIT_SCALE)) s (windows: $(editor_shown_names))"
}

# editor_box_reads NAME TEXT...: waits (20 s, stretched) for the program's box of that caption and until the OCR
# program (tesseract, which the check needs) reads every TEXT in a grab of the box (enlarged three times, as
# such programs read small print best); a grab the same as the one read before is not read again. The last
# grab is kept when the words never show.
editor_box_reads() {
    local name=$1
    shift
    editor_wait_window "$name"
    EDITOR_BOX_TEXT="" EDITOR_BOX_MISSING=""
    rm -f "$EDITOR_WORK/box-read.pgm"
    if wait_until 20 editor_box_read_once "$@"; then
        echo "\"$name\" reads: $EDITOR_BOX_TEXT"
        return 0
    fi
    convert "$EDITOR_WORK/box-read.pgm" "$EDITOR_WORK/box-read.png" 2>/dev/null
    editor_keep "$EDITOR_WORK/box-read.png" "$(basename "$0" .sh)-$name.png"
    editor_fail "the box \"$name\" shows no$EDITOR_BOX_MISSING; read: $EDITOR_BOX_TEXT"
}
# editor_box_read_once TEXT...: one grab of the box ($EDITOR_DIALOG), read when it differs from the last one;
# whether every TEXT is read ($EDITOR_BOX_TEXT, the words not read in $EDITOR_BOX_MISSING).
editor_box_read_once() {
    local word
    eval "$(xdotool getwindowgeometry --shell "$EDITOR_DIALOG" 2>/dev/null | sed -n 's/^\(X\|Y\|WIDTH\|HEIGHT\)=/B_\1=/p')"
    import -window root -depth 8 "$EDITOR_WORK/box.ppm" 2>/dev/null || return 1
    convert "$EDITOR_WORK/box.ppm" -crop "${B_WIDTH}x${B_HEIGHT}+${B_X}+${B_Y}" +repage -colorspace gray -resize 300% \
        -depth 8 "$EDITOR_WORK/box-grab.pgm" 2>/dev/null || return 1
    cmp -s "$EDITOR_WORK/box-grab.pgm" "$EDITOR_WORK/box-read.pgm" && return 1
    mv "$EDITOR_WORK/box-grab.pgm" "$EDITOR_WORK/box-read.pgm"
    EDITOR_BOX_TEXT=$(OMP_THREAD_LIMIT=1 tesseract "$EDITOR_WORK/box-read.pgm" stdout 2>/dev/null | tr '\n' ' ')
    EDITOR_BOX_MISSING=""
    for word in "$@"; do
        [[ $EDITOR_BOX_TEXT == *"$word"* ]] || EDITOR_BOX_MISSING="$EDITOR_BOX_MISSING \"$word\""
    done
    [ -z "$EDITOR_BOX_MISSING" ]
}

# editor_wait_gone ID [SECONDS]: waits (default 20 s) until the window is closed or hidden.
editor_wait_gone() {
    local id=$1 limit=${2:-20}
    wait_until "$limit" questions_gone "$id" && return 0
    editor_fail "the window \"$(editor_window_name "$id")\" stayed open for $(stretch "$limit") s"
}

# editor_dialog_key KEY...: sends the keys to the dialog found last ($EDITOR_DIALOG), once it has the focus.
editor_dialog_key() {
    editor_focus "$EDITOR_DIALOG"
    editor_press "$@"
}

# editor_wait_title NAME [SECONDS]: waits until the main window's title is NAME.
editor_wait_title() {
    local name=$1 limit=${2:-20}
    wait_until "$limit" editor_title_is "$name" && return 0
    editor_fail "the title is \"$(editor_window_name "$EDITOR_WINDOW")\", not \"$name\", after $((limit * WAIT_SCALE)) s"
}

editor_title_is() {
    editor_ask "name $EDITOR_WINDOW"
    [ "$EDITOR_ANSWER" = "$1" ]
}

# editor_key KEY...: focuses the main window and sends the keys (X names: ctrl+o, alt+d, Home ...).
editor_key() {
    editor_focus "$EDITOR_WINDOW"
    editor_press "$@"
}

# editor_type TEXT: types the text into the window that has the focus.
editor_type() {
    editor_ask "type $1"
    [ "$EDITOR_ANSWER" = sent ] || editor_fail "\"$1\" was not typed: $EDITOR_ANSWER"
}

# editor_save_flash PATH: saves the open animation as a Flash movie by the menu keys (File: New, Open, Save,
# Save As, then the Flash movie: Alt+F, four times Down, Return), types PATH into the file dialog and waits for
# the window "HTML to insert for Flash Movies", which it keeps in $EDITOR_DIALOG with the focus.
editor_save_flash() {
    editor_key alt+f
    editor_key Down Down Down Down Return
    editor_file_dialog "$1"
    editor_wait_window "HTML to insert for Flash Movies"
}

# editor_file_dialog PATH [SECONDS]: waits for Qt's file dialog (a new window of the program named "Open"
# or "Save As", or whatever title the dialog has), types the full path into its name field and presses
# Return. The dialog starts with the focus in that field.
editor_file_dialog() {
    EDITOR_DIALOG_LIMIT=${2:-20} editor_file_dialog_entries "$1"
}

# editor_file_dialog_entries TEXT...: the same with each text typed in turn, each followed by Return (a
# folder opens it; several names, each in double quotes, choose them all); the dialog closes after the last.
# Each text is read back from the field before its Return and typed again when a key went astray
# (lib/file_dialog.sh says how a busy machine loses them).
editor_file_dialog_entries() {
    local limit=${EDITOR_DIALOG_LIMIT:-20} dialog
    wait_until "$limit" editor_file_dialog_shown || editor_fail "no file dialog within $((limit * WAIT_SCALE)) s"
    dialog=$WAIT_WINDOW
    file_dialog_enter "$dialog" 45 "$@" ||
        editor_fail "the file dialog stayed open after \"$*\" (its field last read \"$(file_dialog_primary)\")"
}

# editor_file_dialog_shown: whether a file dialog shows (kept in $WAIT_WINDOW): a window named "Open..." or
# "Save..." other than the main window, the program's own first, that is no pop-up (openbox shows one named
# "Openbox").
editor_file_dialog_shown() {
    local id pid viewable override name own
    questions_windows
    for own in yes no; do
        while read -r id pid viewable override name; do
            [ "$viewable" = yes ] && [ "$override" = no ] && [ "$id" != "$EDITOR_WINDOW" ] || continue
            [ "$own" = no ] || [ "$pid" = "$EDITOR_PID" ] || continue
            case $name in
            Open* | Save*) WAIT_WINDOW=$id; return 0 ;;
            esac
        done <<<"$QUESTIONS_WINDOWS"
    done
    return 1
}

# editor_file_stamp FILE: the file's time of change (to the nanosecond) and size, taken before a save;
# editor_file_changed FILE STAMP: whether they differ now ("wait_until 15 editor_file_changed FILE STAMP").
editor_file_stamp() {
    stat -c %.9Y.%s "$1" 2>/dev/null
}
editor_file_changed() {
    [ "$(editor_file_stamp "$1")" != "$2" ]
}

# editor_grab FILE: the whole screen as a PNG.
editor_grab() {
    import -window root "$1" 2>/dev/null || editor_fail "no screen grab"
}

# editor_keep FILE NAME: keeps a grab after the check as BUILD/external-shots/NAME (the build folder of the
# last editor_start).
editor_keep() {
    mkdir -p "$EDITOR_BUILD/external-shots" && cp "$1" "$EDITOR_BUILD/external-shots/$2" ||
        editor_fail "could not keep $1"
    echo "kept $EDITOR_BUILD/external-shots/$2"
}

# editor_count_colour FILE COLOUR: how many pixels of the grab have exactly that colour ("rgb(255,0,0)").
editor_count_colour() {
    wait_pixel_count "$1" "$2"
}

# editor_colour_rows FILE COLOUR X Y W H [FUZZ%]: for each pixel row of that rectangle of the grab, "y count"
# with y counted from the top of the screen and count the pixels of that colour in the row, exactly or within
# FUZZ per cent of grey difference (rows without any left out).
editor_colour_rows() {
    local file=$1 colour=$2 x=$3 y=$4 w=$5 h=$6 fuzz=${7:-0}
    convert "$file" -crop "${w}x${h}+${x}+${y}" +repage -alpha off \( +clone -fill "$colour" -colorize 100 \) \
        -compose difference -composite -colorspace gray -threshold "$fuzz%" -negate -scale "1x${h}!" -depth 16 txt:- |
        awk -F'[,:() ]+' -v top="$y" -v w="$w" '/^0,/ { n = int($4 / 65535 * w + 0.5); if (n > 0) print top + $2, n }'
}

# editor_list_rows FILE: finds the frame list's selected row in a grab of the main window: the last run of
# pixel rows of the window's left half at least half in the selection's colour (clHighlight) gives
# $EDITOR_ROW_TOP and $EDITOR_ROW_HEIGHT, and the rows of text are kept for editor_row_has_text. The caption
# the program draws for itself without a window manager has that colour too, and is left out: a grab in
# which the list shows no selected row yet (the list not painted again yet after a dialog over it closed)
# must find none. Fails when there is no band of a row's height.
editor_list_rows() {
    editor_find_rows "$1"
    echo "selected row: from y $EDITOR_ROW_TOP, $EDITOR_ROW_HEIGHT high"
    [ -n "$EDITOR_ROW_HEIGHT" ] && [ "$EDITOR_ROW_HEIGHT" -ge 12 ] && [ "$EDITOR_ROW_HEIGHT" -le 24 ] ||
        editor_fail "no selected row in the list"
}

# editor_find_rows FILE: the same, returning non-zero instead of failing when there is no such band (for a
# condition that wait_for_grab polls).
editor_find_rows() {
    local file=$1 wx wy ww wh band caption=24
    read -r wx wy ww wh <<<"$(editor_geometry)"
    [ -n "$wh" ] || editor_fail "no geometry of the main window"
    # Below the caption the program draws without a window manager (its 4-pixel border and 18 rows, in the
    # selection's colour); the menu bar lies between it and the list, so no row of the list is that high.
    # The focused list draws a dotted focus rectangle over the band's first and last pixel rows: half their
    # pixels keep the band's colour, so a row counts from an eighth of the window's width.
    band=$(editor_colour_rows "$file" "rgb(10,36,106)" $((wx + 8)) $((wy + caption)) $((ww / 2 - 8)) $((wh - caption)) |
        awk -v min=$((ww / 8)) '$2 >= min { if ($1 != last + 1) top = $1; last = $1 } END { print top, last - top + 1 }')
    read -r EDITOR_ROW_TOP EDITOR_ROW_HEIGHT <<<"$band"
    editor_colour_rows "$file" "rgb(0,0,0)" $((wx + 8)) "$wy" $((ww / 2 - 8)) "$wh" 50 >"$EDITOR_WORK/text.rows"
    [ -n "$EDITOR_ROW_HEIGHT" ] && [ "$EDITOR_ROW_HEIGHT" -ge 12 ] && [ "$EDITOR_ROW_HEIGHT" -le 24 ]
}

# editor_row_text_lines N: how many pixel rows of the list row N rows below the selected one (above when
# negative) hold text (ten or more dark pixels), in the grab editor_list_rows read.
editor_row_text_lines() {
    local a=$((EDITOR_ROW_TOP + $1 * EDITOR_ROW_HEIGHT))
    awk -v a="$a" -v b=$((a + EDITOR_ROW_HEIGHT)) '$1 >= a && $1 < b && $2 >= 10' "$EDITOR_WORK/text.rows" | wc -l
}

# editor_row_has_text N: whether that row holds text (three pixel rows or more of it).
editor_row_has_text() {
    [ "$(editor_row_text_lines "$1")" -ge 3 ]
}

# editor_row_empty N: whether that row holds no text at all.
editor_row_empty() {
    [ "$(editor_row_text_lines "$1")" -eq 0 ]
}

# editor_placement_store STATE X Y W H: forminfo.ini holds that placement of the main window (STATE 0 normal, 1
# maximised), as the program writes it.
editor_placement_store() {
    mkdir -p "$XDG_CONFIG_HOME/loomwick"
    printf '[frmGifMainPosition]\nState=%d\nTop=%d\nLeft=%d\nRight=%d\nBottom=%d\n' "$1" "$3" "$2" \
        $(($2 + $4)) $(($3 + $5)) >"$XDG_CONFIG_HOME/loomwick/forminfo.ini"
}
# editor_placement_written STATE X Y W H: what File, Exit wrote is that placement; fails the check, naming the
# step $WHAT, otherwise.
editor_placement_written() {
    local want have
    want=$(printf 'State=%d Top=%d Left=%d Right=%d Bottom=%d' "$1" "$3" "$2" $(($2 + $4)) $(($3 + $5)))
    have=$(grep -E '^(State|Top|Left|Right|Bottom)=' "$XDG_CONFIG_HOME/loomwick/forminfo.ini" | tr '\n' ' ')
    [ "$have" = "$want " ] || editor_fail "$WHAT: File, Exit wrote \"$have\", not \"$want\""
}
# editor_shows X Y W H: the main window ($EDITOR_WINDOW) is there at that size, as the X server has it
# ($GEOMETRY holds where it is).
editor_shows() {
    GEOMETRY=$(editor_window_geometry "$EDITOR_WINDOW")
    [ "$GEOMETRY" = "$*" ]
}
# editor_handled: the program has handled what came before a key (the About box opened and closed): the
# desktop's reports that came before have reached it.
editor_handled() {
    editor_key alt+h a
    editor_wait_window "About Quorvane Loomwick"
    editor_dialog_key Return
    editor_wait_gone "$EDITOR_DIALOG"
}

# editor_window_geometry WINDOW: "x y width height" of the window as the X server has it (under a window
# manager its client area, not its frame).
editor_window_geometry() {
    xwininfo -id "$1" 2>/dev/null | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
        /Width:/ { w = $NF } /Height:/ { h = $NF } END { print x, y, w, h }'
}
# editor_geometry: "X Y W H" of the main window on the screen.
editor_geometry() {
    local x y w h
    eval "$(xdotool getwindowgeometry --shell "$EDITOR_WINDOW" 2>/dev/null | sed -n 's/^\(X\|Y\|WIDTH\|HEIGHT\)=/G_\1=/p')"
    echo "${G_X:-} ${G_Y:-} ${G_WIDTH:-} ${G_HEIGHT:-}"
}

# editor_caption_cover FILE: in EDITOR_CAPTION_COVER, ImageMagick's arguments that paint over the caption the
# program draws for its main window without a window manager, in a grab of the screen (FILE), before the OCR
# program reads it. The caption names the open file, in the check's work folder of a random name, and the OCR
# program reads the words around that line differently from one name to the next (one name of 49 tried lost
# the panel's "Seconds" in editor_small_window), so a check would pass or fail by the folder's name. The
# caption's 18 rows lie below the window's border of 4 pixels, in one colour that is not the border's (active
# or not). Nothing is painted unless the band's first and last rows are whole in that colour: under a window
# manager the window's top is its menu bar, in the border's colour, and a window over the caption breaks the
# band.
editor_caption_cover() {
    local x y w h band
    EDITOR_CAPTION_COVER=()
    read -r x y w h <<<"$(editor_geometry)"
    [ -n "$h" ] || return 0
    band=$(convert "$1" \( +clone -crop "$((w - 8))x1+$((x + 4))+$((y + 4))" \) \
        \( -clone 0 -crop "$((w - 8))x1+$((x + 4))+$((y + 21))" \) \( -clone 0 -crop "1x1+$x+$y" \) -delete 0 \
        +repage -format "%k %[pixel:p{0,0}]\n" info: 2>/dev/null | awk '
            NR <= 2 { if ($1 != 1) bad = 1; c[NR] = $2 } NR == 3 { border = $2 }
            END { if (!bad && NR == 3 && c[1] == c[2] && c[1] != border) print c[1] }')
    [ -n "$band" ] || return 0
    EDITOR_CAPTION_COVER=(-fill "$band" -draw "rectangle $((x + 4)),$((y + 4)) $((x + w - 5)),$((y + 21))")
}

# editor_text_crop SCREEN "X Y W H" OUT: that area of a grab of the screen as the OCR program reads it best:
# the main window's caption painted over (editor_caption_cover), grey, enlarged three times.
editor_text_crop() {
    local x y w h
    read -r x y w h <<<"$2"
    editor_caption_cover "$1"
    convert "$1" "${EDITOR_CAPTION_COVER[@]}" -crop "${w}x${h}+${x}+${y}" +repage -colorspace gray -resize 300% \
        -depth 8 "$3" 2>/dev/null
}

# editor_text_place WORD [WHICH]: where the OCR program (tesseract, which the check needs) reads WORD in a
# fresh grab of the main window: "x y" of the word's middle on the screen, nothing when it is not read. WHICH
# picks among the places read, top to bottom: "highest" (the default), "lowest" or a number (2: the second). The grab is enlarged three times first, as the program
# reads small print best so.
editor_text_place() {
    editor_text_place_in "$(editor_geometry)" "$@"
}

# editor_text_place_in "X Y W H" WORD [WHICH]: the same in that area of the screen (a menu, a dialog, a strip of
# the main window). EDITOR_TEXT_PSM=11 has the program look for words scattered over the area (lists and tabs
# side by side in a dialog) instead of reading it as a page.
editor_text_place_in() {
    local wx wy ww wh word=$2 which=${3:-highest} read=$EDITOR_WORK/text-place-read how=""
    read -r wx wy ww wh <<<"$1"
    # The area, enlarged (the grabs are PNM files, cheaper to write and read than PNG). The same pixels read
    # the same way: the program's words of
    # the last grab read are used again when the area has not changed since (a wait for a word that is not
    # there yet, several words looked for in one toolbar), and the OCR program runs only on new pixels.
    import -window root -depth 8 "$EDITOR_WORK/text-place-screen.ppm" 2>/dev/null || editor_fail "no screen grab"
    editor_text_crop "$EDITOR_WORK/text-place-screen.ppm" "$1" "$EDITOR_WORK/text-place-grab.pgm"
    [ -f "$read.how" ] && read -r how <"$read.how"
    if ! cmp -s "$EDITOR_WORK/text-place-grab.pgm" "$read.pgm" || [ "$how" != "${EDITOR_TEXT_PSM:-3}" ]; then
        mv "$EDITOR_WORK/text-place-grab.pgm" "$read.pgm"
        echo "${EDITOR_TEXT_PSM:-3}" >"$read.how"
        OMP_THREAD_LIMIT=1 tesseract "$read.pgm" stdout --psm "${EDITOR_TEXT_PSM:-3}" tsv >"$read.tsv" 2>/dev/null
    fi
    # The places top to bottom (left to right on a line), and the one WHICH picks: one awk, not a pipeline of
    # four processes at every try of a wait.
    awk -F'\t' -v word="$word" -v x="$wx" -v y="$wy" -v which="$which" '
        $12 == word {
            n++
            top[n] = int(y + ($8 + $10 / 2) / 3)
            place[n] = sprintf("%d %d", x + ($7 + $9 / 2) / 3, top[n])
        }
        END {
            for (i = 2; i <= n; i++)
                for (j = i; j > 1 && (top[j - 1] > top[j] || (top[j - 1] == top[j] && place[j - 1] > place[j])); j--) {
                    t = top[j]; top[j] = top[j - 1]; top[j - 1] = t
                    t = place[j]; place[j] = place[j - 1]; place[j - 1] = t
                }
            k = which == "highest" ? 1 : which == "lowest" ? n : which + 0
            if (k >= 1 && k <= n) print place[k]
        }' "$read.tsv"
}

# editor_click_text WORD [WHICH]: clicks the middle of WORD in the main window (a control's caption; WHICH as
# for editor_text_place), grabbing until the OCR program reads it or 30 s are out, then waits (20 s at most)
# until the main window has changed from that grab: the program took the click (a box ticked, a row selected,
# a button pressed).
editor_click_text() {
    editor_click_text_in "$(editor_geometry)" "$@"
}

# editor_click_text_in "X Y W H" WORD [WHICH]: the same, reading WORD in that area of the screen only (the OCR
# program can miss a caption among the whole window's columns that it reads in a part of it).
editor_click_text_in() {
    wait_until 30 editor_text_read_in "$1" "$2" "${3:-highest}" || editor_fail "no \"$2\" read in the main window"
    local wx wy ww wh
    read -r wx wy ww wh <<<"$(editor_geometry)"
    # The main window as it is before the click (PPM: cheaper to write and read than PNG).
    wait_grab "$EDITOR_WORK/text-place.ppm"
    # shellcheck disable=SC2086 # "x y"
    xdotool mousemove $EDITOR_TEXT_PLACE click 1
    wait_for_change "$EDITOR_WORK/clicked.ppm" "$EDITOR_WORK/text-place.ppm" 20 "${ww}x$wh+$wx+$wy" ||
        editor_fail "a click on \"$2\" changed nothing in the main window"
}

# editor_text_read WORD [WHICH]: whether the OCR program reads WORD in a fresh grab; its place in
# $EDITOR_TEXT_PLACE.
editor_text_read() {
    EDITOR_TEXT_PLACE=$(editor_text_place "$@")
    [ -n "$EDITOR_TEXT_PLACE" ]
}

# editor_text_read_in "X Y W H" WORD [WHICH]: the same in that area of the screen.
editor_text_read_in() {
    EDITOR_TEXT_PLACE=$(editor_text_place_in "$@")
    [ -n "$EDITOR_TEXT_PLACE" ]
}

# editor_layout_click WINDOW FORM OBJECT: a click in the middle of a control of one of the program's dialogs, at
# its place in the form's layout file (resources/forms/FORM.txt), then a wait (20 s at most) until the dialog's
# part of the screen has changed: the program took the pointer or the click (the button hot or pressed, the
# next page of a wizard, the dialog closed). The window shows the layout's client size at its bottom between
# equal side borders.
editor_layout_click() {
    local window=$1 file object=$3 place cw ch x y border
    file=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../../resources/forms" && pwd)/$2.txt
    place=$(awk -v object="$object" '
        NR <= 12 && $1 == "ClientWidth" { cw = $3 } NR <= 12 && $1 == "ClientHeight" { ch = $3 }
        $1 == "object" && $2 == object ":" { inside = 1 }
        inside && $1 == "Left" { l = $3 } inside && $1 == "Top" { t = $3 }
        inside && $1 == "Width" { w = $3 } inside && $1 == "Height" { h = $3; inside = 0 }
        END { print cw, ch, l + int(w / 2), t + int(h / 2) }' "$file")
    read -r cw ch x y <<<"$place"
    eval "$(xdotool getwindowgeometry --shell "$window" | sed -n 's/^\(X\|Y\|WIDTH\|HEIGHT\)=/D_\1=/p')"
    border=$(((D_WIDTH - cw) / 2))
    editor_grab "$EDITOR_WORK/layout-click.png"
    xdotool mousemove $((D_X + border + x)) $((D_Y + D_HEIGHT - border - ch + y)) click 1
    wait_for_change "$EDITOR_WORK/layout-clicked.png" "$EDITOR_WORK/layout-click.png" 20 "${D_WIDTH}x$D_HEIGHT+$D_X+$D_Y" ||
        editor_fail "a click on $object changed nothing in its window"
}
