#!/usr/bin/env python3
"""Checks the Flat and Office11 pictures that build/tools/barsgallery wrote, at the places it printed, against
colours worked out here from the drawing rules of the two families and of the Office-2003 colour set alone: the
Flat family's five light brushes blended from the system colours, and the Office11 colour set, derived from the
system colours or taken from the blue scheme's row.

    bars_families.py flat|office11 SCHEME GALLERY_OUTPUT DIR

ImageMagick's convert reads each BMP file. Exit status 1 when a check fails."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), 'lib'))
from gallery_pictures import GalleryPictures  # noqa: E402

style, scheme, listing, folder = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]
sysc, sizes, parts = {}, {}, {}
for line in open(listing):
    f = line.split()
    if not f:
        continue
    if f[0] == 'sys':
        sysc[f[1]] = tuple(int(v) for v in f[2].split(','))
    elif f[0] == 'file':
        sizes[f[1]] = (int(f[2]), int(f[3]))
    elif f[0] == 'part':
        x, y, w, h = (int(v) for v in f[3:7])
        parts[(f[1], f[2])] = (x, y, x + w, y + h)

px = GalleryPictures(folder, sizes).px


failures = 0
checked = 0


def expect(what, name, x, y, colour):
    global failures, checked
    checked += 1
    got = px(name, x, y)
    if got != tuple(colour):
        failures += 1
        print('FAIL: %s %s: %s at %s (%d,%d) is %s, expected %s' % (style, scheme, what, name, x, y, got,
                                                                    tuple(colour)))


def muldiv(a, b, c):
    # Rounded to nearest, halves away from zero.
    n = a * b
    q, r = divmod(abs(n), c)
    if 2 * r >= c:
        q += 1
    return q if n >= 0 else -q


face, window, shadow = sysc['BTNFACE'], sysc['WINDOW'], sysc['BTNSHADOW']
highlight, highlight_text, text = sysc['HIGHLIGHT'], sysc['HIGHLIGHTTEXT'], sysc['BTNTEXT']
button_highlight = sysc['BTNHIGHLIGHT']
black, white = (0, 0, 0), (255, 255, 255)


def blend(f, h, w):
    """Percentages of button face, highlight and window; the highlight itself on a black or white face."""
    if face in (black, white):
        return highlight
    return tuple(min(255, max(0, muldiv(face[i], f, 100) + muldiv(highlight[i], h, 100) +
                              muldiv(window[i], w, 100))) for i in range(3))


def mix(a, b, p):
    """p percent of a, the rest of b."""
    return tuple(min(255, muldiv(b[i], 100 - p, 100) + muldiv(a[i], p, 100)) for i in range(3))


def banded(offset, length, start, end):
    """The simple gradient's colour offset pixels into length: at most 256 bands of equal share."""
    n = min(length, 256)
    j = 0
    while j < n - 1 and offset >= muldiv(j + 1, length, n):
        j += 1
    if n == 1:
        return start
    return tuple(start[i] + muldiv(j, end[i] - start[i], n - 1) for i in range(3))


def two_stage(i, length, start, end, percent):
    """Band i of length one-pixel bands: a ramp to the colour percent/2 of the way, then on to the end."""
    half = length // 2
    out = []
    for k in range(3):
        f, t = start[k], end[k]
        m = f - muldiv(f - t, percent, 200)
        if i < half:
            s = f - muldiv(f - m, length, half)
            v = f + muldiv(i, s - f, length - 1)
        elif i == half:
            v = m
        else:
            top = t + muldiv(m - t, length, half)
            v = top + muldiv(i, t - top, length - 1)
        out.append(v & 0xFF)
    return tuple(out)


def part(name, what):
    return parts[(name, what)]


if style == 'flat':
    # The manager's five brushes.
    flat_border = tuple(muldiv(c, 8, 10) for c in shadow)
    flat_face = tuple(c + muldiv(255 - c, 16, 100) for c in face)
    flat_checked, flat_pressed, flat_selected = blend(11, 9, 73), blend(14, 44, 40), blend(-2, 30, 72)
    selection_frame = highlight_text if face == black else highlight
    x0, y0, x1, y1 = part('toolbar.bmp', 'normal')
    expect('the normal button\'s ring, the toolbar background', 'toolbar.bmp', x0, y0, flat_face)
    for what, inside in (('hot', flat_selected), ('pressed', flat_pressed), ('checked', flat_checked)):
        x0, y0, x1, y1 = part('toolbar.bmp', what)
        expect('the %s button\'s selection frame' % what, 'toolbar.bmp', x0, y0, selection_frame)
        expect('the %s button\'s selection frame' % what, 'toolbar.bmp', x1 - 1, y1 - 1, selection_frame)
        expect('the %s button\'s face' % what, 'toolbar.bmp', x0 + 1, y0 + 1, inside)
    expect('the menu\'s border', 'menu.bmp', 0, 0, flat_border)
    x0, y0, x1, y1 = part('menu.bmp', 'open')
    expect('a menu row\'s glyph column', 'menu.bmp', x0, (y0 + y1) // 2, flat_face)
    expect('a menu row\'s text part', 'menu.bmp', x1 - 1, (y0 + y1) // 2, window)
    expect('the floating bar\'s outer ring', 'floating.bmp', 0, 0, flat_border)
    expect('the floating bar\'s second ring', 'floating.bmp', 1, 1, button_highlight)
else:
    themed = scheme == 'blue'
    if themed:
        # The blue scheme's row of the colour set.
        bar_light, bar_dark = (221, 236, 254), (129, 169, 226)
        dock_light, dock_dark = (158, 190, 245), (195, 218, 249)
        bar_border, floating_border, floating_inner = (59, 97, 156), (42, 102, 201), (196, 219, 249)
        menu_border, highlight_frame, menu_background = (0, 45, 150), (0, 0, 128), (246, 246, 246)
        hot_from, hot_to = (255, 244, 204), (255, 208, 145)
        pressed_from, pressed_to, pressed_face = (255, 211, 142), (254, 145, 78), (255, 192, 111)
        percent = 41
    else:
        # The set derived from the system colours (a screen of 24 bits shows every colour as it is).
        bar_light, bar_dark = mix(face, window, 22), mix(face, window, 96)
        dock_light, dock_dark = face, mix(face, window, 20)
        bar_border, floating_border = mix(face, window, 85), shadow
        floating_inner, menu_border, highlight_frame, menu_background = bar_dark, shadow, highlight, window
        hot_from = hot_to = blend(-2, 30, 72)
        pressed_from = pressed_to = blend(14, 44, 40)
        pressed_face = blend(41, 11, 48)
        percent = 75
    frame = highlight_text if face == black else highlight_frame
    tw, th = sizes['toolbar.bmp']
    # The docked toolbar: one two-stage gradient across it, over its window less a pixel above and below; the
    # normal button's ring shows it.
    x0, y0, x1, y1 = part('toolbar.bmp', 'normal')
    for y in range(y0, y1):
        expect('the toolbar gradient', 'toolbar.bmp', x0, y, two_stage(y - 1, th - 2, bar_light, bar_dark, percent))
    # Hot, hot and pressed (reversed), and checked faces: gradients down the button inside the highlight frame.
    faces = (('hot', hot_from, hot_to), ('pressed', pressed_to, pressed_from),
             ('checked', pressed_from, pressed_to) if pressed_from != pressed_to else
             ('checked', pressed_face, pressed_face))
    for what, start, end in faces:
        x0, y0, x1, y1 = part('toolbar.bmp', what)
        expect('the %s button\'s frame' % what, 'toolbar.bmp', x0, y0, frame)
        expect('the %s button\'s frame' % what, 'toolbar.bmp', x1 - 1, y1 - 1, frame)
        for y in range(y0 + 1, y1 - 1):
            expect('the %s button\'s face' % what, 'toolbar.bmp', x0 + 1, y, banded(y - y0, y1 - y0, start, end))
    # The top dock: a gradient from left to right; its last column, beside and under the bars, is DockDark. The
    # main menu bar's frame is 2 pixels above and below its entries and none at its ends, so there its frame rows
    # show the dock and its client rows its end mark, 11 pixels wide at the client's right end: the two-stage
    # gradient from MarkFrom to MarkTo (normal state) down the client's height.
    if themed:
        mark_from, mark_to = (117, 166, 241), (0, 53, 145)
    else:
        mark_from, mark_to = mix(shadow, window, 74), shadow
    dw, dh = sizes['dock.bmp']
    mx0, my0, mx1, my1 = part('dock.bmp', 'menubar')
    for y in range(dh):
        if mx1 == dw and my0 + 2 <= y < my1 - 2:
            expect('the main menu\'s end mark', 'dock.bmp', dw - 1, y,
                   two_stage(y - my0 - 2, my1 - my0 - 4, mark_from, mark_to, percent))
        else:
            expect('the dock\'s last column', 'dock.bmp', dw - 1, y, dock_dark)
    expect('the dock\'s first column', 'dock.bmp', 0, dh - 1, dock_light)
    # The docked toolbar's frame: its outer corners show the dock, its bottom edge is BarBorder.
    x0, y0, x1, y1 = part('dock.bmp', 'toolbar')
    for x, y in ((x0, y0), (x1 - 1, y0), (x0, y1 - 1), (x1 - 1, y1 - 1)):
        expect('a corner of the docked toolbar', 'dock.bmp', x, y, banded(x, dw, dock_light, dock_dark))
    expect('the docked toolbar\'s bottom edge', 'dock.bmp', (x0 + x1) // 2, y1 - 1, bar_border)
    # The floating toolbar: two rings of FloatingBorder, then FloatingInnerBorder with its corners rounded.
    fw, fh = sizes['floating.bmp']
    for i in (0, 1):
        expect('the floating frame', 'floating.bmp', i, fh // 2, floating_border)
        expect('the floating frame', 'floating.bmp', fw // 2, fh - 1 - i, floating_border)
    expect('the floating frame\'s inner ring', 'floating.bmp', fw - 3, fh // 2, floating_inner)
    expect('the floating frame\'s rounded corner', 'floating.bmp', 2, fh - 3, floating_border)
    expect('the menu\'s border', 'menu.bmp', 0, 0, menu_border)
    # The menu: its glyph column a gradient that starts in BarLight at the client's left edge (the frame's left
    # column); the text part of a row in the menu background.
    cx0, cy0, cx1, cy1 = part('menu.bmp', 'client')
    x0, y0, x1, y1 = part('menu.bmp', 'open')
    expect('the menu frame\'s left column', 'menu.bmp', cx0, (y0 + y1) // 2, bar_light)
    expect('a menu row\'s text part', 'menu.bmp', x1 - 2, (y0 + y1) // 2, menu_background)

print('%s %s: %d checks, %d failed' % (style, scheme, checked, failures))
sys.exit(1 if failures else 0)
