#include "assets/movie/picture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

namespace morvek_assets::movie {

namespace {

Error truncated() { return fail("Truncated video header"); }
Error invalid_picture() { return fail("Invalid movie dimensions or bitstream"); }

// The MPEG-1 default intra matrix in zig-zag order, its first entry 2.
constexpr std::array<int32_t, 64> kQuant = {
    2,  16, 16, 19, 16, 19, 22, 22, 22, 22, 22, 22, 26, 24, 26, 27, 27, 27, 26, 26, 26, 26,
    27, 27, 27, 29, 29, 29, 34, 34, 34, 29, 29, 29, 27, 27, 29, 29, 32, 32, 34, 34, 37, 38,
    37, 35, 35, 34, 35, 38, 38, 40, 40, 40, 48, 48, 46, 46, 56, 56, 58, 69, 69, 83};

constexpr std::array<uint8_t, 64> kZigzag = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// MPEG-1 DCT coefficient codes for coefficients after the first (sign bit not
// included): "10" ends the block, "000001" escapes.
struct AcCode {
    std::string_view bits;
    uint8_t run;
    uint8_t level;
};
constexpr AcCode kAcCodes[] = {
    {"11", 0, 1},
    {"011", 1, 1},
    {"0100", 0, 2},
    {"0101", 2, 1},
    {"00101", 0, 3},
    {"00111", 3, 1},
    {"00110", 4, 1},
    {"000110", 1, 2},
    {"000111", 5, 1},
    {"000101", 6, 1},
    {"000100", 7, 1},
    {"0000110", 0, 4},
    {"0000100", 2, 2},
    {"0000111", 8, 1},
    {"0000101", 9, 1},
    {"00100110", 0, 5},
    {"00100001", 0, 6},
    {"00100101", 1, 3},
    {"00100100", 3, 2},
    {"00100111", 10, 1},
    {"00100011", 11, 1},
    {"00100010", 12, 1},
    {"00100000", 13, 1},
    {"0000001010", 0, 7},
    {"0000001100", 1, 4},
    {"0000001011", 2, 3},
    {"0000001111", 4, 2},
    {"0000001001", 5, 2},
    {"0000001110", 14, 1},
    {"0000001101", 15, 1},
    {"0000001000", 16, 1},
    {"000000011101", 0, 8},
    {"000000011000", 0, 9},
    {"000000010011", 0, 10},
    {"000000010000", 0, 11},
    {"000000011011", 1, 5},
    {"000000010100", 2, 4},
    {"000000011100", 3, 3},
    {"000000010010", 4, 3},
    {"000000011110", 6, 2},
    {"000000010101", 7, 2},
    {"000000010001", 8, 2},
    {"000000011111", 17, 1},
    {"000000011010", 18, 1},
    {"000000011001", 19, 1},
    {"000000010111", 20, 1},
    {"000000010110", 21, 1},
    {"0000000011010", 0, 12},
    {"0000000011001", 0, 13},
    {"0000000011000", 0, 14},
    {"0000000010111", 0, 15},
    {"0000000010110", 1, 6},
    {"0000000010101", 1, 7},
    {"0000000010100", 2, 5},
    {"0000000010011", 3, 4},
    {"0000000010010", 5, 3},
    {"0000000010001", 9, 2},
    {"0000000010000", 10, 2},
    {"0000000011111", 22, 1},
    {"0000000011110", 23, 1},
    {"0000000011101", 24, 1},
    {"0000000011100", 25, 1},
    {"0000000011011", 26, 1},
    {"00000000011111", 0, 16},
    {"00000000011110", 0, 17},
    {"00000000011101", 0, 18},
    {"00000000011100", 0, 19},
    {"00000000011011", 0, 20},
    {"00000000011010", 0, 21},
    {"00000000011001", 0, 22},
    {"00000000011000", 0, 23},
    {"00000000010111", 0, 24},
    {"00000000010110", 0, 25},
    {"00000000010101", 0, 26},
    {"00000000010100", 0, 27},
    {"00000000010011", 0, 28},
    {"00000000010010", 0, 29},
    {"00000000010001", 0, 30},
    {"00000000010000", 0, 31},
    {"000000000011000", 0, 32},
    {"000000000010111", 0, 33},
    {"000000000010110", 0, 34},
    {"000000000010101", 0, 35},
    {"000000000010100", 0, 36},
    {"000000000010011", 0, 37},
    {"000000000010010", 0, 38},
    {"000000000010001", 0, 39},
    {"000000000010000", 0, 40},
    {"000000000011111", 1, 8},
    {"000000000011110", 1, 9},
    {"000000000011101", 1, 10},
    {"000000000011100", 1, 11},
    {"000000000011011", 1, 12},
    {"000000000011010", 1, 13},
    {"000000000011001", 1, 14},
    {"0000000000010011", 1, 15},
    {"0000000000010010", 1, 16},
    {"0000000000010001", 1, 17},
    {"0000000000010000", 1, 18},
    {"0000000000010100", 6, 3},
    {"0000000000011010", 11, 2},
    {"0000000000011001", 12, 2},
    {"0000000000011000", 13, 2},
    {"0000000000010111", 14, 2},
    {"0000000000010110", 15, 2},
    {"0000000000010101", 16, 2},
    {"0000000000011111", 27, 1},
    {"0000000000011110", 28, 1},
    {"0000000000011101", 29, 1},
    {"0000000000011100", 30, 1},
    {"0000000000011011", 31, 1},
};

enum class Kind : uint8_t { Invalid, Code, End, Escape };
struct AcEntry {
    Kind kind = Kind::Invalid;
    uint8_t length = 0;
    uint8_t run = 0;
    uint8_t level = 0;
};

// Two lookups over the next 16 bits: codes of at most 8 bits by the top 8
// bits; the longer codes, which all begin with six zeros, by the low 10.
struct AcTables {
    std::array<AcEntry, 256> short_codes{};
    std::array<AcEntry, 1024> long_codes{};
};

constexpr uint32_t bits_value(std::string_view bits) {
    uint32_t v = 0;
    for (char c : bits) v = (v << 1) | uint32_t(c == '1');
    return v;
}

constexpr void place(AcTables& t, std::string_view bits, AcEntry entry) {
    entry.length = uint8_t(bits.size());
    if (bits.size() <= 8) {
        const uint32_t first = bits_value(bits) << (8 - bits.size());
        for (uint32_t i = 0; i < (1u << (8 - bits.size())); ++i) t.short_codes[first + i] = entry;
    } else {
        const std::string_view rest = bits.substr(6);
        const uint32_t first = bits_value(rest) << (10 - rest.size());
        for (uint32_t i = 0; i < (1u << (10 - rest.size())); ++i) t.long_codes[first + i] = entry;
    }
}

constexpr AcTables build_ac_tables() {
    AcTables t;
    place(t, "10", {Kind::End, 0, 0, 0});
    place(t, "000001", {Kind::Escape, 0, 0, 0});
    for (const AcCode& c : kAcCodes) place(t, c.bits, {Kind::Code, 0, c.run, c.level});
    return t;
}

constexpr AcTables kAcTables = build_ac_tables();

// M(n, k) = c(k) cos((2n + 1) k pi / 16), c(0) = 1 / sqrt(2); also kept
// transposed for the row pass.
struct Basis {
    float m[8][8];
    float t[8][8];
    Basis() {
        const double pi = 3.14159265358979323846;
        for (int n = 0; n < 8; ++n)
            for (int k = 0; k < 8; ++k) {
                m[n][k] = float((k == 0 ? 1.0 / std::sqrt(2.0) : 1.0) * std::cos((2 * n + 1) * k * pi / 16.0));
                t[k][n] = m[n][k];
            }
    }
};

const Basis& basis() {
    static const Basis b;
    return b;
}

int32_t clamp_coefficient(int32_t v) { return v < -1024 ? -1024 : v > 1023 ? 1023 : v; }

// Rounds half away from zero. A float plus one half is exact in double, so
// this equals rounding the float itself.
inline int32_t round_away(float v) {
    const double d = double(v);
    return int32_t(d + std::copysign(0.5, d));
}

// Rows first, then columns; out(n) = 1/2 sum_k M(n, k) in(k), each sum taken
// in the order k = 0..7. The loops run across the eight outputs at once, which
// keeps every output's order of additions; rows of zeros are skipped, since
// adding a zero product leaves a sum as it was. The column results are
// rounded half away from zero and not clamped.
void inverse_transform(const int32_t (&in)[64], int32_t (&out)[64]) {
    const Basis& b = basis();
    float rows[8][8];
    bool used[8];
    for (int y = 0; y < 8; ++y) {
        const int32_t* line = in + y * 8;
        used[y] = (line[0] | line[1] | line[2] | line[3] | line[4] | line[5] | line[6] | line[7]) != 0;
        if (!used[y]) continue;
        float acc[8] = {};
        for (int k = 0; k < 8; ++k) {
            const float v = float(line[k]);
            for (int n = 0; n < 8; ++n) acc[n] += b.t[k][n] * v;
        }
        for (int n = 0; n < 8; ++n) rows[y][n] = 0.5f * acc[n];
    }
    for (int n = 0; n < 8; ++n) {
        float acc[8] = {};
        for (int k = 0; k < 8; ++k) {
            if (!used[k]) continue;
            const float m = b.m[n][k];
            for (int x = 0; x < 8; ++x) acc[x] += m * rows[k][x];
        }
        for (int x = 0; x < 8; ++x) out[n * 8 + x] = round_away(0.5f * acc[x]);
    }
}

// Clamping before rounding half away from zero gives the same byte as
// rounding first; on a non-negative value the rounding is one addition.
inline uint8_t colour_byte(float v) {
    const float c = std::min(255.0f, std::max(0.0f, v));
    return uint8_t(int32_t(double(c) + 0.5));
}

// Converts one macroblock's pixels inside the picture to RGBA.
void colour(const int32_t (&blocks)[6][64], uint8_t* pixels, uint32_t width, uint32_t height, uint32_t x0,
            uint32_t y0) {
    const uint32_t columns = std::min(16u, width - x0), rows = std::min(16u, height - y0);
    for (uint32_t y = 0; y < rows; ++y) {
        const int32_t* chroma_cr = blocks[0] + (y / 2) * 8;
        const int32_t* chroma_cb = blocks[1] + (y / 2) * 8;
        const int32_t* luma_left = blocks[2 + (y / 8) * 2] + (y % 8) * 8;
        const int32_t* luma_right = blocks[3 + (y / 8) * 2] + (y % 8) * 8;
        float r[16], g[16], b[16];
        for (uint32_t x = 0; x < 16; ++x) {
            const float yy = float(x < 8 ? luma_left[x] : luma_right[x - 8]) + 128.0f;
            const float cr = float(chroma_cr[x / 2]), cb = float(chroma_cb[x / 2]);
            r[x] = yy + 1.402f * cr;
            g[x] = yy - 0.3437f * cb - 0.7143f * cr;
            b[x] = yy + 1.772f * cb;
        }
        uint8_t* row = pixels + (size_t(y0 + y) * width + x0) * 4;
        for (uint32_t x = 0; x < columns; ++x) {
            row[x * 4 + 0] = colour_byte(r[x]);
            row[x * 4 + 1] = colour_byte(g[x]);
            row[x * 4 + 2] = colour_byte(b[x]);
            row[x * 4 + 3] = 255;
        }
    }
}

}  // namespace

Result<uint16_t> word(ByteSpan bytes, size_t index) {
    if (index > bytes.size() || bytes.size() - index < 2) return truncated();
    return load_u16_le(bytes.data() + index);
}

uint32_t Bits::peek(unsigned n) const {
    const size_t w = size_t(position_ / 16);
    const unsigned offset = unsigned(position_ % 16);
    uint64_t v = 0;
    for (size_t i = 0; i < 3; ++i) {
        const size_t at = 2 * (w + i);
        v = (v << 16) | (at + 2 <= length_ ? load_u16_le(bytes_.data() + at) : 0u);
    }
    return uint32_t((v >> (48 - offset - n)) & ((uint64_t(1) << n) - 1));
}

Result<uint32_t> Bits::take(unsigned n) {
    if (n > available()) return truncated();
    const uint32_t v = n == 0 ? 0 : peek(n);
    position_ += n;
    return v;
}

Result<uint32_t> Bits::read() { return take(10); }

Result<int32_t> Bits::dc(bool chroma) {
    unsigned size = 0;
    const uint32_t first = MORVEK_TRY(take(2));
    if (!chroma) {
        if (first == 0) {
            size = 1;
        } else if (first == 1) {
            size = 2;
        } else if (first == 2) {
            size = MORVEK_TRY(take(1)) ? 3 : 0;
        } else {
            unsigned ones = 2;
            while (MORVEK_TRY(take(1)))
                if (++ones == 7) return fail("Invalid or premature video DC end code");
            size = ones + 2;
        }
    } else {
        if (first < 3) {
            size = first;
        } else {
            unsigned ones = 2;
            while (MORVEK_TRY(take(1)))
                if (++ones == 8) return fail("Invalid or premature video DC end code");
            size = ones + 1;
        }
    }
    if (size == 0) return 0;
    const int32_t v = int32_t(MORVEK_TRY(take(size)));
    const int32_t diff = v >= (1 << (size - 1)) ? v : v - (1 << size) + 1;
    return diff * 4;
}

Result<Bits::Ac> Bits::ac() {
    const uint32_t next = peek(16);
    const AcEntry& e = next >= 0x0400 ? kAcTables.short_codes[next >> 8] : kAcTables.long_codes[next & 0x3FF];
    if (e.kind == Kind::Invalid) {
        if (available() < 12) return truncated();
        return fail("Invalid video AC code");
    }
    if (e.length > available()) return truncated();
    position_ += e.length;
    switch (e.kind) {
        case Kind::End:
            return Ac{true, 0, 0};
        case Kind::Escape: {
            const uint32_t run = MORVEK_TRY(take(6));
            const uint32_t raw = MORVEK_TRY(take(10));
            const int32_t level = raw >= 512 ? int32_t(raw) - 1024 : int32_t(raw);
            return Ac{false, run, level};
        }
        default: {
            const uint32_t sign = MORVEK_TRY(take(1));
            return Ac{false, e.run, sign ? -int32_t(e.level) : int32_t(e.level)};
        }
    }
}

Result<Bytes> decode(ByteSpan bitstream, uint32_t width, uint32_t height) {
    if (width < 1 || width > kMaxWidth || height < 1 || height > kMaxHeight) return invalid_picture();
    if (MORVEK_TRY(word(bitstream, 2)) != 0x3800) return invalid_picture();
    const int32_t scale = MORVEK_TRY(word(bitstream, 4));
    const uint16_t version = MORVEK_TRY(word(bitstream, 6));
    if (scale >= 64 || version < 1 || version > 3) return fail("Unsupported video bitstream");

    Bytes pixels(size_t(width) * height * 4);
    Bits bits(bitstream.subspan(8));
    int32_t predictors[3] = {0, 0, 0};  // Cr, Cb, luminance

    const uint32_t columns = (width + 15) / 16;
    const uint32_t rows = (height + 15) / 16;
    int32_t blocks[6][64];
    for (uint32_t mx = 0; mx < columns; ++mx) {
        for (uint32_t my = 0; my < rows; ++my) {
            for (int b = 0; b < 6; ++b) {
                const int kind = b < 2 ? b : 2;
                int32_t dc;
                if (version < 3) {
                    const int32_t raw = int32_t(MORVEK_TRY(bits.read()));
                    dc = raw >= 512 ? raw - 1024 : raw;
                } else {
                    predictors[kind] += MORVEK_TRY(bits.dc(kind < 2));
                    dc = predictors[kind];
                }
                int32_t coefficients[64] = {};
                coefficients[0] = clamp_coefficient(2 * dc);
                uint32_t position = 0;
                for (;;) {
                    const Bits::Ac code = MORVEK_TRY(bits.ac());
                    if (code.end) break;
                    position += code.run + 1;
                    if (position > 63) return fail("Video coefficient outside block");
                    if (scale != 0) {
                        const int32_t v = (code.level * scale * kQuant[position] + 4) / 8;
                        coefficients[kZigzag[position]] = clamp_coefficient(v);
                    } else {
                        coefficients[position] = code.level * 2;
                    }
                }
                inverse_transform(coefficients, blocks[b]);
            }
            colour(blocks, pixels.data(), width, height, mx * 16, my * 16);
        }
    }
    return pixels;
}

}  // namespace morvek_assets::movie
