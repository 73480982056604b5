#!/usr/bin/env python3
"""Builds the 8x8 font file in Windows-1251 code order from a Linux console font.

The console font (PSF1 or PSF2, optionally gzip-compressed) must be 8 pixels wide and 8 rows
high and carry a Unicode table; each code 0x20..0xFF is decoded with the cp1251 codec and takes
the glyph the table maps to that character. Codes 0..31, the undefined 0x98 and characters the
font lacks stay blank.

A 256-glyph console font shares glyphs between look-alike characters, and its table can map a
letter to a box-drawing piece (CyrSlav-VGA8 gives Г the glyph of ├, П that of ╨ and Ф that of
╓). A letter leaves the cell's rightmost column blank, as the gap to the next character; a
piece that joins its right neighbour does not. A letter whose glyph reaches into that column,
or is a box-drawing glyph of the font, takes its glyph from the fallback font instead.

Usage: fontgen.py [SOURCE [OUTPUT [FALLBACK]]]
"""
import gzip
import struct
import sys

DEFAULT_SOURCE = "/usr/share/consolefonts/CyrSlav-VGA8.psf.gz"
DEFAULT_OUTPUT = "8X8WIN1251.FNT"
DEFAULT_FALLBACK = "/usr/share/consolefonts/FullCyrSlav-VGA8.psf.gz"

# The box-drawing block but its diagonals (╱ ╲ ╳), which fonts rightly share with X.
BOX_DRAWING = [chr(c) for c in range(0x2500, 0x2580) if not 0x2571 <= c <= 0x2573]

PSF1_MAGIC = b"\x36\x04"
PSF1_MODE512 = 0x01
PSF1_MODEHASTAB = 0x02
PSF1_SEPARATOR = 0xFFFF
PSF1_STARTSEQ = 0xFFFE

PSF2_MAGIC = b"\x72\xb5\x4a\x86"
PSF2_HAS_UNICODE_TABLE = 0x01
PSF2_SEPARATOR = 0xFF
PSF2_STARTSEQ = 0xFE


class FontError(Exception):
    pass


def read_font(data):
    """Returns (width, height, glyph bitmaps, {character: glyph index})."""
    if data[:2] == PSF1_MAGIC:
        return read_psf1(data)
    if data[:4] == PSF2_MAGIC:
        return read_psf2(data)
    raise FontError("not a PSF1 or PSF2 font")


def read_psf1(data):
    mode, height = data[2], data[3]
    count = 512 if mode & PSF1_MODE512 else 256
    if not mode & PSF1_MODEHASTAB:
        raise FontError("the font has no Unicode table")
    glyphs = [data[4 + i * height:4 + (i + 1) * height] for i in range(count)]
    table = {}
    pos = 4 + count * height
    for index in range(count):
        in_sequence = False
        while True:
            if pos + 2 > len(data):
                raise FontError("Unicode table is truncated")
            (value,) = struct.unpack_from("<H", data, pos)
            pos += 2
            if value == PSF1_SEPARATOR:
                break
            if value == PSF1_STARTSEQ:
                in_sequence = True  # combining sequences are of no use for single bytes
            elif not in_sequence:
                table.setdefault(chr(value), index)
    return 8, height, glyphs, table


def read_psf2(data):
    (_, _, header_size, flags, count, char_size, height, width) = struct.unpack_from("<4sIIIIIII", data)
    if not flags & PSF2_HAS_UNICODE_TABLE:
        raise FontError("the font has no Unicode table")
    glyphs = [data[header_size + i * char_size:header_size + (i + 1) * char_size] for i in range(count)]
    table = {}
    pos = header_size + count * char_size
    for index in range(count):
        end = data.index(bytes([PSF2_SEPARATOR]), pos)
        entry = data[pos:end]
        pos = end + 1
        singles = entry.split(bytes([PSF2_STARTSEQ]))[0]
        for ch in singles.decode("utf-8"):
            table.setdefault(ch, index)
    return width, height, glyphs, table


def check_size(width, height):
    if width != 8 or height != 8:
        raise FontError(f"the font is {width}x{height}, an 8x8 font is needed")


def glyph_of(font, ch):
    """The 8 rows the font draws for the character, or None."""
    _, _, glyphs, table = font
    index = table.get(ch)
    return None if index is None else bytes(glyphs[index][:8])


def box_drawing_glyphs(font):
    return {g for g in (glyph_of(font, ch) for ch in BOX_DRAWING) if g is not None}


def drawn_as_box_piece(ch, glyph, font):
    """A letter whose glyph is a box-drawing piece of the font or joins its right neighbour."""
    if not ch.isalpha():
        return False
    return glyph in box_drawing_glyphs(font) or any(row & 1 for row in glyph)


def choose_glyph(ch, font, fallback):
    """The glyph for the character: the font's, unless it draws a letter as a box-drawing
    piece and the fallback draws the letter properly."""
    glyph = glyph_of(font, ch)
    if glyph is None or not drawn_as_box_piece(ch, glyph, font):
        return glyph
    if fallback is not None:
        other = glyph_of(fallback, ch)
        if other is not None and not drawn_as_box_piece(ch, other, fallback):
            return other
    raise FontError(f"U+{ord(ch):04X} {ch} is drawn as a box-drawing character and no fallback "
                    "font draws it")


def build_table(font, fallback=None):
    check_size(font[0], font[1])
    if fallback is not None:
        check_size(fallback[0], fallback[1])
    out = bytearray(256 * 8)
    missing = []
    for code in range(0x20, 0x100):
        try:
            ch = bytes([code]).decode("cp1251")
        except UnicodeDecodeError:
            continue  # 0x98 has no character in Windows-1251
        glyph = choose_glyph(ch, font, fallback)
        if glyph is None:
            missing.append(f"0x{code:02X} U+{ord(ch):04X}")
            continue
        out[code * 8:code * 8 + 8] = glyph
    return bytes(out), missing


def load(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:2] == b"\x1f\x8b":
        data = gzip.decompress(data)
    return read_font(data)


def main(argv):
    source = argv[1] if len(argv) > 1 else DEFAULT_SOURCE
    output = argv[2] if len(argv) > 2 else DEFAULT_OUTPUT
    fallback = argv[3] if len(argv) > 3 else DEFAULT_FALLBACK
    try:
        table, missing = build_table(load(source), load(fallback))
    except (OSError, FontError) as e:
        print(f"{source}: {e}", file=sys.stderr)
        return 1
    with open(output, "wb") as f:
        f.write(table)
    if missing:
        print("left blank (not in the font): " + ", ".join(missing), file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
