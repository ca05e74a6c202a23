#!/usr/bin/env python3
"""The program's own font: a Japanese subset of Noto Sans CJK JP under new names.

program_font.py SOURCE.ttc OUTPUT.ttf [CODEPOINTS.txt]

Face 0 of the collection is subset to the repertoire below (only what the
face has a glyph for), its CFF outlines turned into quadratic glyf outlines,
its names rewritten and its timestamps fixed, so the same source gives the
same bytes. The optional third file lists the kept code points, one
hexadecimal value a line.
"""

import sys

from fontTools import subset
from fontTools.pens.cu2quPen import Cu2QuPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont, newTable

FAMILY = "Morvek UI Sans"
STYLE = "Regular"
FULL = "Morvek UI Sans Regular"
POSTSCRIPT = "MorvekUISans-Regular"
# 2024-01-01 00:00 UTC in seconds since 1904, the sfnt epoch.
TIMESTAMP = 3786825600
# Largest distance of a quadratic from its cubic, in font units.
MAX_ERROR = 1.0


def decodings(codec, lead_bytes):
    """Every character one or two bytes of `codec` decode to."""
    out = set()
    for b in range(0x20, 0x100):
        try:
            text = bytes([b]).decode(codec)
        except UnicodeDecodeError:
            continue
        if len(text) == 1:
            out.add(ord(text))
    for hi in lead_bytes:
        for lo in range(0x40, 0x100):
            try:
                text = bytes([hi, lo]).decode(codec)
            except UnicodeDecodeError:
                continue
            if len(text) == 1:
                out.add(ord(text))
    return out


def repertoire():
    points = set(range(0x20, 0x7F))  # printable ASCII
    points |= set(range(0xA0, 0x100))  # Latin-1
    # Latin Extended and punctuation of the Western and Central European
    # code pages (French and Italian texts, names).
    for codec in ("cp1250", "cp1252"):
        points |= {c for c in decodings(codec, []) if c >= 0x100}
    # The JIS-level repertoire of Japanese Windows: kanji, kana, symbols,
    # half- and full-width forms; its user-defined area is not text.
    points |= {c for c in decodings("cp932", range(0x81, 0x100)) if not 0xE000 <= c < 0xF900}
    # Prompt marks, dashes and signs the program draws that the code pages
    # spell otherwise (cp932 has no minus sign, only the full-width hyphen).
    points |= {0x2014, 0x301C, 0x25B6, 0x25C0, 0x25B7, 0x25C1, 0x00B7, 0x30FB, 0x2212, 0x2264}
    return {c for c in points if c >= 0x20 and not 0x7F <= c < 0xA0}


def to_quadratic(font):
    """Replaces the CFF outlines by glyf outlines of the same shapes."""
    order = font.getGlyphOrder()
    glyphs = font.getGlyphSet()
    glyf = newTable("glyf")
    glyf.glyphOrder = order
    glyf.glyphs = {}
    for name in order:
        pen = TTGlyphPen(glyphs)
        glyphs[name].draw(Cu2QuPen(pen, MAX_ERROR, reverse_direction=True))
        glyf.glyphs[name] = pen.glyph()
    font["loca"] = newTable("loca")
    font["glyf"] = glyf
    del font["CFF "]
    if "VORG" in font:
        del font["VORG"]
    maxp = font["maxp"]
    maxp.tableVersion = 0x00010000
    for field in ("maxZones", "maxTwilightPoints", "maxStorage", "maxFunctionDefs", "maxInstructionDefs",
                  "maxStackElements", "maxSizeOfInstructions", "maxComponentElements"):
        setattr(maxp, field, 0)
    maxp.maxZones = 1
    maxp.maxComponentDepth = 0
    font["head"].glyphDataFormat = 0
    font["post"].formatType = 3.0
    font.sfntVersion = "\x00\x01\x00\x00"


def rename(font):
    name = font["name"]
    # The source's own names, trademark and vendor lines go; copyright,
    # version, designer, the licence and the style names of other tables
    # (256 and up) stay.
    name.names = [r for r in name.names if r.nameID in (0, 5, 9, 11, 12, 13, 14) or r.nameID >= 256]
    name.names = [r for r in name.names if r.platformID == 3]
    for number, text in ((1, FAMILY), (2, STYLE), (3, POSTSCRIPT), (4, FULL), (6, POSTSCRIPT)):
        name.setName(text, number, 3, 1, 0x409)
    cff = font.get("CFF ")
    if cff is not None:
        cff.cff.fontNames = [POSTSCRIPT]


def build(source, output, listing=None):
    font = TTFont(source, fontNumber=0, recalcTimestamp=False, lazy=False)
    # Ideographic variation sequences would bring a second glyph for many
    # kanji that no text here selects.
    font["cmap"].tables = [t for t in font["cmap"].tables if t.format != 14]
    cmap = font.getBestCmap()
    kept = sorted(c for c in repertoire() if c in cmap)
    options = subset.Options()
    # The default features less the other languages' forms (which would
    # double the glyphs), and the vertical and proportional ones.
    options.layout_features = [f for f in options.layout_features if f != "locl"]
    options.layout_features += ["vert", "vrt2", "vkna", "vpal", "halt", "palt"]
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.notdef_outline = True
    options.recalc_timestamp = False
    options.drop_tables += ["BASE", "DSIG"]
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=kept)
    subsetter.subset(font)
    rename(font)
    to_quadratic(font)
    head = font["head"]
    head.created = TIMESTAMP
    head.modified = TIMESTAMP
    font.save(output, reorderTables=True)
    if listing:
        with open(listing, "w") as f:
            f.writelines(f"{c:04X}\n" for c in kept)


if __name__ == "__main__":
    if len(sys.argv) not in (3, 4):
        sys.exit("usage: program_font.py SOURCE.ttc OUTPUT.ttf [CODEPOINTS.txt]")
    build(*sys.argv[1:])
