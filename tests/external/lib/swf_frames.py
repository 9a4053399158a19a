#!/usr/bin/env python3
"""Reads a SWF movie (FWS, or CWS inflated with zlib) tag by tag and prints its frame rate, then for each
bitmap it defines (DefineBits, DefineBitsJPEG2/3/4, DefineBitsLossless/2) the number of ShowFrame tags that
follow it before the next bitmap, one per line:
    rate 20
    frames 2
    frames 4
Independent of the program's SWF writer: only the header layout and the tag record format are used."""
import sys
import zlib

BITMAP_TAGS = {6, 20, 21, 35, 36, 90}
SHOW_FRAME = 1


def main(path):
    data = open(path, "rb").read()
    if data[:3] == b"CWS":
        body = zlib.decompress(data[8:])
    elif data[:3] == b"FWS":
        body = data[8:]
    else:
        sys.exit("not a SWF movie")
    # The frame rectangle: 5 bits of field size, then four fields of that size, padded to a byte.
    nbits = body[0] >> 3
    pos = (5 + 4 * nbits + 7) // 8
    rate = body[pos + 1] + body[pos] / 256.0
    pos += 4  # rate (8.8) and frame count
    print("rate %g" % rate)
    counts = []
    while pos + 2 <= len(body):
        code_and_length = body[pos] | (body[pos + 1] << 8)
        pos += 2
        code, length = code_and_length >> 6, code_and_length & 0x3F
        if length == 0x3F:
            length = int.from_bytes(body[pos:pos + 4], "little")
            pos += 4
        if code == 0:
            break
        if code in BITMAP_TAGS:
            counts.append(0)
        elif code == SHOW_FRAME and counts:
            counts[-1] += 1
        pos += length
    for n in counts:
        print("frames %d" % n)


if __name__ == "__main__":
    main(sys.argv[1])
