#!/usr/bin/env bash
# The hostile and unusual pictures of tests/data/hostile through the built tools: the imaging library's
# readers (ikconvert), the class library's BMP reader (picdump) and the SWF writer's (swfslides). Each run
# stays below 256 MB of peak memory and 2 seconds of processor time (GNU time's "Maximum resident set size",
# user and system time: a busy machine stretches the wall clock, not the work);
# files that describe more than their data holds are refused, the others read, and the pixels of the
# JPEG-compressed RGB TIFF, the TIFF with associated alpha and the 32-bit bit-field BMP agree with
# ImageMagick and, for the TIFF without alpha, libtiff's tiff2rgba. Dimension bombs (gifdump too) have the
# larger limits their section states.
# Usage: hostile_images.sh BUILD_DIR [PART]: PART "files" (the files above), "bombs" (the dimension bombs),
# "metafile_shapes", "metafile_curves", "metafile_2800", "metafile_2800_pages" or "metafile_8000" (metafiles
# whose records work far more than they write, and large pictures of costly work, in five parts:
# lib/hostile_metafiles.sh), "charges" (valid pictures and videos whose roads must charge what they hold),
# "frames" (animations of very many frames through gifopt, judged by how the work grows with the frames, not
# by a time) or "canvases" (tiny files whose pictures are drawn at the size they claim), each an entry of its
# own for CTest; without it the script does all.
# Exits 77 when a tool is missing.
# Budget: 120 s
# Parts: files bombs metafile_shapes metafile_curves metafile_2800 metafile_2800_pages metafile_8000 charges frames canvases
# Serial
set -u

build=$(cd "${1:?usage: hostile_images.sh BUILD_DIR [PART]}" && pwd)
part=${2:-}
# want PART: whether this run checks that part.
want() { [[ -z $part || $part == "$1" ]]; }
data=$(cd "$(dirname "$0")/../data/hostile" && pwd)
lib=$(cd "$(dirname "$0")/lib" && pwd)
source "$lib/wait.sh"
[[ -x /usr/bin/time ]] || { echo "skip: /usr/bin/time is missing"; exit 77; }
for tool in convert tiff2rgba python3 gifsicle; do
    command -v $tool >/dev/null 2>&1 || { echo "skip: $tool is missing"; exit 77; }
done
for tool in ikconvert ikdecode picdump swfslides gifdump gifopt; do
    [[ -x $build/tools/$tool ]] || { echo "skip: $build/tools/$tool is not built"; exit 77; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/loomwick-hostile-XXXXXX")
[[ -n ${KEEP:-} ]] || trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
fail=0

# The I/O component's fuzzer input starts with a mode byte (0: detection by content) before the stream.
tail -c +2 "$data/fuzz-iocomponent-j2k-tiles.bin" >fuzz-iocomponent-j2k-tiles.j2k

# run EXPECT NAME COMMAND...: the command exits 0 (EXPECT ok) or not (EXPECT refused), within 256 MB
# and 2 seconds of processor time.
run() {
    run_limited $((256 * 1024)) 2 "$@"
}

# run_limited KB SECONDS EXPECT NAME COMMAND...: as run, within KB of peak memory and SECONDS of processor time.
# A run over its processor time alone runs once more, and that run counts, against twice the time: a machine
# that other work keeps busy stretches the processor time of a run too (its page faults and caches compete):
# 1.4 s on an idle machine, 2.4 s beside a load of 12 on 8 cores, while a run that does far more work than it
# should (the faults this check is for cost ten times the limit and more) stays over.
run_limited() {
    local limit_kb=$1 limit_seconds=$2 expect=$3 name=$4
    shift 4
    local status kb seconds
    run_measured "$@"
    if ((kb < limit_kb)) && awk -v s="$seconds" -v limit="$limit_seconds" 'BEGIN { exit !(s >= limit) }'; then
        echo "$name: over once, ${seconds} s"
        limit_seconds=$(awk -v s="$limit_seconds" 'BEGIN { print 2 * s }')
        run_measured "$@"
    fi
    local verdict=ok
    [[ $status -eq 0 ]] || verdict=refused
    echo "$name: $verdict, $((kb / 1024)) MB, ${seconds} s"
    if [[ $verdict != "$expect" ]]; then
        echo "FAIL: $name was $verdict, expected $expect"
        sed 's/^/    /' out.txt | head -5
        fail=1
    fi
    if ((kb >= limit_kb)) || awk -v s="$seconds" -v limit="$limit_seconds" 'BEGIN { exit !(s >= limit) }'; then
        echo "FAIL: $name took $((kb / 1024)) MB and ${seconds} s"
        fail=1
    fi
}

# run_measured COMMAND...: runs the command under /usr/bin/time; its exit status, peak memory and processor time
# in status, kb and seconds (the caller's), its output in out.txt.
run_measured() {
    /usr/bin/time -v -o time.txt "$@" >out.txt 2>&1
    status=$?
    kb=$(awk -F': ' '/Maximum resident set size/ { print $2 }' time.txt)
    seconds=$(awk -F': ' '/User time|System time/ { s += $2 } END { print s }' time.txt)
}

# run_bomb EXPECT NAME COMMAND...: as run, within bomb_kb of peak memory and bomb_seconds of processor time.
run_bomb() {
    run_limited "$bomb_kb" "$bomb_seconds" "$@"
}

if want files; then
    run refused "ikconvert bmp-rle8-16384sq" "$build/tools/ikconvert" "$data/bmp-rle8-16384sq-1080B.bmp" a.pam
    run refused "picdump bmp-rle8-16384sq" "$build/tools/picdump" "$data/bmp-rle8-16384sq-1080B.bmp" a.pam
    run refused "swfslides bmp-rle8-16384sq" "$build/tools/swfslides" a.swf 12 "$data/bmp-rle8-16384sq-1080B.bmp:100"
    run refused "ikconvert j2k-16384sq" "$build/tools/ikconvert" "$data/j2k-16384sq-137B.j2k" a.pam
    run refused "ikconvert j2k-54615-tiles" "$build/tools/ikconvert" "$data/j2k-54615-tiles-216B.j2k" a.pam
    run refused "ikconvert fuzz-iocomponent-j2k-tiles" "$build/tools/ikconvert" fuzz-iocomponent-j2k-tiles.j2k a.pam
    run refused "picdump --io j2k-16384sq" "$build/tools/picdump" --io "$data/j2k-16384sq-137B.j2k" a.pam
    run refused "ikconvert tiff-32768sq" "$build/tools/ikconvert" "$data/tiff-32768sq-rgb-308B.tif" a.pam
    run refused "picdump --io tiff-32768sq" "$build/tools/picdump" --io "$data/tiff-32768sq-rgb-308B.tif" a.pam
    # One text chunk claiming 2 GB: libpng must not be left to allocate what a chunk claims.
    run refused "ikconvert png-text-claims-2GB" "$build/tools/ikconvert" "$data/png-text-claims-2GB-50B.png" a.pam
    run refused "picdump --io png-text-claims-2GB" "$build/tools/picdump" --io "$data/png-text-claims-2GB-50B.png" a.pam
    run ok "ikconvert bmp-32bit-alpha-mask" "$build/tools/ikconvert" "$data/bmp-32bit-alpha-mask.bmp" alpha-bmp.pam
    run ok "picdump bmp-32bit-alpha-mask" "$build/tools/picdump" "$data/bmp-32bit-alpha-mask.bmp" alpha-bmp-vcl.pam
    # 65535 pixels wide: the SWF writer's mapped rows pad to 65536.
    run ok "swfslides bmp-rle8-65535x1" "$build/tools/swfslides" a.swf 12 "$data/bmp-rle8-65535x1-578B.bmp:100"
    run ok "swfslides bmp-32bit-alpha-mask" "$build/tools/swfslides" a.swf 12 "$data/bmp-32bit-alpha-mask.bmp:100"
    run ok "ikconvert jpeg-compressed-rgb" "$build/tools/ikconvert" "$data/jpeg-compressed-rgb.tif" jpeg-tif.pam
    run ok "ikconvert tiff-assoc-alpha" "$build/tools/ikconvert" "$data/tiff-assoc-alpha.tif" assoc.pam

    # Metafiles whose every record fills the whole 256 x 256 picture, written here: a header, n ellipse or
    # pattern-blit (PATCOPY) records and the end record. A play stops once it has filled 50 times the picture and
    # says so; the picture drawn so far is the result.
    cat >make_emf.py <<'PY'
import struct, sys
def emf(path, n, kind, side=256):
    frame, mm = round(side * 2540 / 96), round(side * 25.4 / 96)
    if kind == 'ellipse':
        record = struct.pack('<II4i', 42, 24, 0, 0, side, side)
    else:
        record = struct.pack('<II4i4iIii6fIIIIII', 76, 100, 0, 0, side - 1, side - 1, 0, 0, side, side,
                             0x00F00021, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0)
    end = struct.pack('<IIIII', 14, 20, 0, 16, 20)
    total = 88 + n * len(record) + len(end)
    header = struct.pack('<II4i4iIIIIHHIII2i2i', 1, 88, 0, 0, side - 1, side - 1, 0, 0, frame, frame,
                         0x464D4520, 0x10000, total, n + 2, 1, 0, 0, 0, 0, side, side, mm, mm)
    open(path, 'wb').write(header + record * n + end)
emf('emf-1000-ellipses.emf', 1000, 'ellipse')
emf('emf-1000-patblts.emf', 1000, 'patblt')
PY
    python3 make_emf.py || { echo "FAIL: the metafiles were not written"; fail=1; }
    for f in emf-1000-ellipses emf-1000-patblts; do
        run ok "picdump $f" "$build/tools/picdump" "$f.emf" a.pam
        grep -q "drawn in part" out.txt || { echo "FAIL: picdump $f gave no warning"; fail=1; }
        run ok "picdump --io $f" "$build/tools/picdump" --io "$f.emf" a.pam
        grep -q "drawn in part" out.txt || { echo "FAIL: picdump --io $f gave no warning"; fail=1; }
    done
fi

if want bombs; then
    # Dimension bombs: valid pictures whose pixels, or the copies the roads make of them, cost gigabytes. Each
    # road stays below 2 GiB of peak memory (twice the 1 GiB budget of a document and of its copies) and 8 s of
    # processor time. The 16384 x 16384 GIF (182 KB of LZW ramps, one frame restoring to the background over a
    # transparent colour) reads (256 MB), but its composed screens (2 GB) and the painter's buffers with the
    # play's screen (4 GB) are refused. PCX and Targa files that describe 20000 x 18000 pixels in a few megabytes
    # of runs (1.08 GB in 24-bit colour) are refused before anything is allocated: they are written here, as they
    # are too large to keep.
    cat >make_bombs.py <<'PY'
import struct
def pcx(path, w, h):
    # One-bit pixels over a red and blue palette (held in 24-bit colour), in runs of 63 bytes.
    bpl = ((w + 7) // 8 + 1) & ~1
    total = bpl * h
    palette = bytes([255, 0, 0, 0, 0, 255]) + bytes(42)
    header = (struct.pack('<BBBBHHHHHH', 10, 5, 1, 1, 0, 0, w - 1, h - 1, 72, 72) + palette + bytes([0, 1]) +
              struct.pack('<HH', bpl, 1) + bytes(58))
    runs = b'\xff\x00' * (total // 63) + (bytes([0xC0 | (total % 63), 0]) if total % 63 else b'')
    open(path, 'wb').write(header + runs)
def tga(path, w, h):
    # Run-length 8-bit colour-mapped pixels over two palette entries, in packets of 128.
    header = struct.pack('<BBBHHBHHHHBB', 0, 1, 9, 0, 2, 24, 0, 0, w, h, 8, 0) + bytes([0, 0, 255, 255, 0, 0])
    total = w * h
    packets = b'\xff\x00' * (total // 128) + (bytes([0x80 | (total % 128 - 1), 0]) if total % 128 else b'')
    open(path, 'wb').write(header + packets)
pcx('pcx-20000x18000.pcx', 20000, 18000)
tga('tga-20000x18000.tga', 20000, 18000)
PY
    python3 make_bombs.py || { echo "FAIL: the bombs were not written"; fail=1; }
    bomb_kb=$((2048 * 1024)) bomb_seconds=8
    gif=$data/gif-16384sq-restore-background-182KB.gif
    mkdir -p out
    run_bomb refused "gifdump composed gif-16384sq" "$build/tools/gifdump" composed "$gif" out
    grep -q "Image is too large" out.txt || { echo "FAIL: gifdump composed gif-16384sq does not say why"; fail=1; }
    run_bomb refused "gifdump play gif-16384sq" "$build/tools/gifdump" play "$gif"
    grep -q "Image is too large" out.txt || { echo "FAIL: gifdump play gif-16384sq does not say why"; fail=1; }
    run_bomb ok "gifdump info gif-16384sq" "$build/tools/gifdump" info "$gif"
    for f in pcx-20000x18000.pcx tga-20000x18000.tga; do
        run_bomb refused "ikconvert $f" "$build/tools/ikconvert" "$f" a.pam
        run_bomb refused "picdump --io $f" "$build/tools/picdump" --io "$f" a.pam
        run_bomb refused "picdump --imagekit $f" "$build/tools/picdump" --imagekit "$f" a.pam
    done
    rm -f a.pam
fi

if want metafile_shapes || want metafile_curves || want metafile_2800 || want metafile_2800_pages ||
    want metafile_8000; then
    source "$lib/hostile_metafiles.sh"
    want metafile_shapes && hostile_metafiles shapes
    want metafile_curves && hostile_metafiles curves
    want metafile_2800 && hostile_metafiles 2800
    want metafile_2800_pages && hostile_metafiles 2800_pages
    want metafile_8000 && hostile_metafiles 8000
fi

if want charges; then
    # Valid pictures and videos of a few kilobytes whose roads would hold gigabytes: each road charges, in
    # bytes, what it will hold (the bitmap widened to 24 bits, the mask, the JPEG library's coefficients of a
    # progressive picture, the frames a video import keeps and a frame's work) before it allocates, and
    # refuses at once with "Image is too large", within 256 MB and 2 s of processor time. Written here, as
    # they are too large to keep or made quicker than kept.
    cat >make_charges.py <<'PY'
import struct, sys, zlib
sys.path.insert(0, sys.argv[2])
from big_pictures import jpeg_progressive_gray
def png_palette(path, w, h):
    # 8-bit palette indices, all 0, over two colours.
    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
    c = zlib.compressobj(9)
    row = bytes(w + 1)
    idat = b''.join(c.compress(row) for _ in range(h)) + c.flush()
    open(path, 'wb').write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 3, 0, 0, 0)) +
                           chunk(b'PLTE', bytes([255, 0, 0, 0, 0, 255])) + chunk(b'IDAT', idat) + chunk(b'IEND', b''))
def gif_repeated(source, path, n):
    # The frame of a 16384 x 16384 GIF (its LZW data fills it) n times over: the frames claim n times the
    # pixels their descriptors name.
    b = open(source, 'rb').read()
    pos = 13 + (3 * (2 << (b[10] & 7)) if b[10] & 0x80 else 0)
    head, frame = b[:pos], None
    while frame is None:
        start = pos
        if b[pos] == 0x21:
            pos += 2
        else:
            packed = b[pos + 9]
            pos += 10 + (3 * (2 << (packed & 7)) if packed & 0x80 else 0) + 1
        while b[pos]:
            pos += b[pos] + 1
        pos += 1
        if b[start] == 0x2C:
            frame = b[start:pos]
    open(path, 'wb').write(head + frame * n + b';')
def avi_rle8(path, w, h, frames):
    # Run-length 8-bit frames whose data is only "end of bitmap" (2 bytes a frame).
    def chunk(kind, data):
        return kind + struct.pack('<I', len(data)) + data + (b'\0' if len(data) % 2 else b'')
    def lst(kind, data):
        return chunk(b'LIST', kind + data)
    avih = struct.pack('<IIIIIIIIII4I', 66667, 0, 0, 0x10, frames, 0, 1, 0, w, h, 0, 0, 0, 0)
    strh = b'vids' + b'mrle' + struct.pack('<IHHIIIIIIIIhhhh', 0, 0, 0, 0, 1, 15, 0, frames, 0, 0xFFFFFFFF, 0,
                                          0, 0, w, h)
    strf = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 8, 1, 0, 0, 0, 256, 0) + bytes(4 * 256)
    movi = b''.join(chunk(b'00dc', b'\x00\x01') for _ in range(frames))
    idx = b''.join(b'00dc' + struct.pack('<III', 0x10, 4 + 10 * i, 2) for i in range(frames))
    body = b'AVI ' + lst(b'hdrl', chunk(b'avih', avih) + lst(b'strl', chunk(b'strh', strh) + chunk(b'strf', strf)))
    body += lst(b'movi', movi) + chunk(b'idx1', idx)
    open(path, 'wb').write(b'RIFF' + struct.pack('<I', len(body)) + body)
jpeg_progressive_gray('jpeg-progressive-30000sq-gray.jpg', 30000, 30000)
png_palette('png-palette-20000sq.png', 20000, 20000)
gif_repeated(sys.argv[1], 'gif-8-frames-16384sq.gif', 8)
avi_rle8('avi-rle8-63-frames-4096sq.avi', 4096, 4096, 63)
avi_rle8('avi-rle8-4999-frames-460sq.avi', 460, 460, 4999)
PY
    python3 make_charges.py "$data/gif-16384sq-restore-background-182KB.gif" "$lib" ||
        { echo "FAIL: the pictures were not written"; fail=1; }
    # too_large NAME: the run said why it refused.
    too_large() { grep -q "Image is too large" out.txt || { echo "FAIL: $1 does not say \"Image is too large\""; fail=1; }; }
    for f in jpeg-progressive-30000sq-gray.jpg png-palette-20000sq.png; do
        run refused "ikconvert $f" "$build/tools/ikconvert" "$f" a.pam
        too_large "ikconvert $f"
        run refused "ikdecode $f" "$build/tools/ikdecode" "$f" a.pam
        too_large "ikdecode $f"
        run refused "picdump --io $f" "$build/tools/picdump" --io "$f" a.pam
        too_large "picdump --io $f"
        run refused "picdump --imagekit $f" "$build/tools/picdump" --imagekit "$f" a.pam
        too_large "picdump --imagekit $f"
    done
    # The eight frames are summed from their descriptors before the first is decoded (info reports the
    # document's error and fails, as for any file it cannot read).
    run refused "gifdump info gif-8-frames-16384sq" "$build/tools/gifdump" info gif-8-frames-16384sq.gif
    too_large "gifdump info gif-8-frames-16384sq"
    # The editor's import, in its test program. The program's own start and its main window (a sanitized
    # build: about 1 s and 170 MB) are not the import's: the budget is held above what the same test costs
    # when it skips for want of a file.
    if [[ -x $build/tests/test_app ]]; then
        avi_test=(--gtest_filter=AviImportExternal.OneVideoImportedOrRefused)
        unset LOOMWICK_APP_AVI_FILE
        /usr/bin/time -f '%M %U %S' -o base.txt "$build/tests/test_app" "${avi_test[@]}" >/dev/null 2>&1
        read -r base_kb base_user base_system <base.txt
        base_seconds=$(awk -v u="$base_user" -v s="$base_system" 'BEGIN { print u + s }')
        echo "the test program alone: $((base_kb / 1024)) MB, $base_seconds s"
        for f in avi-rle8-63-frames-4096sq.avi avi-rle8-4999-frames-460sq.avi; do
            export LOOMWICK_APP_AVI_FILE=$PWD/$f
            run_limited $((256 * 1024 + base_kb)) "$(awk -v b="$base_seconds" 'BEGIN { print b + 2 }')" \
                ok "editor import $f" "$build/tests/test_app" "${avi_test[@]}"
            too_large "editor import $f"
        done
        unset LOOMWICK_APP_AVI_FILE
    else
        echo "skipped the AVI imports: $build/tests/test_app is not built"
    fi
    rm -f a.pam
fi

if want frames; then
    # 65,535 frames of one pixel, each showing what the one before it showed (1.5 MB): optimising makes every
    # frame after the first transparent, sharing one transparent entry of the global table, and then drops
    # the frames that show nothing, giving their time to the first. It stays below 256 MB.
    #
    # How the work grows with the frames is judged, not a time: a machine busy with a build stretched one
    # run's processor time from 0.7 s to 8 s. One gifopt process optimises 98,304 such frames in one
    # animation, another as many in 96 animations of 1,024 (one list, --batch). Both start once and do the
    # same work frame by frame, so what does not grow with an animation's frames and what grows in proportion
    # cost them alike, while work growing with the square of an animation's frames costs the long one 96
    # times what it costs the short ones together. A try runs the short ones, then the long one, so that both
    # meet the machine in the same state, and the long one must take less than 2.5 times their processor
    # time; the part passes once three tries have, and fails once three have not. The sound tool's tries read
    # 0.83-1.76 (one of 60: 2.23) here at a load of 7 to 23, 0.71-1.75 in 300 tries beside the project's own
    # -j 40 build (load 26 to 63); a freed frame that looked for itself in the list of frames (a pass over the
    # list per frame dropped) made them 3.8-7.5, idle or beside that build. (65,535 frames against 16 x 4,096,
    # the least of three runs of each compared, read 0.7-1.6 for the sound tool and 2.0-4.0 for that fault.)
    # A long run is ended once it has taken the limit's worth, which fails its try, and every run at 15 s: the
    # 65,535 frames took 54 s when each frame searched every frame for a transparent entry to share, and such
    # work then fails the part within its budget. The part takes 6-16 s of processor time here, 11-23 s beside
    # the build. The times are the kernel's, to the microsecond (lib/processor_time.py; GNU time prints
    # hundredths), a millionth of the shortest run here. A run is also cut at 20 s of wall clock (stretched).
    python3 - <<'PY' || { echo "FAIL: the animations were not written"; fail=1; }
import struct
head = b'GIF89a' + struct.pack('<HHBBB', 1, 1, 0x80, 0, 0) + bytes([0, 0, 0, 255, 255, 255])
loop = b'\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00'
# A control block (keep, 1/100 s), then a 1 x 1 image of index 0: clear, 0, end in 3-bit codes.
frame = b'\x21\xf9\x04\x04\x01\x00\x00\x00' + b'\x2c' + struct.pack('<HHHHB', 0, 0, 1, 1, 0) + b'\x02\x02\x44\x01\x00'
for n in (65535, 98304, 1024):
    open('gif-%d-frames-1x1.gif' % n, 'wb').write(head + loop + frame * n + b';')
open('short.txt', 'w').write('gif-1024-frames-1x1.gif optimised-1024.gif\n' * 96)
PY
    ratio_limit=2.5
    # frames_run NAME CAP ARGS...: gifopt with ARGS (words without blanks), its output in NAME.out, ended at CAP
    # seconds of processor time; its exit status, peak memory (kB) and processor time (s) in status, kb and
    # seconds. Returns 0 when it exited 0 and 2 when it was ended at its cap, below 256 MB both; otherwise
    # the part fails (said why) and it returns 1.
    frames_run() {
        local name=$1 cap=$2
        shift 2
        python3 "$lib/processor_time.py" time.txt --cap "$cap" timeout "$(stretch 20)" "$build/tools/gifopt" "$@" \
            >"$name.out" 2>&1
        read -r status kb seconds <time.txt
        if ((kb >= 256 * 1024)); then
            echo "FAIL: gifopt $* took $((kb / 1024)) MB"
        elif ((status == 0)); then
            return 0
        elif ((status == 128 + 9)) && awk -v s="$seconds" -v cap="$cap" 'BEGIN { exit !(s >= cap - 0.5) }'; then
            # (The kernel ends it at the cap by its own clock; the account handed out afterwards may read a
            # few hundredths less.)
            return 2
        else
            echo "FAIL: gifopt $* exited $status after ${seconds} s"
            sed 's/^/    /' "$name.out" | head -5
        fi
        fail=1
        return 1
    }
    # frames_must NAME ARGS...: frames_run within 15 s, where being ended at the cap fails the part too.
    frames_must() {
        frames_run "$1" 15 "${@:2}"
        case $? in
        0) return 0 ;;
        2) echo "FAIL: gifopt ${*:2} was ended at its cap of 15 s of processor time"; fail=1 ;;
        esac
        return 1
    }
    if frames_must frames gif-65535-frames-1x1.gif optimised-65535.gif; then
        echo "gifopt gif-65535-frames-1x1: $((kb / 1024)) MB, ${seconds} s: $(cat frames.out)"
        grep -q "65535 -> 2 frames" frames.out ||
            { echo "FAIL: gifopt gif-65535-frames-1x1: $(cat frames.out)"; fail=1; }
        # The time of the frames dropped goes to the first: 655.34 s, then the last frame's 0.01 s.
        info=$(gifsicle --info optimised-65535.gif 2>&1)
        [[ $info == *"2 images"*"delay 655.34s"*"delay 0.01s"* ]] ||
            { echo "FAIL: gifsicle reads the optimised animation as:"; echo "$info" | sed 's/^/    /'; fail=1; }
        passed=0 failed=0 try=0
        while ((passed < 3 && failed < 3)); do
            try=$((try + 1))
            frames_must short --batch short.txt || break
            short=$seconds
            shorts=$(grep -c "1024 -> 2 frames" short.out)
            ((shorts == 96)) ||
                { echo "FAIL: gifopt optimised $shorts of 96 short animations to 2 frames"; fail=1; break; }
            # Ended at the limit's worth (whole seconds): past it the try has failed.
            cap=$(awk -v s="$short" -v r=$ratio_limit 'BEGIN { c = int(s * r) + 1; print c < 15 ? c : 15 }')
            frames_run long "$cap" gif-98304-frames-1x1.gif optimised-98304.gif
            case $? in
            0) long="${seconds} s" more="" ;;
            2) long="ended at ${cap} s" more=" or more" ;;
            *) break ;;
            esac
            ratio=$(awk -v l="$seconds" -v s="$short" 'BEGIN { printf "%.2f", l / s }')
            echo "gifopt try $try: 96 x 1,024 frames ${short} s, 98,304 frames $long: $ratio times$more"
            if awk -v l="$seconds" -v s="$short" -v r=$ratio_limit 'BEGIN { exit !(l < r * s) }'; then
                passed=$((passed + 1))
            else
                failed=$((failed + 1))
            fi
        done
        ((failed < 3)) || { echo "FAIL: the work grows faster than the frames: $failed of $try tries took" \
            "$ratio_limit times as long or more"; fail=1; }
    fi
    rm -f gif-*-frames-1x1.gif optimised-*.gif short.txt
fi

if want canvases; then
    # Files of a hundred bytes whose pictures are drawn, not read, at the size they claim: metafiles whose
    # header says 80000 x 80000 and 1,000,000 x 1,000,000 (no record but the end), and a GIF whose screen is
    # 65535 x 65535 around one 1 x 1 frame. Their canvases (19 GB to 3 TB in 24-bit colour) pass the budget
    # of picture reading: the pictures' road refuses them at once with "Image is too large", within 256 MB
    # and 2 s of processor time, and leaves no file (a run that drew them would write for minutes: the
    # time-out ends it). The I/O component's import and the editor's Insert draw such metafiles at 2800 x
    # 2800 at most, and read the GIF's frame.
    python3 - <<'PY' || { echo "FAIL: the pictures were not written"; fail=1; }
import struct
def emf(path, side):
    frame, mm = round(side * 2540 / 96), round(side * 25.4 / 96)
    end = struct.pack('<IIIII', 14, 20, 0, 16, 20)
    header = struct.pack('<II4i4iIIIIHHIII2i2i', 1, 88, 0, 0, side - 1, side - 1, 0, 0, frame, frame,
                         0x464D4520, 0x10000, 88 + len(end), 2, 1, 0, 0, 0, 0, side, side, mm, mm)
    open(path, 'wb').write(header + end)
emf('emf-80000sq.emf', 80000)
emf('emf-1000000sq.emf', 1000000)
# A black and white table; one frame of index 0: clear, 0, end in 3-bit codes.
open('gif-65535sq-screen.gif', 'wb').write(
    b'GIF89a' + struct.pack('<HHBBB', 65535, 65535, 0x80, 0, 0) + bytes([0, 0, 0, 255, 255, 255]) +
    b'\x2c' + struct.pack('<HHHHB', 0, 0, 1, 1, 0) + b'\x02\x02\x44\x01\x00' + b';')
PY
    for f in emf-80000sq.emf emf-1000000sq.emf gif-65535sq-screen.gif; do
        run refused "picdump $f" timeout $(stretch 20) "$build/tools/picdump" "$f" canvas.pam
        grep -q "Image is too large" out.txt || { echo "FAIL: picdump $f does not say \"Image is too large\""; fail=1; }
        left=$(ls -A | grep canvas)
        [[ -z $left ]] || { echo "FAIL: picdump $f left $left"; fail=1; }
        rm -f -- canvas.pam .canvas.pam*
    done
fi

# first PAM: the RGBA bytes of the top-left pixel of a PAM file, as "R,G,B,A".
first() { tail -c "+$(($(grep -abo ENDHDR "$1" | cut -d: -f1) + 8))" "$1" | head -c 4 | od -An -tu1 | awk '{ print $1 "," $2 "," $3 "," $4 }'; }
# reference FILE: the same from ImageMagick.
reference() { convert "$1" -depth 8 -crop 1x1+0+0 RGBA:- | od -An -tu1 | awk '{ print $1 "," $2 "," $3 "," $4 }'; }

# same NAME OURS WANT
same() {
    if [[ $2 == "$3" ]]; then
        echo "$1: $2"
    else
        echo "FAIL: $1 is $2, expected $3"
        fail=1
    fi
}

if want files; then
    tiff2rgba "$data/jpeg-compressed-rgb.tif" libtiff.tif
    same "jpeg-compressed-rgb top-left, libtiff" "$(reference libtiff.tif)" "255,165,0,255"
    same "jpeg-compressed-rgb top-left, ImageMagick" "$(reference "$data/jpeg-compressed-rgb.tif")" "255,165,0,255"
    [[ -s jpeg-tif.pam ]] && same "jpeg-compressed-rgb top-left, ikconvert" "$(first jpeg-tif.pam)" "255,165,0,255"
    same "tiff-assoc-alpha top-left, ImageMagick" "$(reference "$data/tiff-assoc-alpha.tif")" "255,255,255,128"
    [[ -s assoc.pam ]] && same "tiff-assoc-alpha top-left, ikconvert" "$(first assoc.pam)" "255,255,255,128"
    expected=$(reference "$data/bmp-32bit-alpha-mask.bmp")
    same "bmp-32bit-alpha-mask top-left, ImageMagick" "$expected" "255,0,0,127"
    [[ -s alpha-bmp.pam ]] && same "bmp-32bit-alpha-mask top-left, ikconvert" "$(first alpha-bmp.pam)" "$expected"
    [[ -s alpha-bmp-vcl.pam ]] &&
        same "bmp-32bit-alpha-mask top-left, picdump" "$(first alpha-bmp-vcl.pam)" "$expected"
fi
exit $fail
