#!/usr/bin/env bash
# What the tools say, and leave, when they cannot do what was asked:
# - ikdecode writing onto a full disk (a 64 KB file system of its own, mounted where the system lets a user
#   namespace do it; JPEG to PPM writes the rows as libjpeg decodes them, PPM to JPEG the datastream as
#   libjpeg codes it) fails with status 1, says the disk is full (not that the picture cannot be read) and
#   leaves nothing there;
# - swfmedia's event sound (--event X.mp3) that is missing, a folder, a FIFO or a device is refused with the
#   open's own reason, as the stream sound (--stream) is;
# - picdump of a GIF cut inside its image data (which giftext refuses) warns that the file is damaged;
# - gifdump info of an empty file and of one of 10 bytes (which giftext refuses) fails;
# - gifdump frames, composed and roundtrip of a GIF that holds no frame fail with status 1, say so and write
#   nothing;
# - gifdump frames, composed, roundtrip and --rewrite of a one-frame GIF of ImageMagick's cut inside its image
#   data at 40, 44, 60, 80 and 100 of every 103 bytes (which giftext refuses) write what was read and warn,
#   naming the file, that it is damaged; of the whole file they say nothing; roundtrip of an empty file is
#   refused naming it, and composed with a screen colour that is no colour says which word is wrong;
# - a --batch line whose second redirect cannot be opened ("> out.txt 2> missing/err.txt") is refused
#   without emptying the first file or leaving a new one;
# - ikconvert and ikdecode of a PNG of 70000x2 and of 2x70000 pixels (made by python3) to GIF, which holds
#   at most 65535 a side, fail with status 1 and say so, leave no file (neither the GIF nor a temporary) and
#   an existing GIF as it was; to JPEG they give libjpeg's limit, 65500, in its message.
# Usage: tool_messages.sh BUILD_DIR. Exits 77 when a tool is missing.
# Budget: 60 s
set -u

build=$(cd "${1:?usage: tool_messages.sh BUILD_DIR}" && pwd)
for tool in convert giftext python3 timeout; do
    command -v $tool >/dev/null 2>&1 || { echo "skip: $tool is missing"; exit 77; }
done
for tool in ikdecode ikconvert swfmedia picdump gifdump; do
    [[ -x $build/tools/$tool ]] || { echo "skip: $build/tools/$tool is not built"; exit 77; }
done
T=$build/tools
lib=$(cd "$(dirname "$0")/lib" && pwd)
source "$lib/wait.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/loomwick-messages-XXXXXX")
[[ -n ${KEEP:-} ]] || trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
fail=0
failed() {
    echo "FAIL: $*"
    fail=1
}

# ---- ikdecode onto a full disk
if unshare -rm true 2>/dev/null; then
    convert -size 400x400 xc:gray +noise Random -depth 8 noise.ppm
    convert noise.ppm -quality 95 noise.jpg
    mkdir full
    for pair in "noise.jpg full/out.ppm" "noise.ppm full/out.jpg"; do
        message=$(unshare -rm sh -c 'mount -t tmpfs -o size=64k none full && "$1" $2;
            echo "status $?"; echo "left: $(ls -A full)"' sh "$T/ikdecode" "$pair" 2>&1)
        if [[ $message == *"The disk is full"* && $message != *"cannot read"* && $message == *"status 1"* &&
            $(tail -n 1 <<<"$message") == "left: " ]]; then
            echo "ikdecode $pair on a full disk: $(head -n 1 <<<"$message")"
        else
            failed "ikdecode $pair on a full disk: $message"
        fi
    done
else
    echo "skipped the full disk: this system lets no user namespace mount a file system"
fi

# ---- swfmedia --event: the open's reason
mkfifo fifo.mp3
mkdir folder.mp3
ln -s /dev/zero device.mp3
for f in missing.mp3 folder.mp3 fifo.mp3 device.mp3; do
    timeout $(stretch 20) "$T/swfmedia" out.swf 12 1 --event "$f" >event.out 2>event.err
    status=$?
    timeout $(stretch 20) "$T/swfmedia" out.swf 12 1 --stream "$f" >stream.out 2>stream.err
    if [[ $status -eq 1 && -s event.err && $(cat event.err) == "$(cat stream.err)" ]] &&
        grep -qE "No such file or directory|It is not a regular file" event.err; then
        echo "swfmedia --event $f: $(cat event.err)"
    else
        failed "swfmedia --event $f: status $status, $(cat event.err) (--stream: $(cat stream.err))"
    fi
done
[[ -e out.swf ]] && failed "swfmedia wrote out.swf"

# ---- picdump of a GIF cut inside its image data
convert -size 64x64 xc:gray +noise Random -colors 256 whole.gif
head -c 1500 whole.gif >cut.gif
if giftext cut.gif >/dev/null 2>&1; then
    failed "giftext reads cut.gif whole: the fixture is not cut inside its image data"
fi
"$T/picdump" cut.gif cut.pam 2>picdump.err
status=$?
if [[ $status -eq 0 ]] && grep -q "cut.gif: warning: the file is damaged" picdump.err; then
    echo "picdump cut.gif: $(cat picdump.err)"
else
    failed "picdump cut.gif: status $status, $(cat picdump.err)"
fi

# ---- gifdump info of files too short to hold a GIF
: >empty.gif
head -c 10 whole.gif >ten.gif
for f in empty.gif ten.gif; do
    giftext "$f" >/dev/null 2>&1 && failed "giftext reads $f"
    "$T/gifdump" info "$f" >info.out 2>&1
    status=$?
    if [[ $status -ne 0 ]]; then
        echo "gifdump info $f: status $status, $(head -n 1 info.out)"
    else
        failed "gifdump info $f: status 0, $(cat info.out)"
    fi
done

# ---- gifdump frames, composed and roundtrip of a GIF that holds no frame (header, screen with a table of two
# colours, a loop extension, trailer), which giftext reads to its end without an image
python3 -c 'import sys
sys.stdout.buffer.write(b"GIF89a" + bytes([4, 0, 4, 0, 0x80, 0, 0]) + bytes([0, 0, 0, 255, 255, 255]) +
    b"\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00" + b"\x3b")' >frameless.gif
giftext frameless.gif >frameless.txt 2>&1
if [[ $? -ne 0 ]] || ! grep -q "GIF file terminated normally" frameless.txt || grep -q "Image #" frameless.txt; then
    failed "giftext does not read frameless.gif as a GIF of no image: $(cat frameless.txt)"
fi
for command in frames composed roundtrip; do
    out=frameless-$command
    [[ $command == roundtrip ]] && out=frameless-out.gif
    "$T/gifdump" $command frameless.gif $out >frameless.out 2>frameless.err
    status=$?
    said=$(cat frameless.err)
    if [[ $status -eq 1 && $said == "gifdump: frameless.gif: the file holds no frame; nothing was written" &&
        ! -e $out && ! -s frameless.out ]]; then
        echo "gifdump $command frameless.gif: $said"
    else
        failed "gifdump $command frameless.gif: status $status, $said, $(ls -d $out 2>&1)"
    fi
done

# ---- gifdump of a GIF cut inside its image data, each command of each cut a line of one batch
convert -size 40x30 pattern:gray50 gray.gif
size=$(stat -c %s gray.gif)
: >cuts.list
outs=()
for n in whole 40 44 60 80 100; do
    name=gray-$n.gif
    if [[ $n == whole ]]; then
        cp gray.gif $name
    else
        head -c $((n * size / 103)) gray.gif >$name
        giftext $name >/dev/null 2>&1 &&
            failed "giftext reads $name whole: it is not cut inside its image data"
    fi
    for command in frames composed roundtrip --rewrite; do
        out=$name.$command.out
        [[ $command == roundtrip || $command == --rewrite ]] && out=$out.gif
        echo "$command $name $out 2> $name.$command.err" >>cuts.list
        outs+=("$out")
    done
done
"$T/gifdump" --batch cuts.list >cuts.out 2>/dev/null
line=0
damaged="warning: the file is damaged: Premature end of data"
for n in whole 40 44 60 80 100; do
    name=gray-$n.gif
    for command in frames composed roundtrip --rewrite; do
        said=$(cat $name.$command.err)
        status=$(sed -n "$((line + 1))p" cuts.out)
        if [[ $status != "0 $command "* || ! -e ${outs[$line]} ]]; then
            failed "gifdump $command $name: $status, wrote nothing, said: $said"
        elif [[ $n == whole && -n $said ]]; then
            failed "gifdump $command of the whole file said: $said"
        elif [[ $n != whole && $said != "gifdump: $name: $damaged" ]]; then
            failed "gifdump $command $name said: $said"
        fi
        line=$((line + 1))
    done
done
echo "gifdump frames, composed, roundtrip and --rewrite of the whole file and 5 cuts: $line runs"

"$T/gifdump" roundtrip empty.gif empty-out.gif 2>empty.err
status=$?
[[ $status -eq 1 && $(cat empty.err) == "gifdump: empty.gif: Premature end of data" ]] ||
    failed "gifdump roundtrip empty.gif: status $status, $(cat empty.err)"
"$T/gifdump" composed gray.gif composed-zz zz 2>zz.err
status=$?
said='gifdump: the screen colour "zz" is neither RRGGBB in hex digits nor "background"'
[[ $status -eq 2 && $(head -n 1 zz.err) == "$said" ]] ||
    failed "gifdump composed gray.gif composed-zz zz: status $status, $(cat zz.err)"

# ---- a --batch line refused for its second redirect
echo keep >out.txt
{
    echo "info whole.gif > out.txt 2> missing/err.txt"
    echo "info whole.gif > new.txt 2> missing/err.txt"
} >redirect.list
"$T/gifdump" --batch redirect.list >batch.out 2>batch.err
[[ $(cat out.txt) == keep ]] || failed "a refused batch line emptied out.txt: $(head -c 80 out.txt)"
[[ -e new.txt ]] && failed "a refused batch line left new.txt"
[[ $(grep -c '^1 info' batch.out) -eq 2 ]] || failed "the batch did not refuse both lines: $(cat batch.out)"
grep -q 'Cannot create file "missing/err.txt"' batch.err || failed "the batch did not say why: $(cat batch.err)"

# ---- ikconvert and ikdecode of pictures larger than GIF and JPEG hold: one batch a tool (a sanitized tool
# takes a good part of a second to start), each run into a target of its own, its messages into a file.
python3 -c 'import sys; sys.path.insert(0, sys.argv[1]); from big_pictures import png_red
png_red("wide.png", 70000, 2); png_red("tall.png", 2, 70000)' "$lib"
gif_refusal="Image is too large: the maximum supported GIF image dimension is 65535 pixels"
jpeg_refusal="Maximum supported image dimension is 65500 pixels"
for tool in ikconvert ikdecode; do
    mkdir $tool
    : >$tool.list
    for picture in wide tall; do
        echo keep >$tool/$picture-kept.gif
        for target in new.gif kept.gif new.jpg; do
            echo "$picture.png $tool/$picture-$target 2> $tool-$picture-$target.err" >>$tool.list
        done
    done
    "$T/$tool" --batch $tool.list >$tool.out 2>&1
    for picture in wide tall; do
        for target in new.gif kept.gif new.jpg; do
            refusal=$gif_refusal
            [[ $target == *.jpg ]] && refusal=$jpeg_refusal
            said=$(cat $tool-$picture-$target.err)
            if grep -q "^1 $picture.png $tool/$picture-$target " $tool.out &&
                [[ $said == "$tool: $tool/$picture-$target: $refusal" ]]; then
                echo "$tool $picture.png $target: $said"
            else
                failed "$tool $picture.png $target: $(grep " $tool/$picture-$target " $tool.out), $said"
            fi
        done
        echo keep | cmp -s - $tool/$picture-kept.gif || failed "$tool $picture.png kept.gif: the file changed"
    done
    # Neither a new file nor a temporary one is left beside the kept ones.
    left=$(ls -A $tool | tr '\n' ' ')
    [[ $left == "tall-kept.gif wide-kept.gif " ]] || failed "$tool left in its folder: $left"
done

if ((fail)); then
    echo "tool_messages: FAIL"
    exit 1
fi
echo "tool_messages: ok"
