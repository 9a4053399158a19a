#!/bin/bash
# The desktop services of the Qt screen on a virtual X display: text copied by one program is pasted by
# another through the X clipboard, and the open dialog (Qt's) answers a name typed into it (through
# lib/window_questions.py, as the editor's checks type).
# $1 is the build folder.
# Budget: 240 s
set -u
BUILD=${1:?build folder}
SMOKE=$BUILD/tools/qtsmoke
source "$(dirname "$0")/lib/xvfb.sh"
xvfb_need
for tool in xclip timeout; do
    command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
done
[ -x "$SMOKE" ] || { echo "missing $SMOKE: build the target tool_qtsmoke"; exit 1; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/loomwick-qt-desktop.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
export XDG_RUNTIME_DIR=$WORK/runtime
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
mkdir -p "$WORK/pictures"
printf 'GIF89a' >"$WORK/pictures/pick me.gif"

cat >"$WORK/inside.sh" <<'INSIDE'
set -u
SMOKE=$1 WORK=$2
source "$3/wait.sh"
source "$3/file_dialog.sh"
questions_start "$WORK/questions.err"
# 1. Clipboard: the first program holds the text, the second reads it from the X clipboard.
"$SMOKE" --copy "Grüße aus Loomwick" --at 10,10 2>"$WORK/copy.err" &
holder=$!
pasted=""
pasted_back() {
    pasted=$(timeout $(stretch 10) "$SMOKE" --paste 2>>"$WORK/paste.err")
    [ "$pasted" = "Grüße aus Loomwick" ]
}
wait_until 30 pasted_back
kill "$holder" 2>/dev/null
wait "$holder" 2>/dev/null
if [ "$pasted" != "Grüße aus Loomwick" ]; then
    echo "FAIL: pasted \"$pasted\" instead of the copied text"
    cat "$WORK/copy.err" "$WORK/paste.err"
    exit 1
fi

# 2. The open dialog: a name typed into it comes back as the file chosen.
timeout $(stretch 60) "$SMOKE" --open-dialog "$WORK/pictures" >"$WORK/dialog.out" 2>"$WORK/dialog.err" &
dialog=$!
win=""
dialog_shown() {
    questions_ask "named Open an animation"
    win=${QUESTIONS_ANSWER#none}
    [ -n "$win" ]
}
if ! wait_until 30 dialog_shown; then
    echo "FAIL: the open dialog did not appear"
    cat "$WORK/dialog.err"
    kill "$dialog" 2>/dev/null
    exit 1
fi
if ! file_dialog_enter "$win" 30 "pick me.gif"; then
    echo "FAIL: the open dialog stayed open after \"pick me.gif\" (its field last read \"$(file_dialog_primary)\")"
    kill "$dialog" 2>/dev/null
    exit 1
fi
wait "$dialog"
chosen=$(cat "$WORK/dialog.out")
if [ "$chosen" != "$WORK/pictures/pick me.gif" ]; then
    echo "FAIL: the dialog gave \"$chosen\""
    cat "$WORK/dialog.err"
    exit 1
fi
echo "ok: pasted \"$pasted\", dialog chose \"$chosen\""
INSIDE

xvfb_start 800x600x24 || exit 1
timeout $(stretch 180) bash "$WORK/inside.sh" "$SMOKE" "$WORK" "$(cd "$(dirname "$0")/lib" && pwd)"
