#!/usr/bin/env bash
# Alpha is kept where the format can keep it. A PNG with an alpha gradient made by ImageMagick goes through
# tools/ikdecode into a TIFF file: tiffinfo sees four samples with unassociated alpha, and ImageMagick reads
# the TIFF file to the PNG's pixels, alpha included. A GIF with a transparent colour made by ImageMagick goes
# through tools/ikconvert into a GIF file: ImageMagick finds the same pixels transparent in both. An icon whose
# image is stored as a PNG file (ImageMagick's PNG, put in an icon directory by python3) is read by the class
# library's icon reader (tools/picdump) to the pixels and alpha libpng's pngtopam gives the PNG file.
# Usage: imaging_alpha.sh BUILD_DIR. Exits 77 when a tool is missing.
# Budget: 60 s
set -u

build=$(cd "${1:?usage: imaging_alpha.sh BUILD_DIR}" && pwd)
for tool in convert tiffinfo cmp pngtopam python3; do
    command -v $tool >/dev/null 2>&1 || { echo "skip: $tool is missing"; exit 77; }
done
for tool in ikdecode ikconvert picdump; do
    [[ -x $build/tools/$tool ]] || { echo "skip: $build/tools/$tool is not built"; exit 77; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/loomwick-alpha-XXXXXX")
[[ -n ${KEEP:-} ]] || trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
fail=0

# ---- PNG with alpha to TIFF -----------------------------------------------------------------------------------
convert -size 9x5 gradient:'#ff2000-#0030ff' \( -size 9x5 gradient:'#ffffff-#000000' -rotate 90 -resize 9x5! \) \
    -alpha off -compose copy_opacity -composite -depth 8 PNG32:alpha.png || exit 1
if ! "$build/tools/ikdecode" alpha.png alpha.tif 2>err.txt; then
    echo "FAIL: ikdecode alpha.png alpha.tif: $(cat err.txt)"
    fail=1
else
    info=$(tiffinfo alpha.tif 2>&1)
    if grep -q "Samples/Pixel: 4" <<<"$info" && grep -q "Extra Samples: 1<unassoc-alpha>" <<<"$info"; then
        echo "alpha.tif: 4 samples, unassociated alpha"
    else
        echo "FAIL: alpha.tif: $(grep -E 'Samples|Extra' <<<"$info")"
        fail=1
    fi
    convert alpha.png -depth 8 RGBA:want.rgba
    convert alpha.tif -depth 8 RGBA:got.rgba
    if cmp -s want.rgba got.rgba; then
        echo "alpha.tif: ImageMagick reads the PNG's pixels and alpha"
    else
        echo "FAIL: alpha.tif: ImageMagick reads other pixels or alpha than the PNG's"
        fail=1
    fi
fi

# ---- GIF with a transparent colour to GIF ---------------------------------------------------------------------
convert -size 6x4 xc:red -fill blue -draw 'rectangle 1,1 3,2' -fill lime -draw 'point 5,3' -transparent blue \
    clear.gif || exit 1
if ! "$build/tools/ikconvert" clear.gif clear-out.gif 2>err.txt; then
    echo "FAIL: ikconvert clear.gif clear-out.gif: $(cat err.txt)"
    fail=1
else
    convert clear.gif -alpha extract -depth 8 gray:want.a
    convert clear-out.gif -alpha extract -depth 8 gray:got.a
    transparent=$(od -An -v -tu1 want.a | tr -s ' ' '\n' | grep -c '^0$')
    if [[ $transparent -eq 6 ]] && cmp -s want.a got.a; then
        echo "clear-out.gif: the same 6 pixels are transparent"
    else
        echo "FAIL: clear-out.gif: transparent pixels differ (source has $transparent)"
        fail=1
    fi
fi

# ---- an icon whose image is a PNG file -------------------------------------------------------------------------
convert -size 5x4 gradient:'#20ff60-#8000c0' \( -size 5x4 gradient:'#ffffff-#101010' \) -alpha off \
    -compose copy_opacity -composite -depth 8 PNG32:entry.png || exit 1
python3 - <<'EOF2'
import struct
png = open("entry.png", "rb").read()
open("png-entry.ico", "wb").write(struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", 5, 4, 0, 0, 1, 32, len(png), 22) + png)
EOF2
pngtopam -alphapam entry.png >want.pam 2>/dev/null
if ! "$build/tools/picdump" png-entry.ico got.pam 2>err.txt; then
    echo "FAIL: picdump png-entry.ico: $(cat err.txt)"
    fail=1
elif cmp -s <(tail -c 80 want.pam) <(tail -c 80 got.pam); then
    echo "png-entry.ico: the class library's icon reader gives pngtopam's pixels and alpha"
else
    echo "FAIL: png-entry.ico: the icon's pixels differ from pngtopam's"
    fail=1
fi

exit $fail
