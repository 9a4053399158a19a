#!/usr/bin/env bash
# tools/ikconvert says what is wrong with a file. A baseline and a progressive JPEG made by cjpeg and cut
# short are read to the pixels djpeg gives them, with a warning that the file is damaged and the exit status
# of a damaged read (3; djpeg warns "Premature end of JPEG file" and exits 2); so is a GIF whose LZW data ends
# before its image is full. Every file under tests/data then goes through ikconvert (read only: ikconvert IN):
# a refusal exits 1 with a message that names what is wrong (never the bare "could not be read"), a damaged
# file that is read exits 3 with a warning, and a file that reads cleanly prints nothing.
# The time: one valid picture of 16384 x 16384 under tests/data takes most of it (reading it, about 5 s of a
# sanitized tool; writing it out as 1 GB of PAM took twice that again, which is why the sweep only reads). The
# sweep starts first, in four processes side by side, while the cut files are made and read beside it; one
# Python process then checks every result.
# Usage: ikconvert_damage.sh BUILD_DIR. Exits 77 when a tool is missing.
# Budget: 90 s
set -u

build=$(cd "${1:?usage: ikconvert_damage.sh BUILD_DIR}" && pwd)
ikconvert=$build/tools/ikconvert
data=$(cd "$(dirname "$0")/../data" && pwd)
for tool in convert cjpeg djpeg python3; do
    command -v $tool >/dev/null 2>&1 || { echo "skip: $tool is missing"; exit 77; }
done
[[ -x $ikconvert ]] || { echo "skip: $ikconvert is not built"; exit 77; }
source "$(cd "$(dirname "$0")" && pwd)/lib/batch.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/loomwick-damage-XXXXXX")
[[ -n ${KEEP:-} ]] || trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

# ---- every file under tests/data, read only: file N is line N / 4 of all-(N % 4).list ------------------------
mapfile -t files < <(find "$data" -type f | sort)
for n in "${!files[@]}"; do
    echo "${files[n]} 2> err$n.txt" >>"all-$((n % 4)).list"
done
batch_lanes "$ikconvert" all-*.list &
sweep=$!

# ---- JPEG files cut short, and a GIF whose LZW data ends after 2 of its 4 pixels -----------------------------
convert -seed 3 -size 48x40 plasma:fractal -depth 8 source.ppm || exit 1
cjpeg -baseline -quality 90 -outfile baseline.jpg source.ppm || exit 1
cjpeg -progressive -quality 90 -outfile progressive.jpg source.ppm || exit 1
# The GIF: screen and image 4 x 1, table black, white, red, blue; code size 2; codes clear, 1, 2, end.
python3 - <<'EOF' || exit 1
for kind in ("baseline", "progressive"):
    jpeg = open(kind + ".jpg", "rb").read()
    open(kind + "-cut.jpg", "wb").write(jpeg[:len(jpeg) * 3 // 5])
open("short.gif", "wb").write(bytes([
    *b"GIF89a", 4, 0, 1, 0, 0x81, 0, 0, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 0, 255,
    0x2C, 0, 0, 0, 0, 4, 0, 1, 0, 0, 2, 2, 0x8C, 0x0A, 0, 0x3B]))
EOF
for kind in baseline progressive; do
    djpeg -pnm -outfile "$kind-cut.ppm" "$kind-cut.jpg" 2>"$kind-djpeg.err"
    echo "$kind-cut.jpg $kind-cut.pam 2> $kind.err" >>damaged.list
done
echo "short.gif short.pam 2> short.err" >>damaged.list
batch_run "$ikconvert" damaged.list
wait $sweep

# ---- the results ----------------------------------------------------------------------------------------------
python3 - "$data" "${#files[@]}" <<'EOF'
import re
import sys

data, count = sys.argv[1], int(sys.argv[2])
fail = False


def statuses(list_name):
    """The exit status of each run of a batch list, in order (a run the tool never finished has none)."""
    return [int(line.split(" ", 1)[0]) for line in open(list_name + ".status") if line.strip()]


def text(name):
    try:
        return open(name, errors="replace").read().strip()
    except FileNotFoundError:
        return ""


def pixels(pam):
    """The R, G, B bytes of an RGBA PAM file written by ikconvert."""
    d = open(pam, "rb").read()
    d = d[d.index(b"ENDHDR\n") + 7:]
    return bytes(b for i, b in enumerate(d) if i % 4 != 3)


damaged = statuses("damaged.list")
for i, kind in enumerate(("baseline", "progressive")):
    djpeg = text(kind + "-djpeg.err")
    if "Premature end of JPEG file" not in djpeg:
        print(f"FAIL: djpeg does not see {kind}-cut.jpg as cut short: {djpeg}")
        fail = True
    status, message = damaged[i] if i < len(damaged) else None, text(kind + ".err")
    if status != 3 or "warning: the file is damaged: Premature end of JPEG file" not in message:
        print(f"FAIL: {kind}-cut.jpg: status {status}, messages: {message}")
        fail = True
    elif pixels(kind + "-cut.pam") != open(kind + "-cut.ppm", "rb").read()[-48 * 40 * 3:]:
        print(f"FAIL: {kind}-cut.jpg: ikconvert's pixels differ from djpeg's")
        fail = True
    else:
        print(f"{kind}-cut.jpg: djpeg's pixels, status 3: {message}")

status, message = damaged[2] if len(damaged) > 2 else None, text("short.err")
got = list(pixels("short.pam")) if status == 3 else []
if status == 3 and "warning: the file is damaged: the image data ends before the image is full (2 of 4 pixels)" in \
        message and got == [255, 255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0]:
    print("short.gif: white, red and two pixels of colour 0, status 3")
else:
    print(f"FAIL: short.gif: status {status}, messages: {message}, pixels {got}")
    fail = True

lanes = [statuses(f"all-{k}.list") for k in range(4)]
runs = [open(f"all-{k}.list").read().splitlines() for k in range(4)]
read = refused = damaged_read = 0
for n in range(count):
    lane = lanes[n % 4]
    status = lane[n // 4] if n // 4 < len(lane) else None
    f = runs[n % 4][n // 4].split(" 2> ")[0][len(data) + 1:]
    message = text(f"err{n}.txt")
    if status == 0:
        read += 1
        if message:
            print(f"FAIL: {f}: read cleanly, yet: {message}")
            fail = True
    elif status == 1:
        refused += 1
        if not message or re.search(r"could not be read$|gave no reason", message, re.M):
            print(f"FAIL: {f}: refused without a reason: {message}")
            fail = True
    elif status == 3:
        damaged_read += 1
        if not re.search(r"warning: the file is damaged: .", message):
            print(f"FAIL: {f}: status 3 without a warning: {message}")
            fail = True
        print(f"{f}: read, but damaged: {message.split(': warning: ', 1)[-1]}")
    else:
        print(f"FAIL: {f}: status {status if status is not None else 'none'}: {message}")
        fail = True
print(f"tests/data: {count} files, {read} read, {damaged_read} read but damaged, {refused} refused with a reason")
sys.exit(1 if fail else 0)
EOF
