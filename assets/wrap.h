// The console's integer arithmetic without undefined behaviour: two's
// complement wrap-around at 16 and 32 bits, arithmetic shifts and the R3000's
// truncating division. Game logic uses these wherever a result may overflow.
#pragma once

#include <cstdint>
#include <limits>

namespace morvek_assets::wrap {

// Truncation to a narrower width keeps the low bits (two's complement).
constexpr int16_t to_i16(int64_t v) { return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(v))); }
constexpr int32_t to_i32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }
constexpr int8_t to_i8(int64_t v) { return static_cast<int8_t>(static_cast<uint8_t>(static_cast<uint64_t>(v))); }
constexpr uint16_t to_u16(int64_t v) { return static_cast<uint16_t>(static_cast<uint64_t>(v)); }
constexpr uint8_t to_u8(int64_t v) { return static_cast<uint8_t>(static_cast<uint64_t>(v)); }

constexpr int16_t add16(int16_t a, int16_t b) { return to_i16(int32_t(a) + int32_t(b)); }
constexpr int16_t sub16(int16_t a, int16_t b) { return to_i16(int32_t(a) - int32_t(b)); }
constexpr int16_t mul16(int16_t a, int16_t b) { return to_i16(int32_t(a) * int32_t(b)); }
constexpr int16_t neg16(int16_t a) { return to_i16(-int32_t(a)); }

constexpr int32_t add32(int32_t a, int32_t b) { return static_cast<int32_t>(uint32_t(a) + uint32_t(b)); }
constexpr int32_t sub32(int32_t a, int32_t b) { return static_cast<int32_t>(uint32_t(a) - uint32_t(b)); }
constexpr int32_t mul32(int32_t a, int32_t b) { return static_cast<int32_t>(uint32_t(a) * uint32_t(b)); }
constexpr int32_t neg32(int32_t a) { return static_cast<int32_t>(0u - uint32_t(a)); }

constexpr int64_t add64(int64_t a, int64_t b) { return static_cast<int64_t>(uint64_t(a) + uint64_t(b)); }
constexpr int64_t sub64(int64_t a, int64_t b) { return static_cast<int64_t>(uint64_t(a) - uint64_t(b)); }
constexpr int64_t mul64(int64_t a, int64_t b) { return static_cast<int64_t>(uint64_t(a) * uint64_t(b)); }

// Arithmetic shift right (sign-filling); a shift of the width or more gives
// the sign fill. srav/srlv/sllv are the hardware's variable shifts, which use
// the low five bits of the amount.
constexpr int32_t sar32(int32_t v, unsigned n) { return n >= 32 ? (v < 0 ? -1 : 0) : (v >> n); }
constexpr int64_t sar64(int64_t v, unsigned n) { return n >= 64 ? (v < 0 ? -1 : 0) : (v >> n); }
constexpr int32_t srav(int32_t v, uint32_t n) { return v >> (n & 31u); }
constexpr uint32_t srlv(uint32_t v, uint32_t n) { return v >> (n & 31u); }
// Left shift with wrap-around (bits shifted out are lost).
constexpr int32_t shl32(int32_t v, unsigned n) { return n >= 32 ? 0 : static_cast<int32_t>(uint32_t(v) << n); }
constexpr int16_t shl16(int16_t v, unsigned n) { return n >= 16 ? 0 : to_i16(static_cast<int32_t>(uint32_t(uint16_t(v)) << n)); }
constexpr int32_t sllv(int32_t v, uint32_t n) { return static_cast<int32_t>(uint32_t(v) << (n & 31u)); }

// Truncating division as the R3000 computes it: toward zero; a zero divisor
// gives -1 for a non-negative dividend and 1 for a negative one, and
// INT32_MIN / -1 gives INT32_MIN.
constexpr int32_t div32(int32_t a, int32_t b) {
    if (b == 0) return a >= 0 ? -1 : 1;
    if (a == std::numeric_limits<int32_t>::min() && b == -1) return a;
    return a / b;
}
// The matching remainder: a for a zero divisor, 0 for INT32_MIN / -1.
constexpr int32_t rem32(int32_t a, int32_t b) {
    if (b == 0) return a;
    if (a == std::numeric_limits<int32_t>::min() && b == -1) return 0;
    return a % b;
}
constexpr uint32_t divu32(uint32_t a, uint32_t b) { return b == 0 ? 0xFFFFFFFFu : a / b; }
constexpr uint32_t remu32(uint32_t a, uint32_t b) { return b == 0 ? a : a % b; }

// Clamp into the 16-bit range (saturation).
constexpr int16_t sat16(int64_t v) {
    return v > 32767 ? int16_t(32767) : v < -32768 ? int16_t(-32768) : int16_t(v);
}

}  // namespace morvek_assets::wrap
