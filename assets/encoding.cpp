/*
 * Decodes windows-1252 and UTF-16 bytes into UTF-8 and recognises a leading byte-order mark. Both
 * UTF-16 byte orders, lossy and strict, run through one loop that differs only in its two flags.
 * The functions keep no state between calls. A decoder does not look for a mark itself, so a
 * caller strips it with byte_order_mark first and decodes the remaining text.
 */
#include "assets/encoding.h"

#include <array>

#include "assets/utf8.h"

namespace morvek_assets::encoding {

namespace {

// windows-1252 0x80..0x9F; 0 marks the undefined bytes.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

char32_t utf16_unit(ByteSpan b, size_t i, bool big) {
    // Reads two bytes, so the caller must have checked that i + 1 is inside the span.
    return big ? char32_t((b[i] << 8) | b[i + 1]) : char32_t(b[i] | (b[i + 1] << 8));
}

// With `strict`, none at the first character the lossy form replaces.
std::optional<std::string> utf16(ByteSpan bytes, bool big, bool strict) {
    std::string out;
    out.reserve(bytes.size());
    size_t i = 0;
    const size_t n = bytes.size();
    // Written as i + 1 < n because n - 1 would wrap for empty input.
    while (i + 1 < n) {
        const char32_t u = utf16_unit(bytes, i, big);
        i += 2;
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 1 < n) {
                const char32_t low = utf16_unit(bytes, i, big);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    i += 2;
                    // Each surrogate carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
                    // U+1F600.
                    utf8::append(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                } else {
                    if (strict) return std::nullopt;
                    utf8::append(out, utf8::kReplacementCharacter);
                }
                // The unit after an unpaired high surrogate is not consumed, so it is decoded on
                // its own: D800 0041 gives U+FFFD and then "A".
                continue;
            }
            // A high surrogate at the end, possibly with an odd byte after
            // it, is one truncated character.
            if (strict) return std::nullopt;
            utf8::append(out, utf8::kReplacementCharacter);
            return out;
        }
        if (u >= 0xDC00 && u <= 0xDFFF) {
            if (strict) return std::nullopt;
            utf8::append(out, utf8::kReplacementCharacter);
        } else {
            utf8::append(out, u);
        }
    }
    // One byte is left over here when the length is odd.
    if (i < n) {
        if (strict) return std::nullopt;
        utf8::append(out, utf8::kReplacementCharacter);
    }
    return out;
}

}  // namespace

std::string windows_1252(ByteSpan bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (uint8_t b : bytes) {
        if (b >= 0x80 && b <= 0x9F) {
            const char16_t u = kCp1252High[b - 0x80];
            // Byte 0x80 reads index 0 and gives U+20AC.
            utf8::append(out, u ? char32_t(u) : utf8::kReplacementCharacter);
        } else {
            utf8::append(out, b);
        }
    }
    return out;
}

// The dereference holds because utf16 returns none only when strict is set.
std::string utf16_le(ByteSpan bytes) { return *utf16(bytes, false, false); }
std::string utf16_be(ByteSpan bytes) { return *utf16(bytes, true, false); }
std::optional<std::string> utf16_le_strict(ByteSpan bytes) { return utf16(bytes, false, true); }
std::optional<std::string> utf16_be_strict(ByteSpan bytes) { return utf16(bytes, true, true); }

std::optional<Marked> byte_order_mark(ByteSpan bytes) {
    // Each size test comes before the indexing, so short or empty input falls through to none.
    if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
        return Marked{Mark::Utf8, bytes.subspan(3)};
    if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) return Marked{Mark::Utf16Le, bytes.subspan(2)};
    if (bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) return Marked{Mark::Utf16Be, bytes.subspan(2)};
    return std::nullopt;
}

}  // namespace morvek_assets::encoding
