#!/usr/bin/env python3
"""Draws the classroom title bar's pictures: the window buttons, the help button and the two logos.

Window buttons are strips of three 20 x 20 frames side by side (normal, hover, pressed), the help
buttons two 80 x 24 frames (normal, hover), as the title bar's style sheets cut them. Standard library only.
Usage: draw-titlebar-pictures.py OUTDIR   (OUTDIR is resources/images/class)
"""
import importlib.util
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


def help_button(out, name, color):
    c = Canvas(160, 24)
    for i in range(2):
        x = i * 80
        c.round_rect(x + 1, 1, 78, 22, 11, color if i == 0 else hexrgb("1c6fd9"))
        c.ring(x + 14, 12, 7, 5.4, tools.WHITE)
        c.line(x + 14, 13, x + 14, 14, 1.6, tools.WHITE)
        c.disc(x + 14, 16.5, 1, tools.WHITE)
        for k in range(5):
            c.disc(x + 32 + k * 9, 12, 2.2, tools.WHITE)
    c.save(os.path.join(out, name))


def logo(out, name, width, color):
    c = Canvas(width, 30)
    c.round_rect(2, 3, 24, 24, 6, color)
    c.disc(10, 13, 3, tools.WHITE)
    c.disc(18, 13, 3, tools.WHITE)
    c.line(9, 20, 19, 20, 2, tools.WHITE)
    for k in range(min(8, (width - 40) // 14)):
        c.round_rect(34 + k * 14, 9, 10, 12, 3, hexrgb("4a4a4a"))
    c.save(os.path.join(out, name))


def main():
    out = sys.argv[1]
    window_button(out, "btn_min.png", draw_min)
    window_button(out, "btn_max.png", draw_max)
    window_button(out, "btn_remax.png", draw_remax)
    help_button(out, "icon_help.png", BLUE)
    help_button(out, "helpImgEn.png", hexrgb("27ae60"))
    logo(out, "logo.png", 110, hexrgb("f2994a"))
    logo(out, "teacher_logo.png", 283, hexrgb("2f80ed"))


if __name__ == "__main__":
    main()
