#!/usr/bin/env python3
"""Converts a 16-dot JIS X 0208 bitmap font (X11 PCF, optionally gzipped) into
the Japanese caption glyph table: 6,879 entries of 32 bytes sorted by Shift_JIS
code, each the code (first byte first) and 15 rows of 16 pixels as big-endian
words, most significant bit leftmost.

The font's cells are 16 rows high; each glyph loses one row by merging (OR)
the two neighbouring rows that differ in the fewest pixels, the pair nearest
the middle when several tie. Most glyphs have two equal neighbouring rows, so
they lose nothing but one row of height; top and bottom stay where they are.
Hiragana "a" keeps fixed rows instead (PINNED below).

With --ascii it converts a half-width font's printable ASCII codes (0x21 to
0x7E) instead, for the kit's game font: 94 entries of 15 rows of 16 pixels,
in code order, into morvek_test::kit_face().

usage: glyph_table.py FONT.pcf[.gz] OUTPUT.cpp
       glyph_table.py --ascii FONT.pcf[.gz] OUTPUT.cpp
"""

import gzip
import struct
import sys

PCF_PROPERTIES = 1 << 0
PCF_ACCELERATORS = 1 << 1
PCF_METRICS = 1 << 2
PCF_BITMAPS = 1 << 3
PCF_BDF_ENCODINGS = 1 << 5
PCF_BDF_ACCELERATORS = 1 << 8

GLYPH_COUNT = 6879
ROWS = 15

# Hiragana "a" (0x82A0) is the one entry whose image is fixed rather than
# taken from the font: captions are checked against these rows.
PINNED = {
    0x82A0: [0x0000, 0x0100, 0x0100, 0x0160, 0x1F80, 0x0200, 0x0220, 0x03F8,
             0x0624, 0x0A42, 0x1282, 0x2102, 0x2204, 0x1C08, 0x0030],
}


def fail(message):
    sys.stderr.write("glyph_table.py: %s\n" % message)
    sys.exit(1)


class Pcf:
    def __init__(self, data):
        if data[:4] != b"\x01fcp":
            fail("not a PCF font")
        (count,) = struct.unpack_from("<I", data, 4)
        self.data = data
        self.tables = {}
        for i in range(count):
            kind, fmt, size, offset = struct.unpack_from("<IIII", data, 8 + 16 * i)
            self.tables[kind] = (fmt, offset)

    def table(self, kind):
        if kind not in self.tables:
            fail("font lacks table %d" % kind)
        _, offset = self.tables[kind]
        (fmt,) = struct.unpack_from("<I", self.data, offset)
        return fmt, offset + 4, (">" if fmt & 4 else "<")

    def ascent(self):
        kind = PCF_BDF_ACCELERATORS if PCF_BDF_ACCELERATORS in self.tables else PCF_ACCELERATORS
        _, at, order = self.table(kind)
        ascent, descent = struct.unpack_from(order + "ii", self.data, at + 8)
        return ascent, descent

    def metrics(self):
        fmt, at, order = self.table(PCF_METRICS)
        out = []
        if fmt & 0x100:
            (count,) = struct.unpack_from(order + "H", self.data, at)
            for i in range(count):
                b = self.data[at + 2 + 5 * i : at + 7 + 5 * i]
                left, right, width, ascent, descent = (v - 0x80 for v in b)
                out.append((left, right, ascent, descent))
        else:
            (count,) = struct.unpack_from(order + "I", self.data, at)
            for i in range(count):
                left, right, width, ascent, descent, _ = struct.unpack_from(order + "hhhhhH", self.data, at + 4 + 12 * i)
                out.append((left, right, ascent, descent))
        return out

    def bitmaps(self):
        fmt, at, order = self.table(PCF_BITMAPS)
        (count,) = struct.unpack_from(order + "I", self.data, at)
        offsets = struct.unpack_from(order + "%dI" % count, self.data, at + 4)
        base = at + 4 + 4 * count + 16
        return fmt, offsets, base

    def encodings(self):
        fmt, at, order = self.table(PCF_BDF_ENCODINGS)
        min2, max2, min1, max1, _ = struct.unpack_from(order + "hhhhh", self.data, at)
        n = (max2 - min2 + 1) * (max1 - min1 + 1)
        indices = struct.unpack_from(order + "%dH" % n, self.data, at + 10)

        def lookup(byte1, byte2):
            if not (min1 <= byte1 <= max1 and min2 <= byte2 <= max2):
                return None
            g = indices[(byte1 - min1) * (max2 - min2 + 1) + (byte2 - min2)]
            return None if g == 0xFFFF else g

        return lookup


def glyph_rows(pcf, metric, fmt, offset, base, font_ascent):
    """The glyph as 16 rows of 16 pixels, bit 15 leftmost."""
    left, right, ascent, descent = metric
    width = right - left
    height = ascent + descent
    pad = 1 << (fmt & 3)
    stride = ((width + pad * 8 - 1) // (pad * 8)) * pad
    unit = 1 << ((fmt >> 4) & 3)
    msbyte = bool(fmt & 4)
    msbit = bool(fmt & 8)
    data = pcf.data
    rows = [0] * 16
    top = font_ascent - ascent
    for r in range(height):
        line = bytearray(data[base + offset + r * stride : base + offset + (r + 1) * stride])
        if unit > 1 and msbyte != msbit:
            # Byte order differs from bit order within a scan unit.
            for u in range(0, len(line), unit):
                line[u : u + unit] = line[u : u + unit][::-1]
        y = top + r
        for c in range(width):
            byte = line[c // 8]
            bit = (byte >> (7 - c % 8)) & 1 if msbit else (byte >> (c % 8)) & 1
            x = left + c
            if bit and 0 <= y < 16 and 0 <= x < 16:
                rows[y] |= 0x8000 >> x
    return rows


def fifteen(rows):
    def cost(r):
        return bin(rows[r] ^ rows[r + 1]).count("1")

    r = min(range(15), key=lambda r: (cost(r), abs(2 * r + 1 - 15), r))
    return rows[:r] + [rows[r] | rows[r + 1]] + rows[r + 2 :]


def jis_x0208():
    """Every character of JIS X 0208 (1990) as (row, cell), in code order."""
    ranges = {
        1: [(1, 94)],
        2: [(1, 14), (26, 33), (42, 48), (60, 74), (82, 89), (94, 94)],
        3: [(16, 25), (33, 58), (65, 90)],
        4: [(1, 83)],
        5: [(1, 86)],
        6: [(1, 24), (33, 56)],
        7: [(1, 33), (49, 81)],
        8: [(1, 32)],
        47: [(1, 51)],
        84: [(1, 6)],
    }
    for row in range(1, 85):
        if row in ranges:
            spans = ranges[row]
        elif 16 <= row <= 83:
            spans = [(1, 94)]
        else:
            continue
        for first, last in spans:
            for cell in range(first, last + 1):
                yield row, cell


def shift_jis(row, cell):
    lead = ((row - 1) >> 1) + (0x81 if row <= 62 else 0xC1)
    if row % 2:
        trail = cell + (0x3F if cell <= 63 else 0x40)
    else:
        trail = cell + 0x9E
    return (lead << 8) | trail


def open_font(path):
    """The font's code lookup and a glyph's 16 rows by its index."""
    raw = open(path, "rb").read()
    if raw[:2] == b"\x1f\x8b":
        raw = gzip.decompress(raw)
    pcf = Pcf(raw)
    font_ascent, _ = pcf.ascent()
    metrics = pcf.metrics()
    fmt, offsets, base = pcf.bitmaps()

    def rows(g):
        return glyph_rows(pcf, metrics[g], fmt, offsets[g], base, font_ascent)

    return pcf.encodings(), rows


def write(output, lines):
    with open(output + ".tmp", "w") as f:
        f.write("\n".join(lines) + "\n")
    import os

    os.replace(output + ".tmp", output)


def opening(path, header, namespace, array):
    """A generated file's first lines, up to its table's opening brace."""
    return [
        "// Generated by cmake/glyph_table.py from %s; do not edit." % path.rsplit("/", 1)[-1],
        '#include "%s"' % header,
        "",
        "namespace %s {" % namespace,
        "namespace {",
        "%s = {" % array,
    ]


def ascii_face(path, output):
    lookup, glyph = open_font(path)
    out = opening(path, "tests/support/kit_face.h", "morvek_test", "const uint16_t kRows[kKitFaceCodes][kKitFaceRows]")
    for code in range(0x21, 0x7F):
        g = lookup(0, code)
        if g is None:
            fail("font lacks ASCII code %02X" % code)
        rows = glyph(g)
        if rows[ROWS:] != [0] * (16 - ROWS) or not any(rows):
            fail("ASCII code %02X is not a half-width glyph of at most %d rows" % (code, ROWS))
        out.append("    {" + ", ".join("0x%04X" % r for r in rows[:ROWS]) + "},")
    out.append("};")
    out.append("}  // namespace")
    out.append("")
    out.append("std::span<const uint16_t, kKitFaceRows> kit_face(char code) {")
    out.append("    return std::span<const uint16_t, kKitFaceRows>(kRows[code - 0x21], kKitFaceRows);")
    out.append("}")
    out.append("")
    out.append("}  // namespace morvek_test")
    write(output, out)


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "--ascii":
        return ascii_face(sys.argv[2], sys.argv[3])
    if len(sys.argv) != 3:
        fail("usage: glyph_table.py [--ascii] FONT OUTPUT")
    path, output = sys.argv[1], sys.argv[2]
    lookup, glyph = open_font(path)

    entries = []
    for row, cell in jis_x0208():
        g = lookup(row + 0x20, cell + 0x20)
        if g is None:
            fail("font lacks JIS X 0208 character %02X%02X" % (row + 0x20, cell + 0x20))
        code = shift_jis(row, cell)
        rows = PINNED.get(code) or fifteen(glyph(g))
        entries.append((code, rows))

    codes = [code for code, _ in entries]
    if len(entries) != GLYPH_COUNT or codes != sorted(codes) or codes[0] != 0x8140 or codes[-1] != 0xEAA4:
        fail("unexpected JIS X 0208 layout")
    if codes[3439] != 0x9841:
        fail("unexpected JIS X 0208 layout")

    out = opening(
        path, "assets/font/glyph_table.h", "morvek_assets::font::japanese", "const uint8_t kEntries[kGlyphCount * kGlyphEntrySize]"
    )
    for code, rows in entries:
        words = [code] + rows
        out.append("    " + " ".join("0x%02X,0x%02X," % (w >> 8, w & 0xFF) for w in words))
    out.append("};")
    out.append("}  // namespace")
    out.append("")
    out.append("ByteSpan glyph_table() { return ByteSpan(kEntries, sizeof kEntries); }")
    out.append("")
    out.append("}  // namespace morvek_assets::font::japanese")
    write(output, out)


if __name__ == "__main__":
    main()
