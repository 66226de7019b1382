#!/usr/bin/env python3
"""Draws the pictures of the students' wish notes: the bear head, the close tab, the note's mail mark,
"noted" button, bullet and corner tag.

Uses the canvas of draw-tool-pictures.py (standard library only).
Usage: draw-note-pictures.py IMAGESDIR   (IMAGESDIR is resources/images)
"""
import importlib.util
import math
import os
import sys

_spec = importlib.util.spec_from_file_location(
    'tools', os.path.join(os.path.dirname(os.path.abspath(__file__)), 'draw-tool-pictures.py'))
_tools = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(_tools)
Canvas = _tools.Canvas

WHITE = (255, 255, 255, 255)
BROWN = (176, 118, 70, 255)
LIGHT_BROWN = (231, 196, 150, 255)
DARK = (52, 36, 28, 255)
ORANGE = (255, 160, 40, 255)
ORANGE_HOVER = (255, 190, 90, 255)
RED = (233, 84, 93, 255)


def bear_head(path):
    c = Canvas(24, 24)
    for ex in (5, 19):
        c.disc(ex, 6, 4.2, BROWN)
        c.disc(ex, 6, 2.2, LIGHT_BROWN)
    c.disc(12, 13.5, 9, BROWN)
    c.disc(12, 16.5, 4.2, LIGHT_BROWN)
    c.disc(8.5, 11.5, 1.3, DARK)
    c.disc(15.5, 11.5, 1.3, DARK)
    c.disc(12, 15, 1.5, DARK)
    c.save(path)


def right_arrow(path):
    c = Canvas(32, 66)
    c.polyline([(12, 24), (21, 33), (12, 42)], 3, WHITE)
    c.save(path)


def message_label(path):
    c = Canvas(25, 18)
    c.round_rect(0.5, 0.5, 24, 17, 2, ORANGE)
    c.polyline([(2, 3), (12.5, 10.5), (23, 3)], 1.8, WHITE)
    c.save(path)


def check_mark(c, ox, oy, col):
    c.polyline([(ox, oy + 6), (ox + 4, oy + 10), (ox + 12, oy + 1)], 2.6, col)


def noted(path, fill):
    c = Canvas(77, 24)
    c.round_rect(0.5, 0.5, 76, 23, 11.5, fill)
    check_mark(c, 32, 6, WHITE)
    c.save(path)


def dot_mark(path):
    c = Canvas(11, 11)
    c.disc(5.5, 5.5, 4, ORANGE)
    c.save(path)


def new_tag(path):
    c = Canvas(57, 57)
    # A ribbon across the top-left corner with a star on it.
    c.polygon([(0, 20), (20, 0), (38, 0), (0, 38)], RED)
    cx, cy, r_out, r_in = 14.5, 14.5, 7, 3
    points = []
    for i in range(10):
        r = r_out if i % 2 == 0 else r_in
        a = -math.pi / 2 + i * math.pi / 5 - math.pi / 4
        points.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    c.polygon(points, WHITE)
    c.save(path)


def main(out):
    bear_head(os.path.join(out, 'class', 'bear_head.png'))
    right_arrow(os.path.join(out, 'class', 'right_arrow.png'))
    demand = os.path.join(out, 'teacherdemand')
    message_label(os.path.join(demand, 'messagelabel.png'))
    noted(os.path.join(demand, 'noted.png'), ORANGE)
    noted(os.path.join(demand, 'notedhover.png'), ORANGE_HOVER)
    dot_mark(os.path.join(demand, 'dotmark.png'))
    new_tag(os.path.join(demand, 'newtag.png'))


if __name__ == '__main__':
    main(sys.argv[1] if len(sys.argv) > 1 else 'resources/images')
