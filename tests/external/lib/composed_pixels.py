# Whether a grab of a text field shows a text that is partly committed and partly composed as the field's font
# and colours give it: the committed text, then the composed one, dark on light, and one line under the composed
# text only. What the text must look like is drawn by Qt (QPainter, never the program judged) from the font file
# at the field's size in pixels, hinted on the vertical only and each character at a whole pixel, as the field
# draws it: the ink of the whole text and of the committed part alone, at the same place, so that the composed
# part's ink is what the whole adds. Two rasterisers never draw a glyph with the very same pixels: the grab's ink
# (darker than half) less its underline and its caret (a column dark over a line's height) and the drawn ink,
# laid over each other where they agree best, must each have at most one pixel with no ink of the other within a
# pixel of it (a glyph missing, or another one, leaves many: "ta" for "tâ" leaves the accent's), and the two
# boxes must be of one size within a pixel, and so must the composed part's (an accent makes a letter taller).
# The underline is the row with the longest run of ink: it must lie
# below the text, span the composed text's ink and leave the committed text's.
#     QT_QPA_PLATFORM=offscreen python3 composed_pixels.py FIELD.png FONTFILE PIXELS COMMITTED COMPOSED
# prints "shown", or "not shown: " and why, and exits 0 or 1.
import sys

from PyQt6.QtGui import QColor, QFont, QFontDatabase, QFontMetrics, QGuiApplication, QImage, QPainter


def dark(image):
    return {(x, y) for y in range(image.height()) for x in range(image.width())
            if QColor(image.pixel(x, y)).lightness() < 128}


def drawn(family, pixels, text):
    image = QImage(40 + 2 * pixels * max(1, len(text)), 4 * pixels, QImage.Format.Format_RGB32)
    image.fill(QColor('white'))
    font = QFont(family)
    font.setPixelSize(pixels)
    font.setHintingPreference(QFont.HintingPreference.PreferVerticalHinting)
    painter = QPainter(image)
    painter.setFont(font)
    painter.setPen(QColor('black'))
    metrics = QFontMetrics(font)
    x = 20
    for ch in text:
        painter.drawText(x, 2 * pixels, ch)
        x += metrics.horizontalAdvance(ch)
    painter.end()
    return dark(image)


def box(dots):
    xs = [x for x, _ in dots]
    ys = [y for _, y in dots]
    return min(xs), min(ys), max(xs), max(ys)


def alone(dots, others):
    """The dots with none of the others within a pixel."""
    return [(x, y) for x, y in dots if not any((x + i, y + j) in others for i in (-1, 0, 1) for j in (-1, 0, 1))]


def verdict(field, family, pixels, committed, composed):
    whole = drawn(family, pixels, committed + composed)
    before = drawn(family, pixels, committed) if committed else set()
    added = whole - before
    if not added:
        return 'the composed text draws no ink'
    image = QImage(field)
    if image.isNull():
        return 'no picture ' + field
    grab, width, height = dark(image), image.width(), image.height()
    # The caret: a column dark over a line's height (the font's pixels and more).
    rows_of = {}
    for x, y in grab:
        rows_of.setdefault(x, set()).add(y)
    grab = {(x, y) for x, y in grab if len(rows_of[x]) <= pixels}
    # The underline: the row with the longest run of ink.
    length, row, first, last = 0, 0, 0, 0
    for y in range(height):
        run = 0
        for x in range(width + 1):
            if (x, y) in grab:
                run += 1
                continue
            if run > length:
                length, row, first, last = run, y, x - run, x - 1
            run = 0
    if length < 3:
        return 'no line under any text'
    text = {(x, y) for x, y in grab if y != row}
    if not text:
        return 'nothing but a line'
    wl, wt, wr, wb = box(whole)
    tl, tt, tr, tb = box(text)
    if abs((tr - tl) - (wr - wl)) > 1 or abs((tb - tt) - (wb - wt)) > 1:
        return 'the text is %dx%d pixels, where "%s" is %dx%d' % (tr - tl + 1, tb - tt + 1, committed + composed,
                                                                 wr - wl + 1, wb - wt + 1)
    lonely, dx, dy = min((len(alone(text, moved)) + len(alone(moved, text)), dx, dy)
                         for dx in range(tl - wl - 2, tl - wl + 3) for dy in range(tt - wt - 2, tt - wt + 3)
                         for moved in [{(x + dx, y + dy) for x, y in whole}])
    if lonely > 1:
        return 'the text and "%s" have %d pixels with no ink of the other beside them' % (committed + composed,
                                                                                         lonely)
    # The composed part alone, right of the committed text's ink: of the size drawn (an accent over a letter
    # makes it taller than the letter).
    al, at, ar, ab = box(added)
    right = box(before)[2] + dx if before else -1
    part = [(x, y) for x, y in text if x > right]
    if not part:
        return 'nothing right of the committed text'
    pl, pt, pr, pb = box(part)
    if abs((pr - pl) - (ar - al)) > 1 or abs((pb - pt) - (ab - at)) > 1:
        return 'the composed part is %dx%d pixels, where "%s" is %dx%d' % (pr - pl + 1, pb - pt + 1, composed,
                                                                          ar - al + 1, ab - at + 1)
    if row <= wb + dy:
        return 'the line (row %d) is not below the text (its last row %d)' % (row, wb + dy)
    if first > al + dx + 1 or last < ar + dx - 1:
        return 'the line (%d to %d) does not span the composed text (%d to %d)' % (first, last, al + dx, ar + dx)
    if before:
        bl, _, br, _ = box(before)
        if first <= (bl + br) // 2 + dx:
            return 'the line (from %d) runs under the committed text (%d to %d)' % (first, bl + dx, br + dx)
    return 'shown'


def main():
    field, font_file, pixels, committed, composed = sys.argv[1:6]
    app = QGuiApplication(sys.argv[:1])  # noqa: F841 (it must live while Qt draws)
    families = QFontDatabase.applicationFontFamilies(QFontDatabase.addApplicationFont(font_file))
    if not families:
        print('not shown: Qt reads no font from ' + font_file)
        return 1
    said = verdict(field, families[0], int(pixels), committed, composed)
    print(said if said == 'shown' else 'not shown: ' + said)
    return 0 if said == 'shown' else 1


sys.exit(main())
