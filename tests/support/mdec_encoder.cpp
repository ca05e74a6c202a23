/*
 * Encodes pictures given as coefficients into the PlayStation's video bitstream and cuts the
 * result into disc sectors. Each block goes through the DC and AC writers into one BitWriter,
 * which packs the bits into 16-bit words; encode() then puts an eight-byte header in front, and
 * video_sectors() spreads those bytes over numbered chunks. No transform or quantisation takes
 * place, so a test controls the exact codes a decoder will meet.
 */
#include "tests/support/mdec_encoder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace morvek_test::mdec {

namespace {

// MPEG-1 Table B.14 for coefficients after the first, without the sign bit.
struct Code {
    const char* bits;
    // Zero coefficients skipped before this one.
    uint32_t run;
    // Magnitude only; put_ac writes the sign as a separate bit.
    int32_t level;
};
// No entry begins with "10", which ends a block, or "000001", which starts an escape, so a decoder
// can tell the three apart.
constexpr Code kCodes[] = {
    {"11", 0, 1}, {"011", 1, 1}, {"0100", 0, 2}, {"0101", 2, 1}, {"00101", 0, 3}, {"00111", 3, 1},
    {"00110", 4, 1}, {"000110", 1, 2}, {"000111", 5, 1}, {"000101", 6, 1}, {"000100", 7, 1},
    {"0000110", 0, 4}, {"0000100", 2, 2}, {"0000111", 8, 1}, {"0000101", 9, 1}, {"00100110", 0, 5},
    {"00100001", 0, 6}, {"00100101", 1, 3}, {"00100100", 3, 2}, {"00100111", 10, 1}, {"00100011", 11, 1},
    {"00100010", 12, 1}, {"00100000", 13, 1}, {"0000001010", 0, 7}, {"0000001100", 1, 4},
    {"0000001011", 2, 3}, {"0000001111", 4, 2}, {"0000001001", 5, 2}, {"0000001110", 14, 1},
    {"0000001101", 15, 1}, {"0000001000", 16, 1}, {"000000011101", 0, 8}, {"000000011000", 0, 9},
    {"000000010011", 0, 10}, {"000000010000", 0, 11}, {"000000011011", 1, 5}, {"000000010100", 2, 4},
    {"000000011100", 3, 3}, {"000000010010", 4, 3}, {"000000011110", 6, 2}, {"000000010101", 7, 2},
    {"000000010001", 8, 2}, {"000000011111", 17, 1}, {"000000011010", 18, 1}, {"000000011001", 19, 1},
    {"000000010111", 20, 1}, {"000000010110", 21, 1}, {"0000000011010", 0, 12}, {"0000000011001", 0, 13},
    {"0000000011000", 0, 14}, {"0000000010111", 0, 15}, {"0000000010110", 1, 6}, {"0000000010101", 1, 7},
    {"0000000010100", 2, 5}, {"0000000010011", 3, 4}, {"0000000010010", 5, 3}, {"0000000010001", 9, 2},
    {"0000000010000", 10, 2}, {"0000000011111", 22, 1}, {"0000000011110", 23, 1}, {"0000000011101", 24, 1},
    {"0000000011100", 25, 1}, {"0000000011011", 26, 1}, {"00000000011111", 0, 16}, {"00000000011110", 0, 17},
    {"00000000011101", 0, 18}, {"00000000011100", 0, 19}, {"00000000011011", 0, 20}, {"00000000011010", 0, 21},
    {"00000000011001", 0, 22}, {"00000000011000", 0, 23}, {"00000000010111", 0, 24}, {"00000000010110", 0, 25},
    {"00000000010101", 0, 26}, {"00000000010100", 0, 27}, {"00000000010011", 0, 28}, {"00000000010010", 0, 29},
    {"00000000010001", 0, 30}, {"00000000010000", 0, 31}, {"000000000011000", 0, 32},
    {"000000000010111", 0, 33}, {"000000000010110", 0, 34}, {"000000000010101", 0, 35},
    {"000000000010100", 0, 36}, {"000000000010011", 0, 37}, {"000000000010010", 0, 38},
    {"000000000010001", 0, 39}, {"000000000010000", 0, 40}, {"000000000011111", 1, 8},
    {"000000000011110", 1, 9}, {"000000000011101", 1, 10}, {"000000000011100", 1, 11},
    {"000000000011011", 1, 12}, {"000000000011010", 1, 13}, {"000000000011001", 1, 14},
    {"0000000000010011", 1, 15}, {"0000000000010010", 1, 16}, {"0000000000010001", 1, 17},
    {"0000000000010000", 1, 18}, {"0000000000010100", 6, 3}, {"0000000000011010", 11, 2},
    {"0000000000011001", 12, 2}, {"0000000000011000", 13, 2}, {"0000000000010111", 14, 2},
    {"0000000000010110", 15, 2}, {"0000000000010101", 16, 2}, {"0000000000011111", 27, 1},
    {"0000000000011110", 28, 1}, {"0000000000011101", 29, 1}, {"0000000000011100", 30, 1},
    {"0000000000011011", 31, 1},
};

// DC size codes, indexed by size 0..8.
constexpr const char* kLumaSizes[9] = {"100", "00", "01", "101", "110", "1110", "11110", "111110", "1111110"};
// Both size tables stop at 8, so a DC difference may not exceed 255 either way.
constexpr const char* kChromaSizes[9] = {"00",   "01",    "10",     "110",     "1110",
                                         "11110", "111110", "1111110", "11111110"};

}  // namespace

// Writes the low `bits` bits of the value, highest first, and ignores those above. Words fill from
// bit 15 down: putting 5 in three bits into an empty writer gives 0xA000.
void BitWriter::put(uint32_t value, unsigned bits) {
    for (unsigned i = bits; i-- > 0;) {
        // A word is added only when a bit is about to go into it, so a full last word is not
        // followed by an empty one.
        if (bits_ % 16 == 0) words_.push_back(0);
        if ((value >> i) & 1) words_.back() |= uint16_t(1u << (15 - bits_ % 16));
        ++bits_;
    }
}

void BitWriter::put_code(const char* bits) {
    for (const char* p = bits; *p; ++p) put(*p == '1' ? 1 : 0, 1);
}

// Each word goes out low byte first, so 0xA000 becomes 00 A0. Unused bits of the last word stay
// zero.
Bytes BitWriter::finish() const {
    Bytes out(words_.size() * 2);
    for (size_t i = 0; i < words_.size(); ++i) {
        out[2 * i] = uint8_t(words_[i]);
        out[2 * i + 1] = uint8_t(words_[i] >> 8);
    }
    return out;
}

// A pair missing from the table falls through to the escape form, even when the coefficient did
// not ask for it.
void put_ac(BitWriter& w, const Coefficient& c) {
    if (!c.escape) {
        for (const Code& code : kCodes) {
            if (code.run == c.run && code.level == std::abs(c.level)) {
                w.put_code(code.bits);
                w.put(c.level < 0 ? 1 : 0, 1);
                return;
            }
        }
    }
    w.put_code("000001");
    w.put(c.run, 6);
    // Ten bits of two's complement, so the level must lie within -512 to 511: -5 is written as
    // 0x3FB.
    w.put(uint32_t(c.level) & 0x3FF, 10);
}

void put_dc_difference(BitWriter& w, int32_t diff, bool chroma) {
    unsigned size = 0;
    while ((1 << size) <= std::abs(diff)) ++size;
    w.put_code((chroma ? kChromaSizes : kLumaSizes)[size]);
    if (size == 0) return;
    // A negative difference is shifted up so that its top bit is 0, which is how a decoder knows
    // the sign. With size 3, 5 is written as 101 and -5 as -5 + 8 - 1 = 2, or 010.
    const uint32_t v = diff >= 0 ? uint32_t(diff) : uint32_t(diff + (1 << size) - 1);
    w.put(v, size);
}

// Lets a test run through the whole code table; the levels are all positive, so negative ones have
// to be made by the caller.
std::vector<Coefficient> table_codes() {
    std::vector<Coefficient> out;
    for (const Code& c : kCodes) out.push_back({c.run, c.level, false});
    return out;
}

Bytes encode(const Picture& picture) {
    BitWriter w;
    // Start at zero for each picture and carry over from one macroblock to the next.
    int32_t predictors[3] = {0, 0, 0};
    for (const Macroblock& mb : picture.macroblocks) {
        for (int b = 0; b < 6; ++b) {
            const Block& block = mb[b];
            if (picture.version < 3) {
                w.put(uint32_t(block.dc) & 0x3FF, 10);
            } else {
                // The two chroma blocks come first and have a predictor each; the four luma blocks
                // share the third.
                const int kind = b < 2 ? b : 2;
                // Sent in steps of four, so version 3 DC values should be multiples of four: 40
                // followed by 52 sends 3, while 42 after 40 would send 0.
                put_dc_difference(w, (block.dc - predictors[kind]) / 4, kind < 2);
                predictors[kind] = block.dc;
            }
            for (const Coefficient& c : block.ac) put_ac(w, c);
            // Ends every block, including one without AC coefficients.
            w.put_code("10");
        }
    }
    Bytes coded = w.finish();
    // Word 0 is the count of 32-byte units of decoded codes on the console;
    // decoders here do not read it.
    const uint16_t words = uint16_t((coded.size() + 3) / 4);
    // Four 16-bit fields, low byte first: the count, the marker 0x3800, the scale and the version.
    Bytes out = {uint8_t(words), uint8_t(words >> 8), 0x00, 0x38, uint8_t(picture.scale), uint8_t(picture.scale >> 8),
                 uint8_t(picture.version), uint8_t(picture.version >> 8)};
    out.insert(out.end(), coded.begin(), coded.end());
    return out;
}

std::vector<Bytes> video_sectors(const Bytes& bitstream, uint32_t picture, uint16_t width, uint16_t height) {
    // Rounds up, so one byte more than a payload takes a second sector. An empty bitstream still
    // gets one sector, with a header and no data.
    const size_t chunks = bitstream.empty() ? 1 : (bitstream.size() + kChunkPayload - 1) / kChunkPayload;
    std::vector<Bytes> out;
    for (size_t c = 0; c < chunks; ++c) {
        // Zero-filled, so a short last chunk is padded out to the full sector.
        Bytes s(2048, 0);
        const uint8_t magic[4] = {0x60, 0x01, 0x01, 0x80};
        std::memcpy(s.data(), magic, 4);
        auto put16 = [&](size_t at, uint32_t v) {
            s[at] = uint8_t(v);
            s[at + 1] = uint8_t(v >> 8);
        };
        auto put32 = [&](size_t at, uint32_t v) {
            put16(at, v & 0xFFFF);
            put16(at + 2, v >> 16);
        };
        put16(4, uint32_t(c));
        put16(6, uint32_t(chunks));
        put32(8, picture);
        // The length of the whole bitstream, the same in each of its sectors; it tells a reader
        // where the padding in the last one begins.
        put32(12, uint32_t(bitstream.size()));
        put16(16, width);
        put16(18, height);
        const size_t from = c * kChunkPayload;
        // The inner minimum keeps the unsigned subtraction from going below zero.
        const size_t n = std::min(kChunkPayload, bitstream.size() - std::min(bitstream.size(), from));
        // Data follows the 32-byte header, so a payload may be at most 2016 bytes. The test on n
        // avoids passing memcpy the possibly null pointer of an empty bitstream.
        if (n) std::memcpy(s.data() + 32, bitstream.data() + from, n);
        out.push_back(std::move(s));
    }
    return out;
}

}  // namespace morvek_test::mdec
