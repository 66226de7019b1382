#!/usr/bin/env python3
"""Draws the pictures of the screen cut, the large picture view, the chat rows and the helpdesk notice.

Button pictures are strips of three frames side by side (normal, hover, pressed), as the button style
sheets cut them. Uses the canvas of draw-tool-pictures.py (standard library only).
Usage: draw-chat-pictures.py OUTDIR   (OUTDIR is resources/images/class)
"""
import importlib.util
import os
import sys

_spec = importlib.util.spec_from_file_location(
    'tools', os.path.join(os.path.dirname(os.path.abspath(__file__)), 'draw-tool-pictures.py'))
_tools = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(_tools)
Canvas = _tools.Canvas

GREY = (90, 94, 102, 255)
HOVER = (28, 183, 198, 255)
PRESSED = (18, 130, 140, 255)
WHITE = (255, 255, 255, 255)
RED = (233, 84, 93, 255)


def strip3(path, w, h, draw):
    c = Canvas(w * 3, h)
    for i, col in enumerate((GREY, HOVER, PRESSED)):
        draw(c, i * w, col)
    c.save(path)


def save_icon(c, ox, col):
    c.round_rect(ox + 7, 3, 11, 14, 1.5, col)
    c.rect(ox + 9, 4, 7, 4, WHITE)
    c.rect(ox + 9, 11, 7, 5, WHITE)


def close_icon(c, ox, col):
    c.line(ox + 7, 4, ox + 18, 15, 2.2, col)
    c.line(ox + 18, 4, ox + 7, 15, 2.2, col)


def send_icon(c, ox, col):
    c.polyline([(ox + 6, 10), (ox + 11, 15), (ox + 19, 4)], 2.4, col)


def cut_icon(c, ox, col):
    # Scissors: two handles and crossed blades.
    c.ring(ox + 10, 25, 5, 3, col)
    c.ring(ox + 24, 25, 5, 3, col)
    c.line(ox + 12, 21, ox + 24, 6, 2.2, col)
    c.line(ox + 22, 21, ox + 10, 6, 2.2, col)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else 'resources/images/class'
    os.makedirs(out, exist_ok=True)
    strip3(os.path.join(out, 'icon_save.png'), 25, 20, save_icon)
    strip3(os.path.join(out, 'icon_close.png'), 25, 20, close_icon)
    strip3(os.path.join(out, 'icon_send.png'), 25, 20, send_icon)

    strip3(os.path.join(out, 'icon_cut.png'), 34, 34, cut_icon)

    # The ticked tab mark of the helpdesk form, beside the unticked one of the login pictures.
    c = Canvas(13, 13)
    c.disc(6.5, 6.5, 6, HOVER)
    c.polyline([(3.5, 6.5), (5.5, 9), (9.5, 4)], 1.6, WHITE)
    c.save(os.path.join(out, '..', 'login', 'login_check.png'))

    c = Canvas(20, 20)
    c.disc(10, 10, 9, RED)
    c.rect(9, 4, 2, 8, WHITE)
    c.rect(9, 14, 2, 2, WHITE)
    c.save(os.path.join(out, 'icon_fail.png'))

    c = Canvas(32, 32)
    for (x0, y0, x1, y1) in ((16, 2, 16, 12), (16, 20, 16, 30), (2, 16, 12, 16), (20, 16, 30, 16)):
        c.line(x0, y0, x1, y1, 3, WHITE)
        c.line(x0, y0, x1, y1, 1.2, (0, 0, 0, 255))
    c.save(os.path.join(out, 'cutCursor.png'))

    c = Canvas(26, 26)
    c.disc(13, 13, 12, (255, 255, 255, 60))
    c.line(8, 8, 18, 18, 2.2, WHITE)
    c.line(18, 8, 8, 18, 2.2, WHITE)
    c.save(os.path.join(out, 'btnImgClose.png'))

    c = Canvas(80, 88)
    c.round_rect(0, 0, 80, 88, 6, (226, 229, 234, 255))
    c.polygon([(14, 68), (32, 44), (44, 58), (52, 50), (66, 68)], (180, 186, 196, 255))
    c.disc(56, 28, 7, (200, 205, 214, 255))
    c.save(os.path.join(out, 'defaultImage.png'))

    c = Canvas(98, 84)
    c.disc(49, 42, 38, (0, 190, 200, 255))
    c.polyline([(30, 43), (44, 57), (70, 30)], 7, WHITE)
    c.save(os.path.join(out, 'helpdesk_send_success.png'))


if __name__ == '__main__':
    main()
