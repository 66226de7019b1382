#!/usr/bin/env python3
"""Draws the pictures of the drawing tool bars, the colour palette and the pen picker.

Tool-bar pictures are strips of 46 x 42 frames side by side (normal, hover, pressed, checked,
checked hover, checked pressed), as the button style sheets cut them. Standard library only.
Usage: draw-tool-pictures.py OUTDIR   (OUTDIR is resources/images/class)
"""
import math
import os
import struct
import sys
import zlib

FRAME_W, FRAME_H = 46, 42


class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = bytearray(w * h * 4)

    def blend(self, x, y, rgba, cover):
        if not (0 <= x < self.w and 0 <= y < self.h) or cover <= 0:
            return
        r, g, b, a = rgba
        a = a / 255.0 * cover
        i = (y * self.w + x) * 4
        dr, dg, db, da = self.px[i:i + 4]
        da /= 255.0
        out_a = a + da * (1 - a)
        if out_a <= 0:
            return
        for k, (s, d) in enumerate(((r, dr), (g, dg), (b, db))):
            self.px[i + k] = int(round((s * a + d * da * (1 - a)) / out_a))
        self.px[i + 3] = int(round(out_a * 255))

    def shape(self, inside, rgba, box=None):
        """Fills where inside(x, y) holds, 4 x 4 samples a pixel."""
        x0, y0, x1, y1 = box or (0, 0, self.w, self.h)
        for y in range(max(0, int(y0)), min(self.h, int(math.ceil(y1)))):
            for x in range(max(0, int(x0)), min(self.w, int(math.ceil(x1)))):
                hits = sum(1 for sy in range(4) for sx in range(4)
                           if inside(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4))
                if hits:
                    self.blend(x, y, rgba, hits / 16.0)

    def rect(self, x, y, w, h, rgba):
        self.shape(lambda px, py: x <= px < x + w and y <= py < y + h, rgba, (x, y, x + w, y + h))

    def round_rect(self, x, y, w, h, radius, rgba):
        def inside(px, py):
            cx = min(max(px, x + radius), x + w - radius)
            cy = min(max(py, y + radius), y + h - radius)
            return (px - cx) ** 2 + (py - cy) ** 2 <= radius ** 2 and x <= px <= x + w and y <= py <= y + h
        self.shape(inside, rgba, (x, y, x + w, y + h))

    def ring(self, cx, cy, r_out, r_in, rgba, sx=1.0, sy=1.0):
        def inside(px, py):
            d = math.hypot((px - cx) / sx, (py - cy) / sy)
            return r_in <= d <= r_out
        self.shape(inside, rgba, (cx - r_out * sx - 1, cy - r_out * sy - 1, cx + r_out * sx + 1, cy + r_out * sy + 1))

    def disc(self, cx, cy, r, rgba):
        self.ring(cx, cy, r, -1, rgba)

    def line(self, x0, y0, x1, y1, width, rgba):
        dx, dy = x1 - x0, y1 - y0
        length2 = dx * dx + dy * dy or 1e-9

        def inside(px, py):
            t = max(0.0, min(1.0, ((px - x0) * dx + (py - y0) * dy) / length2))
            return math.hypot(px - (x0 + t * dx), py - (y0 + t * dy)) <= width / 2
        pad = width
        self.shape(inside, rgba, (min(x0, x1) - pad, min(y0, y1) - pad, max(x0, x1) + pad, max(y0, y1) + pad))

    def polyline(self, points, width, rgba):
        for (a, b) in zip(points, points[1:]):
            self.line(a[0], a[1], b[0], b[1], width, rgba)

    def polygon(self, points, rgba):
        def inside(px, py):
            hit = False
            for (ax, ay), (bx, by) in zip(points, points[1:] + points[:1]):
                if (ay > py) != (by > py) and px < (bx - ax) * (py - ay) / (by - ay) + ax:
                    hit = not hit
            return hit
        xs = [p[0] for p in points]
        ys = [p[1] for p in points]
        self.shape(inside, rgba, (min(xs), min(ys), max(xs) + 1, max(ys) + 1))

    def save(self, path):
        raw = b"".join(b"\0" + bytes(self.px[y * self.w * 4:(y + 1) * self.w * 4]) for y in range(self.h))
        chunk = lambda tag, data: struct.pack(">I", len(data)) + tag + data + struct.pack(
            ">I", zlib.crc32(tag + data) & 0xFFFFFFFF)
        png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0))
        png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(png)


def hexrgb(text, alpha=255):
    return (int(text[0:2], 16), int(text[2:4], 16), int(text[4:6], 16), alpha)


WHITE = (255, 255, 255, 255)
GREY = (150, 150, 150, 255)
DARK = (60, 60, 60, 255)
ACCENT = (240, 100, 80)

# Backgrounds of the six button states; the icon is white on the dark tool bar.
STATES = [
    None,
    (255, 255, 255, 50),
    (0, 0, 0, 90),
    ACCENT + (255,),
    (250, 140, 120, 255),
    (200, 70, 55, 255),
]


# Icons, drawn into the frame whose left edge is ox.
def icon_pen(c, ox, col):
    c.line(ox + 14, 30, ox + 30, 14, 5, col)
    c.polygon([(ox + 11, 33), (ox + 12, 27), (ox + 17, 32)], col)


def icon_undo(c, ox, col):
    pts = [(ox + 16 + 9 * math.cos(a), 22 + 9 * math.sin(a)) for a in
           [math.radians(d) for d in range(-90, 181, 15)]]
    c.polyline(pts, 3, col)
    c.polygon([(ox + 10, 13), (ox + 19, 8), (ox + 19, 18)], col)


def icon_eraser(c, ox, col):
    c.polygon([(ox + 12, 26), (ox + 24, 12), (ox + 34, 20), (ox + 22, 34)], col)
    c.line(ox + 12, 34, ox + 34, 34, 2, col)


def icon_message(c, ox, col):
    c.round_rect(ox + 10, 11, 26, 17, 4, col)
    c.polygon([(ox + 16, 27), (ox + 22, 27), (ox + 14, 33)], col)


def icon_trophy(c, ox, col):
    c.polygon([(ox + 14, 10), (ox + 32, 10), (ox + 29, 22), (ox + 17, 22)], col)
    c.ring(ox + 14, 15, 5, 3, col)
    c.ring(ox + 32, 15, 5, 3, col)
    c.rect(ox + 21, 22, 4, 6, col)
    c.rect(ox + 16, 28, 14, 4, col)


def icon_text(c, ox, col):
    c.rect(ox + 13, 11, 20, 4, col)
    c.rect(ox + 21, 11, 4, 21, col)


def icon_plan(c, ox, col):
    c.round_rect(ox + 13, 9, 20, 25, 2, col)
    for y in (15, 20, 25):
        c.rect(ox + 16, y, 14, 2, DARK)


def icon_video(c, ox, col):
    c.round_rect(ox + 9, 14, 20, 15, 3, col)
    c.polygon([(ox + 29, 21), (ox + 37, 15), (ox + 37, 28)], col)


def icon_audio(c, ox, col):
    c.rect(ox + 11, 17, 7, 9, col)
    c.polygon([(ox + 17, 17), (ox + 25, 10), (ox + 25, 33), (ox + 17, 26)], col)
    c.ring(ox + 26, 21.5, 9, 7, col, 0.8, 1.0)


def icon_desktop(c, ox, col):
    c.round_rect(ox + 9, 10, 28, 18, 2, col)
    c.rect(ox + 21, 28, 4, 4, col)
    c.rect(ox + 15, 32, 16, 2, col)


def strip(path, icon, frames, normal_col=WHITE):
    c = Canvas(FRAME_W * frames, FRAME_H)
    for f in range(frames):
        ox = f * FRAME_W
        bg = STATES[f]
        if bg:
            c.round_rect(ox + 2, 2, FRAME_W - 4, FRAME_H - 4, 5, bg)
        icon(c, ox, normal_col)
    c.save(path)


def single(path, icon, col=WHITE, bg=None):
    c = Canvas(FRAME_W, FRAME_H)
    if bg:
        c.round_rect(2, 2, FRAME_W - 4, FRAME_H - 4, 5, bg)
    icon(c, 0, col)
    c.save(path)


FIRST = [("f54330", "red", "Red"), ("be4614", "brown", "Brown"), ("ff7812", "orange", "Orange"),
         ("ffde16", "yellow", "Yellow"), ("be6ee6", "purple", "Purple"), ("1e65f2", "blue", "Blue"),
         ("1edab4", "cyan", "Cyan"), ("67c2f0", "lime", "Lime"), ("fa8cbe", "pink", "Pink"),
         ("000000", "black", "Black"), ("777777", "gray", "Gray"), ("ffffff", "white", "White")]
SECOND = ["f0b767", "fb5607", "ff006e", "8338ec", "00afb9", "67f0d9", "67e81f", "0081a7", "fed9b7",
          "d967f0", "f067c2", "f0677e"]


def swatch(path, colour):
    # Two 80 x 80 frames: plain, and selected with a ring around it.
    c = Canvas(160, 80)
    for ox, selected in ((0, False), (80, True)):
        if selected:
            c.ring(ox + 40, 40, 39, 35, (60, 60, 60, 255))
        c.disc(ox + 40, 40, 30, hexrgb(colour))
        c.ring(ox + 40, 40, 30, 29, (185, 180, 180, 255))
    c.save(path)


def colour_sign(path, colour):
    c = Canvas(FRAME_W, FRAME_H)
    c.disc(23, 21, 12, hexrgb(colour))
    c.ring(23, 21, 13, 11.5, WHITE)
    c.save(path)


def pen_icon(c, kind, col):
    if kind == 0:
        c.line(22, 44, 44, 22, 5, col)
        c.ring(32, 32, 20, 17, (220, 60, 60, 255))
        c.line(18, 18, 46, 46, 3, (220, 60, 60, 255))
    elif kind == 1:
        c.polyline([(14 + i * 2, 32 - 12 * math.sin(i * math.pi / 9)) for i in range(19)], 3, col)
    elif kind == 2:
        c.line(14, 48, 50, 16, 3, col)
    elif kind == 3:
        c.shape(lambda x, y: 12 <= x <= 52 and 20 <= y <= 44 and not (15 <= x <= 49 and 23 <= y <= 41), col)
    elif kind == 4:
        c.shape(lambda x, y: 16 <= x <= 48 and 16 <= y <= 48 and not (19 <= x <= 45 and 19 <= y <= 45), col)
    elif kind == 5:
        c.ring(32, 32, 20, 17, col, 1.0, 0.6)
    elif kind == 6:
        c.ring(32, 32, 17, 14, col)
    elif kind == 7:
        c.line(14, 48, 44, 20, 3, col)
        c.polygon([(50, 14), (36, 18), (46, 28)], col)
    elif kind == 8:
        c.rect(12, 20, 40, 24, col)
        c.rect(15, 23, 34, 18, WHITE)


def pens(out):
    for kind in range(9):
        for suffix, bg, col in (("", (220, 235, 255, 255), (30, 101, 242, 255)), ("_disable", None, GREY)):
            c = Canvas(64, 64)
            if bg:
                c.round_rect(2, 2, 60, 60, 6, bg)
            pen_icon(c, kind, col)
            c.save(os.path.join(out, "pens", "pen%d%s.png" % (kind, suffix)))


def close_strip(path):
    c = Canvas(60, 20)
    for f, (bg, col) in enumerate(((None, GREY), ((230, 230, 230, 255), DARK), ((200, 200, 200, 255), DARK))):
        ox = f * 20
        if bg:
            c.disc(ox + 10, 10, 9, bg)
        c.line(ox + 6, 6, ox + 14, 14, 2, col)
        c.line(ox + 14, 6, ox + 6, 14, 2, col)
    c.save(path)


def cursor_pen(path):
    c = Canvas(32, 32)
    c.line(5, 27, 26, 6, 5, DARK)
    c.line(5, 27, 26, 6, 3, WHITE)
    c.polygon([(1, 31), (3, 24), (8, 29)], DARK)
    c.save(path)


def main(out):
    strip(os.path.join(out, "icon_pen.png"), icon_pen, 6)
    strip(os.path.join(out, "icon_pen_t.png"), icon_pen, 6)
    strip(os.path.join(out, "icon_text_t.png"), icon_text, 6)
    strip(os.path.join(out, "icon_teaching_desktop.png"), icon_desktop, 6)
    strip(os.path.join(out, "icon_student_undo.png"), icon_undo, 3)
    strip(os.path.join(out, "icon_teaching_undo.png"), icon_undo, 3)
    strip(os.path.join(out, "eraser.png"), icon_eraser, 3)
    strip(os.path.join(out, "eraser_t.png"), icon_eraser, 3)
    strip(os.path.join(out, "icon_teaching_trophy.png"), icon_trophy, 2)
    strip(os.path.join(out, "icon_teaching_plan.png"), icon_plan, 3)
    strip(os.path.join(out, "icon_teaching_video.png"), icon_video, 3)
    strip(os.path.join(out, "icon_teaching_audio.png"), icon_audio, 3)
    single(os.path.join(out, "icon_message_student.png"), icon_message)
    single(os.path.join(out, "icon_message.png"), icon_message)
    single(os.path.join(out, "icon_pen_disabled.png"), icon_pen, GREY)
    single(os.path.join(out, "icon_plan_disabled.png"), icon_plan, GREY)
    single(os.path.join(out, "icon_video_disabled.png"), icon_video, GREY)
    single(os.path.join(out, "icon_audio_disabled.png"), icon_audio, GREY)
    single(os.path.join(out, "icon_screen_sharing_disabled.png"), icon_desktop, GREY)
    close_strip(os.path.join(out, "btn_close.png"))
    cursor_pen(os.path.join(out, "cursorPen.png"))
    for colour, swatch_name, button in FIRST:
        swatch(os.path.join(out, "colors", swatch_name + ".png"), colour)
        colour_sign(os.path.join(out, "colorSign", "btn%s.png" % button), colour)
        colour_sign(os.path.join(out, "colorSign", "btn%s_t.png" % button), colour)
    for k, colour in enumerate(SECOND, start=1):
        swatch(os.path.join(out, "colors", "color%d.png" % k), colour)
        colour_sign(os.path.join(out, "colorSign", "btn%d.png" % k), colour)
    pens(out)


if __name__ == "__main__":
    main(sys.argv[1])
