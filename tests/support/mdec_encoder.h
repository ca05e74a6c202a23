// A small encoder for the console's movie pictures, for tests and
// benchmarks: it writes the bitstream of given DC values and AC codes
// (versions 1 to 3) and cuts it into the 2,048-byte video sectors of an STR
// file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace morvek_test::mdec {

using Bytes = std::vector<uint8_t>;

// Bits written from the most significant down into 16-bit little-endian words.
class BitWriter {
public:
    void put(uint32_t value, unsigned bits);
    void put_code(const char* bits);
    // The words written so far, the last one zero-padded.
    Bytes finish() const;
    size_t bit_count() const { return bits_; }

private:
    std::vector<uint16_t> words_;
    size_t bits_ = 0;
};

struct Coefficient {
    uint32_t run = 0;
    int32_t level = 0;
    // Write with the escape code even when a table code exists.
    bool escape = false;
};

struct Block {
    // Versions 1 and 2: the 10-bit DC value. Version 3: the DC value the
    // decoder's predictor reaches (its steps from the previous block of the
    // same kind must be multiples of 4).
    int32_t dc = 0;
    std::vector<Coefficient> ac;
};

// Cr, Cb, then luminance top-left, top-right, bottom-left, bottom-right.
using Macroblock = std::array<Block, 6>;

struct Picture {
    uint16_t version = 2;
    uint16_t scale = 1;
    // Column by column, each column top to bottom.
    std::vector<Macroblock> macroblocks;
};

// The picture bitstream: the 8-byte header, then the coded macroblocks.
Bytes encode(const Picture& picture);

// One AC code: its table code and sign bit, or the escape with a 6-bit run
// and a 10-bit level.
void put_ac(BitWriter& w, const Coefficient& c);
// A version-3 DC difference (in units of 4): its size code, then its bits.
void put_dc_difference(BitWriter& w, int32_t diff, bool chroma);
// Every (run, level) that has a table code, with positive levels.
std::vector<Coefficient> table_codes();

// The 2,048-byte video sectors (header and 2,016-byte payload each) carrying
// one picture bitstream.
std::vector<Bytes> video_sectors(const Bytes& bitstream, uint32_t picture, uint16_t width, uint16_t height);

// The 2,016-byte payload size of a video sector.
inline constexpr size_t kChunkPayload = 2016;

}  // namespace morvek_test::mdec
