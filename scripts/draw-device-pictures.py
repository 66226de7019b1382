#!/usr/bin/env python3
"""Draws the pictures of the device checks: the test page's start picture, speaker button and
report icons, and the wizard's background, step pictures, buttons and verdicts.

Uses the canvas of draw-tool-pictures.py. Standard library only.
Usage: draw-device-pictures.py IMAGESDIR   (IMAGESDIR is resources/images)
"""
import importlib.util
import math
import os
import sys

_spec = importlib.util.spec_from_file_location(
    "tool_pictures", os.path.join(os.path.dirname(os.path.abspath(__file__)), "draw-tool-pictures.py"))
_tools = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(_tools)
Canvas = _tools.Canvas

WHITE = (255, 255, 255, 255)
ACCENT = (240, 100, 80, 255)
ACCENT_LIGHT = (250, 140, 120, 255)
TEAL = (78, 201, 208, 255)
GREY = (170, 170, 170, 255)
DARK = (70, 75, 90, 255)
GOOD = (82, 190, 120, 255)
FAULT = (235, 90, 80, 255)


def speaker(c, cx, cy, s, col, waves=True):
    c.rect(cx - 0.9 * s, cy - 0.35 * s, 0.5 * s, 0.7 * s, col)
    c.polygon([(cx - 0.45 * s, cy - 0.35 * s), (cx + 0.1 * s, cy - 0.8 * s),
               (cx + 0.1 * s, cy + 0.8 * s), (cx - 0.45 * s, cy + 0.35 * s)], col)
    if waves:
        for r in (0.45, 0.8):
            for k in range(-5, 6):
                a0 = k * 0.12
                a1 = (k + 1) * 0.12
                c.line(cx + 0.1 * s + r * s * math.cos(a0), cy + r * s * math.sin(a0),
                       cx + 0.1 * s + r * s * math.cos(a1), cy + r * s * math.sin(a1), 0.1 * s, col)


def headphones(c, cx, cy, s, col):
    steps = 16
    pts = [(cx - 0.7 * s * math.cos(math.pi * i / steps), cy - 0.7 * s * math.sin(math.pi * i / steps) + 0.1 * s)
           for i in range(steps + 1)]
    c.polyline(pts, 0.14 * s, col)
    c.round_rect(cx - 0.85 * s, cy + 0.05 * s, 0.32 * s, 0.6 * s, 0.1 * s, col)
    c.round_rect(cx + 0.53 * s, cy + 0.05 * s, 0.32 * s, 0.6 * s, 0.1 * s, col)


def microphone(c, cx, cy, s, col):
    c.round_rect(cx - 0.25 * s, cy - 0.8 * s, 0.5 * s, 1.0 * s, 0.25 * s, col)
    steps = 12
    pts = [(cx - 0.45 * s * math.cos(math.pi * i / steps), cy + 0.0 * s + 0.45 * s * math.sin(math.pi * i / steps))
           for i in range(steps + 1)]
    c.polyline(pts, 0.1 * s, col)
    c.line(cx, cy + 0.45 * s, cx, cy + 0.75 * s, 0.1 * s, col)
    c.line(cx - 0.3 * s, cy + 0.78 * s, cx + 0.3 * s, cy + 0.78 * s, 0.1 * s, col)


def camera(c, cx, cy, s, col):
    c.round_rect(cx - 0.85 * s, cy - 0.45 * s, 1.2 * s, 0.9 * s, 0.15 * s, col)
    c.polygon([(cx + 0.4 * s, cy - 0.1 * s), (cx + 0.9 * s, cy - 0.45 * s),
               (cx + 0.9 * s, cy + 0.45 * s), (cx + 0.4 * s, cy + 0.1 * s)], col)


def report(c, cx, cy, s, col):
    c.round_rect(cx - 0.55 * s, cy - 0.75 * s, 1.1 * s, 1.5 * s, 0.12 * s, col)
    for k in range(3):
        c.line(cx - 0.3 * s, cy - 0.35 * s + k * 0.35 * s, cx + 0.3 * s, cy - 0.35 * s + k * 0.35 * s,
               0.1 * s, WHITE)


def tick(c, cx, cy, s, col):
    c.polyline([(cx - 0.5 * s, cy), (cx - 0.15 * s, cy + 0.4 * s), (cx + 0.55 * s, cy - 0.45 * s)], 0.2 * s, col)


def cross(c, cx, cy, s, col):
    c.line(cx - 0.4 * s, cy - 0.4 * s, cx + 0.4 * s, cy + 0.4 * s, 0.2 * s, col)
    c.line(cx - 0.4 * s, cy + 0.4 * s, cx + 0.4 * s, cy - 0.4 * s, 0.2 * s, col)


def round_button(path, size, bg, icon):
    c = Canvas(size, size)
    c.disc(size / 2, size / 2, size / 2 - 1, bg)
    icon(c, size / 2, size / 2, size * 0.3)
    c.save(path)


def play_icon(c, cx, cy, s):
    c.polygon([(cx - 0.4 * s, cy - 0.6 * s), (cx + 0.6 * s, cy), (cx - 0.4 * s, cy + 0.6 * s)], WHITE)


def pause_icon(c, cx, cy, s):
    c.rect(cx - 0.45 * s, cy - 0.55 * s, 0.3 * s, 1.1 * s, WHITE)
    c.rect(cx + 0.15 * s, cy - 0.55 * s, 0.3 * s, 1.1 * s, WHITE)


def step_picture(path, h, icon):
    c = Canvas(498, h)
    c.round_rect(0, 0, 498, h, 12, (255, 255, 255, 255))
    c.rect(0, h - 70, 498, 1, (225, 225, 225, 255))
    icon(c, 254, 54, 0)
    c.save(path)


def verdict(path, w, h, good):
    c = Canvas(w, h)
    c.disc(w / 2, h / 2, min(w, h) / 2 - 1, GOOD if good else FAULT)
    (tick if good else cross)(c, w / 2, h / 2, min(w, h) * 0.35, WHITE)
    c.save(path)


def main(out):
    setting = os.path.join(out, "setting")
    cls = os.path.join(out, "class")

    c = Canvas(240, 180)
    c.round_rect(0, 0, 240, 180, 16, (236, 240, 246, 255))
    camera(c, 120, 60, 34, DARK)
    headphones(c, 70, 120, 26, ACCENT)
    microphone(c, 170, 125, 26, TEAL)
    c.save(os.path.join(cls, "devicedetecting.png"))

    round_button(os.path.join(setting, "speakerOn.png"), 80, ACCENT, lambda c, x, y, s: speaker(c, x, y, s, WHITE))
    round_button(os.path.join(setting, "SpeakerPause.png"), 80, ACCENT_LIGHT, pause_icon)
    verdict(os.path.join(setting, "icon_Good.png"), 26, 26, True)
    verdict(os.path.join(setting, "icon_Fault.png"), 26, 26, False)
    verdict(os.path.join(setting, "good.png"), 36, 26, True)
    verdict(os.path.join(setting, "fault.png"), 36, 26, False)

    c = Canvas(721, 471)
    c.round_rect(0, 0, 721, 471, 18, (255, 255, 255, 255))
    c.round_rect(0, 0, 721, 90, 18, TEAL)
    c.rect(0, 60, 721, 30, TEAL)
    # The header's step icon, title and hint are the wizard's own labels; the step tabs carry words,
    # so tools/framepictures draws them.
    c.save(os.path.join(setting, "deviceDetectingBK.png"))

    blank = lambda c, x, y, s: None
    step_picture(os.path.join(setting, "headphonesSpeakersDetect.png"), 201, blank)
    step_picture(os.path.join(setting, "microBk.png"), 211, blank)
    step_picture(os.path.join(setting, "cameraBk.png"), 201, blank)
    # The report's picture names the devices: tools/framepictures draws it.

    mic = lambda c, x, y, s: microphone(c, x, y, s, WHITE)
    round_button(os.path.join(setting, "microP.png"), 88, ACCENT, mic)
    round_button(os.path.join(setting, "microP_simple.png"), 88, ACCENT_LIGHT, mic)
    round_button(os.path.join(setting, "play.png"), 88, ACCENT, play_icon)
    round_button(os.path.join(setting, "play_simple.png"), 88, ACCENT_LIGHT, play_icon)
    round_button(os.path.join(setting, "playPause.png"), 88, ACCENT, pause_icon)
    round_button(os.path.join(setting, "playPause_simple.png"), 88, ACCENT_LIGHT, pause_icon)


if __name__ == "__main__":
    main(sys.argv[1])
