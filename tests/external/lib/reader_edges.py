#!/usr/bin/env python3
"""Writes the small damaged pictures of tests/external/reader_edges.sh into the current folder, each with the
pixels a reader must give as NAME.want (R, G, B rows from the top; absent for files that must be refused).

  reader_edges.py
"""
import struct
import zlib

from big_pictures import jpeg_progressive_gray

RED, GREEN, BLUE, WHITE, BLACK = (255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255), (0, 0, 0)


def want(name, rows):
    open(name + ".want", "wb").write(bytes(c for row in rows for pixel in row for c in pixel))


def bmp(name, width, height, bits, pixels, palette=(), header=40, planes=1, compression=0, clr_used=None):
    table = b"".join(bytes((b, g, r, 0)) for (r, g, b) in palette)
    info = struct.pack("<IiiHHIIiiII", header, width, height, planes, bits, compression, len(pixels), 2835,
                       2835, len(palette) if clr_used is None else clr_used, 0) + bytes(header - 40)
    data = info + table + pixels
    open(name, "wb").write(b"BM" + struct.pack("<IHHI", 14 + len(data), 0, 0, 14 + len(info) + len(table)) + data)


# 24-bit rows, bottom row first: red below, blue above.
ROWS24 = bytes([0, 0, 255] * 4) + bytes([255, 0, 0] * 4)
PAL16 = [RED, GREEN, BLUE, WHITE] + [BLACK] * 12

# Planes other than 1: the pixels are whole.
for planes in (0, 3):
    bmp(f"bmp-planes{planes}.bmp", 4, 2, 24, ROWS24, planes=planes)
    want(f"bmp-planes{planes}.bmp", [[BLUE] * 4, [RED] * 4])
# RLE8 4 x 2 whose data goes on past the top row: a third row of index 2, then the end of the bitmap. The
# bottom row is index 1 (green), the top row index 3 (white).
bmp("bmp-rle-past.bmp", 4, 2, 8, bytes([4, 1, 0, 0, 4, 3, 0, 0, 4, 2, 0, 0, 0, 1]), palette=PAL16,
    compression=1)
want("bmp-rle-past.bmp", [[WHITE] * 4, [GREEN] * 4])
# RLE8 whose delta moves above the top row after the bottom row.
bmp("bmp-rle-delta-past.bmp", 4, 2, 8, bytes([4, 1, 0, 2, 0, 5, 4, 2, 0, 1]), palette=PAL16, compression=1)
want("bmp-rle-delta-past.bmp", [[RED] * 4, [GREEN] * 4])
# RLE8 whose data goes on after the top row with a delta that moves nowhere, then the end of the bitmap:
# nothing is lost. ImageMagick and ffmpeg give these pixels.
bmp("bmp-rle-delta-zero.bmp", 4, 2, 8, bytes([4, 1, 0, 0, 4, 3, 0, 0, 0, 2, 0, 0, 0, 1]), palette=PAL16,
    compression=1)
want("bmp-rle-delta-zero.bmp", [[WHITE] * 4, [GREEN] * 4])
# RLE8 whose delta moves to the start of the row above the top one (the top row is left index 0, red), then
# one more run there: that run is left out.
bmp("bmp-rle-delta-top.bmp", 4, 2, 8, bytes([4, 1, 0, 0, 0, 2, 0, 1, 4, 2, 0, 1]), palette=PAL16, compression=1)
want("bmp-rle-delta-top.bmp", [[RED] * 4, [GREEN] * 4])
# 4 bits with 100 colours used, more than 4 bits allow: only the 16 entries are in the file.
bmp("bmp-colors-over.bmp", 4, 2, 4, bytes([0x01, 0x23, 0, 0, 0x32, 0x10, 0, 0]), palette=PAL16, clr_used=100)
want("bmp-colors-over.bmp", [[WHITE, BLUE, GREEN, RED], [RED, GREEN, BLUE, WHITE]])
# One bit with 3 colours used, all three in the file.
bmp("bmp-colors-over1.bmp", 8, 2, 1, bytes([0xF0, 0, 0, 0, 0x0F, 0, 0, 0]), palette=[RED, BLUE, GREEN],
    clr_used=3)
want("bmp-colors-over1.bmp", [[RED] * 4 + [BLUE] * 4, [BLUE] * 4 + [RED] * 4])
# An OS/2 2.x header (64 bytes) with compression 4, OS/2's 24-bit run-length coding: refused.
bmp("bmp-os2-rle24.bmp", 4, 2, 24, bytes([4, 0, 0, 255, 0, 0, 4, 255, 0, 0, 0, 1]), header=64, compression=4)
# 8 bits whose indexes pass a table of 2 entries: shown black, with the warning.
bmp("bmp-index-beyond.bmp", 4, 2, 8, bytes([0, 1, 2, 3, 3, 2, 1, 0]), palette=[RED, GREEN])
want("bmp-index-beyond.bmp", [[BLACK, BLACK, GREEN, RED], [RED, GREEN, BLACK, BLACK]])


def tga(name, map_length, map_colors):
    # Colour-mapped, 4 x 2, 8-bit indexes 0 1 2 3 / 3 2 1 0 from the top, a map of 24-bit entries.
    header = struct.pack("<BBBHHBHHHHBB", 0, 1, 1, 0, map_length, 24, 0, 0, 4, 2, 8, 0x20)
    table = b"".join(bytes((b, g, r)) for (r, g, b) in map_colors)
    open(name, "wb").write(header + table + bytes([0, 1, 2, 3, 3, 2, 1, 0]))


tga("tga-map0.tga", 0, [])
want("tga-map0.tga", [[BLACK] * 4, [BLACK] * 4])
tga("tga-map2.tga", 2, [RED, GREEN])
want("tga-map2.tga", [[RED, GREEN, BLACK, BLACK], [BLACK, BLACK, GREEN, RED]])


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


# 2-bit indexes 0 1 2 3 / 3 2 1 0 over a PLTE of 2 entries.
open("png-plte-short.png", "wb").write(
    b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", 4, 2, 2, 3, 0, 0, 0)) +
    png_chunk(b"PLTE", bytes(RED + GREEN)) + png_chunk(b"IDAT", zlib.compress(b"\x00\x1b\x00\xe4")) +
    png_chunk(b"IEND", b""))
want("png-plte-short.png", [[RED, GREEN, BLACK, BLACK], [BLACK, BLACK, GREEN, RED]])


def ico(name, size_delta, spare=()):
    # One 4 x 2 24-bit image with an empty AND mask (all opaque); the directory's length is off by size_delta.
    # A header may give a colour count at 24 bits too: the table for screens of 256 colours (spare) comes
    # before the pixels, as ImageMagick and ffmpeg read it.
    table = b"".join(bytes((b, g, r, 0)) for (r, g, b) in spare)
    info = struct.pack("<IiiHHIIiiII", 40, 4, 4, 1, 24, 0, 0, 0, 0, len(spare), 0)
    image = info + table + ROWS24 + bytes(4 * 2)
    entry = struct.pack("<BBBBHHII", 4, 2, 0, 0, 1, 24, len(image) + size_delta, 22)
    open(name, "wb").write(struct.pack("<HHH", 0, 1, 1) + entry + image)
    want(name, [[BLUE] * 4, [RED] * 4])


ico("ico-length-short.ico", -20)
ico("ico-length-long.ico", 100)
ico("ico-24-table.ico", 0, [GREEN, WHITE])


def ico_mask_cut(name, mask_held, stated_whole):
    # One 4 x 4 24-bit image whose file ends inside its AND mask, after mask_held of the mask's 16 bytes.
    # The mask hides the two left pixels of every row; the bytes in the file apply (a row cut short, too,
    # as far as it goes), the missing rows are opaque. The hidden pixels are white, the colour the imaging
    # library shows them in. The directory gives what the file holds, or (stated_whole) the whole image.
    # ImageMagick and ffmpeg keep every colour pixel (ffmpeg refuses a length past the end).
    colours = [BLUE, RED, GREEN, BLUE]  # the right halves, bottom row first
    rows = b"".join(bytes(WHITE * 2) + bytes((b, g, r) * 2) for (r, g, b) in colours)
    info = struct.pack("<IiiHHIIiiII", 40, 4, 8, 1, 24, 0, 0, 0, 0, 0, 0)
    whole = info + rows + bytes([0xC0, 0, 0, 0]) * 4
    image = whole[:len(whole) - 16 + mask_held]
    entry = struct.pack("<BBBBHHII", 4, 4, 0, 0, 1, 24, len(whole if stated_whole else image), 22)
    open(name, "wb").write(struct.pack("<HHH", 0, 1, 1) + entry + image)
    want(name, [[WHITE, WHITE, c, c] for c in reversed(colours)])
    hidden_rows = (mask_held + 3) // 4
    open(name + ".alpha", "wb").write(b"".join(bytes([0, 0, 255, 255] if y < hidden_rows else [255] * 4)
                                               for y in reversed(range(4))))


ico_mask_cut("ico-mask-cut.ico", 6, False)
ico_mask_cut("ico-mask-gone.ico", 0, True)


# A picture too large for the reading budget.
jpeg_progressive_gray("jpeg-30000sq.jpg", 30000, 30000)
