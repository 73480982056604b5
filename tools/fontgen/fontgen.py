#!/usr/bin/env python3
"""Builds the 8x8 font file in Windows-1251 code order from a Linux console font.

The console font (PSF1 or PSF2, optionally gzip-compressed) must be 8 pixels wide and 8 rows
high and carry a Unicode table; each code 0x20..0xFF is decoded with the cp1251 codec and takes
the glyph the table maps to that character. Codes 0..31, the undefined 0x98 and characters the
font lacks stay blank.

Usage: fontgen.py [SOURCE [OUTPUT]]
"""
import gzip
import struct
import sys

DEFAULT_SOURCE = "/usr/share/consolefonts/CyrSlav-VGA8.psf.gz"
DEFAULT_OUTPUT = "8X8WIN1251.FNT"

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


def build_table(width, height, glyphs, table):
    if width != 8 or height != 8:
        raise FontError(f"the font is {width}x{height}, an 8x8 font is needed")
    out = bytearray(256 * 8)
    missing = []
    for code in range(0x20, 0x100):
        try:
            ch = bytes([code]).decode("cp1251")
        except UnicodeDecodeError:
            continue  # 0x98 has no character in Windows-1251
        index = table.get(ch)
        if index is None:
            missing.append(f"0x{code:02X} U+{ord(ch):04X}")
            continue
        out[code * 8:code * 8 + 8] = glyphs[index][:8]
    return bytes(out), missing


def main(argv):
    source = argv[1] if len(argv) > 1 else DEFAULT_SOURCE
    output = argv[2] if len(argv) > 2 else DEFAULT_OUTPUT
    with open(source, "rb") as f:
        data = f.read()
    if data[:2] == b"\x1f\x8b":
        data = gzip.decompress(data)
    try:
        table, missing = build_table(*read_font(data))
    except FontError as e:
        print(f"{source}: {e}", file=sys.stderr)
        return 1
    with open(output, "wb") as f:
        f.write(table)
    if missing:
        print("left blank (not in the font): " + ", ".join(missing), file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
