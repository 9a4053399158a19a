# Metafiles whose records cost work that writes few pixels, or do all their work in one record, written into
# the current folder for hostile_images.sh (lib/hostile_metafiles.sh). Each is an EMF at 96 pixels per inch,
# 256 x 256 unless its name says another size (2800sq, the largest the imaging library draws a metafile at,
# 8000sq, which the pictures draw at its own size, or a4-300dpi, 2480 x 3508); the name says what it holds.
# Usage: hostile_metafiles.py
import random
import struct

SIDE = 256
HUGE = 1 << 30


def record(kind, payload=b''):
    return struct.pack('<II', kind, 8 + len(payload)) + payload


def emf(name, records, side=SIDE, height=None):
    width, height = side, height or side
    frame = [round(n * 2540 / 96) for n in (width, height)]
    mm = [round(n * 25.4 / 96) for n in (width, height)]
    body = b''.join(records)
    end = struct.pack('<IIIII', 14, 20, 0, 16, 20)
    total = 88 + len(body) + len(end)
    header = struct.pack('<II4i4iIIIIHHIII2i2i', 1, 88, 0, 0, width - 1, height - 1, 0, 0, *frame,
                         0x464D4520, 0x10000, total, len(records) + 2, 4, 0, 0, 0, 0, width, height, *mm)
    with open(name, 'wb') as f:
        f.write(header + body + end)


def points16(kind, pts):
    return record(kind, struct.pack('<4iI', 0, 0, -1, -1, len(pts)) + b''.join(struct.pack('<hh', *p) for p in pts))


def points32(kind, pts):
    return record(kind, struct.pack('<4iI', 0, 0, -1, -1, len(pts)) + b''.join(struct.pack('<ii', *p) for p in pts))


# Logical units 0..32767 across a picture of side pixels (MM_ANISOTROPIC, window 32767, viewport the picture).
def mapping(side=SIDE):
    return [record(17, struct.pack('<I', 8)), record(9, struct.pack('<ii', 32767, 32767)),
            record(11, struct.pack('<ii', side, side))]

# Pies and chords of a box of +-2^30 whose sector, the upper left quarter, leaves the picture out.
arc = struct.pack('<4i2i2i', -HUGE, -HUGE, HUGE, HUGE, 0, -HUGE, -HUGE, 0)
emf('emf-1000-huge-pies.emf', [record(47, arc)] * 1000)
emf('emf-3000-huge-chords.emf', [record(46, arc)] * 3000)

# Zig-zags across the picture with the one-pixel default pen, as polylines and as a polygon.
def zigzag(n):
    return [(i * 32767 // n, 0 if i % 2 == 0 else 32767) for i in range(n)]
for n in (2000, 10000):
    emf('emf-polyline-%d-zigzag.emf' % n, mapping() + [points16(87, zigzag(n))])
    if n == 10000:
        emf('emf-polygon-%d-zigzag.emf' % n, mapping() + [points16(86, zigzag(n))])

# Gradient triangles with corners at +-2^30: one, and 5000 in one record.
def gradient(triangles):
    vertices = [(-HUGE, -HUGE, 0xFF00, 0, 0), (HUGE, -HUGE, 0, 0xFF00, 0), (0, HUGE, 0, 0, 0xFF00)]
    v = b''.join(struct.pack('<iiHHHH', x, y, r, g, b, 0) for x, y, r, g, b in vertices)
    return record(118, struct.pack('<4iIII', 0, 0, -1, -1, 3, triangles, 2) + v +
                  struct.pack('<III', 0, 1, 2) * triangles)
emf('emf-gradient-huge-triangle.emf', [gradient(1)])
emf('emf-gradient-5000-huge-triangles.emf', [gradient(5000)])

# Large pictures of work that costs far more than filling: a gradient's pixels (each colour worked out), and
# polygon rows that 100,000 edges cross. 100 records of one gradient triangle (at 2800 x 2800 and
# 8000 x 8000), one record of 5000, and three polygons of 100,000 zig-zag points. With each size, a picture
# of one small ellipse: what a road costs at that size whatever the records.
for side in (2800, 8000):
    emf('emf-%dsq-100-gradient-huge-triangles.emf' % side, [gradient(1)] * 100, side)
    emf('emf-%dsq-one-ellipse.emf' % side, [record(42, struct.pack('<4i', 0, 0, 10, 10))], side)
emf('emf-2800sq-gradient-5000-huge-triangles.emf', [gradient(5000)], 2800)
emf('emf-2800sq-3-polygons-100000-zigzag.emf', mapping(2800) + [points16(86, zigzag(100000))] * 3, 2800)

# Bezier curves with control points at +-2^30, drawn, and in a path widened with a 5-unit pen and stroked.
bezier = points32(2, [(-HUGE, -HUGE), (HUGE, -HUGE), (-HUGE, HUGE), (HUGE, HUGE)])
emf('emf-1000-huge-beziers.emf', [bezier] * 1000)
pen = record(38, struct.pack('<IIiiI', 1, 0, 5, 0, 0xFF))
emf('emf-widened-path-1000-huge-beziers.emf',
    [pen, record(37, struct.pack('<I', 1)), record(59)] + [bezier] * 1000 +
    [record(60), record(66, bytes(16)), record(64, bytes(16))])

# 500,000 texts of one character far outside the picture: each record costs its font and layout and writes
# nothing (20 MB).
offside = record(108, struct.pack('<iiIIIff', -100000, -100000, 1, 0x0300, 1, 1, 1) + b'x\0\0\0')
emf('emf-500000-texts-outside.emf', [offside] * 500000)

# 40000 one-pixel rectangles excluded from the clip, then an ellipse over the picture.
spots = random.Random(1)
excluded = []
for _ in range(40000):
    x, y = spots.randrange(SIDE), spots.randrange(SIDE)
    excluded.append(record(29, struct.pack('<4i', x, y, x + 1, y + 1)))
emf('emf-40000-excluded-rects.emf', excluded + [record(42, struct.pack('<4i', 0, 0, SIDE, SIDE))])

# Ordinary large pictures, drawn whole: a page of a gradient background from edge to edge, 300 rectangles and
# 300 ellipses of their own colours (sides of a thirtieth to a quarter of the page's width) and 150 lines of
# text, at 2800 x 2800 and at the size of an A4 page at 300 pixels per inch (2480 x 3508).
def ordinary_page(width, height):
    rng = random.Random(2)
    gradient = record(118, struct.pack('<4iIII', 0, 0, width, height, 2, 1, 1) +
                      struct.pack('<iiHHHH', 0, 0, 0xE000, 0xF000, 0xFF00, 0) +
                      struct.pack('<iiHHHH', width, height, 0x6000, 0x9000, 0xC000, 0) + struct.pack('<II', 0, 1))
    records = [gradient]
    for kind in [43] * 300 + [42] * 300:
        w, h = rng.randint(width // 30, width // 4), rng.randint(width // 30, width // 4)
        x, y = rng.randrange(width - w), rng.randrange(height - h)
        records += [record(39, struct.pack('<IIII', 1, 0, rng.randrange(1 << 24), 0)),
                    record(37, struct.pack('<I', 1)), record(kind, struct.pack('<4i', x, y, x + w, y + h)),
                    record(37, struct.pack('<I', 0x80000000)), record(40, struct.pack('<I', 1))]
    face = 'Sans'.encode('utf-16-le').ljust(64, b'\0')
    font = struct.pack('<5i8B', -width // 60, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0) + face
    records += [record(82, struct.pack('<I', 2) + font), record(37, struct.pack('<I', 2)),
                record(18, struct.pack('<I', 1))]
    for line in range(150):
        text = ('Line %d of an ordinary page, drawn whole' % line).encode('utf-16-le')
        x, y = rng.randrange(width // 2), rng.randrange(height - width // 60)
        records.append(record(84, struct.pack('<4iIff', 0, 0, -1, -1, 1, 0, 0) +
                              struct.pack('<2iIII4iI', x, y, len(text) // 2, 76, 0, 0, 0, -1, -1, 0) + text))
    return records
emf('emf-2800sq-ordinary-page.emf', ordinary_page(2800, 2800), 2800)
emf('emf-a4-300dpi-ordinary-page.emf', ordinary_page(2480, 3508), 2480, 3508)
