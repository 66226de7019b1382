#!/usr/bin/env python3
"""Draws the pictures of the student's home page proper and its lesson step frames: the card frames of
the banner and the lesson, the five content entries, the test-lesson and schedule buttons with their
captions, and the step icons (normal and hover). Standard library only; reuses the canvas of
draw-tool-pictures.py. Usage: draw-minor-page-pictures.py OUTDIR   (resources/images/class)
"""
import importlib.util
import math
import os
import sys

_spec = importlib.util.spec_from_file_location(
    "tool_pictures", os.path.join(os.path.dirname(os.path.abspath(__file__)), "draw-tool-pictures.py"))
_tools = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(_tools)
Canvas, hexrgb = _tools.Canvas, _tools.hexrgb

WHITE = (255, 255, 255, 255)
YELLOW = hexrgb("FFD84A")
ORANGE = hexrgb("F4A52C")
GREEN = hexrgb("7CC24E")
BLUE = hexrgb("5C9CF2")
PURPLE = hexrgb("9A7BE8")
PINK = hexrgb("F38BA8")
TEAL = hexrgb("3EBFB4")
GREY = hexrgb("C9C9C9")
SHADE = (0, 0, 0, 28)


def darker(col, f=0.82):
    return (int(col[0] * f), int(col[1] * f), int(col[2] * f), col[3])


def card_frame(out, name, accent):
    """The 314 x 418 frame around the banner or the lesson panel: a white card with a coloured rim."""
    c = Canvas(314, 418)
    c.round_rect(4, 6, 308, 410, 26, SHADE)
    c.round_rect(0, 0, 308, 410, 26, accent)
    c.round_rect(8, 8, 292, 394, 20, WHITE)
    for i in range(5):
        c.disc(40 + i * 58, 396, 4, accent)
    c.save(os.path.join(out, "minor", name + ".png"))


def tile(w, h, col):
    c = Canvas(w, h)
    c.round_rect(3, 5, w - 4, h - 5, 22, SHADE)
    c.round_rect(0, 0, w - 4, h - 5, 22, col)
    c.round_rect(10, 10, w - 24, 18, 9, (255, 255, 255, 60))
    return c


def phonics(out):
    c = tile(238, 202, BLUE)
    # An open book with letter blocks in front.
    c.polygon([(50, 60), (118, 72), (118, 150), (50, 138)], WHITE)
    c.polygon([(186, 60), (118, 72), (118, 150), (186, 138)], hexrgb("EEF4FE"))
    c.line(118, 72, 118, 150, 3, darker(BLUE))
    for i, col in enumerate((YELLOW, PINK, GREEN)):
        c.round_rect(64 + i * 40, 150, 32, 32, 6, col)
        c.ring(80 + i * 40, 166, 9, 5, WHITE)
    c.save(os.path.join(out, "minor", "naturalspelling.png"))


def live(out):
    c = tile(238, 199, ORANGE)
    # A screen on a stand with a person and a red live dot.
    c.round_rect(48, 40, 142, 100, 12, WHITE)
    c.disc(119, 78, 18, hexrgb("F7C9A1"))
    c.round_rect(91, 98, 56, 36, 16, darker(ORANGE))
    c.rect(112, 140, 14, 22, WHITE)
    c.round_rect(84, 160, 70, 10, 5, WHITE)
    c.disc(172, 56, 8, hexrgb("E84545"))
    c.save(os.path.join(out, "minor", "teacherlive.png"))


def story(out):
    c = tile(208, 128, PURPLE)
    # A crescent moon and stars.
    c.disc(70, 64, 34, YELLOW)
    c.disc(86, 54, 30, PURPLE)
    for (x, y, r) in ((130, 40, 6), (160, 70, 4), (140, 96, 5), (176, 36, 3)):
        c.polygon([(x, y - r * 2), (x + r * 0.6, y - r * 0.6), (x + r * 2, y), (x + r * 0.6, y + r * 0.6),
                   (x, y + r * 2), (x - r * 0.6, y + r * 0.6), (x - r * 2, y), (x - r * 0.6, y - r * 0.6)], WHITE)
    c.save(os.path.join(out, "minor", "betimestory.png"))


def song(out):
    c = tile(208, 128, PINK)
    # Two joined music notes.
    c.disc(78, 90, 14, WHITE)
    c.disc(136, 80, 14, WHITE)
    c.rect(88, 30, 6, 60, WHITE)
    c.rect(146, 20, 6, 60, WHITE)
    c.polygon([(88, 30), (152, 20), (152, 34), (88, 44)], WHITE)
    c.save(os.path.join(out, "minor", "englishsong.png"))


def parents(out):
    c = tile(208, 128, TEAL)
    # A grown-up and a child holding hands, with a heart.
    c.disc(80, 40, 14, WHITE)
    c.round_rect(62, 58, 36, 50, 14, WHITE)
    c.disc(128, 58, 10, WHITE)
    c.round_rect(115, 72, 26, 36, 10, WHITE)
    c.line(96, 76, 118, 84, 5, WHITE)
    c.disc(158, 32, 7, PINK)
    c.disc(170, 32, 7, PINK)
    c.polygon([(151, 35), (177, 35), (164, 50)], PINK)
    c.save(os.path.join(out, "minor", "parentchildedu.png"))


def round_button(out, name, size, col, mark):
    c = Canvas(size, size)
    r = size / 2
    c.disc(r, r + 2, r - 2, SHADE)
    c.disc(r, r, r - 3, col)
    c.disc(r, r, r - 9, WHITE)
    if mark == "test":
        # A tick on a sheet: a lesson to try.
        c.round_rect(r - 12, r - 15, 24, 30, 4, col)
        c.line(r - 6, r + 1, r - 1, r + 7, 3.5, WHITE)
        c.line(r - 1, r + 7, r + 8, r - 6, 3.5, WHITE)
    c.save(os.path.join(out, "minor", name + ".png"))


def schedule_button(out, name, col):
    c = Canvas(136, 110)
    c.round_rect(14, 16, 110, 90, 16, SHADE)
    c.round_rect(10, 10, 110, 90, 16, col)
    c.round_rect(20, 34, 90, 58, 8, WHITE)
    for ring_x in (40, 90):
        c.round_rect(ring_x - 4, 2, 8, 20, 4, darker(col))
    for row in range(3):
        for col_i in range(4):
            c.round_rect(28 + col_i * 20, 42 + row * 16, 14, 10, 3, GREY if (row + col_i) % 3 else col)
    c.save(os.path.join(out, "minor", name + ".png"))


def caption(out, name, w, h, col):
    """A speech-bubble caption plate; the words are the label's own text, drawn over it."""
    c = Canvas(w, h)
    c.round_rect(0, 0, w - 1, h - 7, (h - 7) / 2, col)
    c.polygon([(18, h - 8), (30, h - 8), (20, h - 1)], col)
    c.save(os.path.join(out, "minor", name + ".png"))


def step_icon(out, name, col, mark, hover):
    # The step's caption is drawn over the picture's lower half (from y 30): the icon keeps above it.
    c = Canvas(54, 54)
    k = 0.8

    def at(x, y):
        return (27 + (x - 27) * k, 14 + (y - 18) * k)

    def box(x, y, w, h):
        x0, y0 = at(x, y)
        return x0, y0, w * k, h * k

    c.disc(27, 14, 16 * k, darker(col) if hover else col)
    if mark == "book":
        c.polygon([at(18, 12), at(27, 14), at(27, 26), at(18, 24)], WHITE)
        c.polygon([at(36, 12), at(27, 14), at(27, 26), at(36, 24)], WHITE)
    elif mark == "play":
        c.polygon([at(23, 10), at(23, 26), at(35, 18)], WHITE)
    elif mark == "screen":
        c.round_rect(*box(17, 10, 20, 14), 3 * k, WHITE)
        c.rect(*box(25, 24, 4, 4), WHITE)
    elif mark == "door":
        c.round_rect(*box(20, 8, 14, 20), 2 * k, WHITE)
        c.disc(*at(31, 18), 1.5 * k, col)
    c.save(os.path.join(out, "studay", name + ".png"))


def main(out):
    card_frame(out, "BinnerFrame", YELLOW)
    card_frame(out, "schedule", hexrgb("8FD16A"))
    phonics(out)
    live(out)
    story(out)
    song(out)
    parents(out)
    round_button(out, "testcourse", 60, ORANGE, "test")
    round_button(out, "testcoursehover", 60, darker(ORANGE), "test")
    schedule_button(out, "scheduleenter", BLUE)
    schedule_button(out, "scheduleenterhover", darker(BLUE))
    caption(out, "testup", 140, 28, ORANGE)
    caption(out, "scheduleup", 140, 36, BLUE)
    for name, col, mark in (("learnmaterial", GREEN, "book"), ("preview", BLUE, "screen"),
                            ("micclass", PURPLE, "play"), ("joinclass", ORANGE, "door")):
        step_icon(out, name, col, mark, False)
        step_icon(out, name + "hover", col, mark, True)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "resources/images/class")
