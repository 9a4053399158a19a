#!/usr/bin/env python3
"""Draws the glyphs of the window entries of an MDI child's system menu on a main menu bar:
resources/bitmaps/xbbarclose.bmp, xbbarrestore.bmp, xbbarmaximize.bmp and xbbarminimize.bmp (16 by 16,
16 colours, black on white; the white of the bottom-left pixel is transparent). Run it from the repository root
after changing a picture here; the files it writes are committed."""
from lf_bitmaps import write_bmp4

CLOSE = ["................", "................", "................", "................", "....KK....KK....",
         ".....KK..KK.....", "......KKKK......", ".......KK.......", "......KKKK......", ".....KK..KK.....",
         "....KK....KK....", "................", "................", "................", "................",
         "................"]
RESTORE = ["................", "................", "................", "......KKKKKK....", "......KKKKKK....",
           "......K....K....", "....KKKKKK.K....", "....KKKKKK.K....", "....K....KKK....", "....K....K......",
           "....K....K......", "....KKKKKK......", "................", "................", "................",
           "................"]
MAXIMIZE = ["................", "................", "................", "....KKKKKKKK....", "....KKKKKKKK....",
            "....K......K....", "....K......K....", "....K......K....", "....K......K....", "....K......K....",
            "....K......K....", "....KKKKKKKK....", "................", "................", "................",
            "................"]
MINIMIZE = ["................", "................", "................", "................", "................",
            "................", "................", "................", "................", "................",
            "....KKKKKK......", "....KKKKKK......", "................", "................", "................",
            "................"]

if __name__ == "__main__":
    for name, art in (("xbbarclose", CLOSE), ("xbbarrestore", RESTORE), ("xbbarmaximize", MAXIMIZE),
                      ("xbbarminimize", MINIMIZE)):
        assert len(art) == 16 and all(len(line) == 16 for line in art), name
        write_bmp4("resources/bitmaps/%s.bmp" % name, art)
