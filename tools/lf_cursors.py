#!/usr/bin/env python3
"""Draws the look-and-feel controls' fourteen cursors (resources/cursors/lk_*.cur: drag, copy, no drop,
remove and multiple drag, the panning cursors in and out of the neutral zone, and the two sizing cursors) as
32 x 32 black-and-white CUR files, with the drawing helpers of tools/bars_cursors.py. Run it from the
repository root after changing a picture here; the files it writes are committed."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bars_cursors import ARROW, blank, box, drag, drag_copy, edit_sizing, no_drop, paste, write_cur  # noqa: E402

CENTRE = 15


def dot(c, cx=CENTRE, cy=CENTRE, r=2):
    """The anchor: a black disc in a white ring."""
    for y in range(cy - r - 1, cy + r + 2):
        for x in range(cx - r - 1, cx + r + 2):
            d2 = (x - cx) ** 2 + (y - cy) ** 2
            if d2 <= r * r:
                c[y][x] = "B"
            elif d2 <= (r + 1) ** 2 + 1:
                c[y][x] = "W"


def head(c, direction, gap=7, size=5):
    """A filled triangle pointing away from the centre, its base gap pixels out, white-edged."""
    cells = []
    for i in range(size):  # i: distance from the tip
        depth = gap + size - 1 - i
        for j in range(-i, i + 1):
            cells.append((depth, j, i == size - 1 or abs(j) == i))
    for depth, j, edge in cells:
        dx, dy = {"up": (j, -depth), "down": (j, depth), "left": (-depth, j), "right": (depth, j)}[direction]
        x, y = CENTRE + dx, CENTRE + dy
        c[y][x] = "B"
    # A white edge around the black.
    for y in range(1, 31):
        for x in range(1, 31):
            if c[y][x] == "." and any(c[y + v][x + u] == "B" for u in (-1, 0, 1) for v in (-1, 0, 1)):
                c[y][x] = "W"


def scroll(directions):
    c = blank()
    for d in directions:
        head(c, d)
    dot(c)
    return c


def remove():
    """The arrow with a cross beside it: what is dropped here goes."""
    c = blank()
    paste(c, ARROW, 0, 0)
    for i in range(9):
        for x, y in ((17 + i, 18 + i), (25 - i, 18 + i)):
            for u, v in ((0, 0), (1, 0)):
                c[y + v][x + u] = "B"
    for y in range(17, 28):
        for x in range(16, 28):
            if c[y][x] == "." and any(c[y + v][x + u] == "B" for u in (-1, 0, 1) for v in (-1, 0, 1)):
                c[y][x] = "W"
    return c


def multi_drag():
    """The drag cursor carrying two items."""
    c = blank()
    paste(c, ARROW, 0, 0)
    box(c, 12, 15, 12, 9)
    box(c, 9, 18, 12, 9)
    return c


def vert_sizing():
    """The horizontal sizing cursor turned a quarter: a two-headed vertical arrow through a horizontal bar."""
    h = edit_sizing()
    return [[h[x][y] for x in range(32)] for y in range(32)]


CURSORS = [
    ("lk_dragcopycursor", drag_copy(), (0, 0)),
    ("lk_fullscrollcursor", scroll(("up", "down", "left", "right")), (CENTRE, CENTRE)),
    ("lk_horscrollcursor", scroll(("left", "right")), (CENTRE, CENTRE)),
    ("lk_verscrollcursor", scroll(("up", "down")), (CENTRE, CENTRE)),
    ("lk_upscrollcursor", scroll(("up",)), (CENTRE, CENTRE)),
    ("lk_rightscrollcursor", scroll(("right",)), (CENTRE, CENTRE)),
    ("lk_downscrollcursor", scroll(("down",)), (CENTRE, CENTRE)),
    ("lk_leftscrollcursor", scroll(("left",)), (CENTRE, CENTRE)),
    ("lk_removecursor", remove(), (0, 0)),
    ("lk_vertsizecursor", vert_sizing(), (15, 15)),
    ("lk_horzsizecursor", edit_sizing(), (15, 15)),
    ("lk_multidragcursor", multi_drag(), (0, 0)),
    ("lk_nodropcursor", no_drop(), (0, 0)),
    ("lk_dragcursor", drag(), (0, 0)),
]

if __name__ == "__main__":
    for name, art, hot in CURSORS:
        write_cur("resources/cursors/%s.cur" % name, art, hot)
