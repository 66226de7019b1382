#!/usr/bin/env python3
"""Draws the student home page's pictures: the day and night backgrounds, the name plate, its default picture
and the tool bar's round buttons (device check, refresh, help, settings), each with a hover picture.
Standard library only; reuses the canvas of draw-tool-pictures.py.
Usage: draw-home-pictures.py OUTDIR   (OUTDIR is resources/images/class)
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
BLUE = hexrgb("598EEF")
ORANGE = hexrgb("F5A623")


def gradient(c, top, bottom):
    for y in range(c.h):
        t = y / max(1, c.h - 1)
        col = bytes(int(round(top[k] + (bottom[k] - top[k]) * t)) for k in range(3)) + b"\xff"
        for x in range(c.w):
            i = (y * c.w + x) * 4
            c.px[i:i + 4] = col


def hills(c, base, col, phase):
    pts = [(0, c.h)]
    for x in range(0, c.w + 16, 16):
        pts.append((x, base + 18 * math.sin(x / 70.0 + phase)))
    pts.append((c.w, c.h))
    c.polygon(pts, col)


def background(out, name, day):
    c = Canvas(512, 345)
    if day:
        gradient(c, hexrgb("8FD3FF"), hexrgb("E8F7FF"))
        c.disc(430, 70, 30, hexrgb("FFD65C"))
        for cx, cy in ((120, 80), (260, 55)):
            for dx, r in ((-18, 14), (0, 20), (18, 14)):
                c.disc(cx + dx, cy, r, (255, 255, 255, 230))
        hills(c, 270, hexrgb("9BD67A"), 0.0)
        hills(c, 300, hexrgb("6CBF5A"), 2.0)
    else:
        gradient(c, hexrgb("14204A"), hexrgb("3A4D8F"))
        c.disc(420, 75, 28, hexrgb("F8F1C8"))
        c.disc(432, 66, 24, hexrgb("1A2755"))
        for k in range(40):
            x, y = (k * 97) % 512, (k * 53) % 200
            c.disc(x + 0.5, y + 0.5, 1.2, (255, 255, 230, 220))
        hills(c, 270, hexrgb("2B3A6B"), 0.0)
        hills(c, 300, hexrgb("1F2B52"), 2.0)
    c.save(os.path.join(out, name))


def name_plate(out):
    c = Canvas(291, 75)
    c.round_rect(0, 4, 290, 68, 34, (255, 255, 255, 215))
    c.save(os.path.join(out, "studentnamebg.png"))


def draw_device(c, col):
    c.round_rect(9, 10, 18, 13, 2, col)
    c.round_rect(11, 12, 14, 9, 1, WHITE)
    c.rect(16, 23, 4, 3, col)
    c.rect(12, 26, 12, 2, col)


def draw_refresh(c, col):
    cx, cy, r = 18, 18, 8
    pts = [(cx + r * math.cos(math.radians(a)), cy + r * math.sin(math.radians(a))) for a in range(-60, 241, 10)]
    c.polyline(pts, 2.4, col)
    ex, ey = pts[0]
    c.polygon([(ex - 5, ey - 1.5), (ex + 3, ey - 5), (ex + 2, ey + 3.5)], col)


def draw_help(c, col):
    cx, cy = 18, 18
    pts = [(cx + 4 * math.cos(math.radians(a)), cy - 3 + 4 * math.sin(math.radians(a))) for a in range(180, 451, 15)]
    c.polyline(pts + [(cx, cy + 3)], 2.4, col)
    c.disc(cx, cy + 8, 1.6, col)


def draw_setting(c, col):
    cx, cy = 18, 18
    for k in range(8):
        a = math.radians(k * 45)
        c.line(cx + 6 * math.cos(a), cy + 6 * math.sin(a), cx + 10 * math.cos(a), cy + 10 * math.sin(a), 3.4, col)
    c.ring(cx, cy, 7.5, 3.0, col)


def tool_button(out, name, draw):
    for suffix, back, col in (("", WHITE, BLUE), ("hover", BLUE, WHITE)):
        c = Canvas(36, 36)
        c.disc(18, 18, 17.5, back)
        draw(c, col)
        c.save(os.path.join(out, name + suffix + ".png"))


def default_head(out):
    """The name plate's picture until the student's own arrives: a smiling child, not a grey outline."""
    c = Canvas(68, 68)
    c.disc(34, 34, 33, hexrgb("D6ECFF"))
    c.shape(lambda x, y: (x - 34) ** 2 + (y - 34) ** 2 <= 33 ** 2 and y >= 52 and abs(x - 34) <= 18 + (y - 52),
            BLUE, (0, 48, 68, 68))
    c.disc(34, 29, 17, hexrgb("5B3A29"))
    c.rect(31, 40, 6, 10, hexrgb("F6D2B8"))
    c.disc(34, 32, 14, hexrgb("F6D2B8"))
    c.shape(lambda x, y: (x - 34) ** 2 + (y - 31) ** 2 <= 15 ** 2 and y < 24 + 2 * math.sin(x / 3.0),
            hexrgb("5B3A29"), (18, 14, 50, 30))
    for side in (-1, 1):
        c.disc(34 + side * 5, 32, 1.8, hexrgb("3B3030"))
        c.disc(34 + side * 8.5, 36, 2.2, (255, 120, 130, 110))
    c.polyline([(34 + 4.5 * math.cos(math.radians(a)), 36 + 3 * math.sin(math.radians(a))) for a in range(20, 161, 20)],
               1.4, hexrgb("3B3030"))
    c.save(os.path.join(out, "default_head_home.png"))


def main(out):
    default_head(out)
    background(out, "maindaybg.png", True)
    background(out, "mainnightbg.png", False)
    name_plate(out)
    tool_button(out, "maindevice", draw_device)
    tool_button(out, "mainrefresh", draw_refresh)
    tool_button(out, "mainhelp", draw_help)
    tool_button(out, "mainsetting", draw_setting)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "resources/images/class")
