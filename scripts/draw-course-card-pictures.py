#!/usr/bin/env python3
"""Draws the pictures of the student's lesson cards and course list: corner badges, card buttons,
the cover placeholder and the load-failure picture (pictures with words: tools/framepictures). Standard library only; reuses
the canvas of draw-tool-pictures.py. Usage: draw-course-card-pictures.py OUTDIR   (resources/images/class)
"""
import importlib.util
import os
import sys

_spec = importlib.util.spec_from_file_location(
    "tool_pictures", os.path.join(os.path.dirname(os.path.abspath(__file__)), "draw-tool-pictures.py"))
_tools = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(_tools)
Canvas, hexrgb = _tools.Canvas, _tools.hexrgb

YELLOW = hexrgb("FFE149")
ORANGE = hexrgb("F4A52C")
GREEN = hexrgb("3DB26B")
BLUE = hexrgb("598EEF")
WHITE = (255, 255, 255, 255)


def corner_ribbon(out, name, size, col, right=False):
    """A ribbon across the card's top-left corner (top-right with right), where the card places it, with a star."""
    c = Canvas(size, size)
    a, band = size * 0.30, size * 0.22

    def at(x, y):
        return (size - x, y) if right else (x, y)

    c.polygon([at(size - a, 0), at(size - a - band, 0), at(0, size - a - band), at(0, size - a)], col)
    s = size * 0.07
    cx = size - size * 0.66
    cy = (size - cx) - a - band / 2
    c.polygon([at(cx, cy - s), at(cx + s * 0.3, cy - s * 0.3), at(cx + s, cy - s * 0.2),
               at(cx + s * 0.45, cy + s * 0.25), at(cx + s * 0.6, cy + s), at(cx, cy + s * 0.6),
               at(cx - s * 0.6, cy + s), at(cx - s * 0.45, cy + s * 0.25), at(cx - s, cy - s * 0.2),
               at(cx - s * 0.3, cy - s * 0.3)], WHITE)
    c.save(os.path.join(out, name + ".png"))


def pill(out, name, col, mark):
    c = Canvas(106, 30)
    c.round_rect(0, 0, 106, 30, 15, col)
    if mark == "play":
        c.polygon([(46, 8), (46, 22), (60, 15)], WHITE)
    elif mark == "enter":
        c.polygon([(40, 9), (54, 15), (40, 21)], WHITE)
        c.rect(56, 8, 3, 14, WHITE)
        c.rect(62, 8, 3, 14, WHITE)
    c.save(os.path.join(out, name + ".png"))


def cover_placeholder(out):
    c = Canvas(90, 123)
    c.round_rect(0, 0, 90, 123, 6, hexrgb("E8F0FD"))
    c.polygon([(22, 38), (45, 44), (45, 86), (22, 80)], WHITE)
    c.polygon([(68, 38), (45, 44), (45, 86), (68, 80)], hexrgb("F4F7FE"))
    c.line(45, 44, 45, 86, 1.5, BLUE)
    c.save(os.path.join(out, "icon_material.png"))


def load_fail(out):
    c = Canvas(410, 301)
    c.disc(205, 150, 120, hexrgb("E6F0F1"))
    c.round_rect(135, 80, 140, 110, 12, WHITE)
    c.rect(135, 104, 140, 3, hexrgb("C9D8DA"))
    c.line(180, 130, 230, 170, 8, hexrgb("E86A6A"))
    c.line(230, 130, 180, 170, 8, hexrgb("E86A6A"))
    c.round_rect(150, 210, 110, 10, 5, hexrgb("C9D8DA"))
    c.save(os.path.join(out, "icon_schedule_load_fail.png"))


def main(out):
    # The upcoming cards of the schedule window wear theirs on the top-right corner, as does the make-up card.
    corner_ribbon(out, "DebuggingLession", 100, BLUE, right=True)
    corner_ribbon(out, "ExperienceLesson", 100, GREEN, right=True)
    corner_ribbon(out, "DebuggingLession2", 80, BLUE)
    corner_ribbon(out, "ExperienceLesson2", 80, GREEN)
    corner_ribbon(out, "makeupcourse", 80, ORANGE, right=True)
    pill(out, "icon_enter_class", YELLOW, "enter")
    pill(out, "micro_class_btn", YELLOW, "play")
    cover_placeholder(out)
    load_fail(out)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "resources/images/class")
