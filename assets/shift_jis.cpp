/*
 * Converts between Shift_JIS and UTF-8 through two tables built on first use: one from byte pair
 * to character, filled by iconv, and its inverse for encoding. The decoders share decode_all,
 * which steps through the bytes with sjis_char and either replaces faults or stops at the first.
 * encode() goes the other way and stops at the first character it cannot write. Single-byte
 * characters are handled by arithmetic and do not touch the tables.
 */
#include "assets/shift_jis.h"

#include <iconv.h>

#include <vector>

#include "assets/encoding.h"
#include "assets/utf8.h"

namespace morvek_assets::shift_jis {

namespace {

bool sjis_lead(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xEA); }
bool sjis_trail(uint8_t b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }

// 189 columns, counting the one for 0x7F, which is not a valid trail byte and stays 0; with 42
// lead bytes the table has 7938 entries.
constexpr size_t kTrailCount = 0xFD - 0x40;
constexpr size_t kLeadCount = (0x9F - 0x81 + 1) + (0xEA - 0xE0 + 1);

// Both bytes must already have passed sjis_lead and sjis_trail, or the index is wrong. The two
// lead ranges are packed together: 0x9F is row 30 and 0xE0 is row 31, so the pair E0 40 lands at
// 31 * 189 = 5859.
size_t pair_index(uint8_t lead, uint8_t trail) {
    const size_t l = lead <= 0x9F ? lead - 0x81 : lead - 0xE0 + (0x9F - 0x81 + 1);
    return l * kTrailCount + (trail - 0x40);
}

// The double-byte half of Shift_JIS, taken once from the C library's
// converter (JIS X 0208 as published); 0 where a pair is unassigned.
const std::vector<char16_t>& double_byte_table() {
    static const std::vector<char16_t> table = [] {
        std::vector<char16_t> t(kLeadCount * kTrailCount, 0);
        iconv_t cd = iconv_open("UTF-16LE", "SHIFT_JIS");
        // Without a converter the table stays all zero: each pair then decodes as a fault and has
        // no encoding, while single bytes still work.
        if (cd == reinterpret_cast<iconv_t>(-1)) return t;
        for (unsigned lead = 0x81; lead <= 0xEA; ++lead) {
            if (!sjis_lead(uint8_t(lead))) continue;
            for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
                if (!sjis_trail(uint8_t(trail))) continue;
                char in[2] = {char(lead), char(trail)};
                char out[8] = {};
                char* pin = in;
                char* pout = out;
                size_t left_in = 2, left_out = sizeof out;
                // Resets the converter, so that a pair it refused cannot affect the next one.
                iconv(cd, nullptr, nullptr, nullptr, nullptr);
                if (iconv(cd, &pin, &left_in, &pout, &left_out) == size_t(-1) || left_in != 0) continue;
                // JIS X 0208 lies wholly in the basic plane: one unit.
                if (sizeof out - left_out != 2) continue;
                // The output is little-endian: the pair 82 A0 yields the bytes 42 30, stored as
                // U+3042.
                t[pair_index(uint8_t(lead), uint8_t(trail))] =
                    char16_t(uint8_t(out[0]) | (uint8_t(out[1]) << 8));
            }
        }
        iconv_close(cd);
        return t;
    }();
    return table;
}

// Each basic-plane character's first byte pair in the table (lead << 8 |
// trail), 0 for none: the encoder's view of the decoder's one index.
const std::vector<uint16_t>& reverse_table() {
    static const std::vector<uint16_t> table = [] {
        std::vector<uint16_t> t(0x10000, 0);
        const std::vector<char16_t>& forward = double_byte_table();
        for (unsigned lead = 0x81; lead <= 0xEA; ++lead) {
            if (!sjis_lead(uint8_t(lead))) continue;
            for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
                if (!sjis_trail(uint8_t(trail))) continue;
                const char16_t u = forward[pair_index(uint8_t(lead), uint8_t(trail))];
                // Where several pairs decode to one character, the lowest pair is kept, since the
                // loops run upwards.
                if (u != 0 && t[u] == 0) t[u] = uint16_t(lead << 8 | trail);
            }
        }
        return t;
    }();
    return table;
}

// The bound keeps the index inside the table, which has 0x10000 entries; 0 means that no pair
// exists.
uint16_t pair_of(char32_t c) { return c < 0x10000 ? reverse_table()[c] : 0; }

// Decodes one character at bytes[i]; returns the code point (U+FFFD for a
// fault) and sets `used` to the bytes consumed.
char32_t sjis_char(ByteSpan bytes, size_t i, size_t& used, bool& fault) {
    const uint8_t c = bytes[i];
    used = 1;
    fault = false;
    if (c < 0x80) return c;
    // Half-width katakana are one byte each: 0xA1 becomes U+FF61 and 0xDF becomes U+FF9F.
    if (c >= 0xA1 && c <= 0xDF) return 0xFEC0 + c;
    if (sjis_lead(c) && i + 1 < bytes.size() && sjis_trail(bytes[i + 1])) {
        const char16_t u = double_byte_table()[pair_index(c, bytes[i + 1])];
        if (u != 0) {
            used = 2;
            return u;
        }
    }
    // A fault uses up one byte even after a valid lead, so the next byte is read afresh: 81 20
    // gives U+FFFD and then a space.
    fault = true;
    return utf8::kReplacementCharacter;
}

// Decodes the whole span; with `strict`, none at the first fault.
std::optional<std::string> decode_all(ByteSpan bytes, bool strict) {
    std::string out;
    // A first guess, since a two-byte pair takes up to three bytes in UTF-8. Half-width katakana
    // grow from one byte to three, so the string may still reallocate.
    out.reserve(bytes.size() * 3 / 2);
    size_t i = 0;
    while (i < bytes.size()) {
        size_t used = 0;
        bool fault = false;
        const char32_t c = sjis_char(bytes, i, used, fault);
        if (fault && strict) return std::nullopt;
        utf8::append(out, c);
        i += used;
    }
    return out;
}

}  // namespace

// The dereference holds because decode_all returns none only when `strict` is set.
std::string decode(ByteSpan bytes) { return *decode_all(bytes, false); }

std::optional<std::string> decode_strict(ByteSpan bytes) { return decode_all(bytes, true); }

std::optional<std::string> decode_sniffed(ByteSpan bytes) {
    const auto marked = encoding::byte_order_mark(bytes);
    if (!marked) return decode_strict(bytes);
    const ByteSpan rest = marked->text;
    switch (marked->mark) {
        case encoding::Mark::Utf8:
            // A set result from validate refuses the text, as strict decoding does for the other
            // encodings.
            if (utf8::validate(rest)) return std::nullopt;
            return std::string(reinterpret_cast<const char*>(rest.data()), rest.size());
        case encoding::Mark::Utf16Le: return encoding::utf16_le_strict(rest);
        case encoding::Mark::Utf16Be: return encoding::utf16_be_strict(rest);
    }
    return std::nullopt;
}

Encoded encode(std::string_view text) {
    Encoded out;
    out.bytes.reserve(text.size());
    size_t at = 0;
    while (at < text.size()) {
        const utf8::Decoded d = utf8::decode(text, at);
        // Malformed UTF-8 is reported as U+FFFD. Here and for a character without a pair, `bytes`
        // keeps what was encoded before the stop.
        if (d.length == 0) {
            out.unrepresentable = utf8::kReplacementCharacter;
            return out;
        }
        at += d.length;
        const char32_t c = d.code;
        if (c <= 0x80) {
            out.bytes.push_back(uint8_t(c));
        } else if (c == 0xA5) {
            // The yen sign and, below, the overline share their bytes with the backslash and the
            // tilde. Decoding gives back the ASCII characters, so these two do not survive a round
            // trip.
            out.bytes.push_back(0x5C);
        } else if (c == 0x203E) {
            out.bytes.push_back(0x7E);
        } else if (c >= 0xFF61 && c <= 0xFF9F) {
            out.bytes.push_back(uint8_t(c - 0xFF61 + 0xA1));
        } else {
            // The Standard's index holds U+FF0D where the published table
            // holds U+2212: either names the one pair.
            uint16_t pair = 0;
            // If the table holds U+2212, the lookup of U+FF0D gives 0 and the second lookup
            // supplies the pair, for either input.
            if (c == 0x2212 || c == 0xFF0D)
                pair = pair_of(0xFF0D) ? pair_of(0xFF0D) : pair_of(0x2212);
            else
                pair = pair_of(c);
            if (pair == 0) {
                out.unrepresentable = c;
                return out;
            }
            out.bytes.push_back(uint8_t(pair >> 8));
            out.bytes.push_back(uint8_t(pair & 0xFF));
        }
    }
    return out;
}

}  // namespace morvek_assets::shift_jis
