#!/usr/bin/env python3
"""Draws the look-and-feel painters' bitmaps: the five indicator images (resources/bitmaps/lk_arrowbitmap.bmp,
lk_editbitmap.bmp, lk_insertbitmap.bmp, lk_multidotbitmap.bmp, lk_multiarrowbitmap.bmp; 16 colours, white
is transparent) and the two auto-hide glyphs (lk_autohideon.bmp, lk_autohideoff.bmp; 16 by 16, the pixel at
the bottom-left, white, is transparent), and the three anchors middle-button panning shows where it started
(lk_verscrollbitmap.bmp, lk_horscrollbitmap.bmp, lk_fullscrollbitmap.bmp; 27 by 27, arrows for the
directions it scrolls in around a dot). Run it from the repository root after changing a picture here; the
files it writes are committed."""
import struct

# The 16-colour palette of the system (VGA order); the art uses its indices by letter.
PALETTE = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
           (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255),
           (255, 0, 255), (0, 255, 255), (255, 255, 255)]
LETTERS = {".": 15, "K": 0, "G": 8, "B": 4}


def write_bmp4(path, art):
    h = len(art)
    w = len(art[0])
    stride = ((w + 1) // 2 + 3) & ~3
    data = bytearray()
    for line in reversed(art):  # bottom-up
        row = bytearray()
        for x in range(0, w, 2):
            hi = LETTERS[line[x]]
            lo = LETTERS[line[x + 1]] if x + 1 < w else 0
            row.append((hi << 4) | lo)
        row += b"\0" * (stride - len(row))
        data += row
    palette = b"".join(bytes((b, g, r, 0)) for (r, g, b) in PALETTE)
    offset = 14 + 40 + len(palette)
    header = struct.pack("<2sIHHI", b"BM", offset + len(data), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 4, 0, len(data), 2835, 2835, 16, 0)
    with open(path, "wb") as f:
        f.write(header + info + palette + data)


# Indicators, 11 by 11: the current row's arrow, the row being edited, the new row, several rows chosen,
# several rows chosen with the current one.
ARROW = ["...........", "...K.......", "...KK......", "...KKK.....", "...KKKK....", "...KKKKK...",
         "...KKKK....", "...KKK.....", "...KK......", "...K.......", "..........."]
EDIT = ["...........", "..KKK.KKK..", "....K.K....", ".....K.....", ".....K.....", ".....K.....",
        ".....K.....", ".....K.....", "....K.K....", "..KKK.KKK..", "..........."]
INSERT = ["...........", ".....K.....", ".K...K...K.", "..K..K..K..", "...K.K.K...", ".KKKKKKKKK.",
          "...K.K.K...", "..K..K..K..", ".K...K...K.", ".....K.....", "..........."]
MULTIDOT = ["...........", "...........", "...........", "....KKK....", "...KKKKK...", "...KKKKK...",
            "...KKKKK...", "....KKK....", "...........", "...........", "..........."]
MULTIARROW = ["...........", "K..K.......", "K..KK......", "K..KKK.....", "K..KKKK....", "K..KKKKK...",
              "K..KKKK....", "K..KKK.....", "K..KK......", "K..K.......", "..........."]

# The auto-hide pin: upright when pinned (on), lying when not (off).
PIN_ON = ["................", "................", ".....KKKKKK.....", ".....K...GK.....", ".....K...GK.....",
          ".....K...GK.....", ".....K...GK.....", ".....K...GK.....", "....KKKKKKKK....", "........K.......",
          "........K.......", "........K.......", "........K.......", "................", "................",
          "................"]
PIN_OFF = ["................", "................", "................", "................", ".........K......",
           ".........K......", "..KKKKKKKK......", "..K......K......", "..KGGGGGGKKKKKK.", "..K......K......",
           "..KKKKKKKK......", ".........K......", ".........K......", "................", "................",
           "................"]


def pan_anchor(directions):
    """27 by 27: a black dot in the middle and a black arrow head 4 pixels out for each direction."""
    size, centre = 27, 13
    art = [["."] * size for _ in range(size)]
    for y in range(size):
        for x in range(size):
            if (x - centre) ** 2 + (y - centre) ** 2 <= 5:
                art[y][x] = "K"
    for d in directions:
        for i in range(5):  # i: distance from the tip
            depth = 4 + 4 - i + 4
            for j in range(-i, i + 1):
                dx, dy = {"up": (j, -depth), "down": (j, depth), "left": (-depth, j), "right": (depth, j)}[d]
                art[centre + dy][centre + dx] = "K"
    return ["".join(line) for line in art]


if __name__ == "__main__":
    for name, art in (("lk_arrowbitmap", ARROW), ("lk_editbitmap", EDIT), ("lk_insertbitmap", INSERT),
                      ("lk_multidotbitmap", MULTIDOT), ("lk_multiarrowbitmap", MULTIARROW),
                      ("lk_autohideon", PIN_ON), ("lk_autohideoff", PIN_OFF),
                      ("lk_verscrollbitmap", pan_anchor(("up", "down"))),
                      ("lk_horscrollbitmap", pan_anchor(("left", "right"))),
                      ("lk_fullscrollbitmap", pan_anchor(("up", "down", "left", "right")))):
        assert all(len(line) == len(art[0]) for line in art), name
        write_bmp4("resources/bitmaps/%s.bmp" % name, art)
