# Moves the loop block (NETSCAPE2.0) of a GIF file to another place:
#
#     python3 move_loop_block.py IN OUT N      # in front of image N (0, 1, ...), before that image's extensions
#     python3 move_loop_block.py IN OUT end    # after the last image, followed there by a comment "the end"
import sys


def blocks(data):
    """The file's blocks after the header and global table: (kind, start, end), kind one of loop, ext, image,
    trailer."""
    pos = 13
    if data[10] & 0x80:
        pos += 3 * (2 << (data[10] & 7))
    found = []
    while pos < len(data):
        start = pos
        if data[pos] == 0x3B:
            found.append(('trailer', start, pos + 1))
            break
        if data[pos] == 0x21:
            pos += 2
            while data[pos]:
                pos += data[pos] + 1
            pos += 1
            loop = data[start + 1] == 0xFF and data[start + 3:start + 11] == b'NETSCAPE'
            found.append(('loop' if loop else 'ext', start, pos))
        elif data[pos] == 0x2C:
            packed = data[pos + 9]
            pos += 10
            if packed & 0x80:
                pos += 3 * (2 << (packed & 7))
            pos += 1
            while data[pos]:
                pos += data[pos] + 1
            pos += 1
            found.append(('image', start, pos))
        else:
            sys.exit('no GIF block at byte %d' % pos)
    return found


def main():
    data = open(sys.argv[1], 'rb').read()
    loop = [b for b in blocks(data) if b[0] == 'loop'][0]
    block = data[loop[1]:loop[2]]
    rest = data[:loop[1]] + data[loop[2]:]
    if sys.argv[3] == 'end':
        at = [b for b in blocks(rest) if b[0] == 'trailer'][0][1]
        block += b'\x21\xFE\x07the end\x00'
    else:
        wanted, images, at = int(sys.argv[3]), 0, None
        for kind, start, _ in blocks(rest):
            if kind == 'image':
                if images == wanted:
                    at = at if at is not None else start
                    break
                images += 1
                at = None
            elif at is None and kind != 'trailer':
                at = start
        if at is None:
            sys.exit('no image %d' % wanted)
    open(sys.argv[2], 'wb').write(rest[:at] + block + rest[at:])


main()
