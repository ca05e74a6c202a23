#include "assets/movie/picture.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <string_view>
#include <type_traits>

#if defined(__x86_64__)
#include <immintrin.h>
#define MORVEK_MOVIE_X86 1
#endif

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

// The same codes with their sign bit folded in: every code of at most 11
// bits with its sign by the top 11 bits; the longer ones, which all begin
// with seven zeros, by the 11 bits after their first six.
struct SignedEntry {
    Kind kind = Kind::Invalid;
    uint8_t length = 0;  // with the sign bit
    uint8_t run = 0;
    int8_t level = 0;
};
struct SignedTables {
    std::array<SignedEntry, 2048> short_codes{};
    std::array<SignedEntry, 2048> long_codes{};
    // The entry of the next 17 bits.
    const SignedEntry& at(uint32_t next) const {
        const uint32_t top = next >> 6;
        if (top < 16) [[unlikely]]
            return long_codes[next & 0x7FF];
        return short_codes[top];
    }
};

constexpr void place_signed(SignedTables& t, uint32_t value, unsigned length, SignedEntry entry) {
    entry.length = uint8_t(length);
    if (length <= 11) {
        const uint32_t first = value << (11 - length);
        for (uint32_t i = 0; i < (1u << (11 - length)); ++i) t.short_codes[first + i] = entry;
    } else {
        const unsigned rest = length - 6;
        const uint32_t first = value << (11 - rest);
        for (uint32_t i = 0; i < (1u << (11 - rest)); ++i) t.long_codes[first + i] = entry;
    }
}

constexpr SignedTables build_signed_tables() {
    SignedTables t;
    place_signed(t, bits_value("10"), 2, {Kind::End, 0, 0, 0});
    place_signed(t, bits_value("000001"), 6, {Kind::Escape, 0, 0, 0});
    for (const AcCode& c : kAcCodes) {
        const uint32_t v = bits_value(c.bits) << 1;
        const unsigned length = unsigned(c.bits.size()) + 1;
        place_signed(t, v, length, {Kind::Code, 0, c.run, int8_t(c.level)});
        place_signed(t, v | 1, length, {Kind::Code, 0, c.run, int8_t(-int32_t(c.level))});
    }
    return t;
}

constexpr SignedTables kSignedTables = build_signed_tables();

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

namespace {

struct Header {
    int32_t scale;
    uint16_t version;
};

Result<Header> header(ByteSpan bitstream, uint32_t width, uint32_t height) {
    if (width < 1 || width > kMaxWidth || height < 1 || height > kMaxHeight) return invalid_picture();
    if (MORVEK_TRY(word(bitstream, 2)) != 0x3800) return invalid_picture();
    const int32_t scale = MORVEK_TRY(word(bitstream, 4));
    const uint16_t version = MORVEK_TRY(word(bitstream, 6));
    if (scale >= 64 || version < 1 || version > 3) return fail("Unsupported video bitstream");
    return Header{scale, version};
}

Result<Bytes> decode_plain(ByteSpan bitstream, uint32_t width, uint32_t height) {
    const auto [scale, version] = MORVEK_TRY(header(bitstream, width, height));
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


// The coded data through a 64-bit buffer, its next bit the most significant.
// Reads past the data see zero bits and are only noted: the block loop looks
// at `overrun` once a block and every refusal looks at it first, so a cut
// stream still ends with the message of its first read past the end.
class Reader {
public:
    explicit Reader(ByteSpan bytes)
        : data_(bytes.data()), length_(bytes.size() & ~size_t(1)), limit_(uint64_t(length_) * 8) {
        refill();
    }

    // Leaves 48 to 63 bits buffered: two codes with their escapes or sign
    // bits, a DC value or a 10-bit read. Where the data holds four more words
    // they are loaded at once without a branch on the count; the part of a
    // word that does not fit is put back in its place by the next refill, so
    // or-ing it in early changes nothing.
    void refill() {
        if (next_ + 8 <= length_) [[likely]] {
            uint64_t v;
            std::memcpy(&v, data_ + next_, 8);
            v = (v << 32) | (v >> 32);
            v = ((v & 0x0000FFFF0000FFFFull) << 16) | ((v >> 16) & 0x0000FFFF0000FFFFull);
            buffer_ |= v >> count_;
            const unsigned words = (63 - count_) >> 4;
            next_ += 2 * words;
            count_ += 16 * words;
            return;
        }
        while (count_ < 48) {
            const uint64_t w = next_ + 2 <= length_ ? load_u16_le(data_ + next_) : 0;
            buffer_ |= w << (48 - count_);
            count_ += 16;
            next_ += 2;
        }
    }
    // 1 <= n <= 32, within what is buffered.
    uint32_t peek(unsigned n) const { return uint32_t(buffer_ >> (64 - n)); }
    void skip(unsigned n) {
        buffer_ <<= n;
        count_ -= n;
    }
    uint32_t take(unsigned n) {
        const uint32_t v = peek(n);
        skip(n);
        return v;
    }
    uint64_t position() const { return uint64_t(next_) * 8 - count_; }
    bool overrun() const { return position() > limit_; }
    uint64_t available() const { return overrun() ? 0 : limit_ - position(); }

private:
    const uint8_t* data_;
    size_t length_;
    uint64_t limit_;
    uint64_t buffer_ = 0;
    unsigned count_ = 0;
    size_t next_ = 0;
};

// A version-3 DC difference times 4 into `out`; false on the refused end code.
inline bool fast_dc(Reader& r, bool chroma, int32_t& out) {
    unsigned size = 0;
    const uint32_t first = r.take(2);
    if (!chroma) {
        if (first == 0) {
            size = 1;
        } else if (first == 1) {
            size = 2;
        } else if (first == 2) {
            size = r.take(1) ? 3 : 0;
        } else {
            unsigned ones = 2;
            while (r.take(1))
                if (++ones == 7) return false;
            size = ones + 2;
        }
    } else {
        if (first < 3) {
            size = first;
        } else {
            unsigned ones = 2;
            while (r.take(1))
                if (++ones == 8) return false;
            size = ones + 1;
        }
    }
    if (size == 0) {
        out = 0;
        return true;
    }
    const int32_t v = int32_t(r.take(size));
    out = (v >= (1 << (size - 1)) ? v : v - (1 << size) + 1) * 4;
    return true;
}

// The transform of a block whose only coefficient is the first: the plain
// loops' operations on it (adding a zero product leaves a non-zero sum as it
// was), one value for all 64 places.
int32_t flat_value(int32_t dc) {
    if (dc == 0) return 0;
    const Basis& b = basis();
    return round_away(0.5f * (b.m[0][0] * (0.5f * (b.t[0][0] * float(dc)))));
}

#if MORVEK_MOVIE_X86
// The plain loops' sums on 8 lanes, in the same order: the rows pass keeps
// the eight outputs of a row in the lanes, the columns pass the eight places
// of a row. `nonzero` has bit i set for each place written (every non-zero
// coefficient among them); rows past the last are left out, since adding a
// zero product leaves a non-zero sum as it was (and a zero one zero). The
// outputs are the rounded integers, kept as floats for the colour
// conversion. Built without fused multiply-add, which would change the bits.
__attribute__((target("avx2"))) void transform_wide(const Basis& b, float (&in)[64], uint64_t nonzero,
                                                    float (&out)[64]) {
    const __m256 half = _mm256_set1_ps(0.5f);
    // Rows up to the last one holding a coefficient, whole: fewer branches
    // than skipping each zero, and zero rows add nothing either way. Each is
    // cleared once read, which leaves the input all zero for the next block.
    const int count = 8 - std::countl_zero(nonzero) / 8;
    __m256 rows[8];
    for (int y = 0; y < count; ++y) {
        float* line = in + y * 8;
        __m256 acc = _mm256_mul_ps(_mm256_loadu_ps(b.t[0]), _mm256_broadcast_ss(line));
        for (int k = 1; k < 8; ++k)
            acc = _mm256_add_ps(acc, _mm256_mul_ps(_mm256_loadu_ps(b.t[k]), _mm256_broadcast_ss(line + k)));
        rows[y] = _mm256_mul_ps(half, acc);
        _mm256_storeu_ps(line, _mm256_setzero_ps());
    }
    // Eight named sums, so that they stay in registers.
    __m256 a0 = _mm256_setzero_ps(), a1 = a0, a2 = a0, a3 = a0, a4 = a0, a5 = a0, a6 = a0, a7 = a0;
    for (int k = 0; k < count; ++k) {
        const __m256 r = rows[k];
        a0 = _mm256_add_ps(a0, _mm256_mul_ps(_mm256_broadcast_ss(&b.m[0][k]), r));
        a1 = _mm256_add_ps(a1, _mm256_mul_ps(_mm256_broadcast_ss(&b.m[1][k]), r));
        a2 = _mm256_add_ps(a2, _mm256_mul_ps(_mm256_broadcast_ss(&b.m[2][k]), r));
        a3 = _mm256_add_ps(a3, _mm256_mul_ps(_mm256_broadcast_ss(&b.m[3][k]), r));
        a4 = _mm256_add_ps(a4, _mm256_mul_ps(_mm256_broadcast_ss(&b.m[4][k]), r));
        a5 = _mm256_add_ps(a5, _mm256_mul_ps(_mm256_broadcast_ss(&b.m[5][k]), r));
        a6 = _mm256_add_ps(a6, _mm256_mul_ps(_mm256_broadcast_ss(&b.m[6][k]), r));
        a7 = _mm256_add_ps(a7, _mm256_mul_ps(_mm256_broadcast_ss(&b.m[7][k]), r));
    }
    const __m256 sums[8] = {a0, a1, a2, a3, a4, a5, a6, a7};
    const __m256 sign = _mm256_set1_ps(-0.0f), one = _mm256_set1_ps(1.0f);
    for (int n = 0; n < 8; ++n) {
        const __m256 v = _mm256_mul_ps(half, sums[n]);
        // Half away from zero, exactly: the fraction of a float this small is
        // exact, and a magnitude of at least one half adds a step of v's sign.
        const __m256 whole = _mm256_round_ps(v, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
        const __m256 fraction = _mm256_andnot_ps(sign, _mm256_sub_ps(v, whole));
        const __m256 step = _mm256_and_ps(_mm256_cmp_ps(fraction, half, _CMP_GE_OQ),
                                          _mm256_or_ps(one, _mm256_and_ps(v, sign)));
        _mm256_storeu_ps(out + n * 8, _mm256_add_ps(whole, step));
    }
}

// colour_byte on 8 lanes before its clamp: a value rounds up from one half
// (its fraction is exact); the packing's saturation clamps after, which
// gives the same byte as clamping first. The values (clamped coefficients
// through the transform and the colour sums) stay far inside 32 bits.
__attribute__((target("avx2"))) inline __m256i rounded_wide(__m256 v) {
    const __m256i whole = _mm256_cvttps_epi32(v);
    const __m256 fraction = _mm256_sub_ps(v, _mm256_cvtepi32_ps(whole));
    return _mm256_sub_epi32(whole, _mm256_castps_si256(_mm256_cmp_ps(fraction, _mm256_set1_ps(0.5f), _CMP_GE_OQ)));
}

// Eight RGBA pixels from their rounded channels, each clamped to 0..255 by
// saturation (signed to 16 bits, then unsigned to 8: the order is kept).
__attribute__((target("avx2"))) inline __m256i pixels_wide(__m256i r, __m256i g, __m256i b) {
    const __m256i alpha = _mm256_set1_epi32(255);
    const __m256i bytes = _mm256_packus_epi16(_mm256_packs_epi32(r, g), _mm256_packs_epi32(b, alpha));
    // Each lane holds four pixels' r, g, b and a as four runs of four bytes.
    const __m256i order = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4, 8, 12, 1, 5,
                                           9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    return _mm256_shuffle_epi8(bytes, order);
}

// Chroma values c0..c3 as c0 c0 c1 c1 c2 c2 c3 c3.
__attribute__((target("avx2"))) inline __m256 doubled(const float* c) {
    const __m128 x = _mm_loadu_ps(c);
    return _mm256_set_m128(_mm_unpackhi_ps(x, x), _mm_unpacklo_ps(x, x));
}

// `colour`'s arithmetic eight pixels at a time, over the transform's float
// outputs (the same integers), each row written whole. The two rows of a
// chroma row share its products.
__attribute__((target("avx2"))) void colour_wide(const float (&blocks)[6][64], uint8_t* pixels, uint32_t width,
                                                 uint32_t height, uint32_t x0, uint32_t y0) {
    const uint32_t columns = std::min(16u, width - x0), rows = std::min(16u, height - y0);
    const __m256 k128 = _mm256_set1_ps(128.0f), kr = _mm256_set1_ps(1.402f), kgb = _mm256_set1_ps(0.3437f),
                 kgr = _mm256_set1_ps(0.7143f), kb = _mm256_set1_ps(1.772f);
    for (uint32_t y = 0; y < rows; y += 2) {
        const float* chroma_cr = blocks[0] + (y / 2) * 8;
        const float* chroma_cb = blocks[1] + (y / 2) * 8;
        for (int half = 0; half < 2; ++half) {
            const __m256 cr = doubled(chroma_cr + half * 4), cb = doubled(chroma_cb + half * 4);
            const __m256 red = _mm256_mul_ps(kr, cr), green_b = _mm256_mul_ps(kgb, cb),
                         green_r = _mm256_mul_ps(kgr, cr), blue = _mm256_mul_ps(kb, cb);
            for (uint32_t line = y; line < y + 2 && line < rows; ++line) {
                const float* luma = blocks[2 + (line / 8) * 2 + half] + (line % 8) * 8;
                const __m256 yy = _mm256_add_ps(_mm256_loadu_ps(luma), k128);
                const __m256i px = pixels_wide(rounded_wide(_mm256_add_ps(yy, red)),
                                               rounded_wide(_mm256_sub_ps(_mm256_sub_ps(yy, green_b), green_r)),
                                               rounded_wide(_mm256_add_ps(yy, blue)));
                uint8_t* out = pixels + (size_t(y0 + line) * width + x0 + uint32_t(half) * 8) * 4;
                const uint32_t count = std::min(8u, columns - std::min(columns, uint32_t(half) * 8));
                if (count == 8) {
                    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), px);
                } else if (count != 0) {
                    alignas(32) uint8_t part[32];
                    _mm256_store_si256(reinterpret_cast<__m256i*>(part), px);
                    std::memcpy(out, part, count * 4);
                }
            }
        }
    }
}

bool detect_wide() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

// colour_byte on four lanes: clamped, then a non-negative value rounds up
// from one half (its fraction is exact).
inline __m128i colour_bytes(__m128 v) {
    const __m128 c = _mm_min_ps(_mm_set1_ps(255.0f), _mm_max_ps(_mm_setzero_ps(), v));
    const __m128i whole = _mm_cvttps_epi32(c);
    const __m128 fraction = _mm_sub_ps(c, _mm_cvtepi32_ps(whole));
    return _mm_sub_epi32(whole, _mm_castps_si128(_mm_cmpge_ps(fraction, _mm_set1_ps(0.5f))));
}

// `colour`'s arithmetic four pixels at a time, each row written whole.
void colour_rows(const int32_t (&blocks)[6][64], uint8_t* pixels, uint32_t width, uint32_t height, uint32_t x0,
                 uint32_t y0) {
    const uint32_t columns = std::min(16u, width - x0), rows = std::min(16u, height - y0);
    const __m128 k128 = _mm_set1_ps(128.0f), kr = _mm_set1_ps(1.402f), kgb = _mm_set1_ps(0.3437f),
                 kgr = _mm_set1_ps(0.7143f), kb = _mm_set1_ps(1.772f);
    const __m128i alpha = _mm_set1_epi32(int32_t(0xFF000000u));
    for (uint32_t y = 0; y < rows; ++y) {
        const int32_t* chroma_cr = blocks[0] + (y / 2) * 8;
        const int32_t* chroma_cb = blocks[1] + (y / 2) * 8;
        const int32_t* luma[2] = {blocks[2 + (y / 8) * 2] + (y % 8) * 8, blocks[3 + (y / 8) * 2] + (y % 8) * 8};
        __m128i line[4];
        for (int half = 0; half < 2; ++half) {
            const __m128 cr4 = _mm_cvtepi32_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(chroma_cr + half * 4)));
            const __m128 cb4 = _mm_cvtepi32_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(chroma_cb + half * 4)));
            for (int part = 0; part < 2; ++part) {
                const __m128 cr = part ? _mm_unpackhi_ps(cr4, cr4) : _mm_unpacklo_ps(cr4, cr4);
                const __m128 cb = part ? _mm_unpackhi_ps(cb4, cb4) : _mm_unpacklo_ps(cb4, cb4);
                const __m128 yy = _mm_add_ps(
                    _mm_cvtepi32_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(luma[half] + part * 4))), k128);
                const __m128i r = colour_bytes(_mm_add_ps(yy, _mm_mul_ps(kr, cr)));
                const __m128i g = colour_bytes(_mm_sub_ps(_mm_sub_ps(yy, _mm_mul_ps(kgb, cb)), _mm_mul_ps(kgr, cr)));
                const __m128i b = colour_bytes(_mm_add_ps(yy, _mm_mul_ps(kb, cb)));
                line[half * 2 + part] = _mm_or_si128(_mm_or_si128(r, _mm_slli_epi32(g, 8)),
                                                     _mm_or_si128(_mm_slli_epi32(b, 16), alpha));
            }
        }
        uint8_t* row = pixels + (size_t(y0 + y) * width + x0) * 4;
        if (columns == 16) {
            for (int i = 0; i < 4; ++i) _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i * 16), line[i]);
        } else {
            std::memcpy(row, line, columns * 4);
        }
    }
}
#else
bool detect_wide() { return false; }
void transform_wide(const Basis&, float (&)[64], uint64_t, float (&)[64]) {}
void colour_wide(const float (&)[6][64], uint8_t*, uint32_t, uint32_t, uint32_t, uint32_t) {}
void colour_rows(const int32_t (&blocks)[6][64], uint8_t* pixels, uint32_t width, uint32_t height, uint32_t x0,
                 uint32_t y0) {
    colour(blocks, pixels, width, height, x0, y0);
}
#endif

// kWide: the 8-lane transform and colour conversion, which keep the
// transform's outputs as floats.
template <bool kWide>
Result<Bytes> decode_fast(ByteSpan bitstream, uint32_t width, uint32_t height) {
    const Basis& basis_ = basis();
    // Named locals, not a structured binding: the block below captures
    // `scale` in a lambda, which clang 14 refuses for a binding.
    const Header head = MORVEK_TRY(header(bitstream, width, height));
    const int32_t scale = head.scale;
    const uint16_t version = head.version;
    Bytes pixels(size_t(width) * height * 4);
    Reader bits(bitstream.subspan(8));
    int32_t predictors[3] = {0, 0, 0};  // Cr, Cb, luminance

    const uint32_t columns = (width + 15) / 16;
    const uint32_t rows = (height + 15) / 16;
    std::conditional_t<kWide, float, int32_t> blocks[6][64];
    // Zero between blocks: each block clears the places it wrote.
    std::conditional_t<kWide, float, int32_t> coefficients[64] = {};
    // Each position's natural place and its dequantisation factor.
    uint8_t places[64];
    int32_t factors[64];
    for (int i = 0; i < 64; ++i) {
        places[i] = scale != 0 ? kZigzag[i] : uint8_t(i);
        factors[i] = scale * kQuant[i];
    }
    for (uint32_t mx = 0; mx < columns; ++mx) {
        for (uint32_t my = 0; my < rows; ++my) {
            for (int b = 0; b < 6; ++b) {
                const int kind = b < 2 ? b : 2;
                bits.refill();
                int32_t dc;
                if (version < 3) {
                    const int32_t raw = int32_t(bits.take(10));
                    dc = raw >= 512 ? raw - 1024 : raw;
                } else {
                    int32_t diff;
                    if (!fast_dc(bits, kind < 2, diff)) {
                        if (bits.overrun()) return truncated();
                        return fail("Invalid or premature video DC end code");
                    }
                    predictors[kind] += diff;
                    dc = predictors[kind];
                }
                const int32_t first = clamp_coefficient(2 * dc);
                coefficients[0] = first;
                // The places written (bit i for place i): a place written
                // with zero adds nothing to the transform.
                uint64_t nonzero = first != 0;
                uint32_t position = 0;
                // One code into the block: a coefficient placed, the end of
                // the block, or a refusal.
                enum Step { kNext, kEnd, kInvalid, kOutside };
                auto code = [&]() __attribute__((always_inline)) -> Step {
                    const SignedEntry& e = kSignedTables.at(bits.peek(17));
                    // An invalid entry has length 0.
                    bits.skip(e.length);
                    uint32_t run;
                    int32_t level;
                    if (e.kind == Kind::Code) [[likely]] {
                        run = e.run;
                        level = e.level;
                    } else if (e.kind == Kind::End) {
                        return kEnd;
                    } else if (e.kind == Kind::Escape) {
                        const uint32_t escape = bits.take(16);
                        run = escape >> 10;
                        const int32_t raw = int32_t(escape & 0x3FF);
                        level = raw >= 512 ? raw - 1024 : raw;
                    } else {
                        return kInvalid;
                    }
                    position += run + 1;
                    if (position > 63) [[unlikely]]
                        return kOutside;
                    const uint32_t place = places[position];
                    const int32_t v = scale != 0 ? clamp_coefficient((level * factors[position] + 4) / 8) : level * 2;
                    coefficients[place] = v;
                    nonzero |= uint64_t(1) << place;
                    return kNext;
                };
                // A refill holds two codes, escapes included.
                Step step;
                do {
                    bits.refill();
                    step = code();
                    if (step != kNext) break;
                    step = code();
                } while (step == kNext);
                if (step == kInvalid) {
                    if (bits.available() < 12) return truncated();
                    return fail("Invalid video AC code");
                }
                if (step == kOutside) {
                    if (bits.overrun()) return truncated();
                    return fail("Video coefficient outside block");
                }
                if (bits.overrun()) return truncated();
                if (nonzero <= 1) {
                    std::fill(std::begin(blocks[b]), std::end(blocks[b]), flat_value(first));
                    coefficients[0] = 0;
                } else if constexpr (kWide) {
                    transform_wide(basis_, coefficients, nonzero, blocks[b]);
                } else {
                    inverse_transform(coefficients, blocks[b]);
                    for (uint64_t rest = nonzero; rest != 0; rest &= rest - 1) coefficients[std::countr_zero(rest)] = 0;
                }
            }
            if constexpr (kWide)
                colour_wide(blocks, pixels.data(), width, height, mx * 16, my * 16);
            else
                colour_rows(blocks, pixels.data(), width, height, mx * 16, my * 16);
        }
    }
    return pixels;
}

}  // namespace

bool has_wide_lanes() {
    static const bool wide = detect_wide();
    return wide;
}

Result<Bytes> decode(ByteSpan bitstream, uint32_t width, uint32_t height) {
    return decode(bitstream, width, height, Path::Wide);
}

Result<Bytes> decode(ByteSpan bitstream, uint32_t width, uint32_t height, Path path) {
    switch (path) {
        case Path::Plain:
            return decode_plain(bitstream, width, height);
        case Path::Fast:
            return decode_fast<false>(bitstream, width, height);
        case Path::Wide:
            break;
    }
    return has_wide_lanes() ? decode_fast<true>(bitstream, width, height) : decode_fast<false>(bitstream, width, height);
}

}  // namespace morvek_assets::movie
