#!/usr/bin/env python3
"""Draws the pictures the local API server sends as a real service would: lesson and video covers,
a home page background and the sample people's faces. Standard library only; reuses the canvas of
draw-tool-pictures.py and the sky and hills of draw-home-pictures.py.
Usage: draw-sample-pictures.py OUTDIR   (OUTDIR is tools/apiserver/data/pictures)
"""
import importlib.util
import math
import os
import sys

_here = os.path.dirname(os.path.abspath(__file__))


def _load(name, file):
    found = importlib.util.spec_from_file_location(name, os.path.join(_here, file))
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


_tools = _load("tool_pictures", "draw-tool-pictures.py")
_home = _load("home_pictures", "draw-home-pictures.py")
Canvas, hexrgb = _tools.Canvas, _tools.hexrgb
gradient, hills = _home.gradient, _home.hills

WHITE = (255, 255, 255, 255)
INK = hexrgb("3B3030")
COVER_W, COVER_H = 480, 270


def eyes_and_smile(c, cx, cy, r, ink=INK):
    """Two eyes with a light dot and a smile, for a face of radius r centred at (cx, cy)."""
    for side in (-1, 1):
        c.disc(cx + side * r * 0.36, cy - r * 0.08, r * 0.11, ink)
        c.disc(cx + side * r * 0.36 + r * 0.04, cy - r * 0.12, r * 0.035, WHITE)
    pts = [(cx + r * 0.3 * math.cos(math.radians(a)), cy + r * 0.22 + r * 0.2 * math.sin(math.radians(a)))
           for a in range(20, 161, 10)]
    c.polyline(pts, max(2.0, r * 0.06), ink)


def cheeks(c, cx, cy, r):
    for side in (-1, 1):
        c.disc(cx + side * r * 0.58, cy + r * 0.22, r * 0.12, (255, 120, 130, 110))


def sun(c, cx, cy, r):
    for k in range(12):
        a = math.radians(k * 30)
        c.line(cx + (r + 6) * math.cos(a), cy + (r + 6) * math.sin(a),
               cx + (r + 16) * math.cos(a), cy + (r + 16) * math.sin(a), 4, hexrgb("FFC93C"))
    c.disc(cx, cy, r, hexrgb("FFD65C"))


def clouds(c, spots):
    for cx, cy, s in spots:
        for dx, r in ((-1.1, 0.7), (0, 1.0), (1.1, 0.7)):
            c.disc(cx + dx * s, cy, r * s, (255, 255, 255, 235))


# --- lesson covers -------------------------------------------------------------------------------

def lion(c, cx, cy, r):
    for k in range(16):
        a = math.radians(k * 22.5)
        c.disc(cx + r * 1.05 * math.cos(a), cy + r * 1.05 * math.sin(a), r * 0.42, hexrgb("D9822B"))
    c.disc(cx, cy, r * 1.1, hexrgb("E8963A"))
    for side in (-1, 1):
        c.disc(cx + side * r * 0.72, cy - r * 0.72, r * 0.26, hexrgb("F4C06A"))
    c.disc(cx, cy, r * 0.9, hexrgb("F6C66E"))
    eyes_and_smile(c, cx, cy, r * 0.9)
    c.polygon([(cx - r * 0.14, cy + r * 0.05), (cx + r * 0.14, cy + r * 0.05), (cx, cy + r * 0.2)], INK)
    cheeks(c, cx, cy, r * 0.9)


def cover_animals(path):
    c = Canvas(COVER_W, COVER_H)
    gradient(c, hexrgb("9FDCF5"), hexrgb("E6F7FF"))
    sun(c, 405, 60, 26)
    clouds(c, ((90, 55, 22), (250, 40, 16)))
    hills(c, 200, hexrgb("9BD67A"), 0.5)
    hills(c, 228, hexrgb("6CBF5A"), 2.5)
    lion(c, 170, 150, 62)
    # A small elephant beside the lion.
    c.disc(330, 178, 48, hexrgb("A7B4C4"))
    c.disc(292, 170, 30, hexrgb("BCC7D4"))
    c.line(360, 190, 378, 236, 16, hexrgb("A7B4C4"))
    c.disc(338, 165, 6, INK)
    c.rect(300, 205, 16, 36, hexrgb("98A5B6"))
    c.rect(340, 205, 16, 36, hexrgb("98A5B6"))
    c.save(path)


def cover_colours(path):
    c = Canvas(COVER_W, COVER_H)
    gradient(c, hexrgb("FFF4E0"), hexrgb("FFE3F0"))
    colours = ["E84A5F", "FF8C42", "FFD23F", "3BB273", "4A90E2", "7B5EA7"]
    for k, col in enumerate(colours):
        c.ring(240, 250, 200 - k * 20, 180 - k * 20, hexrgb(col))
    # Paint drops and a brush.
    for (x, y, col) in ((70, 70, "E84A5F"), (410, 80, "4A90E2"), (60, 200, "3BB273"), (420, 210, "FFD23F")):
        c.disc(x, y, 26, hexrgb(col))
        c.disc(x + 18, y - 16, 9, hexrgb(col))
    c.line(200, 210, 300, 140, 12, hexrgb("8B5A2B"))
    c.round_rect(292, 118, 34, 30, 8, hexrgb("C0C6CE"))
    c.disc(318, 124, 14, hexrgb("E84A5F"))
    clouds(c, ((240, 226, 20),))
    c.save(path)


def cover_bear(path):
    c = Canvas(COVER_W, COVER_H)
    gradient(c, hexrgb("FFCF8A"), hexrgb("FF9F6B"))
    for k in range(9):
        c.disc(30 + k * 55, 250, 30, hexrgb("FFB27A"))
    cx, cy, r = 240, 140, 80
    for side in (-1, 1):
        c.disc(cx + side * r * 0.75, cy - r * 0.72, r * 0.32, hexrgb("8A5A3C"))
        c.disc(cx + side * r * 0.75, cy - r * 0.72, r * 0.17, hexrgb("D9A27A"))
    c.disc(cx, cy, r, hexrgb("9C6644"))
    c.disc(cx, cy + r * 0.32, r * 0.42, hexrgb("E0B48E"))
    eyes_and_smile(c, cx, cy, r)
    c.disc(cx, cy + r * 0.18, r * 0.11, INK)
    cheeks(c, cx, cy, r)
    # Stars for a play lesson.
    for (x, y) in ((70, 60), (410, 70), (390, 200), (90, 190)):
        star(c, x, y, 18, WHITE)
    c.save(path)


def star(c, cx, cy, r, col):
    pts = []
    for k in range(10):
        rr = r if k % 2 == 0 else r * 0.45
        a = math.radians(-90 + k * 36)
        pts.append((cx + rr * math.cos(a), cy + rr * math.sin(a)))
    c.polygon(pts, col)


# --- video covers --------------------------------------------------------------------------------

def video_zoo(path):
    c = Canvas(COVER_W, COVER_H)
    gradient(c, hexrgb("BDE8FF"), hexrgb("EAF8FF"))
    hills(c, 215, hexrgb("86C96A"), 1.0)
    # Bamboo and a panda.
    for x in (60, 95, 400, 435):
        c.rect(x, 40, 12, 200, hexrgb("7CB342"))
        for y in range(70, 240, 45):
            c.rect(x - 1, y, 14, 4, hexrgb("558B2F"))
        c.polygon([(x + 12, 90), (x + 46, 70), (x + 16, 100)], hexrgb("8BC34A"))
    cx, cy, r = 240, 140, 72
    for side in (-1, 1):
        c.disc(cx + side * r * 0.78, cy - r * 0.72, r * 0.3, INK)
    c.disc(cx, cy, r, WHITE)
    for side in (-1, 1):
        c.disc(cx + side * r * 0.36, cy - r * 0.06, r * 0.2, INK)
        c.disc(cx + side * r * 0.36, cy - r * 0.1, r * 0.07, WHITE)
    c.disc(cx, cy + r * 0.2, r * 0.1, INK)
    pts = [(cx + r * 0.22 * math.cos(math.radians(a)), cy + r * 0.3 + r * 0.14 * math.sin(math.radians(a)))
           for a in range(20, 161, 10)]
    c.polyline(pts, 4, INK)
    cheeks(c, cx, cy, r)
    c.save(path)


def video_farm(path):
    c = Canvas(COVER_W, COVER_H)
    gradient(c, hexrgb("8FD3FF"), hexrgb("E8F7FF"))
    sun(c, 70, 60, 26)
    clouds(c, ((330, 45, 18),))
    hills(c, 200, hexrgb("9BD67A"), 0.0)
    # A red barn with a white door cross.
    c.rect(250, 120, 150, 110, hexrgb("C8423B"))
    c.polygon([(240, 124), (325, 70), (410, 124)], hexrgb("8E2C27"))
    c.rect(300, 165, 50, 65, WHITE)
    c.rect(305, 170, 40, 55, hexrgb("C8423B"))
    c.line(305, 170, 345, 225, 5, WHITE)
    c.line(345, 170, 305, 225, 5, WHITE)
    c.disc(325, 105, 12, WHITE)
    # A fence.
    for x in range(20, 240, 28):
        c.rect(x, 195, 8, 45, hexrgb("F3E1C0"))
    c.rect(10, 205, 230, 6, hexrgb("F3E1C0"))
    c.rect(10, 225, 230, 6, hexrgb("F3E1C0"))
    hills(c, 238, hexrgb("6CBF5A"), 2.0)
    c.save(path)


def video_jungle(path):
    c = Canvas(COVER_W, COVER_H)
    gradient(c, hexrgb("6BCB8B"), hexrgb("2E8B57"))
    for (x, h) in ((80, 150), (400, 170), (250, 120)):
        c.line(x, 270, x + 10, 270 - h, 14, hexrgb("8D6E63"))
        for k in range(6):
            a = math.radians(k * 60 + 15)
            tip = (x + 10 + 72 * math.cos(a), 270 - h + 36 * math.sin(a) + 14)
            c.polygon([(x + 10, 270 - h - 6), tip, (x + 10 + 40 * math.cos(a + 0.5), 270 - h + 20 * math.sin(a + 0.5) + 18)],
                      hexrgb("1B5E20"))
    # A monkey face in the middle.
    cx, cy, r = 240, 150, 58
    for side in (-1, 1):
        c.disc(cx + side * r * 0.95, cy, r * 0.3, hexrgb("795548"))
        c.disc(cx + side * r * 0.95, cy, r * 0.17, hexrgb("F0C8A0"))
    c.disc(cx, cy, r, hexrgb("795548"))
    c.disc(cx - r * 0.28, cy - r * 0.1, r * 0.36, hexrgb("F0C8A0"))
    c.disc(cx + r * 0.28, cy - r * 0.1, r * 0.36, hexrgb("F0C8A0"))
    c.disc(cx, cy + r * 0.32, r * 0.5, hexrgb("F0C8A0"))
    eyes_and_smile(c, cx, cy, r)
    c.save(path)


def preview(path):
    c = Canvas(COVER_W, COVER_H)
    gradient(c, hexrgb("E3F2FD"), hexrgb("FFFFFF"))
    # An open book with the lion on its right page.
    c.polygon([(60, 60), (238, 80), (238, 250), (60, 230)], hexrgb("FFFFFF"))
    c.polygon([(242, 80), (420, 60), (420, 230), (242, 250)], hexrgb("FFFFFF"))
    c.line(240, 78, 240, 252, 4, hexrgb("B0BEC5"))
    for k in range(5):
        c.line(85, 100 + k * 26, 215, 112 + k * 26, 5, hexrgb("90A4AE"))
    lion(c, 330, 155, 42)
    c.save(path)


# --- a home page background ----------------------------------------------------------------------

def seaside(path):
    c = Canvas(512, 345)
    gradient(c, hexrgb("7FC8F8"), hexrgb("DFF3FF"))
    sun(c, 420, 70, 30)
    clouds(c, ((110, 70, 22), (270, 50, 16)))
    # Sea, waves and sand.
    c.rect(0, 200, 512, 90, hexrgb("3C9BE0"))
    for row, y in enumerate((214, 236, 258)):
        for x in range(-20 + row * 18, 540, 60):
            c.ring(x, y, 14, 10, (255, 255, 255, 150), 1.6, 0.5)
    pts = [(0, 345)] + [(x, 290 + 10 * math.sin(x / 60.0)) for x in range(0, 528, 16)] + [(512, 345)]
    c.polygon(pts, hexrgb("F6DFA4"))
    # A sailing boat.
    c.polygon([(300, 196), (380, 196), (368, 212), (312, 212)], hexrgb("C8423B"))
    c.polygon([(338, 120), (338, 190), (380, 190)], WHITE)
    c.polygon([(334, 132), (334, 190), (304, 190)], hexrgb("FFD65C"))
    c.rect(335, 115, 3, 82, hexrgb("6D4C41"))
    c.save(path)


# --- faces ---------------------------------------------------------------------------------------

def face(path, skin, hair, backdrop, shirt, long_hair, glasses=False):
    size = 160
    c = Canvas(size, size)
    c.disc(80, 80, 80, hexrgb(backdrop))
    cx, cy, r = 80, 70, 36
    # Hair behind the head, long or short.
    if long_hair:
        c.round_rect(cx - r - 8, cy - r - 8, 2 * r + 16, 2 * r + 40, 34, hexrgb(hair))
    else:
        c.disc(cx, cy - 4, r + 6, hexrgb(hair))
    # Shoulders in a shirt.
    c.shape(lambda px, py: math.hypot(px - 80, py - 80) <= 79 and py >= 118 and abs(px - 80) <= 50 + (py - 118),
            hexrgb(shirt), (0, 110, 160, 160))
    c.rect(cx - 9, cy + r - 6, 18, 16, hexrgb(skin))
    for side in (-1, 1):
        c.disc(cx + side * r, cy + 2, 9, hexrgb(skin))
    c.disc(cx, cy, r, hexrgb(skin))
    # Fringe over the forehead.
    c.shape(lambda px, py: math.hypot(px - cx, py - cy) <= r + 2 and py < cy - r * 0.35 + 6 * math.sin(px / 7.0),
            hexrgb(hair), (cx - r - 3, cy - r - 3, cx + r + 3, cy))
    eyes_and_smile(c, cx, cy + 4, r)
    cheeks(c, cx, cy + 4, r)
    if glasses:
        for side in (-1, 1):
            c.ring(cx + side * r * 0.36, cy - 0.04 * r, 11, 8.5, INK)
        c.line(cx - 5, cy - 2, cx + 5, cy - 2, 2.5, INK)
    c.save(path)


PEOPLE = [
    # id, skin, hair, backdrop, shirt, long hair, glasses
    ("20001", "F6D2B8", "5B3A29", "FFD7E5", "EF6C8F", True, False),   # Mia
    ("20002", "E9B894", "2F2A28", "CDE8FF", "4A90E2", False, False),  # Leo
    ("20003", "F3CBA5", "D9A441", "FFE7B3", "F5A623", True, False),   # Ava
    ("20004", "C68E68", "1F1A18", "D5F2D0", "3BB273", False, False),  # Noah
    ("20005", "F8DCC6", "A0522D", "E6DBFF", "7B5EA7", True, False),   # Emma
    ("20006", "FAD9BF", "C9862C", "FFE0CC", "E8603C", False, False),  # Liam
    ("20007", "8D5A3B", "1A1412", "FFF1B8", "26A69A", True, False),   # Zoe
    ("30001", "F4D0B5", "8C5A3C", "D7EEF2", "37474F", True, True),    # the teacher
]


def main(out):
    os.makedirs(out, exist_ok=True)
    p = lambda name: os.path.join(out, name)
    cover_animals(p("701-cover.png"))
    cover_animals(p("701.png"))
    cover_colours(p("702-cover.png"))
    cover_colours(p("702.png"))
    cover_bear(p("703-cover.png"))
    cover_bear(p("703.png"))
    video_zoo(p("701-zoo.png"))
    video_farm(p("701-farm.png"))
    video_jungle(p("701-jungle.png"))
    preview(p("701-preview.png"))
    seaside(p("app-bg-day.png"))
    for person in PEOPLE:
        face(p("avatar-%s.png" % person[0]), *person[1:])


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
