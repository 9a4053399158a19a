#!/bin/bash
# Files dropped on the editor from another program, as from a file manager, on a virtual X display: a drag
# source made with GTK (lib/gtk_drag_source.py) offers a GIF that ImageMagick made as text/uri-list, and
# xdotool drags it onto the empty main window's greyed preview pane: the editor opens it (the title names it)
# and GTK hears the drop taken. Then a folder named like a GIF file: the editor says "Not a GIF File" ("it is a
# folder") and GTK hears the drop refused. A URL naming this machine as its host opens too. Two GIFs dropped together: the first
# opens, and a box "Files Not Opened" names the other. While the animation wizard is up, a GIF dropped on the
# main window behind it is refused. File, Exit ends the program with status 0.
# Usage: editor_drop.sh BUILD_DIR [PART]: part "open" drops what opens, part "refuse" what is refused, each
# with an editor of its own (CTest runs them side by side); without a part, one editor takes both.
# Parts: open refuse
# Budget: 120 s
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
part=${2:-}
want() { [ -z "$part" ] || [ "$part" = "$1" ]; }
source "$HERE/lib/editor_check.sh"
# Qt's account of the drag protocol (each message the main window took and each answer it sent) goes to the
# editor's output, which a failure shows.
export QT_LOGGING_RULES="qt.qpa.xdnd=true"
editor_begin "${1:-}" tesseract

editor_gtk_python

convert -size 40x30 xc:red xc:blue -loop 0 "$W/dropped.gif" || editor_fail "ImageMagick made no GIF"
mkdir -p "$W/folder.gif"

# pointer_onto_source WINDOW X Y: raises the GTK source's window, moves the pointer to X, Y on it, and says
# whether the source last said that the pointer came onto its panel, not that it left. Both are done again on
# every try: a window the editor raises or shows meanwhile (the main window after a drop, a box) may cover the
# source or take the pointer after the move.
pointer_onto_source() {
    xdotool windowraise "$1" mousemove "$2" "$3"
    [ "$(grep -xE 'enter|leave' "$W/gtk.out" | tail -n 1)" = enter ]
}

# drag_from_gtk URI...: shows the GTK source with those files at the screen's lower right and drags them onto
# the middle of the editor's main window (or onto $DROP_AT, "X Y"); the source's lines go to $W/gtk.out.
# Each event is sent once the drag has taken the one before, as the source tells (lib/gtk_drag_source.py):
# the press, a move past GTK's threshold of 8 pixels, after which the drag holds the pointer and reads the
# rest in order, the steps to the drop point, and the release once the main window has answered there: with
# the action it picked (DROP_ANSWER=taken, the default), or, where it must refuse (DROP_ANSWER=refused), once
# the drag offers it the drop and no answer taking it comes within 2 s.
drag_from_gtk() {
    # Emptied here, before the source starts: the background job truncates the file only once it has forked,
    # and the look for "ready" below would meanwhile read the last drag's lines.
    : >"$W/gtk.out"
    "$GTK_PYTHON" "$HERE/lib/gtk_drag_source.py" 840 620 "$@" >"$W/gtk.out" 2>"$W/gtk.err" &
    GTK_PID=$!
    wait_until 20 grep -q '^ready' "$W/gtk.out" || editor_fail "the GTK source did not show: $(cat "$W/gtk.err")"
    local sx sy sw sh source tx ty step
    read -r _ sx sy sw sh source <"$W/gtk.out"
    read -r wx wy ww wh <<<"$(editor_geometry)"
    sx=$((sx + sw / 2)) sy=$((sy + sh / 2)) tx=$((wx + ww / 2)) ty=$((wy + wh / 2))
    [ -n "${DROP_AT:-}" ] && read -r tx ty <<<"$DROP_AT"
    # The press goes to the window under the pointer: the source's own, raised over any window the editor has
    # raised or shown since (the main window after a drop, a box), and under the pointer before the button
    # goes down. A press the source did not read began nothing, so it is released and made once more.
    local try
    for try in 1 2; do
        wait_until 10 pointer_onto_source "$source" "$sx" "$sy" ||
            editor_fail "the pointer is not on the GTK source ($(xdotool getmouselocation 2>&1); $(tr '\n' ' ' <"$W/gtk.out"))"
        xdotool mousedown 1
        wait_until 5 grep -qx pressed "$W/gtk.out" && break
        xdotool mouseup 1
        [ "$try" = 2 ] &&
            editor_fail "the GTK source did not read the press ($(xdotool getmouselocation 2>&1); $(tr '\n' ' ' <"$W/gtk.out"))"
    done
    xdotool mousemove $((sx - 20)) "$sy"
    wait_until 10 grep -qx begun "$W/gtk.out" || editor_fail "no GTK drag began: $(cat "$W/gtk.out")"
    for step in 1 2 3 4 5 6 7 8; do
        xdotool mousemove $((sx + (tx - sx) * step / 8)) $((sy + (ty - sy) * step / 8 + 8 * (step % 2)))
    done
    if [ "${DROP_ANSWER:-taken}" = taken ]; then
        wait_until 10 grep -qx "answer $EDITOR_WINDOW taken" "$W/gtk.out" ||
            editor_fail "the main window did not take the drag: $(tr '\n' ' ' <"$W/gtk.out")"
    else
        wait_until 10 grep -qx "over $EDITOR_WINDOW" "$W/gtk.out" ||
            editor_fail "the drag never reached the main window: $(tr '\n' ' ' <"$W/gtk.out")"
        ! wait_never 2 grep -qx "answer $EDITOR_WINDOW taken" "$W/gtk.out" ||
            editor_fail "the main window would take the drop"
    fi
    xdotool mouseup 1
    wait_until 20 grep -q '^dragend' "$W/gtk.out" || editor_fail "the GTK drag did not end: $(tr '\n' ' ' <"$W/gtk.out")"
    kill "$GTK_PID" 2>/dev/null
    wait "$GTK_PID" 2>/dev/null
}

editor_untitled
# The title the document has: a refused drop must leave it.
document="$TITLE - [UNTITLED]"

if want open; then
# The empty editor's panes on the right are greyed (disabled); dropped on the preview pane, below its tab, a
# file opens as anywhere else in the window.
wait_until 30 editor_text_read_in "$(editor_geometry)" Preview || editor_fail "no \"Preview\" tab read in the main window"
read -r px py <<<"$EDITOR_TEXT_PLACE"
DROP_AT="$px $((py + 80))" drag_from_gtk "file://$W/dropped.gif"
editor_wait_title "$TITLE - $W/dropped.gif"
grep -qx 'dragend taken' "$W/gtk.out" || editor_fail "the editor opened the file, but GTK heard: $(cat "$W/gtk.out")"
echo "ok: a GIF dragged from GTK onto the greyed preview pane opened, and GTK heard the drop taken"

# A URL that names this machine as its host (as some programs write them) is a file of this machine.
convert -size 40x30 xc:green "$W/second.gif" || editor_fail "ImageMagick made no second GIF"
drag_from_gtk "file://$(hostname)$W/second.gif"
editor_wait_title "$TITLE - $W/second.gif"
grep -qx 'dragend taken' "$W/gtk.out" || editor_fail "the editor opened the file, but GTK heard: $(cat "$W/gtk.out")"
echo "ok: a file URL with this machine's name as its host opened"

# Several GIF files dropped at once: the first opens, and a box names the others, which were not opened.
convert -size 40x30 xc:yellow "$W/third.gif" || editor_fail "ImageMagick made no third GIF"
drag_from_gtk "file://$W/third.gif" "file://$W/second.gif"
editor_wait_title "$TITLE - $W/third.gif"
editor_box_reads "Files Not Opened" "third.gif was opened" "second"
editor_dialog_key Return
editor_wait_gone "$EDITOR_DIALOG"
grep -qx 'dragend taken' "$W/gtk.out" || editor_fail "the editor opened the first file, but GTK heard: $(cat "$W/gtk.out")"
editor_title_is "$TITLE - $W/third.gif" || editor_fail "closing the box changed the document"
echo "ok: of two GIFs dropped together the first opened, and a box named the other"
document="$TITLE - $W/third.gif"
fi

if want refuse; then
drag_from_gtk "file://$W/folder.gif"
editor_box_reads "Not a GIF File" "folder"
grep -qx 'dragend refused' "$W/gtk.out" || editor_fail "the folder was refused, but GTK heard: $(cat "$W/gtk.out")"
editor_dialog_key Return
editor_wait_gone "$EDITOR_DIALOG"
editor_title_is "$document" || editor_fail "the refused drop changed the document"
echo "ok: a folder named like a GIF refused with a box, and GTK heard the drop refused"

# While the animation wizard (a modal window) is up, the main window behind it takes no drop.
editor_key ctrl+n
editor_wait_window "Animation Wizard"
wizard=$EDITOR_DIALOG
read -r gx gy gw gh <<<"$(xdotool getwindowgeometry --shell "$wizard" | sed -n 's/^\(X\|Y\|WIDTH\|HEIGHT\)=//p' | tr '\n' ' ')"
DROP_AT="$((gx - 100)) $((gy + gh + 40))" DROP_ANSWER=refused drag_from_gtk "file://$W/dropped.gif"
grep -qx 'dragend refused' "$W/gtk.out" || editor_fail "a drop behind the wizard was taken: $(cat "$W/gtk.out")"
editor_dialog_key Escape
editor_wait_gone "$wizard"
editor_title_is "$document" || editor_fail "a drop behind the wizard changed the document"
echo "ok: a drop on the main window behind the wizard refused"
fi
editor_quit
echo "editor drop: files dropped from another program open or are refused, and the source hears which"
