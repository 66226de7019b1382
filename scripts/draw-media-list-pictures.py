#!/usr/bin/env python3
"""Draws the pictures of the teacher's audio and video material panels: the audio row's play and
pause buttons, its resource mark and download button, and the video tile's play and download buttons.

Uses the canvas of draw-tool-pictures.py. Standard library only.
Usage: draw-media-list-pictures.py OUTDIR   (OUTDIR is resources/images/class)
"""
import importlib.util
import os
import sys

_spec = importlib.util.spec_from_file_location(
    "tool_pictures", os.path.join(os.path.dirname(os.path.abspath(__file__)), "draw-tool-pictures.py"))
_tools = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(_tools)
Canvas = _tools.Canvas

WHITE = (255, 255, 255, 255)
ACCENT = (255, 130, 120, 255)
GREY = (150, 150, 150, 255)
SHADE = (0, 0, 0, 110)


def play(c, cx, cy, s, col):
    c.polygon([(cx - 0.35 * s, cy - 0.55 * s), (cx + 0.55 * s, cy), (cx - 0.35 * s, cy + 0.55 * s)], col)


def pause(c, cx, cy, s, col):
    c.rect(cx - 0.45 * s, cy - 0.5 * s, 0.3 * s, 1.0 * s, col)
    c.rect(cx + 0.15 * s, cy - 0.5 * s, 0.3 * s, 1.0 * s, col)


def arrow_down(c, cx, cy, s, col):
    c.line(cx, cy - 0.6 * s, cx, cy + 0.15 * s, 0.22 * s, col)
    c.polygon([(cx - 0.45 * s, cy - 0.05 * s), (cx + 0.45 * s, cy - 0.05 * s), (cx, cy + 0.45 * s)], col)
    c.line(cx - 0.55 * s, cy + 0.65 * s, cx + 0.55 * s, cy + 0.65 * s, 0.16 * s, col)


def note(c, cx, cy, s, col):
    c.disc(cx - 0.25 * s, cy + 0.45 * s, 0.28 * s, col)
    c.line(cx + 0.0 * s, cy + 0.45 * s, cx + 0.0 * s, cy - 0.6 * s, 0.14 * s, col)
    c.polygon([(cx, cy - 0.65 * s), (cx + 0.55 * s, cy - 0.4 * s), (cx + 0.55 * s, cy - 0.15 * s),
               (cx, cy - 0.4 * s)], col)


def round_icon(path, size, bg, icon, col, scale=0.3):
    c = Canvas(size, size)
    c.disc(size / 2, size / 2, size / 2 - 0.5, bg)
    icon(c, size / 2, size / 2, size * scale, col)
    c.save(path)


def main(out):
    round_icon(os.path.join(out, "icon_audio_play.png"), 24, ACCENT, play, WHITE)
    round_icon(os.path.join(out, "icon_audio_pause.png"), 24, ACCENT, pause, WHITE)
    round_icon(os.path.join(out, "icon_audio_download.png"), 30, WHITE, arrow_down, ACCENT)
    round_icon(os.path.join(out, "icon_audio_resource.png"), 24, GREY, note, WHITE, 0.32)
    round_icon(os.path.join(out, "icon_teacher_video_play.png"), 34, SHADE, play, WHITE, 0.34)
    round_icon(os.path.join(out, "icon_video_download.png"), 30, SHADE, arrow_down, WHITE)


if __name__ == "__main__":
    main(sys.argv[1])
