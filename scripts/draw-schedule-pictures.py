#!/usr/bin/env python3
"""Draws the pictures of the teacher schedule window: title bar, icon buttons, row material icons,
student avatars and gender badges, the default cover. Standard library only; reuses the canvas of
draw-tool-pictures.py. Usage: draw-schedule-pictures.py OUTDIR   (OUTDIR is resources/images/class)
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

BLUE = hexrgb("598EEF")
BLUE_DARK = hexrgb("386FD3")
GREY = hexrgb("8A8A8A")
LIGHT_GREY = hexrgb("ABAAA9")
GREEN = hexrgb("3DB26B")
WHITE = (255, 255, 255, 255)
TEXT = hexrgb("525252")


def check(c, ox, oy, s, col, width):
    c.polyline([(ox + s * 0.18, oy + s * 0.52), (ox + s * 0.42, oy + s * 0.76), (ox + s * 0.84, oy + s * 0.26)], width, col)


def down_arrow(c, ox, oy, w, h, col, width):
    cx = ox + w / 2
    c.line(cx, oy + h * 0.12, cx, oy + h * 0.62, width, col)
    c.polygon([(cx - w * 0.32, oy + h * 0.45), (cx + w * 0.32, oy + h * 0.45), (cx, oy + h * 0.78)], col)
    c.line(ox + w * 0.12, oy + h * 0.9, ox + w * 0.88, oy + h * 0.9, width, col)


def material_icons(out):
    for name, col, kind in [
        ("material_ready", GREEN, "check"), ("material_need_download", BLUE, "arrow"),
        ("material_ready_overdue", LIGHT_GREY, "check"), ("material_download_overdue", LIGHT_GREY, "arrow"),
        ("material_ready_select", WHITE, "check"), ("mater_download_select", WHITE, "arrow"),
    ]:
        c = Canvas(14, 14)
        if kind == "check":
            c.ring(7, 7, 6.6, 5.4, col)
            check(c, 2.5, 2.5, 9, col, 1.6)
        else:
            down_arrow(c, 1, 0.5, 12, 13, col, 1.6)
        c.save(os.path.join(out, name + ".png"))


def icon_pair(out, name, w, h, draw):
    for suffix, col in (("", GREY), ("_hover", BLUE)):
        c = Canvas(w, h)
        draw(c, w, h, col)
        c.save(os.path.join(out, name + suffix + ".png"))


def draw_refresh(c, w, h, col):
    cx, cy, r = w / 2, h / 2, min(w, h) / 2 - 2
    pts = [(cx + r * math.cos(math.radians(a)), cy + r * math.sin(math.radians(a))) for a in range(-60, 241, 10)]
    c.polyline(pts, 1.8, col)
    ex, ey = pts[0]
    c.polygon([(ex - 3.5, ey - 1), (ex + 2, ey - 3.5), (ex + 1.5, ey + 2.5)], col)


def draw_help(c, w, h, col):
    cx, cy = w / 2, h / 2
    c.ring(cx, cy, min(w, h) / 2 - 0.5, min(w, h) / 2 - 2, col)
    pts = [(cx + 2.6 * math.cos(math.radians(a)), cy - 2.2 + 2.6 * math.sin(math.radians(a))) for a in range(180, 451, 15)]
    c.polyline(pts + [(cx, cy + 1.8)], 1.5, col)
    c.disc(cx, cy + 4, 0.9, col)


def draw_bell(c, w, h, col):
    cx = w / 2
    c.polygon([(cx - 5, h - 4), (cx - 4, 7), (cx - 2, 3.5), (cx + 2, 3.5), (cx + 4, 7), (cx + 5, h - 4)], col)
    c.rect(1, h - 4.5, w - 2, 1.6, col)
    c.disc(cx, h - 1.8, 1.5, col)
    c.disc(cx, 2.5, 1.2, col)


def draw_gear(c, w, h, col):
    cx, cy = w / 2, h / 2
    for k in range(8):
        a = math.radians(k * 45)
        c.line(cx + 4.5 * math.cos(a), cy + 4.5 * math.sin(a), cx + 7 * math.cos(a), cy + 7 * math.sin(a), 2.4, col)
    c.ring(cx, cy, 5.4, 2.0, col)


def draw_download(c, w, h, col):
    down_arrow(c, 1, 1, w - 2, h - 2, col, 1.8)


def minimise_sprite(out):
    c = Canvas(60, 20)
    for i, bg in enumerate((None, (0, 0, 0, 30), (0, 0, 0, 60))):
        if bg:
            c.round_rect(i * 20, 0, 20, 20, 3, bg)
        c.line(i * 20 + 5, 10, i * 20 + 15, 10, 2, TEXT)
    c.save(os.path.join(out, "btn_min.png"))


def logo(out):
    c = Canvas(283, 30)
    c.round_rect(0, 1, 28, 28, 7, BLUE)
    c.ring(14, 12, 6.5, 3.5, WHITE)
    c.line(8.5, 12, 8.5, 25, 3, WHITE)
    for i, width in enumerate((120, 90)):
        c.round_rect(38, 6 + i * 11, width, 6, 3, BLUE if i == 0 else hexrgb("A8C7FD"))
    c.save(os.path.join(out, "teacher_logo.png"))


def person(c, size, skin, hair, body, girl):
    cx = size / 2
    c.disc(cx, size * 0.5, size * 0.5, hexrgb("E8F0FD"))
    c.shape(lambda x, y: (x - cx) ** 2 / (size * 0.34) ** 2 + (y - size * 1.02) ** 2 / (size * 0.3) ** 2 <= 1
            and (x - cx) ** 2 + (y - size * 0.5) ** 2 <= (size * 0.5) ** 2, body)
    if girl:
        c.disc(cx, size * 0.42, size * 0.27, hair)
        c.rect(cx - size * 0.27, size * 0.42, size * 0.54, size * 0.26, hair)
    c.disc(cx, size * 0.44, size * 0.2, skin)
    if not girl:
        c.shape(lambda x, y: (x - cx) ** 2 + (y - size * 0.4) ** 2 <= (size * 0.22) ** 2 and y < size * 0.34, hair)
    c.disc(cx - size * 0.07, size * 0.45, size * 0.025, TEXT)
    c.disc(cx + size * 0.07, size * 0.45, size * 0.025, TEXT)


def avatars(out):
    skin = hexrgb("F6D2B5")
    for name, hair, body, girl in (("boy", hexrgb("5A4030"), BLUE, False), ("girl", hexrgb("7A4A2A"), hexrgb("F07CA0"), True)):
        c = Canvas(48, 48)
        person(c, 48, skin, hair, body, girl)
        c.save(os.path.join(out, name + ".png"))
    c = Canvas(30, 30)
    person(c, 30, skin, hexrgb("404040"), GREY, False)
    c.save(os.path.join(out, "default_chathead.png"))
    for name, col, girl in (("icon_boy", BLUE, False), ("icon_girl", hexrgb("F07CA0"), True)):
        c = Canvas(14, 14)
        c.disc(7, 7, 7, col)
        if girl:
            c.ring(7, 5.5, 2.8, 1.6, WHITE)
            c.line(7, 8.3, 7, 12, 1.3, WHITE)
            c.line(5.2, 10.3, 8.8, 10.3, 1.3, WHITE)
        else:
            c.ring(6, 8, 2.8, 1.6, WHITE)
            c.line(8, 6, 11, 3, 1.3, WHITE)
            c.polyline([(8.6, 3), (11, 3), (11, 5.4)], 1.3, WHITE)
        c.save(os.path.join(out, name + ".png"))


def cover(out):
    c = Canvas(160, 120)
    c.round_rect(0, 0, 160, 120, 8, hexrgb("DCE7FB"))
    c.polygon([(40, 30), (80, 38), (80, 95), (40, 87)], WHITE)
    c.polygon([(80, 38), (120, 30), (120, 87), (80, 95)], hexrgb("F4F7FE"))
    c.line(80, 38, 80, 95, 2, BLUE)
    for i in range(4):
        c.line(47, 45 + i * 10, 73, 50 + i * 10, 1.5, hexrgb("A8C7FD"))
        c.line(87, 50 + i * 10, 113, 45 + i * 10, 1.5, hexrgb("A8C7FD"))
    c.save(os.path.join(out, "courses_cover.png"))


def main(out):
    material_icons(out)
    icon_pair(out, "upClassImg", 16, 16, draw_refresh)
    icon_pair(out, "help_center", 14, 16, draw_help)
    icon_pair(out, "msgAlert", 14, 16, draw_bell)
    icon_pair(out, "icon_setting", 15, 16, draw_gear)
    icon_pair(out, "icon_dow", 17, 16, draw_download)
    minimise_sprite(out)
    logo(out)
    avatars(out)
    cover(out)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "resources/images/class")
