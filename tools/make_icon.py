#!/usr/bin/env python3
"""Draws the program's icon, data/tarvel.png: the virtual monitor showing the letter Т from the
machine's own 8x8 font. Run again only when the drawing changes.

make_icon.py [OUT.png [SIZE]]: the build draws the theme's sizes from the same drawing."""
import struct
import sys
import zlib
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
SIZE = 64
FRAME, SCREEN, PIXEL, EDGE = (192, 192, 192), (255, 192, 192)[::-1], (0, 128, 0), (0, 0, 0)


def glyph(code):
    font = (ROOT / "data" / "8X8WIN1251.FNT").read_bytes()
    return font[code * 8:code * 8 + 8]


def draw():
    img = [[(0, 0, 0, 0)] * SIZE for _ in range(SIZE)]

    def fill(x0, y0, x1, y1, rgb):
        for y in range(y0, y1):
            for x in range(x0, x1):
                img[y][x] = rgb + (255,)

    fill(2, 2, 62, 62, EDGE)
    fill(4, 4, 60, 60, FRAME)
    fill(9, 9, 55, 55, EDGE)
    fill(10, 10, 54, 54, SCREEN)
    rows = glyph(0xD2)  # Т in Windows-1251
    for r, bits in enumerate(rows):
        for c in range(8):
            if bits & (0x80 >> c):
                fill(12 + c * 5, 12 + r * 5, 17 + c * 5, 17 + r * 5, PIXEL)
    # Rounded frame corners.
    for y, x in [(2, 2), (2, 61), (61, 2), (61, 61)]:
        img[y][x] = (0, 0, 0, 0)
    return img


def scaled(img, size):
    """Area-averages the 64-pixel drawing to SIZE (each target pixel from an 8x8 grid of
    samples, colours weighted by their opacity), so small sizes stay crisp."""
    if size == SIZE:
        return img
    grid = 1 if size % SIZE == 0 else 8  # whole multiples need no averaging
    out = []
    for ty in range(size):
        row = []
        for tx in range(size):
            acc = [0, 0, 0, 0]
            for sy in range(grid):
                y = (ty * grid + sy) * SIZE // (size * grid)
                for sx in range(grid):
                    r, g, b, a = img[y][(tx * grid + sx) * SIZE // (size * grid)]
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            n = grid * grid
            alpha = acc[3]
            row.append((0, 0, 0, 0) if alpha == 0 else
                       tuple(round(c / alpha) for c in acc[:3]) + (round(alpha / n),))
        out.append(row)
    return out


def png(img):
    size = len(img)
    raw = b"".join(b"\0" + b"".join(struct.pack("4B", *p) for p in row) for row in img)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


if __name__ == "__main__":
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else ROOT / "data" / "tarvel.png"
    size = int(sys.argv[2]) if len(sys.argv) > 2 else SIZE
    out.write_bytes(png(scaled(draw(), size)))
