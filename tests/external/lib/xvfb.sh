# The virtual X display of the checks that need one (sourced by them; CTest runs only the scripts directly in
# tests/external). Every check that shows a window starts its own server through this file, so that checks
# run side by side never share or fight over a display:
#
#     source "$(dirname "$0")/lib/xvfb.sh"
#     xvfb_need                  # skips the check (exit 77) when Xvfb is not installed
#     xvfb_start 800x600x24      # starts a server, waits until it takes clients, exports DISPLAY
#     ... programs that open windows ...
#
# The server picks a free display number itself (-displayfd: it takes the first number whose lock file it can
# create, which is atomic, and writes the number once it accepts connections), so there is no fixed number
# and no guessing from lock files, as "xvfb-run -a" does, where two callers at the same moment can pick the
# same number. The server ends when the check's shell exits; an EXIT trap the check set before keeps running
# after it. It also ends when the shell is killed outright (see xvfb_start). Never start Xvfb or xvfb-run any other way in a check.

XVFB_LIB_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$XVFB_LIB_DIR/cleanup.sh"
source "$XVFB_LIB_DIR/wait.sh"

# xvfb_need: skips the check when the server is not installed.
xvfb_need() {
    command -v Xvfb >/dev/null 2>&1 || { echo "skipped: Xvfb is not installed"; exit 77; }
}

# xvfb_xlib_python: $XLIB_PYTHON, a Python that reaches Xlib (the system's, when the first python3 on the path
# is another), for the checks' own X clients; skips the check (exit 77) when there is none.
xvfb_xlib_python() {
    local python
    XLIB_PYTHON=""
    for python in python3 /usr/bin/python3; do
        "$python" -c 'import Xlib' 2>/dev/null && { XLIB_PYTHON=$python; return; }
    done
    echo "skipped: no python3 with Xlib (python3-xlib)"
    exit 77
}

# xvfb_start [WxHxDEPTH]: starts a server with one screen of that size (default 1024x768x24), waits up to
# XVFB_WAIT seconds (default 30: a loaded machine starts it slowly), stretched (lib/wait.sh), for it to take
# clients and exports DISPLAY. Returns non-zero, with the server's messages, when it does not come up.
xvfb_start() {
    local geometry=${1:-1024x768x24}
    XVFB_DIR=$(mktemp -d "${TMPDIR:-/tmp}/loomwick-xvfb.XXXXXX") || return 1
    : >"$XVFB_DIR/display"
    # A check ended by a signal that no trap sees (CTest kills a check past its budget with SIGKILL) takes
    # its server with it: the kernel sends the server SIGTERM when the shell that started it ends (setpriv
    # --pdeathsig), and the programs shown on it end with their display.
    local orphan_guard=()
    command -v setpriv >/dev/null 2>&1 && orphan_guard=(setpriv --pdeathsig TERM)
    # Without auto-repeat (-r): xdotool presses and releases each key it types, and on a busy machine it can
    # be held up between the two past the repeat delay, when the server would type the key again.
    "${orphan_guard[@]}" Xvfb -displayfd 3 -screen 0 "$geometry" -nolisten tcp -noreset -r \
        3>"$XVFB_DIR/display" >"$XVFB_DIR/server.log" 2>&1 &
    XVFB_PID=$!
    xvfb_chain_exit_trap
    cleanup_on_signals
    local number=""
    wait_until "${XVFB_WAIT:-30}" xvfb_answered
    # The number is written whole, followed by a newline, once the server listens.
    if [ "$(tail -c 1 "$XVFB_DIR/display" 2>/dev/null | od -An -c | tr -d ' ')" = '\n' ]; then
        number=$(head -n 1 "$XVFB_DIR/display")
    elif ! kill -0 "$XVFB_PID" 2>/dev/null; then
        echo "Xvfb ended before it took clients:"; cat "$XVFB_DIR/server.log"
        return 1
    else
        echo "Xvfb did not report its display within $(stretch "${XVFB_WAIT:-30}") s:"; cat "$XVFB_DIR/server.log"
        return 1
    fi
    export DISPLAY=":$number"
    unset XAUTHORITY
    # The programs shown there use Qt, whose D-Bus library keeps a block for the life of the process: a leak
    # report of it is no fault of theirs (lib/lsan.supp).
    case ${LSAN_OPTIONS:-} in
    *"$XVFB_LIB_DIR/lsan.supp"*) ;;
    *) export LSAN_OPTIONS="suppressions=$XVFB_LIB_DIR/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}" ;;
    esac
}

# xvfb_answered: whether the server has written its display number, or has ended.
xvfb_answered() {
    [ "$(tail -c 1 "$XVFB_DIR/display" 2>/dev/null | od -An -c | tr -d ' ')" = '\n' ] || ! kill -0 "$XVFB_PID" 2>/dev/null
}

# xvfb_stop: ends the server (the EXIT trap calls it; a check may call it earlier).
xvfb_stop() {
    if [ -n "${XVFB_PID:-}" ]; then
        kill "$XVFB_PID" 2>/dev/null
        # A server still there five seconds (stretched) after TERM is killed: the check must not wait on it
        # for ever.
        if ! wait_until 5 xvfb_ended; then
            echo "xvfb: the server did not end within $(stretch 5) s of TERM and is killed" >&2
            kill -KILL "$XVFB_PID" 2>/dev/null
        fi
        wait "$XVFB_PID" 2>/dev/null
        XVFB_PID=""
    fi
    [ -n "${XVFB_DIR:-}" ] && rm -rf "$XVFB_DIR"
    XVFB_DIR=""
}

# xvfb_ended: whether the server has ended.
xvfb_ended() {
    ! kill -0 "$XVFB_PID" 2>/dev/null
}

# Puts xvfb_stop before whatever the EXIT trap already does (the check's own clean-up of its work folder).
xvfb_chain_exit_trap() {
    local previous=""
    eval "set -- $(trap -p EXIT)"
    [ $# -ge 3 ] && previous=$3
    # shellcheck disable=SC2064 # the previous command is fixed now, on purpose
    trap "xvfb_stop${previous:+; $previous}" EXIT
}
