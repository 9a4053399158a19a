#!/usr/bin/env python3
"""Writes the see-through animations of tests/external/gif_optimise_seethrough.sh into the current folder.

Each file is a GIF89a written byte by byte here (a plain LZW coder), so that every table, transparent index,
disposal and frame rectangle is exactly as named: no encoder chooses them. The screen is 20 x 20 unless said.
"""
import struct

GREY, BLUE, RED, GREEN, YELLOW = (200, 200, 200), (40, 40, 200), (200, 40, 40), (40, 200, 40), (220, 220, 0)
TABLE = [GREY, BLUE, RED, GREEN]
TABLE8 = [GREY, BLUE, RED, GREEN, YELLOW, (0, 90, 90), (90, 0, 90), (250, 250, 250)]


def lzw(pixels, size):
    clear, end = 1 << size, (1 << size) + 1
    codes, known, next_code, bits = [(clear, size + 1)], {(i,): i for i in range(clear)}, end + 1, size + 1
    run = (pixels[0],)
    for p in pixels[1:]:
        if run + (p,) in known:
            run += (p,)
            continue
        codes.append((known[run], bits))
        known[run + (p,)] = next_code
        next_code += 1
        if next_code - 1 == 1 << bits:
            bits += 1
        run = (p,)
    codes += [(known[run], bits), (end, bits)]
    value = length = 0
    out = bytearray()
    for code, n in codes:
        value |= code << length
        length += n
        while length >= 8:
            out.append(value & 255)
            value >>= 8
            length -= 8
    if length:
        out.append(value)
    return bytes(out)


def table_bytes(colors):
    n = 2
    while n < len(colors):
        n *= 2
    return n.bit_length() - 2, b"".join(bytes(c) for c in list(colors) + [(0, 0, 0)] * (n - len(colors)))


def write(name, frames, table=TABLE, size=(20, 20), background=0):
    """frames: dicts of rect (x, y, w, h), pixels, and optional transparent, disposal, delay, local, and
    control (False: no control block). A file whose frames carry no control block is a GIF87a of no
    extension at all. A frame with neither a local nor a global table has no colour table."""
    controls = any(f.get("control", True) for f in frames)
    out = bytearray(b"GIF89a" if controls else b"GIF87a")
    flags, global_bytes = 0, b""
    if table:
        bits, global_bytes = table_bytes(table)
        flags = 0xF0 | bits
    out += struct.pack("<HHBBB", size[0], size[1], flags, background, 0) + global_bytes
    if len(frames) > 1 and controls:
        out += b"\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00"
    for f in frames:
        t = f.get("transparent")
        if f.get("control", True):
            packed = f.get("disposal", 1) << 2 | (t is not None)
            out += b"\x21\xf9\x04" + struct.pack("<BHB", packed, f.get("delay", 10), t or 0) + b"\x00"
        x, y, w, h = f["rect"]
        local = f.get("local")
        colors = local or table or [(0, 0, 0)] * 4
        local_flags, local_bytes = 0, b""
        if local:
            bits, local_bytes = table_bytes(local)
            local_flags = 0x80 | bits
        out += b"\x2c" + struct.pack("<HHHHB", x, y, w, h, local_flags) + local_bytes
        code_size = max(2, (len(colors) - 1).bit_length())
        data = lzw(f["pixels"], code_size)
        out += bytes([code_size])
        for i in range(0, len(data), 255):
            out += bytes([len(data[i:i + 255])]) + data[i:i + 255]
        out += b"\x00"
    out += b"\x3b"
    with open(name, "wb") as stream:
        stream.write(out)


def picture(w, h, fill, boxes=()):
    """A w x h picture of fill with boxes (x, y, w, h, value) drawn over it in order."""
    pixels = [fill] * (w * h)
    for bx, by, bw, bh, value in boxes:
        for y in range(by, by + bh):
            for x in range(bx, bx + bw):
                pixels[y * w + x] = value
    return pixels


def frame(rect, pixels, **more):
    return dict(rect=rect, pixels=pixels, **more)


# Later frames: small patches, each with a transparent index (0), drawn where the first frame leaves the
# screen see-through.
PATCHES = [
    frame((2, 2, 4, 4), picture(4, 4, 2, [(0, 0, 1, 1, 0), (3, 0, 1, 1, 0), (0, 3, 1, 1, 0), (3, 3, 1, 1, 0)]),
          transparent=0),
    frame((8, 12, 3, 3), [3, 0, 3, 0, 3, 0, 3, 0, 3], transparent=0),
]


def with_local(frames, colors=TABLE):
    return [dict(f, local=colors) for f in frames]


def first(boxes, transparent=0, fill=0, **more):
    return frame((0, 0, 20, 20), picture(20, 20, fill, boxes), transparent=transparent, **more)


CASES = {
    # The spinner: the screen covered in the transparent colour but for a 5 x 18 bar at 14,1.
    "spinner": [first([(14, 1, 5, 18, 1)])] + PATCHES,
    # A see-through border on one side only: the crop takes that side.
    "cut-left": [first([(4, 0, 16, 20, 1)])] + PATCHES,
    "cut-top": [first([(0, 5, 20, 15, 1)])] + PATCHES,
    "cut-right": [first([(0, 0, 13, 20, 1)])] + PATCHES,
    "cut-bottom": [first([(0, 0, 20, 11, 1)])] + PATCHES,
    # A first frame over the whole screen with no transparent pixel, its transparency declared.
    "covered": [first([], fill=1)] + PATCHES,
    # The same not declared: the patches' transparency shows the first frame through them.
    "covered-opaque": [first([], fill=1, transparent=None)] + PATCHES,
    # The first frame's transparent index (7 of 8 entries) only in the part the crop takes away, a later
    # frame's too: the sort would leave index 7 beyond the pruned table.
    "index-cut-away": [first([(3, 3, 14, 14, 1), (5, 5, 3, 3, 2)], transparent=7, fill=7),
                       frame((6, 6, 6, 6), picture(6, 6, 7, [(1, 1, 4, 4, 4)]), transparent=7)],
    # A first frame over the whole screen that restores the previous screen, its transparency declared and
    # used by no pixel: the patches are drawn on the screen as it was before it, see-through.
    "restore-previous-first": [first([], fill=1, disposal=3)] + PATCHES,
    # A first frame that leaves the screen uncovered, its transparency declared and used by no pixel.
    "small-first": [frame((14, 1, 5, 18), [1] * 90, transparent=0)] + PATCHES,
    # The same with no transparency declared.
    "small-first-opaque": [frame((14, 1, 5, 18), [1] * 90)] + PATCHES,
    # A frame that restores the background: cleared see-through when it is transparent (unused here), to
    # the background colour when it is not (and it repeats some pixels of the frame before it).
    "restore-transparent": [first([(14, 1, 5, 18, 1)], transparent=None),
                            frame((2, 2, 4, 4), [2] * 16, transparent=3, disposal=2),
                            frame((8, 8, 2, 2), [1] * 4)],
    "restore-opaque": [first([(14, 1, 5, 18, 1)], transparent=None),
                       frame((2, 2, 4, 4), [2] * 16),
                       frame((2, 2, 4, 4), picture(4, 4, 2, [(0, 0, 2, 2, 1)]), disposal=2),
                       frame((8, 8, 3, 3), [1] * 9)],
}


def quarters(w, h):
    """A w x h picture of the four values 0 to 3, one a quarter."""
    return [(x * 2 // w) + 2 * (y * 2 // h) for y in range(h) for x in range(w)]


OTHER = [(250, 250, 250), (0, 90, 90), (90, 0, 90), YELLOW]
# 255 colours and one more entry, the last, for transparency: each index shown by one pixel of a 16 x 16 frame.
FULL = [(i, 255 - i, i * 7 % 256) for i in range(255)] + [(255, 255, 255)]


def without_control(frames):
    return [dict(f, control=False) for f in frames]


COLORS = [(i, 255 - i, i * 7 % 256) for i in range(256)]
COLORS_256 = [frame((0, 0, 16, 8), list(range(128)), local=COLORS[:128] + [(0, 0, 0)], transparent=128),
              frame((0, 8, 16, 8), list(range(128)), local=COLORS[128:])]
OWN_TABLES = [frame((5, 5, 10, 10), quarters(10, 10), local=TABLE), frame((0, 0, 5, 5), quarters(5, 5), local=OTHER)]
LONE_PIXEL = [frame((1, 0, 1, 1), [1], local=TABLE)]
# Files with no global table, written as they stand: (frames, size, global table, background index).
SHAPES = {
    # Frames that carry their own 4-colour tables, each showing all four, and leave the screen uncovered: a
    # 10 x 10 frame at 5,5 and a 5 x 5 one at 0,0; with control blocks and without (a GIF87a).
    "own-tables": (OWN_TABLES, (20, 20), None, 0),
    "own-tables-87a": (without_control(OWN_TABLES), (20, 20), None, 0),
    # One 1 x 1 frame at 1,0 of a 2 x 2 screen, with its own table.
    "lone-pixel": (LONE_PIXEL, (2, 2), None, 0),
    "lone-pixel-87a": (without_control(LONE_PIXEL), (2, 2), None, 0),
    # A second frame with no colour table at all, after a first whose table starts with blue.
    "no-table": ([frame((0, 0, 1, 1), [0], local=[BLUE, RED, GREEN, GREY]), frame((0, 0, 1, 1), [0])], (1, 1), None,
                 0),
    # A table of 256 entries, 255 colours and the last for transparency and the screen's background, every
    # index shown.
    "full-table": ([frame((0, 0, 16, 16), list(range(256)), local=FULL, transparent=255)], (16, 16), None, 255),
    # 256 colours in two tables of their own, the first frame leaving the screen uncovered: with its
    # transparency declared in an entry no pixel shows, and with none (the merge would add it). One table
    # would have to hold 257 entries.
    "colors-256": (COLORS_256, (16, 17), None, 0),
    "colors-256-opaque": ([dict(COLORS_256[0], transparent=None), COLORS_256[1]], (16, 17), None, 0),
    # An 11 x 11 icon of four colours whose background is its transparent colour, shown only by the border
    # that a crop takes away.
    "icon": ([frame((0, 0, 11, 11), picture(11, 11, 0, [(1, 1, 9, 9, 1), (3, 5, 5, 1, 2), (5, 3, 1, 5, 2),
                                                        (5, 5, 1, 1, 3)]), transparent=0)],
             (11, 11), [(255, 255, 255), (128, 128, 128), (0, 0, 0), BLUE], 0),
}


def main():
    for name, frames in CASES.items():
        colors = TABLE8 if name == "index-cut-away" else TABLE
        write(name + ".gif", frames, colors)
        # The same with a table per frame and none for the screen, where readers start the screen
        # see-through and clear a frame that restores the background see-through even when no frame says so.
        write(name + "-local.gif", with_local(frames, colors), table=None)
    for name, (frames, size, table, background) in SHAPES.items():
        write(name + ".gif", frames, table, size, background)


if __name__ == "__main__":
    main()
