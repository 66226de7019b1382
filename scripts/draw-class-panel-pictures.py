#!/usr/bin/env python3
"""Draws the button strips of the class window's big video panel (44 x 44 frames) and of its camera and
audio panel (46 x 42 frames): normal, hover, pressed, checked, checked hover, checked pressed side by side,
as the style sheets cut them. Reuses the drawing helpers of draw-tool-pictures.py. Standard library only.
Usage: draw-class-panel-pictures.py OUTDIR   (OUTDIR is resources/images/class)
"""
import os
import runpy
import sys
import types

HERE = os.path.dirname(os.path.abspath(__file__))
tools = types.SimpleNamespace(**runpy.run_path(os.path.join(HERE, "draw-tool-pictures.py")))


def icon_zoom_out(c, ox, col):
    c.line(ox + 12, 12, ox + 20, 20, 3, col)
    c.line(ox + 32, 32, ox + 24, 24, 3, col)
    c.polyline([(ox + 12, 18), (ox + 12, 12), (ox + 18, 12)], 3, col)
    c.polyline([(ox + 32, 26), (ox + 32, 32), (ox + 26, 32)], 3, col)


def strip(path, icon, frames, w, h):
    c = tools.Canvas(w * frames, h)
    for f in range(frames):
        ox = f * w
        bg = tools.STATES[f] or (70, 68, 68, 200)
        c.round_rect(ox + 2, 2, w - 4, h - 4, 6, bg)
        icon(c, ox + (w - 46) // 2, tools.WHITE)
    c.save(path)


def main(out):
    strip(os.path.join(out, "icon_video_big.png"), tools.icon_video, 6, 44, 44)
    strip(os.path.join(out, "icon_audio_big.png"), tools.icon_audio, 6, 44, 44)
    strip(os.path.join(out, "icon_zoomOut_big.png"), icon_zoom_out, 3, 44, 44)
    strip(os.path.join(out, "icon_videoSwitchover.png"), tools.icon_video, 6, 46, 42)
    strip(os.path.join(out, "icon_playoutSwitchover.png"), tools.icon_audio, 6, 46, 42)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "resources", "images", "class"))
