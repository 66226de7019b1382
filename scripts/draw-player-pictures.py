#!/usr/bin/env python3
"""Draws the pictures of the micro-class window, the video players, the material viewer and the
parent check: play and tool-bar buttons, the slider handle, zoom buttons, the keypad and its frame.

Standard library only. Usage: draw-player-pictures.py IMAGESDIR   (IMAGESDIR is resources/images)
"""
import importlib.util
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
module_spec = importlib.util.spec_from_file_location("tools", os.path.join(HERE, "draw-tool-pictures.py"))
tools = importlib.util.module_from_spec(module_spec)
module_spec.loader.exec_module(tools)
Canvas, hexrgb = tools.Canvas, tools.hexrgb

WHITE = (255, 255, 255, 255)
ORANGE, ORANGE_DARK = hexrgb("ff6200"), hexrgb("e05400")
CORAL, CORAL_DARK = hexrgb("eb6968"), hexrgb("c94f4e")
GREY, DARK = hexrgb("8a8a8a"), hexrgb("4a4a4a")


def gradient(w, h, top, bottom):
    """A vertical gradient, filled row by row (no sampling: flat colour per row)."""
    c = Canvas(w, h)
    for y in range(h):
        t = y / max(1, h - 1)
        row = bytes(int(round(a + (b - a) * t)) for a, b in zip(top, bottom))
        c.px[y * w * 4:(y + 1) * w * 4] = row * w
    return c


def play_button(path, back):
    c = Canvas(100, 99)
    c.disc(50, 49.5, 47, (0, 0, 0, 60))
    c.disc(50, 49.5, 44, back)
    c.polygon([(40, 30), (40, 69), (71, 49.5)], WHITE)
    c.save(path)


def tool_play(path, playing):
    c = Canvas(22, 26)
    if playing:  # shows pause
        c.round_rect(4, 4, 5, 18, 1.5, WHITE)
        c.round_rect(13, 4, 5, 18, 1.5, WHITE)
    else:
        c.polygon([(4, 3), (4, 23), (20, 13)], WHITE)
    c.save(path)


def full_screen(path, enter):
    c = Canvas(28, 28)
    for sx, sy in ((1, 1), (-1, 1), (1, -1), (-1, -1)):
        cx, cy = 14 + sx * 9, 14 + sy * 9
        if enter:  # corners pointing out
            c.polyline([(cx, cy - sy * 6), (cx, cy), (cx - sx * 6, cy)], 2.4, WHITE)
        else:  # corners pointing in
            ix, iy = 14 + sx * 4, 14 + sy * 4
            c.polyline([(ix, iy + sy * 6), (ix, iy), (ix + sx * 6, iy)], 2.4, WHITE)
    c.save(path)


def zoom(path, kind, col):
    c = Canvas(26, 26)
    c.ring(11, 11, 8, 5.8, col)
    c.line(16.5, 16.5, 23, 23, 3, col)
    if kind in ("in", "out"):
        c.line(7.5, 11, 14.5, 11, 2, col)
    if kind == "in":
        c.line(11, 7.5, 11, 14.5, 2, col)
    if kind == "reset":
        c.disc(11, 11, 2, col)
    c.save(path)


SEGMENTS = {  # seven segments a..g of each digit
    0: "abcdef", 1: "bc", 2: "abged", 3: "abgcd", 4: "fgbc", 5: "afgcd", 6: "afgedc", 7: "abc", 8: "abcdefg",
    9: "abcdfg"}


def digit(c, d, x, y, w, h, width, col):
    pts = {"a": ((x, y), (x + w, y)), "b": ((x + w, y), (x + w, y + h / 2)), "c": ((x + w, y + h / 2), (x + w, y + h)),
           "d": ((x, y + h), (x + w, y + h)), "e": ((x, y + h / 2), (x, y + h)), "f": ((x, y), (x, y + h / 2)),
           "g": ((x, y + h / 2), (x + w, y + h / 2))}
    for s in SEGMENTS[d]:
        (x0, y0), (x1, y1) = pts[s]
        c.line(x0, y0, x1, y1, width, col)


def key(path, d, back):
    c = Canvas(63, 63)
    c.disc(31.5, 32.5, 29, (0, 0, 0, 40))
    c.disc(31.5, 31.5, 29, back)
    digit(c, d, 24, 19, 15, 25, 3.2, WHITE)
    c.save(path)


def main(out):
    cls = os.path.join(out, "class")
    bg = gradient(256, 163, hexrgb("fdf3e7"), hexrgb("f6dcc0"))
    for i in range(6):  # a few soft circles
        bg.disc(30 + i * 45, 140 - (i % 3) * 40, 10 + (i % 2) * 6, (255, 255, 255, 90))
    bg.save(os.path.join(cls, "micro_class_bg.png"))
    label = Canvas(99, 30)
    label.round_rect(0, 0, 99, 30, 15, ORANGE)
    label.round_rect(14, 8, 20, 14, 2, WHITE)
    label.polygon([(34, 15), (41, 9), (41, 21)], WHITE)
    for i in range(3):
        label.disc(56 + i * 12, 15, 3, WHITE)
    label.save(os.path.join(cls, "micro_class_label.png"))
    play_button(os.path.join(cls, "play.png"), ORANGE)
    play_button(os.path.join(cls, "play_hover.png"), ORANGE_DARK)
    tool_play(os.path.join(cls, "tool_pause.png"), True)
    tool_play(os.path.join(cls, "tool_start.png"), False)
    full_screen(os.path.join(cls, "tool_full_screen.png"), True)
    full_screen(os.path.join(cls, "tool_no_full_screen.png"), False)
    handle = Canvas(16, 16)
    handle.disc(8, 8, 7.5, WHITE)
    handle.disc(8, 8, 4.5, ORANGE)
    handle.save(os.path.join(cls, "toomicrolpercent.png"))
    # The audio play button (icon_audio_play.png) is drawn with its pause pair by draw-media-list-pictures.py.

    old = os.path.join(out, "oldpreview")
    for kind in ("in", "out", "reset"):
        zoom(os.path.join(old, "zoom%s.png" % kind), kind, hexrgb("999999"))
        zoom(os.path.join(old, "zoom%s_hover.png" % kind), kind, WHITE)
    gradient(64, 48, hexrgb("1e1e1e"), hexrgb("050505")).save(os.path.join(old, "videobase.png"))

    check = os.path.join(out, "commentcheck")
    frame = gradient(714, 424, (0, 0, 0, 0), (0, 0, 0, 0))
    frame.round_rect(0, 0, 714, 424, 36, (235, 105, 104, 70))
    frame.round_rect(6, 6, 702, 412, 30, (235, 105, 104, 110))
    frame.save(os.path.join(check, "frame.png"))
    pic = Canvas(202, 131)
    pic.round_rect(0, 0, 202, 131, 16, hexrgb("fde4e3"))
    pic.disc(70, 44, 16, CORAL)  # the parent
    pic.round_rect(48, 64, 44, 56, 14, CORAL)
    pic.disc(122, 64, 11, hexrgb("f4a261"))  # the child
    pic.round_rect(107, 78, 30, 42, 10, hexrgb("f4a261"))
    pic.round_rect(150, 58, 34, 28, 5, DARK)  # a lock
    pic.ring(167, 58, 11, 7, DARK)
    pic.disc(167, 71, 3.5, WHITE)
    pic.save(os.path.join(check, "bigPic.png"))
    for suffix, col in (("", GREY), ("_hover", CORAL)):
        d = Canvas(25, 12)
        d.polygon([(0, 6), (7, 0), (25, 0), (25, 12), (7, 12)], col)
        d.line(11, 3, 17, 9, 1.8, WHITE)
        d.line(17, 3, 11, 9, 1.8, WHITE)
        d.save(os.path.join(check, "delBtn%s.png" % suffix))
        x = Canvas(28, 28)
        x.disc(14, 14, 13.5, col)
        x.line(9, 9, 19, 19, 2.4, WHITE)
        x.line(19, 9, 9, 19, 2.4, WHITE)
        x.save(os.path.join(check, "closeBtn%s.png" % suffix))
    for d in range(10):
        key(os.path.join(check, "btn%d.png" % d), d, CORAL)
        key(os.path.join(check, "btn%d_hover.png" % d), d, CORAL_DARK)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "resources", "images"))
