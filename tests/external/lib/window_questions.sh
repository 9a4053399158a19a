# The checks' one road to the windows of their X display (sourced; it sources lib/xvfb.sh, with lib/wait.sh): the
# waits for a window, the questions about the focus and the keys sent go to lib/window_questions.py, one process
# kept beside the check (a co-process), where each try of a wait through xdotool and xwininfo would start a
# process or two, tens of milliseconds of processor time each on a busy machine:
#
#     questions_start FILE           # the helper on $DISPLAY, its errors in FILE (once: again does nothing)
#     questions_ask "named Palettes" # one question, its answer in $QUESTIONS_ANSWER
#     wait_until 10 questions_focus "$ID" # true once the window has the focus (else asks the desktop for it)
#     questions_gone "$ID"           # whether the window is hidden or gone
#     questions_windows              # every window with a name: "ID PID VIEWABLE OVERRIDE NAME" lines
#
# A question the helper does not answer within 10 s (stretched) fails the check: QUESTIONS_FAIL names the
# function that reports it (a check's own, such as editor_fail; by default the message and exit 1).

[ "$(type -t xvfb_xlib_python)" = function ] || source "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"
QUESTIONS_LIB_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# questions_start FILE: the helper as a co-process, its errors in FILE; nothing when it runs already.
questions_start() {
    [ -n "${QUESTIONS_ASK:-}" ] && return 0
    [ -n "${XLIB_PYTHON:-}" ] || xvfb_xlib_python
    QUESTIONS_ERRORS=$1
    coproc QUESTIONS { exec "$XLIB_PYTHON" "$QUESTIONS_LIB_DIR/window_questions.py" 2>"$QUESTIONS_ERRORS"; }
    # Copies that a command substitution's subshell keeps too (bash closes a co-process's own there).
    exec {QUESTIONS_ASK}>&"${QUESTIONS[1]}" {QUESTIONS_ANSWERS}<&"${QUESTIONS[0]}"
}

# questions_ask QUESTION: the helper's answer in $QUESTIONS_ANSWER (one line).
questions_ask() {
    QUESTIONS_ANSWER=""
    wait_stretch 10
    { echo "$1" >&"$QUESTIONS_ASK" && read -r -t "$WAIT_STRETCHED" -u "$QUESTIONS_ANSWERS" QUESTIONS_ANSWER; } \
        2>/dev/null && return 0
    "${QUESTIONS_FAIL:-questions_fail}" "no answer to \"$1\" from lib/window_questions.py: $(cat "$QUESTIONS_ERRORS")"
}
questions_fail() {
    echo "FAIL: $*"
    exit 1
}

# questions_focus WINDOW: whether the window has the keyboard focus; when it has not, the desktop is asked to
# give it (the window manager to activate it, or the X server, without one, to focus it), for the next try.
questions_focus() {
    questions_ask focus
    [ "$QUESTIONS_ANSWER" = "$1" ] && return 0
    questions_ask "activate $1"
    return 1
}

# questions_gone WINDOW: whether the window is closed or hidden.
questions_gone() {
    questions_ask "shown $1"
    [ "$QUESTIONS_ANSWER" = no ]
}

# questions_windows: $QUESTIONS_WINDOWS, every window that has a name, a line each: "ID PID VIEWABLE OVERRIDE
# NAME" (the windows of a level of the tree before those in them; PID 0 where the window names none).
questions_windows() {
    questions_ask windows
    QUESTIONS_WINDOWS=${QUESTIONS_ANSWER//$'\t'/$'\n'}
}
