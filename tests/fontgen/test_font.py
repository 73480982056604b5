#!/usr/bin/env python3
"""The shipped font against the console fonts it is generated from: every Russian letter
(А…я, Ё, ё) has the glyph its source font draws for the same letter, none is a box-drawing
piece, and the shipped file is exactly what the generator makes.

Usage: test_font.py SOURCE_DIR. Exit code 77 (skipped) when the console fonts are not installed.
"""
import os
import sys
import tempfile

SOURCE_DIR = sys.argv[1]
sys.path.insert(0, os.path.join(SOURCE_DIR, "tools", "fontgen"))
import fontgen  # noqa: E402

LETTERS = [chr(c) for c in range(0x0410, 0x0450)] + ["Ё", "ё"]


def main():
    sources = [fontgen.DEFAULT_SOURCE, fontgen.DEFAULT_FALLBACK]
    missing = [s for s in sources if not os.path.exists(s)]
    if missing:
        print("SKIPPED: console fonts not installed: " + ", ".join(missing))
        return 77
    primary, fallback = (fontgen.load(s) for s in sources)
    with open(os.path.join(SOURCE_DIR, "data", "8X8WIN1251.FNT"), "rb") as f:
        shipped = f.read()

    problems = []
    boxes = {}
    for font in (primary, fallback):
        for ch in fontgen.BOX_DRAWING:
            glyph = fontgen.glyph_of(font, ch)
            if glyph is not None:
                boxes.setdefault(glyph, ch)
    for ch in LETTERS:
        code = ch.encode("cp1251")[0]
        glyph = shipped[code * 8:code * 8 + 8]
        own = fontgen.glyph_of(primary, ch)
        spare = fontgen.glyph_of(fallback, ch)
        if glyph not in (own, spare):
            problems.append(f"{ch}: {glyph.hex()} is neither source font's glyph of the letter")
        elif glyph != own and not fontgen.drawn_as_box_piece(ch, own, primary):
            problems.append(f"{ch}: taken from the fallback although the source draws it")
        if glyph in boxes:
            problems.append(f"{ch}: drawn as the box-drawing character {boxes[glyph]}")
        if any(row & 1 for row in glyph):
            problems.append(f"{ch}: reaches into the gap column like a box-drawing piece")

    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "font.fnt")
        if fontgen.main(["fontgen.py", sources[0], out, sources[1]]) != 0:
            problems.append("the generator failed")
        else:
            with open(out, "rb") as f:
                if f.read() != shipped:
                    problems.append("data/8X8WIN1251.FNT is not what the generator makes")

    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
