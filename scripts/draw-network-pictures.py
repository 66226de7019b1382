#!/usr/bin/env python3
"""Draws the pictures of the network checks: the settings window's node icons, loading animation
and the login line panel's signal icons (the about page's mark is drawn by tools/framepictures).
Standard library only.
Usage: draw-network-pictures.py IMAGES_DIR   (IMAGES_DIR is resources/images)
"""
import math
import os
import struct
import sys
import zlib


class Canvas:
    def __init__(self, w, h, fill=(0, 0, 0, 0)):
        self.w, self.h = w, h
        self.px = [list(fill) for _ in range(w * h)]

    def put(self, x, y, rgba, cover=1.0):
        if not (0 <= x < self.w and 0 <= y < self.h) or cover <= 0:
            return
        p = self.px[y * self.w + x]
        a = rgba[3] / 255.0 * min(cover, 1.0)
        da = p[3] / 255.0
        out = a + da * (1 - a)
        for c in range(3):
            p[c] = int(round((rgba[c] * a + p[c] * da * (1 - a)) / out)) if out > 0 else 0
        p[3] = int(round(out * 255))

    def disc(self, cx, cy, r, rgba):
        for y in range(self.h):
            for x in range(self.w):
                d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
                self.put(x, y, rgba, r - d + 0.5)

    def rect(self, x0, y0, x1, y1, rgba):
        for y in range(int(y0), int(math.ceil(y1))):
            for x in range(int(x0), int(math.ceil(x1))):
                self.put(x, y, rgba)

    def png(self, path):
        raw = b''.join(b'\0' + bytes(v for p in self.px[y * self.w:(y + 1) * self.w] for v in p)
                       for y in range(self.h))

        def chunk(kind, data):
            return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
        data = (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', self.w, self.h, 8, 6, 0, 0, 0))
                + chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, 'wb') as f:
            f.write(data)


def node_icon(path, rgba, bars):
    c = Canvas(28, 28)
    c.disc(14, 14, 13, rgba)
    for i in range(3):
        h = 4 + i * 4
        colour = (255, 255, 255, 255) if i < bars else (255, 255, 255, 90)
        c.rect(7 + i * 5, 21 - h, 10 + i * 5, 21, colour)
    c.png(path)


def signal_icon(path, bars, rgba):
    c = Canvas(20, 20)
    for i in range(4):
        h = 5 + i * 4
        colour = rgba if i < bars else (200, 200, 200, 255)
        c.rect(2 + i * 4.5, 19 - h, 5 + i * 4.5, 19, colour)
    c.png(path)


def gif(path, frames, w, h, palette):
    """Frames of palette indices (4 colours), LZW with a clear code before every literal pair so the
    code size stays at 3 bits; frames loop forever, 80 ms each."""
    out = bytearray(b'GIF89a' + struct.pack('<HHBBB', w, h, 0xF1, 0, 0))
    for rgb in palette:
        out += bytes(rgb)
    out += b'\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00'
    for frame in frames:
        out += b'\x21\xF9\x04\x04' + struct.pack('<H', 8) + b'\x00\x00'
        out += b'\x2C' + struct.pack('<HHHHB', 0, 0, w, h, 0) + b'\x02'
        codes = []
        for i, v in enumerate(frame):
            if i % 2 == 0:
                codes.append(4)
            codes.append(v)
        codes.append(5)
        bits, nbits, data = 0, 0, bytearray()
        for code in codes:
            bits |= code << nbits
            nbits += 3
            while nbits >= 8:
                data.append(bits & 0xFF)
                bits >>= 8
                nbits -= 8
        if nbits:
            data.append(bits & 0xFF)
        for i in range(0, len(data), 255):
            block = data[i:i + 255]
            out += bytes([len(block)]) + block
        out += b'\x00'
    out += b'\x3B'
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'wb') as f:
        f.write(out)


def loading(path):
    size, frames = 28, []
    for step in range(8):
        frame = []
        for y in range(size):
            for x in range(size):
                dx, dy = x + 0.5 - 14, y + 0.5 - 14
                d = math.hypot(dx, dy)
                if 8 <= d <= 12:
                    angle = (math.degrees(math.atan2(dy, dx)) + 360) % 360
                    head = (step * 45) % 360
                    lag = (head - angle) % 360
                    frame.append(1 if lag < 90 else 2)
                else:
                    frame.append(0)
        frames.append(frame)
    gif(path, frames, size, size, [(255, 255, 255), (240, 100, 80), (230, 230, 236), (0, 0, 0)])


def loading_grey(path):
    """The spinner of the loading panels on the dark grey pane (rgb 70, 68, 68): twelve dots round a
    ring, the lit one white and the two behind it fading, 120 x 120 like the light panel's."""
    size, dots, frames = 120, 12, []
    centres = [(60 + 30 * math.cos(2 * math.pi * k / dots), 60 + 30 * math.sin(2 * math.pi * k / dots))
               for k in range(dots)]
    for step in range(dots):
        frame = []
        for y in range(size):
            for x in range(size):
                colour = 0
                for k, (cx, cy) in enumerate(centres):
                    if math.hypot(x + 0.5 - cx, y + 0.5 - cy) <= 6:
                        lag = (step - k) % dots
                        colour = 1 if lag == 0 else 2 if lag <= 2 else 3
                        break
                frame.append(colour)
        frames.append(frame)
    gif(path, frames, size, size, [(70, 68, 68), (255, 255, 255), (178, 176, 176), (112, 110, 110)])


def main(root):
    node_icon(os.path.join(root, 'network/networkgood.png'), (80, 190, 110, 255), 3)
    node_icon(os.path.join(root, 'network/networknormal.png'), (240, 180, 60, 255), 2)
    node_icon(os.path.join(root, 'network/networkbad.png'), (240, 100, 80, 255), 1)
    node_icon(os.path.join(root, 'network/networkdown.png'), (170, 170, 180, 255), 0)
    signal_icon(os.path.join(root, 'login/signalStrong.png'), 4, (80, 190, 110, 255))
    signal_icon(os.path.join(root, 'login/signalWeak.png'), 2, (240, 180, 60, 255))
    signal_icon(os.path.join(root, 'login/signalBad.png'), 1, (240, 100, 80, 255))
    signal_icon(os.path.join(root, 'login/noSignal.png'), 0, (0, 0, 0, 0))
    loading(os.path.join(root, 'loading/loading.gif'))
    loading_grey(os.path.join(root, 'class/classLoading_greyBG.gif'))


if __name__ == '__main__':
    main(sys.argv[1] if len(sys.argv) > 1 else 'resources/images')
