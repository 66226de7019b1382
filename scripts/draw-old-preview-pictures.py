#!/usr/bin/env python3
"""Draws the pictures of the old lesson preview window: its backgrounds and cards, the five tab icons (normal and
selected), the voice-clip tiles, the video cover and its frames. Its title plate, banner and badges carry words:
tools/framepictures draws those.

Standard library only. Usage: draw-old-preview-pictures.py IMAGESDIR   (IMAGESDIR is resources/images)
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

WHITE = (255, 255, 255, 255)
TEAL, TEAL_DARK, TEAL_PALE = hexrgb("26a5b9"), hexrgb("1b7f8f"), hexrgb("dff3f6")
SUN, SUN_DARK = hexrgb("ffc93c"), hexrgb("f0a500")
ORANGE, CORAL, PINK = hexrgb("ff8a3d"), hexrgb("ff6b6b"), hexrgb("ff9ecb")
GREEN, GRASS = hexrgb("6cc551"), hexrgb("8ad96b")
PURPLE, BLUE = hexrgb("8e7cf0"), hexrgb("4aa8ff")
CREAM, INK, GREY = hexrgb("fff8ec"), hexrgb("3d4a5c"), hexrgb("9aa7b4")

# The selected colour of each tab; the unselected icon is grey-blue on a pale plate.
TAB_COLOURS = {"courseoverview": ORANGE, "teachingmaterial": GREEN, "audiocontent": PURPLE,
               "videocontent": CORAL, "classmaterial": BLUE}


def with_alpha(rgba, alpha):
    return rgba[:3] + (alpha,)


def fill(c, x0, y0, x1, y1, rgba):
    """An axis-aligned block on whole pixels: a straight copy when opaque, a blend otherwise. The Canvas's own
    sampled shapes are too slow for the large backgrounds."""
    x0, y0, x1, y1 = max(0, int(x0)), max(0, int(y0)), min(c.w, int(x1)), min(c.h, int(y1))
    if x1 <= x0 or y1 <= y0:
        return
    if rgba[3] == 255:
        row = bytes(rgba) * (x1 - x0)
        for y in range(y0, y1):
            c.px[(y * c.w + x0) * 4:(y * c.w + x1) * 4] = row
        return
    for y in range(y0, y1):
        for x in range(x0, x1):
            c.blend(x, y, rgba, 1.0)


def clear(c, x0, y0, x1, y1):
    row = bytes(4 * (x1 - x0))
    for y in range(y0, y1):
        c.px[(y * c.w + x0) * 4:(y * c.w + x1) * 4] = row


def card(c, x, y, w, h, r, rgba):
    """A rounded rectangle on whole pixels: the body filled directly, only the corners sampled."""
    fill(c, x, y + r, x + w, y + h - r, rgba)
    fill(c, x + r, y, x + w - r, y + r, rgba)
    fill(c, x + r, y + h - r, x + w - r, y + h, rgba)
    for cx, cy, bx, by in ((x + r, y + r, x, y), (x + w - r, y + r, x + w - r, y),
                           (x + r, y + h - r, x, y + h - r), (x + w - r, y + h - r, x + w - r, y + h - r)):
        c.shape(lambda px, py, cx=cx, cy=cy: (px - cx) ** 2 + (py - cy) ** 2 <= r * r, rgba, (bx, by, bx + r, by + r))


def gradient(c, x0, y0, x1, y1, top, bottom):
    for y in range(y0, y1):
        t = (y - y0) / max(1, y1 - y0 - 1)
        fill(c, x0, y, x1, y + 1, tuple(int(round(a + (b - a) * t)) for a, b in zip(top, bottom)))


def star(c, cx, cy, r, rgba):
    pts = []
    for i in range(10):
        a = math.radians(-90 + i * 36)
        rr = r if i % 2 == 0 else r * 0.45
        pts.append((cx + rr * math.cos(a), cy + rr * math.sin(a)))
    c.polygon(pts, rgba)


def cloud(c, cx, cy, s, rgba):
    for dx, dy, r in ((-1.1, 0.2, 0.7), (0, -0.25, 0.95), (1.1, 0.2, 0.7)):
        c.disc(cx + dx * s, cy + dy * s, r * s, rgba)
    c.round_rect(cx - 1.7 * s, cy, 3.4 * s, 0.9 * s, 0.45 * s, rgba)


# Symbols, drawn centred on (cx, cy) at scale s (about half their height).
def sym_book(c, cx, cy, s, col, page=WHITE):
    c.polygon([(cx - 1.9 * s, cy - 1.1 * s), (cx, cy - 0.7 * s), (cx, cy + 1.3 * s), (cx - 1.9 * s, cy + 0.9 * s)], col)
    c.polygon([(cx + 1.9 * s, cy - 1.1 * s), (cx, cy - 0.7 * s), (cx, cy + 1.3 * s), (cx + 1.9 * s, cy + 0.9 * s)], col)
    for k in (0, 1, 2):
        y = cy - 0.45 * s + k * 0.45 * s
        c.line(cx - 1.55 * s, y - 0.12 * s, cx - 0.35 * s, y + 0.1 * s, max(1.2, 0.1 * s), page)
        c.line(cx + 0.35 * s, y + 0.1 * s, cx + 1.55 * s, y - 0.12 * s, max(1.2, 0.1 * s), page)


def sym_list(c, cx, cy, s, col, _page=WHITE):
    for k in (-1, 0, 1):
        y = cy + k * 0.75 * s
        c.disc(cx - 1.3 * s, y, 0.28 * s, col)
        c.round_rect(cx - 0.8 * s, y - 0.2 * s, 2.3 * s, 0.4 * s, 0.2 * s, col)


def sym_headphones(c, cx, cy, s, col, _page=WHITE):
    arc = [(cx + 1.35 * s * math.cos(math.radians(a)), cy + 0.2 * s + 1.35 * s * math.sin(math.radians(a)))
           for a in range(180, 361, 10)]
    c.polyline(arc, 0.3 * s, col)
    c.round_rect(cx - 1.75 * s, cy + 0.1 * s, 0.75 * s, 1.2 * s, 0.3 * s, col)
    c.round_rect(cx + 1.0 * s, cy + 0.1 * s, 0.75 * s, 1.2 * s, 0.3 * s, col)


def sym_film(c, cx, cy, s, col, page=WHITE):
    c.round_rect(cx - 1.8 * s, cy - 1.2 * s, 3.6 * s, 2.4 * s, 0.3 * s, col)
    for k in range(5):
        x = cx - 1.45 * s + k * 0.7 * s
        c.rect(x, cy - 1.05 * s, 0.3 * s, 0.25 * s, page)
        c.rect(x, cy + 0.8 * s, 0.3 * s, 0.25 * s, page)
    c.polygon([(cx - 0.35 * s, cy - 0.5 * s), (cx - 0.35 * s, cy + 0.5 * s), (cx + 0.5 * s, cy)], page)


def sym_pages(c, cx, cy, s, col, page=WHITE):
    for k, alpha in ((2, 110), (1, 170), (0, 255)):
        x, y = cx - 1.1 * s + k * 0.3 * s, cy - 1.3 * s - k * 0.25 * s
        c.round_rect(x, y, 2.0 * s, 2.5 * s, 0.2 * s, with_alpha(col, alpha))
    for k in range(3):
        c.rect(cx - 0.8 * s, cy - 0.7 * s + k * 0.5 * s, 1.4 * s, 0.16 * s, page)


TAB_SYMBOLS = {"courseoverview": sym_list, "teachingmaterial": sym_book, "audiocontent": sym_headphones,
               "videocontent": sym_film, "classmaterial": sym_pages}


def main_background(path):
    c = Canvas(1024, 690)
    gradient(c, 0, 0, 1024, 690, hexrgb("8fd8f5"), hexrgb("e6f7ff"))
    c.disc(930, 80, 46, SUN)  # the sun
    c.ring(930, 80, 60, 54, hexrgb("ffe9a8"))
    for cx, cy, s in ((140, 90, 34), (520, 55, 24), (760, 150, 28)):
        cloud(c, cx, cy, s, hexrgb("fbfeff"))
    for k in range(14):  # little stars scattered over the sky
        star(c, 40 + k * 71 + (k % 3) * 11, 190 + (k * 37) % 90, 5 + k % 3, with_alpha(WHITE, 200))
    for k in range(9):  # rolling hills
        c.disc(k * 128 + 40, 700, 90 + (k % 2) * 30, with_alpha(GRASS, 255))
    fill(c, 0, 660, 1024, 690, GREEN)
    for k in range(12):  # flowers
        x = 30 + k * 86
        c.line(x, 672, x, 660, 2, hexrgb("3f9a35"))
        colour = (PINK, SUN, CORAL)[k % 3]
        for a in range(0, 360, 72):
            c.disc(x + 5 * math.cos(math.radians(a)), 656 + 5 * math.sin(math.radians(a)), 3.5, colour)
        c.disc(x, 656, 2.5, WHITE)
    c.save(path)


def sub_background(path):
    c = Canvas(826, 591)
    card(c, 0, 0, 826, 591, 24, with_alpha(WHITE, 110))
    card(c, 8, 8, 810, 575, 18, CREAM)
    for k in range(6):  # soft dots along the bottom edge
        c.disc(60 + k * 140, 560, 7, with_alpha(SUN, 90))
    c.save(path)


def overview_card(path):
    c = Canvas(762, 564)
    card(c, 0, 4, 762, 560, 22, with_alpha(TEAL_DARK, 60))  # shadow
    card(c, 0, 0, 762, 558, 22, TEAL)
    card(c, 6, 6, 750, 546, 18, WHITE)
    for y in range(70, 540, 40):  # faint ruled lines like an exercise book
        fill(c, 30, y, 732, y + 1, with_alpha(TEAL_PALE, 255))
    star(c, 34, 34, 12, SUN)
    star(c, 728, 528, 10, with_alpha(PINK, 220))
    c.save(path)


def material_card(path):
    c = Canvas(786, 534)
    card(c, 0, 4, 786, 530, 22, with_alpha(TEAL_DARK, 60))
    card(c, 0, 0, 786, 528, 22, TEAL)
    card(c, 6, 70, 774, 452, 16, WHITE)  # the page area below the top band
    fill(c, 6, 70, 780, 90, WHITE)
    fill(c, 6, 466, 780, 506, TEAL_PALE)  # the bottom bar
    card(c, 6, 490, 774, 32, 16, TEAL_PALE)
    for k in range(5):  # bunting along the top band
        x = 40 + k * 160
        c.polygon([(x, 14), (x + 40, 14), (x + 20, 44)], (SUN, ORANGE, PINK, GRASS, WHITE)[k])
        c.line(x - 20, 14, x + 60, 14, 2, with_alpha(WHITE, 200))
    c.save(path)


def tab_icon(path, kind, selected):
    c = Canvas(160, 100)
    colour = TAB_COLOURS[kind]
    if selected:
        c.round_rect(6, 8, 148, 88, 20, with_alpha(colour, 90))
        c.round_rect(6, 4, 148, 88, 20, colour)
        star(c, 138, 18, 7, with_alpha(WHITE, 220))
        TAB_SYMBOLS[kind](c, 80, 48, 20, WHITE, colour)
    else:
        c.round_rect(6, 4, 148, 88, 20, hexrgb("eef4f8"))
        c.round_rect(6, 4, 148, 88, 20, with_alpha(GREY, 50))
        c.round_rect(8, 6, 144, 84, 18, hexrgb("f7fafc"))
        TAB_SYMBOLS[kind](c, 80, 48, 20, GREY, hexrgb("f7fafc"))
    c.save(path)


def radio_tile(path, playing):
    c = Canvas(195, 172)
    plate = PURPLE if playing else hexrgb("b9aef7")
    c.round_rect(4, 8, 187, 160, 26, with_alpha(hexrgb("5b4bc4"), 80))
    c.round_rect(4, 4, 187, 160, 26, plate)
    c.round_rect(12, 12, 171, 144, 20, with_alpha(WHITE, 60))
    for k, x in enumerate((30, 165)):  # music notes in the corners
        c.disc(x, 140, 6, WHITE)
        c.line(x + 5, 140, x + 5, 118, 2.4, WHITE)
        c.line(x + 5, 118, x + 12, 122, 2.4, WHITE)
    c.disc(97.5, 80, 48, WHITE)
    if playing:
        for k, h in enumerate((18, 34, 48, 34, 18)):  # sound bars
            x = 97.5 - 28 + k * 14
            c.round_rect(x - 4, 80 - h / 2, 8, h, 4, (SUN_DARK, ORANGE, CORAL, ORANGE, SUN_DARK)[k])
    else:
        c.polygon([(86, 58), (86, 102), (120, 80)], PURPLE)
    c.save(path)


def video_cover(path):
    c = Canvas(168, 128)
    gradient(c, 0, 0, 168, 128, hexrgb("6b7785"), hexrgb("3f4852"))
    fill(c, 0, 0, 168, 16, hexrgb("2b3138"))
    fill(c, 0, 112, 168, 128, hexrgb("2b3138"))
    for k in range(10):  # sprocket holes
        fill(c, 6 + k * 16, 5, 14 + k * 16, 11, hexrgb("aab4be"))
        fill(c, 6 + k * 16, 117, 14 + k * 16, 123, hexrgb("aab4be"))
    c.disc(122, 40, 10, hexrgb("c5ccd3"))  # a hill-and-sun landscape, greyed
    c.polygon([(20, 104), (62, 50), (100, 104)], hexrgb("8d98a4"))
    c.polygon([(70, 104), (108, 64), (150, 104)], hexrgb("a3adb7"))
    c.save(path)


def video_frame(path, current):
    c = Canvas(198, 182)
    border = ORANGE if current else hexrgb("d7e3ea")
    c.round_rect(0, 4, 198, 178, 18, with_alpha(INK, 60))
    c.round_rect(0, 0, 198, 178, 18, border)
    if current:
        c.round_rect(7, 8, 184, 166, 14, SUN)
    # The cover shows through this window, placed exactly where the item puts its picture.
    clear(c, 15, 16, 183, 144)
    bar = ORANGE if current else TEAL
    c.disc(99, 160, 13, WHITE)
    c.disc(99, 160, 11, bar)
    c.polygon([(95, 153), (95, 167), (106, 160)], WHITE)
    for x in (40, 158):
        c.disc(x, 160, 3.5, with_alpha(WHITE, 220))
    c.save(path)


def main(out):
    old = os.path.join(out, "oldpreview")
    main_background(os.path.join(old, "mainbg.png"))
    sub_background(os.path.join(old, "subbg.png"))
    overview_card(os.path.join(old, "itembg1.png"))
    material_card(os.path.join(old, "itembg2.png"))
    for kind in TAB_COLOURS:
        tab_icon(os.path.join(old, kind + ".png"), kind, False)
        tab_icon(os.path.join(old, kind + "hover.png"), kind, True)
    radio_tile(os.path.join(old, "radiostop.png"), False)
    radio_tile(os.path.join(old, "radioplaying.png"), True)
    video_cover(os.path.join(old, "videocover.png"))
    video_frame(os.path.join(old, "videoplay.png"), False)
    video_frame(os.path.join(old, "currentvideo.png"), True)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "resources", "images"))
