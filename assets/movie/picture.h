// Movie pictures as the console's MDEC decoder expects them: a JPEG-like
// macroblock code close to MPEG-1 intra frames (bitstream versions 1 to 3),
// decoded to RGBA.
#pragma once

#include <cstddef>
#include <cstdint>

#include "assets/bytes.h"
#include "assets/result.h"

namespace morvek_assets::movie {

inline constexpr uint32_t kMaxWidth = 640;
inline constexpr uint32_t kMaxHeight = 480;

// The 16-bit little-endian value at byte `index`, or "Truncated video header".
Result<uint16_t> word(ByteSpan bytes, size_t index);

// A reader over the coded part of a picture: 16-bit little-endian words, each
// word's bits taken from the most significant down. A bit may only be read
// when its whole word lies inside the data.
class Bits {
public:
    explicit Bits(ByteSpan bytes) : bytes_(bytes), length_(bytes.size() & ~size_t(1)) {}

    // The next 10 bits as an unsigned value.
    Result<uint32_t> read();
    // The next version-3 DC difference, already multiplied by 4.
    Result<int32_t> dc(bool chroma);

    // An AC code: the end of the block, or a run of zeros and a level.
    struct Ac {
        bool end = false;
        uint32_t run = 0;
        int32_t level = 0;
    };
    Result<Ac> ac();

    uint64_t position() const { return position_; }

private:
    uint64_t available() const { return uint64_t(length_) * 8 - position_; }
    // The next n (<= 32) bits, zero-filled past the data.
    uint32_t peek(unsigned n) const;
    Result<uint32_t> take(unsigned n);

    ByteSpan bytes_;
    size_t length_;
    uint64_t position_ = 0;
};

// The ways a picture is decoded. Every way gives the same pixels and the same
// messages; the plain way is the reference the others are checked against.
enum class Path : uint8_t {
    // One checked read at a time through `Bits`, the transform's scalar loops.
    Plain,
    // A 64-bit bit buffer checked once a block, whole-row colour conversion,
    // flat blocks filled at once, the transform's scalar loops.
    Fast,
    // Fast, with the transform on 8 lanes; Fast where the CPU lacks them.
    Wide,
};

// Whether this CPU runs the 8-lane transform.
bool has_wide_lanes();

// Decodes one picture bitstream into width * height RGBA pixels, rows top to
// bottom, alpha 255, the fastest way this CPU has.
Result<Bytes> decode(ByteSpan bitstream, uint32_t width, uint32_t height);
Result<Bytes> decode(ByteSpan bitstream, uint32_t width, uint32_t height, Path path);

}  // namespace morvek_assets::movie
