#!/usr/bin/env python3
"""Draws the pictures of the completed lesson card and the course page: the card backgrounds (the loop
open and the loop done), the home testing and exercise step icons (normal and hover), the arrow between
steps, and the course page's way back home. Standard library only; reuses the canvas of
draw-tool-pictures.py. Usage: draw-completed-card-pictures.py OUTDIR   (resources/images/class)
"""
import importlib.util
import os
import sys

_spec = importlib.util.spec_from_file_location(
    "tool_pictures", os.path.join(os.path.dirname(os.path.abspath(__file__)), "draw-tool-pictures.py"))
_tools = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(_tools)
Canvas, hexrgb = _tools.Canvas, _tools.hexrgb

WHITE = (255, 255, 255, 255)
TEAL = hexrgb("3EBFB4")
ORANGE = hexrgb("F4A52C")
PINK = hexrgb("F38BA8")
GREEN = hexrgb("7CC24E")
GREY = hexrgb("B9C3C4")
SHADE = (0, 0, 0, 24)


def darker(col, f=0.82):
    return (int(col[0] * f), int(col[1] * f), int(col[2] * f), col[3])


def card_background(out, name, done):
    """The 901 x 138 card: white with a soft shadow; a done loop gets a green ribbon for its praise text."""
    c = Canvas(901, 138)
    c.round_rect(3, 4, 896, 132, 16, SHADE)
    c.round_rect(0, 0, 896, 132, 16, WHITE)
    if done:
        c.round_rect(640, 26, 232, 30, 15, GREEN)
        c.disc(880, 20, 5, ORANGE)
    else:
        c.round_rect(640, 26, 232, 30, 15, hexrgb("F1F4F4"))
    c.save(os.path.join(out, "studay", name + ".png"))


def step_icon(out, name, col, mark, hover):
    c = Canvas(54, 54)
    c.disc(27, 18, 16, darker(col) if hover else col)
    if mark == "flag":
        c.line(21, 9, 21, 28, 2.5, WHITE)
        c.polygon([(22, 9), (35, 13), (22, 18)], WHITE)
    elif mark == "pencil":
        c.line(20, 26, 33, 11, 4, WHITE)
        c.polygon([(18, 29), (19, 24), (23, 27)], WHITE)
    c.save(os.path.join(out, "studay", name + ".png"))


def arrow(out):
    c = Canvas(24, 24)
    c.line(5, 12, 17, 12, 2.5, GREY)
    c.polygon([(14, 7), (20, 12), (14, 17)], GREY)
    c.save(os.path.join(out, "studay", "arrow.png"))


def return_home(out, name, col):
    """A 46 x 138 tab on the page's right edge with a house on it: narrow enough to leave the fourth card of a
    row uncovered. Rounded on the left; the right side runs off the page edge."""
    c = Canvas(46, 138)
    c.round_rect(3, 4, 70, 130, 20, SHADE)
    c.round_rect(0, 0, 70, 130, 20, col)
    c.polygon([(24, 38), (8, 54), (40, 54)], WHITE)
    c.rect(12, 54, 24, 22, WHITE)
    c.rect(21, 63, 7, 13, col)
    for i in range(3):
        c.disc(12 + i * 11, 100, 2.5, (255, 255, 255, 170))
    c.save(os.path.join(out, "minor", name + ".png"))


def main(out):
    card_background(out, "unbackgroud", False)
    card_background(out, "inbackground", True)
    for name, col, mark in (("hometest", PINK, "flag"), ("afterclass", TEAL, "pencil")):
        step_icon(out, name, col, mark, False)
        step_icon(out, name + "hover", col, mark, True)
    arrow(out)
    return_home(out, "returnhomepage", ORANGE)
    return_home(out, "returnhomepagehover", darker(ORANGE))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "resources/images/class")
