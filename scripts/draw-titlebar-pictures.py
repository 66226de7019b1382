#!/usr/bin/env python3
"""Draws the classroom title bar's window buttons and the login windows' round help and close buttons
(the logos and help buttons carry words: tools/framepictures draws those).

Window buttons are strips of three 20 x 20 frames side by side (normal, hover, pressed), as the title
bar's style sheets cut them. Standard library only.
Usage: draw-titlebar-pictures.py OUTDIR   (OUTDIR is resources/images/class)
"""
import importlib.util
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
module_spec = importlib.util.spec_from_file_location("tools", os.path.join(HERE, "draw-tool-pictures.py"))
tools = importlib.util.module_from_spec(module_spec)
module_spec.loader.exec_module(tools)
Canvas, hexrgb = tools.Canvas, tools.hexrgb

GREY, DARK, BLUE = hexrgb("8a8a8a"), hexrgb("4a4a4a"), hexrgb("2f80ed")
FRAME_BACK = (None, hexrgb("e2e2e2"), hexrgb("cfcfcf"))


def window_button(out, name, draw):
    c = Canvas(60, 20)
    for i, back in enumerate(FRAME_BACK):
        x = i * 20
        if back:
            c.round_rect(x + 1, 1, 18, 18, 3, back)
        draw(c, x, DARK if i else GREY)
    c.save(os.path.join(out, name))


def draw_min(c, x, col):
    c.line(x + 5, 14, x + 15, 14, 2, col)


def draw_max(c, x, col):
    c.line(x + 5, 5, x + 15, 5, 2, col)
    c.line(x + 15, 5, x + 15, 15, 2, col)
    c.line(x + 15, 15, x + 5, 15, 2, col)
    c.line(x + 5, 15, x + 5, 5, 2, col)


def draw_remax(c, x, col):
    for dx, dy in ((2, 0), (0, 3)):
        c.line(x + 5 + dx, 5 + dy, x + 13 + dx, 5 + dy, 1.6, col)
        c.line(x + 13 + dx, 5 + dy, x + 13 + dx, 12 + dy, 1.6, col)
        c.line(x + 13 + dx, 12 + dy, x + 5 + dx, 12 + dy, 1.6, col)
        c.line(x + 5 + dx, 12 + dy, x + 5 + dx, 5 + dy, 1.6, col)


def login_button(out, name, glyph, back, col):
    """The login windows' round window buttons, drawn over their sky: 28 x 28, one picture a state."""
    c = Canvas(28, 28)
    c.disc(14, 14, 12.5, back)
    glyph(c, col)
    c.save(os.path.join(out, name))


def glyph_close(c, col):
    c.line(9.5, 9.5, 18.5, 18.5, 2.2, col)
    c.line(18.5, 9.5, 9.5, 18.5, 2.2, col)


def glyph_help(c, col):
    # The hook of the question mark: an arc over the top, then down to the stem.
    arc = [(14 + 4.2 * math.cos(math.radians(a)), 11 + 4.2 * math.sin(math.radians(a))) for a in range(180, 406, 15)]
    c.polyline(arc + [(14, 16.2), (14, 17.4)], 2.2, col)
    c.disc(14, 21, 1.4, col)


def main():
    out = sys.argv[1]
    window_button(out, "btn_min.png", draw_min)
    window_button(out, "btn_max.png", draw_max)
    window_button(out, "btn_remax.png", draw_remax)
    # The logos carry the product's name: tools/framepictures draws them.
    login = os.path.join(out, "..", "login")
    for name, glyph in (("btn_close", glyph_close), ("btn_help", glyph_help)):
        login_button(login, name + ".png", glyph, (255, 255, 255, 200), DARK)
        login_button(login, name + "_hover.png", glyph, (255, 255, 255, 255), BLUE)


if __name__ == "__main__":
    main()
