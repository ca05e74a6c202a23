#include "assets/encoding.h"

#include <iconv.h>

#include <array>
#include <cstring>
#include <vector>

namespace morvek_assets::encoding {

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

namespace {

constexpr char32_t replacement = 0xFFFD;

// windows-1252 0x80..0x9F; 0 marks the undefined bytes.
constexpr std::array<char16_t, 32> cp1252_high = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

bool sjis_lead(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xEA); }
bool sjis_trail(uint8_t b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }

constexpr size_t trail_count = 0xFD - 0x40;
constexpr size_t lead_count = (0x9F - 0x81 + 1) + (0xEA - 0xE0 + 1);

size_t pair_index(uint8_t lead, uint8_t trail) {
    const size_t l = lead <= 0x9F ? lead - 0x81 : lead - 0xE0 + (0x9F - 0x81 + 1);
    return l * trail_count + (trail - 0x40);
}

// The double-byte half of Shift_JIS, taken once from the C library's
// converter (JIS X 0208 as published); 0 where a pair is unassigned.
const std::vector<char16_t>& double_byte_table() {
    static const std::vector<char16_t> table = [] {
        std::vector<char16_t> t(lead_count * trail_count, 0);
        iconv_t cd = iconv_open("UTF-16LE", "SHIFT_JIS");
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
                iconv(cd, nullptr, nullptr, nullptr, nullptr);
                if (iconv(cd, &pin, &left_in, &pout, &left_out) == size_t(-1) || left_in != 0) continue;
                // JIS X 0208 lies wholly in the basic plane: one unit.
                if (sizeof out - left_out != 2) continue;
                t[pair_index(uint8_t(lead), uint8_t(trail))] =
                    char16_t(uint8_t(out[0]) | (uint8_t(out[1]) << 8));
            }
        }
        iconv_close(cd);
        return t;
    }();
    return table;
}

// Decodes one character at bytes[i]; returns the code point (U+FFFD for a
// fault) and sets `used` to the bytes consumed.
char32_t sjis_char(ByteSpan bytes, size_t i, size_t& used, bool& fault) {
    const uint8_t c = bytes[i];
    used = 1;
    fault = false;
    if (c < 0x80) return c;
    if (c >= 0xA1 && c <= 0xDF) return 0xFEC0 + c;
    if (sjis_lead(c) && i + 1 < bytes.size() && sjis_trail(bytes[i + 1])) {
        const char16_t u = double_byte_table()[pair_index(c, bytes[i + 1])];
        if (u != 0) {
            used = 2;
            return u;
        }
    }
    fault = true;
    return replacement;
}

char32_t utf16_unit(ByteSpan b, size_t i, bool big) {
    return big ? char32_t((b[i] << 8) | b[i + 1]) : char32_t(b[i] | (b[i + 1] << 8));
}

std::string utf16(ByteSpan bytes, bool big) {
    std::string out;
    out.reserve(bytes.size());
    size_t i = 0;
    const size_t n = bytes.size();
    while (i + 1 < n) {
        const char32_t u = utf16_unit(bytes, i, big);
        i += 2;
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 1 < n) {
                const char32_t low = utf16_unit(bytes, i, big);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    i += 2;
                    append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                } else {
                    append_utf8(out, replacement);
                }
                continue;
            }
            // A high surrogate at the end, possibly with an odd byte after
            // it, is one truncated character.
            append_utf8(out, replacement);
            return out;
        }
        append_utf8(out, (u >= 0xDC00 && u <= 0xDFFF) ? replacement : u);
    }
    if (i < n) append_utf8(out, replacement);
    return out;
}

}  // namespace

std::string windows_1252(ByteSpan bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (uint8_t b : bytes) {
        if (b >= 0x80 && b <= 0x9F) {
            const char16_t u = cp1252_high[b - 0x80];
            append_utf8(out, u ? char32_t(u) : replacement);
        } else {
            append_utf8(out, b);
        }
    }
    return out;
}

std::string shift_jis(ByteSpan bytes) {
    std::string out;
    out.reserve(bytes.size() * 3 / 2);
    size_t i = 0;
    while (i < bytes.size()) {
        size_t used = 0;
        bool fault = false;
        append_utf8(out, sjis_char(bytes, i, used, fault));
        i += used;
    }
    return out;
}

std::optional<std::string> shift_jis_strict(ByteSpan bytes) {
    std::string out;
    out.reserve(bytes.size() * 3 / 2);
    size_t i = 0;
    while (i < bytes.size()) {
        size_t used = 0;
        bool fault = false;
        const char32_t c = sjis_char(bytes, i, used, fault);
        if (fault) return std::nullopt;
        append_utf8(out, c);
        i += used;
    }
    return out;
}

std::string utf16_le(ByteSpan bytes) { return utf16(bytes, false); }
std::string utf16_be(ByteSpan bytes) { return utf16(bytes, true); }

}  // namespace morvek_assets::encoding
