# A check ended from outside takes its work folders with it (sourced by the shared helpers that make them).
#
# bash runs the EXIT trap, which removes a check's folders and ends its X server, when the script ends by
# itself or by TERM; an interrupt (INT, as Ctrl+C sends) that the program in the foreground survives lets the
# script go on, and HUP ends it without the trap on older shells. cleanup_on_signals turns each of them into
# an exit of the script, so that the EXIT trap runs. (SIGKILL, which no script sees, takes the X server through
# xvfb.sh's guard; its folder stays.)

cleanup_on_signals() {
    trap 'exit 129' HUP
    trap 'exit 130' INT
    trap 'exit 143' TERM
}
