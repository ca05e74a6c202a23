/*
 * Converts between bytes and base64 text, three bytes to four 6-bit digits, through a 24-bit
 * number. Writing indexes the alphabet, and reading uses a reverse table built from it at compile
 * time. The reader takes every group but the last in a quick loop, and gives the last, the only
 * one that may be padded, a digit-by-digit pass.
 */
#include "pc/level_editor/custom/base64.h"

#include <array>

#include "assets/format.h"

namespace morvek_pc::level_editor::custom::base64 {

namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Digit values end at 63, so the top two bits of this mark never occur in one; the group test in
// decode relies on that.
constexpr uint8_t kNone = 0xFF;

constexpr std::array<uint8_t, 256> values() {
    std::array<uint8_t, 256> out{};
    out.fill(kNone);
    for (size_t i = 0; i < kAlphabet.size(); ++i) out[uint8_t(kAlphabet[i])] = uint8_t(i);
    return out;
}
constexpr std::array<uint8_t, 256> kValues = values();

}  // namespace

std::string encode(std::span<const uint8_t> bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const uint32_t v = uint32_t(bytes[i]) << 16 | uint32_t(bytes[i + 1]) << 8 | bytes[i + 2];
        for (int shift = 18; shift >= 0; shift -= 6) out += kAlphabet[(v >> shift) & 63];
    }
    const size_t left = bytes.size() - i;
    if (left > 0) {
        // Missing bytes count as zero bits. The single byte 0x4D gives 0x4D0000, whose first two
        // digits are 19 and 16, so the text is "TQ==".
        const uint32_t v = uint32_t(bytes[i]) << 16 | (left == 2 ? uint32_t(bytes[i + 1]) << 8 : 0);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += left == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

morvek_assets::Result<morvek_assets::Bytes> decode(std::string_view text) {
    using morvek_assets::fail;
    using morvek_assets::format;
    if (text.size() % 4 != 0) return fail(format("Invalid base64: length {} is not a multiple of 4", text.size()));
    size_t padding = 0;
    // A text that is not empty has at least four characters by now, so looking at the second last
    // is within range.
    if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
    const size_t groups = text.size() / 4;
    // Every group but the last is four digits: decoded straight into place.
    const size_t whole = groups == 0 ? 0 : groups - 1;
    morvek_assets::Bytes out(whole * 3);
    const auto* in = reinterpret_cast<const uint8_t*>(text.data());
    for (size_t g = 0; g < whole; ++g) {
        const uint8_t* c = in + g * 4;
        const uint8_t a = kValues[c[0]], b = kValues[c[1]], d = kValues[c[2]], e = kValues[c[3]];
        // One test covers four digits; the loop runs only to find the first bad one for the
        // message. "=" has no value in the table, so padding before the last group is refused
        // here.
        if (((a | b | d | e) & 0xC0) != 0) {
            for (size_t k = 0; k < 4; ++k)
                if (kValues[c[k]] == kNone) return fail(format("Invalid base64 character at {}", g * 4 + k));
        }
        const uint32_t v = uint32_t(a) << 18 | uint32_t(b) << 12 | uint32_t(d) << 6 | e;
        out[g * 3] = uint8_t(v >> 16);
        out[g * 3 + 1] = uint8_t(v >> 8);
        out[g * 3 + 2] = uint8_t(v);
    }
    if (groups == 0) return out;
    const size_t i = whole * 4;
    // Padding is accepted only after the digits. In "A===" two are counted as padding, so the "="
    // at index 1 is read as a digit and refused.
    const size_t digits = 4 - padding;
    uint32_t v = 0;
    for (size_t k = 0; k < 4; ++k) {
        const uint8_t c = in[i + k];
        const uint8_t value = k < digits ? kValues[c] : (c == '=' ? 0 : kNone);
        if (value == kNone) return fail(format("Invalid base64 character at {}", i + k));
        v = v << 6 | value;
    }
    // Two digits hold 12 bits, one byte and four spare. "TQ==" gives 0x4D0000 and passes, while
    // "TR==" gives 0x4D1000 and is refused below for its spare bits.
    out.push_back(uint8_t(v >> 16));
    if (digits >= 3) out.push_back(uint8_t(v >> 8));
    if (digits == 4) out.push_back(uint8_t(v));
    // The bits past the last byte must be zero, so one text per bytes.
    if ((digits == 2 && (v & 0xFFFF) != 0) || (digits == 3 && (v & 0xFF) != 0))
        return fail("Invalid base64: nonzero trailing bits");
    return out;
}

}  // namespace morvek_pc::level_editor::custom::base64
