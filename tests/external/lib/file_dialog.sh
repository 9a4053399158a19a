# Typing into Qt's file dialog (sourced by lib/editor_check.sh and the checks that drive the dialog; it needs
# lib/wait.sh, xclip and the helper of lib/window_questions.sh, started: questions_start):
#
#     file_dialog_enter DIALOG SECONDS TEXT...   # each text typed into the name field and entered in turn
#
# The name field has a completer: while its list of matching names shows, the list holds the keyboard (an X
# grab), so the X server hands every key to the list's window, and the list passes it on to the field. The X
# server picks the window when the key is sent, the program reads the key when it gets to it: on a busy machine
# that is seconds later, and a key sent while the list showed but read after the list had closed (a Return that
# opened a folder, a name the list did not match yet because the folder was still being read) reaches the
# closed list and is lost or taken as a choice in it. The dialog then opened a folder and kept an empty field.
# So no key is trusted to arrive: after typing, the field is read back (Ctrl+A offers its text as the PRIMARY
# selection) and gets its Return only when it holds the whole text; after a folder's Return the next text waits
# until the completer's list has closed; a field that does not hold the text, or a dialog still open after the
# last Return, is typed into again from the first text.

source "$(dirname "${BASH_SOURCE[0]}")/window_questions.sh"

# file_dialog_enter DIALOG SECONDS TEXT...: types each text into the name field of the dialog (a window id) and
# enters it with Return: a folder opens it (which empties the field), several names, each in double quotes,
# choose them all. Returns 0 once the dialog has closed after the last text, 1 when the SECONDS (stretched,
# lib/wait.sh) pass first. A try that failed is followed by the next at once: a try waits for the program
# itself, and what a retry costs is the typing.
file_dialog_enter() {
    local dialog=$1 seconds=$2
    shift 2
    FILE_DIALOG_LISTS=""
    WAIT_PACE=0.1 wait_until "$seconds" file_dialog_try "$dialog" "$@"
}

# file_dialog_try DIALOG TEXT...: one try of file_dialog_enter; whether the dialog has closed. It has when
# it no longer shows and neither does the completer's list that showed over it at the last Return: the list
# is a window of its own, which can close a moment after the dialog, and a check that looks at the program's
# windows right after the dialog would see it.
file_dialog_try() {
    local dialog=$1 WAIT_PACE=0
    shift
    if file_dialog_type_all "$dialog" "$@"; then
        # The Return the field's text got is read soon: the program has just answered Ctrl+A.
        wait_until 5 file_dialog_closed "$dialog" && return 0
    fi
    file_dialog_closed "$dialog"
}
file_dialog_closed() {
    local id
    questions_gone "$1" || return 1
    for id in $FILE_DIALOG_LISTS; do
        questions_gone "$id" || return 1
    done
}

# file_dialog_type_all DIALOG TEXT...: one try: each text typed, the field read back, Return. Non-zero when
# the field did not hold a text (nothing more is sent then) or the dialog has gone.
file_dialog_type_all() {
    local dialog=$1 text n=0
    shift
    for text in "$@"; do
        n=$((n + 1))
        questions_gone "$dialog" && return 1
        wait_until 10 questions_focus "$dialog" || return 1
        # The first text replaces what the field proposes; a later one goes into the field the folder before it
        # emptied, so that a field holding exactly the text also tells that the folder was opened.
        [ "$n" = 1 ] && file_dialog_keys key ctrl+a
        file_dialog_keys type "$text"
        file_dialog_field_is "$text" || return 1
        [ "$n" = $# ] && { file_dialog_lists "$dialog" || return 1; }
        file_dialog_keys key Return
        [ "$n" = $# ] || wait_until 10 file_dialog_no_list "$dialog"
    done
}

# file_dialog_field_is TEXT: whether the focused field holds exactly TEXT. Ctrl+A selects its text, which Qt
# then offers as the PRIMARY selection under a new time stamp: the text is read once the stamp has changed, so
# that it is the field after every key sent before.
file_dialog_field_is() {
    local stamp
    stamp=$(file_dialog_primary -t TIMESTAMP)
    file_dialog_keys key ctrl+a
    wait_until 10 file_dialog_primary_renewed "$stamp" && [ "$(file_dialog_primary)" = "$1" ]
}
file_dialog_primary_renewed() {
    local now
    now=$(file_dialog_primary -t TIMESTAMP) && [ -n "$now" ] && [ "$now" != "$1" ]
}
# file_dialog_primary [-t TARGET]: the PRIMARY selection (nothing when no program holds one).
file_dialog_primary() {
    timeout $(stretch 10) xclip -o -selection primary "$@" 2>/dev/null
}

# file_dialog_keys key KEY... | type TEXT: the keys pressed, or the text typed, in the window that has the focus.
file_dialog_keys() {
    questions_ask "$*"
    [ "$QUESTIONS_ANSWER" = sent ] || "${QUESTIONS_FAIL:-questions_fail}" "\"$*\" not sent: $QUESTIONS_ANSWER"
}

# file_dialog_no_list DIALOG: whether the completer's list is closed: no window of the dialog's program (by
# _NET_WM_PID) with a name shows past the window manager (override-redirect, as Qt's pop-up windows do).
file_dialog_no_list() {
    file_dialog_lists "$1" && [ -z "$FILE_DIALOG_LISTS" ]
}
# file_dialog_lists DIALOG: those windows ($FILE_DIALOG_LISTS, their ids). (A window manager may show such a
# window of its own all along: openbox one named "Openbox".)
file_dialog_lists() {
    local id pid viewable override name owner=""
    FILE_DIALOG_LISTS=""
    questions_windows
    while read -r id pid viewable override name; do
        [ "$id" = "$1" ] && owner=$pid
    done <<<"$QUESTIONS_WINDOWS"
    while read -r id pid viewable override name; do
        [ "$id" != "$1" ] && [ "$viewable" = yes ] && [ "$override" = yes ] && [ "$pid" = "$owner" ] &&
            FILE_DIALOG_LISTS+=" $id"
    done <<<"$QUESTIONS_WINDOWS"
    return 0
}
