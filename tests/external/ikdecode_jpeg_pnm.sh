#!/bin/bash
# ikdecode's JPEG to PPM and PPM to JPEG commands, whose rows libjpeg makes and takes in the PPM's order
# (R, G, B), against libjpeg-turbo's own programs on files cjpeg makes: `ikdecode F.jpg out.ppm` writes the
# pixel bytes `djpeg -rgb F.jpg` writes (colour, gray, RGB-stored, progressive, restart markers, and a picture
# whose width is no multiple of the block size); `ikdecode in.ppm out.jpg` writes a datastream that djpeg
# decodes to the pixels of what `cjpeg -quality 80` (ikdecode's default quality) writes for the same PPM. The
# tools are dynamic programs: `file` says so of ikdecode.
# $1 is the build folder.
# Budget: 60 s
set -u
BUILD=$(cd "${1:?build folder}" && pwd) || exit 1
IK=$BUILD/tools/ikdecode
[[ -x $IK ]] || { echo "skip: $IK is not built"; exit 77; }
for tool in cjpeg djpeg file python3; do
    command -v "$tool" > /dev/null || { echo "skip: $tool is missing"; exit 77; }
done
source "$(cd "$(dirname "$0")" && pwd)/lib/batch.sh"
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
cd "$TMP" || exit 1
failures=0
checks=0
check() { # WHAT COMMAND...: one check
    checks=$((checks + 1))
    "${@:2}" || { echo "FAIL: $1"; failures=$((failures + 1)); }
}

python3 - << 'EOF'
# A photo-like picture (smooth gradients with texture) and one of odd size.
for name, w, h in (("photo", 96, 64), ("odd", 37, 23)):
    px = bytes(v for y in range(h) for x in range(w)
               for v in ((x * 5 + y) % 256, (y * 7 + (x * y) % 13) % 256, (x * 3 + y * 2 + (x ^ y)) % 256))
    open(name + ".ppm", "wb").write(b"P6\n%d %d\n255\n" % (w, h) + px)
EOF
cjpeg -quality 85 photo.ppm > ycc.jpg
cjpeg -quality 90 -grayscale photo.ppm > gray.jpg
cjpeg -quality 90 -rgb photo.ppm > rgb.jpg
cjpeg -quality 80 -progressive -optimize photo.ppm > progressive.jpg
cjpeg -quality 80 -sample 1x1 -restart 1 photo.ppm > restart.jpg
cjpeg -quality 75 odd.ppm > odd.jpg
jpegs=(ycc gray rgb progressive restart odd)
for f in "${jpegs[@]}"; do
    batch_add decode.list "$f.jpg" "ours-$f.ppm" > /dev/null
    djpeg -rgb -outfile "djpeg-$f.ppm" "$f.jpg"
done
for f in photo odd; do
    batch_add encode.list "$f.ppm" "ours-$f.jpg" > /dev/null
    cjpeg -quality 80 -outfile "cjpeg-$f.jpg" "$f.ppm"
done
batch_run "$IK" decode.list
batch_run "$IK" encode.list
for f in photo odd; do
    djpeg -rgb -outfile "back-ours-$f.ppm" "ours-$f.jpg" 2> /dev/null
    djpeg -rgb -outfile "back-cjpeg-$f.ppm" "cjpeg-$f.jpg"
done

# pixels A B W H: two binary PPM files of W x H pixels (their headers may differ) hold the same pixel bytes.
pixels() {
    local bytes=$(($3 * $4 * 3))
    [[ -s $1 && -s $2 ]] && (($(stat -c %s "$1") > bytes && $(stat -c %s "$2") > bytes)) &&
        cmp -s <(tail -c "$bytes" "$1") <(tail -c "$bytes" "$2")
}
size() { [[ $1 == odd ]] && echo "37 23" || echo "96 64"; }
for f in "${jpegs[@]}"; do
    check "$f.jpg to PPM: ikdecode's pixels are djpeg's" pixels "ours-$f.ppm" "djpeg-$f.ppm" $(size "$f")
done
for f in photo odd; do
    check "$f.ppm to JPEG: djpeg reads ikdecode's datastream as cjpeg's" \
        pixels "back-ours-$f.ppm" "back-cjpeg-$f.ppm" $(size "$f")
done
check "file says ikdecode is a dynamic program" grep -q "dynamically linked" <(file -L "$IK")

if ((failures)); then
    echo "ikdecode_jpeg_pnm: $failures of $checks checks failed"
    cat decode.list.err encode.list.err 2> /dev/null | head -20
    exit 1
fi
echo "ikdecode_jpeg_pnm: $checks checks passed"
