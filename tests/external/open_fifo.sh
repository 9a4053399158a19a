#!/bin/bash
# A FIFO given where a picture is read is refused at once with the words a save uses for it ("It is not a
# regular file."), never waited on (the open of a FIFO waits until a writer comes: for ever).
# tools: mkfifo makes f.gif, f.png, f.bmp, f.jpg, f.txt, f.list and rs/src.ppm; gifdump info, gifopt, ikconvert,
# ikdecode and picdump (the pictures' road, --io and --imagekit), ikresample, iptctool, lfcore colors, swfmedia's
# video list and a tool's --batch list are each given one (iptctool and lfcore also a device and a folder),
# side by side, each ended once it waits on its FIFO (or runs 200 s, stretched), and must exit 1 (a --batch list: 2) with those words (gifdump info
# prints them in its "error" line), and write no output. Where the FIFO is what a tool writes: ikview's
# rendered view and magic-wand mask, an ikmview thumbnail (thumbs/in.ppm), lfgallery's and themegallery's
# --cells file, themegallery's picture and a batch line's "> FILE" (the batch exits 1); the FIFO stays.
# editor: on a virtual X display the editor, whose settings files (registry.ini, forminfo.ini) are FIFOs, opens a
# GIF, then is given the FIFO f.gif through Ctrl+O (the box must say the words, and the document stays open)
# and through Ctrl+I as a GIF and as a PNG (each refusal says the words); File, Exit says in a box
# "Settings Not Saved" that the window's place could not go to forminfo.ini, which cannot be read, and OK ends
# it with status 0, the settings FIFOs left as they were. A drop of the FIFO is checked in tests/app.
# $1 is the build folder.
# Beside a -j 40 build of the project each part used up to 37 s of processor time (every process a check starts
# costs three to four times its quiet price there): the budget leaves a third or more to spare.
# Budget: 120 s
# Parts: tools editor
set -u
part=${2:-all}
HERE=$(cd "$(dirname "$0")" && pwd)
# The build folder as a full path: the tools part works in a folder of its own.
BUILD_ARG=$(cd "${1:-}" 2>/dev/null && pwd) || BUILD_ARG=${1:-}
words="It is not a regular file."

if [[ $part == tools || $part == all ]]; then
    build=$(cd "${1:?usage: open_fifo.sh BUILD_DIR [PART]}" && pwd)
    source "$HERE/lib/wait.sh"
    for tool in gifdump gifopt ikconvert ikdecode picdump ikresample iptctool lfcore swfmedia ikview ikmview \
        lfgallery themegallery; do
        [[ -x $build/tools/$tool ]] || { echo "skip: $build/tools/$tool is not built"; exit 77; }
    done
    work=$(mktemp -d "${TMPDIR:-/tmp}/loomwick-fifo-XXXXXX")
    trap 'rm -rf "$work"' EXIT
    cd "$work" || exit 1
    mkdir rs pics thumbs && mkfifo f.gif f.png f.bmp f.jpg f.txt f.list f.ppm f.pbm rs/src.ppm thumbs/in.ppm || exit 1
    # A 2 x 2 picture to read where the output is the FIFO.
    printf 'P6\n2 2\n255\n\377\200\100\377\200\100\377\200\100\377\200\100' >pics/in.ppm || exit 1
    echo "pics/in.ppm out-redirected.pam > f.txt" >redirect.list
    fail=0
    T=$build/tools
    runs=("$T/gifdump info f.gif" "$T/gifopt f.gif out1.gif" "$T/ikconvert f.gif out2.pam" "$T/ikconvert f.png out3.gif"
          "$T/ikdecode f.gif out4.pam" "$T/ikdecode f.jpg out5.ppm" "$T/picdump f.gif out6.pam" "$T/picdump f.bmp out7.pam"
          "$T/picdump --io f.png out8.pam" "$T/picdump --imagekit f.png out9.pam" "$T/ikresample rs"
          "$T/iptctool read f.jpg" "$T/iptctool write f.jpg out12.jpg 2:5=x" "$T/iptctool read /dev/zero"
          "$T/lfcore colors f.txt" "$T/lfcore colors rs" "$T/swfmedia out16.swf 12 1 --video f.list"
          "$T/ikconvert --batch f.list" "$T/ikview pics/in.ppm --render f.ppm 8 8"
          "$T/ikview pics/in.ppm --wand 0,0 --mask f.pbm" "$T/ikmview pics --thumbs thumbs"
          "$T/lfgallery lf.bmp --cells f.txt" "$T/themegallery tg.bmp --cells f.txt" "$T/themegallery f.bmp"
          "$T/ikconvert --batch redirect.list")
    # Side by side. A run that waits on its FIFO is seen waiting (the kernel says where a process sleeps: in
    # the open of a FIFO that has no partner, or a read of it) and ended at once; the time-out ends one that
    # runs on. A wall-clock time-out alone cannot tell the two apart on a busy machine, where 25 sanitized
    # tools side by side took more than 20 s of wall-clock time each to refuse.
    for i in "${!runs[@]}"; do
        (
            timeout $(stretch 200) ${runs[i]} >"run$i.out" 2>"run$i.err" &
            echo $! >"run$i.pid"
            wait $!
            echo $? >"run$i.status"
        ) &
    done
    # fifo_waits: ends each run that sleeps on its FIFO (marked run$i.waited); whether every run has ended.
    fifo_waits() {
        local i tool left=0
        for i in "${!runs[@]}"; do
            [[ -s run$i.status ]] && continue
            left=1
            [[ -s run$i.pid ]] || continue
            # The tool is the child of timeout.
            for tool in $(ps -o pid= --ppid "$(cat "run$i.pid")" 2>/dev/null); do
                if grep -qxE 'wait_for_partner|(anon_)?pipe_read|pipe_wait.*' "/proc/$tool/wchan" 2>/dev/null; then
                    touch "run$i.waited"
                    kill "$tool" 2>/dev/null
                fi
            done
        done
        ((!left))
    }
    wait_until 210 fifo_waits
    wait
    for i in "${!runs[@]}"; do
        run=${runs[i]#"$T/"}
        status=$(cat "run$i.status")
        expected=1
        [[ $run == *" --batch f.list" ]] && expected=2
        if [[ -e run$i.waited ]]; then
            echo "FAIL: $run: waited on the FIFO"
            fail=1
        elif [[ $status -eq 124 ]]; then
            echo "FAIL: $run: still running after 200 s"
            fail=1
        elif [[ $run == "gifdump info"* ]]; then
            # gifdump info reports a file it cannot read in its output ("error REASON").
            if grep -qF "error Cannot open file \"f.gif\". $words" "run$i.out"; then
                echo "$run: refused: $(cat "run$i.out")"
            else
                echo "FAIL: $run: status $status, output: $(cat "run$i.out" "run$i.err")"
                fail=1
            fi
        elif [[ $status -ne $expected ]] || ! grep -qF "$words" "run$i.err"; then
            echo "FAIL: $run: status $status, messages: $(cat "run$i.err")"
            fail=1
        elif compgen -G "out$i.*" >/dev/null || [[ -e out-redirected.pam ]]; then
            echo "FAIL: $run: wrote its output"
            fail=1
        else
            echo "$run: refused: $(head -n 1 "run$i.err")"
        fi
    done
    for fifo in f.*[a-z] thumbs/in.ppm; do
        [[ -p $fifo ]] || { echo "FAIL: $fifo is no longer a FIFO"; fail=1; }
    done
    [[ $part == all && $fail == 0 ]] || exit $fail
    rm -rf "$work"
    trap - EXIT
fi

# ---- the editor: Ctrl+O and Ctrl+I ----------------------------------------------------------------------
source "$HERE/lib/editor_check.sh"
editor_prepare "$BUILD_ARG" tesseract
# Its settings files are FIFOs too: read as unreadable, at once, and left as they are.
settings=$XDG_CONFIG_HOME/loomwick
mkdir -p "$settings" && mkfifo "$settings/registry.ini" "$settings/forminfo.ini" || editor_fail "mkfifo failed"
editor_start "$BUILD"
cp "$HERE/../data/editor/disposal.gif" "$W/open.gif"
mkfifo "$W/f.gif" "$W/f.png" || editor_fail "mkfifo failed"

editor_untitled
editor_open "$W/open.gif"
editor_key ctrl+o
editor_file_dialog "$W/f.gif"
editor_box_reads Warning "Cannot open file" "not a regular file"
editor_dialog_key Return
editor_wait_gone "$EDITOR_DIALOG"
editor_wait_title "$TITLE - $W/open.gif"
for picture in f.gif f.png; do
    editor_key ctrl+i
    editor_file_dialog "$W/$picture"
    editor_box_reads Warning "not a regular file"
    editor_dialog_key Return
    editor_wait_gone "$EDITOR_DIALOG"
done
editor_wait_title "$TITLE - $W/open.gif"
# The window's place cannot go to a forminfo.ini that cannot be read: the exit says so before it ends.
editor_key alt+f
editor_key x
editor_box_reads "Settings Not Saved" forminfo.ini "cannot be read"
editor_dialog_key Return
editor_wait_exit 30 || editor_fail "OK in \"Settings Not Saved\" did not end the program"
[ "$EDITOR_STATUS" = 0 ] || editor_fail "the program ended with status $EDITOR_STATUS, not 0"
[[ -p $settings/registry.ini && -p $settings/forminfo.ini ]] || editor_fail "a settings FIFO was replaced"
echo "editor: with FIFOs for settings, the FIFO was refused at once by Open and by Insert (as a GIF and as a PNG)"
