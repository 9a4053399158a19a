"""Small files that describe pictures too large to hold, for the checks that a reader refuses them at once.

    from big_pictures import jpeg_progressive_gray
"""
import struct


def jpeg_progressive_gray(path, w, h):
    """A progressive JPEG picture of w x h in one gray component: a DC-only first scan in which every block
    codes "no change" in one bit (mid gray), a valid picture of 1 bit a block whose coefficients the library
    keeps for the whole image."""
    blocks = ((w + 7) // 8) * ((h + 7) // 8)
    dqt = b"\xff\xdb" + struct.pack(">HB", 67, 0) + bytes([1] * 64)
    sof2 = b"\xff\xc2" + struct.pack(">HBHHB", 11, 8, h, w, 1) + bytes([1, 0x11, 0])
    dht = b"\xff\xc4" + struct.pack(">HB", 20, 0) + bytes([1] + [0] * 15) + bytes([0])
    sos = b"\xff\xda" + struct.pack(">HB", 8, 1) + bytes([1, 0, 0, 0, 0])
    open(path, "wb").write(b"\xff\xd8" + dqt + sof2 + dht + sos + bytes((blocks + 7) // 8) + b"\xff\xd9")


def png_red(path, w, h):
    """A red PNG picture of w x h (8-bit RGB): a few hundred bytes for sizes a GIF cannot hold, which
    ImageMagick's default limits refuse to make."""
    import zlib

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    rows = (b"\0" + b"\xff\0\0" * w) * h
    ihdr = struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)
    open(path, "wb").write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(rows, 9)) +
                           chunk(b"IEND", b""))
