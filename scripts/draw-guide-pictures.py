#!/usr/bin/env python3
"""Draws the pictures of the home page banner, the first-use guide's speech panel, the lesson step flags, the web
window's back button and the window logo.
Standard library only; reuses the canvas of draw-tool-pictures.py.
Usage: draw-guide-pictures.py OUTDIR   (OUTDIR is resources/images/class)
"""
import importlib.util
import math
import os
import sys

_here = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location("tool_pictures", os.path.join(_here, "draw-tool-pictures.py"))
_tools = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(_tools)
Canvas, hexrgb = _tools.Canvas, _tools.hexrgb

WHITE = (255, 255, 255, 255)
ORANGE = hexrgb("FF6A03")
YELLOW = hexrgb("FFE149")
BLUE = hexrgb("598EEF")
GREEN = hexrgb("3CC07A")
GREY = hexrgb("525252")


def gradient(c, top, bottom):
    for y in range(c.h):
        t = y / max(1, c.h - 1)
        col = bytes(int(round(top[k] + (bottom[k] - top[k]) * t)) for k in range(3)) + b"\xff"
        row = col * c.w
        c.px[y * c.w * 4:(y + 1) * c.w * 4] = row


def star(c, cx, cy, r_out, r_in, col):
    pts = []
    for k in range(10):
        r = r_out if k % 2 == 0 else r_in
        a = math.radians(-90 + k * 36)
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    c.polygon(pts, col)


def banner(out, number, top, bottom, draw):
    c = Canvas(284, 378)
    gradient(c, hexrgb(top), hexrgb(bottom))
    draw(c)
    c.save(os.path.join(out, "minor", "banner%d.png" % number))


def banner_letters(c):
    # Three blocks, as in a spelling game.
    for i, col in enumerate(("FF8A65", "4FC3F7", "AED581")):
        c.round_rect(40 + i * 70, 220, 60, 60, 10, hexrgb(col))
        c.round_rect(52 + i * 70, 232, 36, 36, 6, (255, 255, 255, 140))
    c.disc(142, 120, 50, (255, 255, 255, 120))


def banner_stars(c):
    c.disc(200, 90, 38, hexrgb("F8F1C8"))
    c.disc(216, 78, 34, hexrgb("2B3A6B"))
    for x, y, r in ((60, 80, 14), (120, 150, 10), (90, 250, 16), (220, 260, 12), (160, 320, 9)):
        star(c, x, y, r, r * 0.45, hexrgb("FFE082"))


def banner_notes(c):
    for x, y in ((80, 150), (180, 230)):
        c.disc(x, y + 60, 20, WHITE)
        c.rect(x + 14, y - 40, 6, 100, WHITE)
        c.polygon([(x + 14, y - 40), (x + 60, y - 20), (x + 60, y - 4), (x + 20, y - 22)], WHITE)


def banner_family(c):
    c.disc(100, 170, 34, hexrgb("FFCCBC"))
    c.round_rect(60, 205, 80, 110, 30, hexrgb("FF8A65"))
    c.disc(190, 215, 24, hexrgb("FFCCBC"))
    c.round_rect(162, 240, 56, 75, 22, hexrgb("4FC3F7"))
    c.disc(142, 100, 16, hexrgb("FF5252"))
    c.disc(160, 100, 16, hexrgb("FF5252"))
    c.polygon([(128, 106), (174, 106), (151, 134)], hexrgb("FF5252"))


def guide_panel(out):
    c = Canvas(543, 204)
    # The speech panel with its pointer towards the guide character.
    c.round_rect(118, 100, 417, 102, 18, (255, 255, 255, 250))
    c.polygon([(118, 140), (100, 150), (118, 162)], (255, 255, 255, 250))
    c.round_rect(118, 100, 417, 6, 3, YELLOW)
    # The guide character: a round face with a cap.
    c.disc(55, 140, 48, hexrgb("FFD54F"))
    c.disc(38, 130, 6, GREY)
    c.disc(72, 130, 6, GREY)
    c.ring(55, 150, 18, 14, GREY, 1.0, 0.6)
    c.rect(32, 142, 46, 8, hexrgb("FFD54F"))
    c.polygon([(10, 112), (55, 72), (100, 112)], ORANGE)
    c.disc(55, 72, 8, ORANGE)
    c.save(os.path.join(out, "guid.png"))


def flags(out):
    c = Canvas(23, 19)
    c.disc(11.5, 9.5, 9, GREEN)
    c.polyline([(7, 10), (10.5, 13.5), (16.5, 6)], 2.2, WHITE)
    c.save(os.path.join(out, "studay", "complete.png"))
    c = Canvas(11, 11)
    c.disc(5.5, 5.5, 5, ORANGE)
    c.save(os.path.join(out, "studay", "unfinished.png"))
    c = Canvas(36, 24)
    c.round_rect(1, 3, 34, 18, 9, BLUE)
    for k in range(3):
        c.disc(11 + k * 7, 12, 2.2, WHITE)
    c.save(os.path.join(out, "studay", "ingeneration.png"))


def back_buttons(out):
    for name, back, col in (("back_normal.png", hexrgb("F2F2F2"), GREY), ("back_hover.png", BLUE, WHITE)):
        c = Canvas(32, 32)
        c.disc(16, 16, 15.5, back)
        c.polyline([(18.5, 9), (11.5, 16), (18.5, 23)], 2.6, col)
        c.save(os.path.join(out, name))


def logo(out):
    c = Canvas(64, 64)
    c.round_rect(2, 2, 60, 60, 14, ORANGE)
    c.ring(30, 30, 14, 8, WHITE)
    c.rect(16, 30, 6, 24, WHITE)
    c.save(os.path.join(out, "icon_logo.png"))


def main(out):
    os.makedirs(os.path.join(out, "minor"), exist_ok=True)
    os.makedirs(os.path.join(out, "studay"), exist_ok=True)
    flags(out)
    back_buttons(out)
    logo(out)
    guide_panel(out)
    banner(out, 1, "FFE0B2", "FFAB91", banner_letters)
    banner(out, 2, "1A2755", "3A4D8F", banner_stars)
    banner(out, 3, "80DEEA", "4DB6AC", banner_notes)
    banner(out, 4, "FFF9C4", "C5E1A5", banner_family)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "resources/images/class")
