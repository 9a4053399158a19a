#!/usr/bin/env bash
# A GIF frame read away from the screen's corner and written again by the imaging library (tools/ikdecode)
# keeps its place, and the written screen holds it whole. Fixtures made by ImageMagick: a 16x16 red frame
# placed at 5,10 of a 32x32 screen; the second frame of an animation, 8x8 red at 24,24 of a 32x32 blue
# screen; a 16x16 red frame at 0,0 of a 40x24 screen. Each copy must be accepted by netpbm's giftopnm (which
# refuses a frame outside its screen), must have the screen ImageMagick and gifsicle read as the source's
# (or the frame's place plus its size), and every red pixel of the frame must be on the screen gifdump
# composes and ImageMagick flattens.
# The widest and the tallest picture a GIF holds, a red PNG of 65535x2 and one of 2x65535 (made by python3)
# written by ikconvert and by ikdecode: gifsicle reads one image of that size on a screen of that size,
# giftopnm a picture of that size, every pixel red.
# Usage: gif_write_place.sh BUILD_DIR. Exits 77 when a tool is missing.
# Budget: 60 s
set -u

build=$(cd "${1:?usage: gif_write_place.sh BUILD_DIR}" && pwd)
for tool in giftopnm gifsicle convert identify python3; do
    command -v $tool >/dev/null 2>&1 || { echo "skip: $tool is missing"; exit 77; }
done
for tool in ikdecode ikconvert gifdump; do
    [[ -x $build/tools/$tool ]] || { echo "skip: $build/tools/$tool is not built"; exit 77; }
done

lib=$(cd "$(dirname "$0")/lib" && pwd)

work=$(mktemp -d "${TMPDIR:-/tmp}/loomwick-gifplace-XXXXXX")
[[ -n ${KEEP:-} ]] || trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
fail=0

convert -size 16x16 xc:red -page 32x32+5+10 place.gif
convert -page 32x32+0+0 -size 32x32 xc:blue -page 32x32+24+24 -size 8x8 xc:red corner.gif
convert -size 16x16 xc:red -page 40x24+0+0 screen.gif

# Each picture whose red pixels are counted, as a line "WANT FILE WHO": one python3 run counts them all at
# the end (pure red pixels of a binary PPM or PAM, maxval 255).
: >counts.txt

# case NAME SOURCE INDEX SCREEN PLACE REDS: `ikdecode SOURCE NAME.gif --index INDEX` writes a screen of
# SCREEN (WxH) with the frame at PLACE (X,Y) and REDS red pixels on it.
case_() {
    local name=$1 source=$2 index=$3 screen=$4 place=$5 want=$6
    if ! "$build/tools/ikdecode" "$source" "$name.gif" --index "$index" >"$name.log" 2>&1; then
        echo "FAIL: $name: ikdecode refused $source"
        sed 's/^/    /' "$name.log" | head -3
        fail=1
        return
    fi
    local read
    read=$(gifsicle --info "$name.gif" 2>&1 | awk '/logical screen/ { screen = $3 }
        /\+ image #0/ { place = $5 == "at" ? $6 : "0,0" } END { print screen, place }')
    [[ $read == "$screen $place" ]] ||
        { echo "FAIL: $name: gifsicle reads screen and place $read, expected $screen $place"; fail=1; }
    local page
    page=$(identify -format '%Wx%H' "$name.gif" 2>&1)
    [[ $page == "$screen" ]] || { echo "FAIL: $name: ImageMagick's screen is $page, expected $screen"; fail=1; }
    if giftopnm "$name.gif" >"$name.ppm" 2>"$name.err"; then
        echo "$want $name.ppm $name: giftopnm reads" >>counts.txt
    else
        echo "FAIL: $name: giftopnm refuses the copy: $(head -1 "$name.err")"
        fail=1
    fi
    mkdir -p "$name.composed"
    if "$build/tools/gifdump" composed "$name.gif" "$name.composed" >/dev/null 2>&1; then
        echo "$want $name.composed/composed-000.ppm $name: gifdump composed shows" >>counts.txt
    else
        echo "FAIL: $name: gifdump composed refuses the copy"
        fail=1
    fi
    convert "$name.gif" -background white -layers flatten "$name-im.pam" &&
        echo "$want $name-im.pam $name: ImageMagick's flattened screen shows" >>counts.txt
}

case_ place place.gif 0 32x32 5,10 256
case_ corner corner.gif 1 32x32 24,24 64
case_ screen screen.gif 0 40x24 0,0 256

# The largest sizes, one batch a tool. "gifsicle --info" tells the image count, the screen and the first
# image's size.
python3 -c 'import sys; sys.path.insert(0, sys.argv[1]); from big_pictures import png_red
png_red("edge-65535x2.png", 65535, 2); png_red("edge-2x65535.png", 2, 65535)' "$lib"
for tool in ikconvert ikdecode; do
    printf '%s\n' "edge-65535x2.png edge-65535x2-$tool.gif" "edge-2x65535.png edge-2x65535-$tool.gif" >$tool.list
    "$build/tools/$tool" --batch $tool.list >$tool.out 2>&1
done
for size in 65535x2 2x65535; do
    for tool in ikconvert ikdecode; do
        name=edge-$size-$tool
        if ! grep -q "^0 edge-$size.png $name.gif" $tool.out; then
            echo "FAIL: $name: $tool refused edge-$size.png: $(grep "$name" $tool.out)"
            fail=1
            continue
        fi
        read=$(gifsicle --info $name.gif 2>&1 | awk '/^\* / { images = $3 } /logical screen/ { screen = $3 }
            /\+ image #0/ { size = $4 } END { print images, screen, size }')
        [[ $read == "1 $size $size" ]] ||
            { echo "FAIL: $name: gifsicle reads images, screen and size $read, expected 1 $size $size"; fail=1; }
        if giftopnm $name.gif >$name.ppm 2>$name.err; then
            read=$(head -c 32 $name.ppm | tr '\n' ' ' | awk '{ print $2 "x" $3 }')
            [[ $read == "$size" ]] || { echo "FAIL: $name: giftopnm reads $read, expected $size"; fail=1; }
            echo "$((${size%x*} * ${size#*x})) $name.ppm $name: giftopnm reads" >>counts.txt
        else
            echo "FAIL: $name: giftopnm refuses the copy: $(head -1 $name.err)"
            fail=1
        fi
    done
done

python3 - <<'EOF' || fail=1
import sys
def reds(path):
    data = open(path, 'rb').read()
    if data[:2] == b'P7':
        head, _, body = data.partition(b'ENDHDR\n')
        fields = dict(line.split(b' ', 1) for line in head.split(b'\n')[1:] if b' ' in line)
        depth = int(fields[b'DEPTH'])
    else:
        parts, at = [], 2
        while len(parts) < 3:
            while data[at:at + 1].isspace():
                at += 1
            start = at
            while not data[at:at + 1].isspace():
                at += 1
            parts.append(data[start:at])
        body, depth = data[at + 1:], 3
    return sum(1 for i in range(0, len(body) - depth + 1, depth) if tuple(body[i:i + 3]) == (255, 0, 0))
failed = False
for line in open('counts.txt'):
    want, path, who = line.rstrip('\n').split(' ', 2)
    n = reds(path)
    if n != int(want):
        print(f'FAIL: {who} {n} red pixels, expected {want}')
        failed = True
sys.exit(1 if failed else 0)
EOF

if ((fail)); then
    echo "gif_write_place: FAIL"
    exit 1
fi
echo "gif_write_place: ok"
