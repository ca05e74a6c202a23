/*
 * Converts between UTF-8 bytes and code points and finds where text stops being well formed.
 * Reading has two separate paths: decode looks at the sequence at one offset and carries
 * next_code_point, white_space_at and trim, while validate walks a whole buffer with narrower byte
 * ranges and drives lossy. No state is kept between calls, positions are byte offsets, and the
 * view that trim returns points into the caller's text.
 */
#include "assets/utf8.h"

#include "assets/format.h"

namespace morvek_assets::utf8 {

std::string Fault::description() const {
    if (error_len) return format("invalid utf-8 sequence of {} bytes from index {}", *error_len, valid_up_to);
    return format("incomplete utf-8 byte sequence from index {}", valid_up_to);
}

// The lead byte takes the top bits and each further byte six more. U+20AC takes the third branch
// and gives E2 82 AC.
void append(std::string& out, char32_t c) {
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
bool continuation(uint8_t b) { return (b & 0xC0) == 0x80; }
}  // namespace

Decoded decode(std::string_view text, size_t at) {
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    if (at >= text.size()) return {};
    const uint8_t lead = byte(at);
    const size_t count = lead < 0x80                ? 1
                         : (lead & 0xE0) == 0xC0 ? 2
                         : (lead & 0xF0) == 0xE0 ? 3
                         : (lead & 0xF8) == 0xF0 ? 4
                                                 : 0;
    // Comparing with the bytes left keeps the loop's reads inside the text; at is below the size
    // here, so the subtraction cannot wrap.
    if (count == 0 || count > text.size() - at) return {};
    // The mask removes the length marker from the lead: for count 3 it is 0x7F >> 3 = 0x0F, so E2
    // leaves 2.
    char32_t code = count == 1 ? lead : lead & (0x7F >> count);
    for (size_t k = 1; k < count; ++k) {
        if (!continuation(byte(at + k))) return {};
        code = (code << 6) | (byte(at + k) & 0x3F);
    }
    return {code, count};
}

char32_t next_code_point(std::string_view text, size_t& at) {
    const Decoded d = decode(text, at);
    // A length of 0 also comes back at the end of the text, so callers must keep at below
    // text.size() for this read.
    if (d.length == 0) return static_cast<uint8_t>(text[at++]);
    at += d.length;
    return d.code;
}

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

size_t white_space_at(std::string_view text, size_t at) {
    const Decoded d = decode(text, at);
    return d.length != 0 && is_white_space(d.code) ? d.length : 0;
}

std::string_view trim(std::string_view text) {
    while (const size_t length = white_space_at(text, 0)) text.remove_prefix(length);
    while (!text.empty()) {
        // The last sequence starts at most three continuation bytes back.
        size_t start = text.size() - 1;
        while (start > 0 && text.size() - start < 4 && continuation(static_cast<uint8_t>(text[start]))) --start;
        const size_t length = white_space_at(text, start);
        // The sequence must reach exactly to the end. When text ends in a space and a stray 0x80,
        // start lands on the space, whose length 1 differs from the 2 bytes left, and trimming
        // stops.
        if (length == 0 || length != text.size() - start) break;
        text.remove_suffix(length);
    }
    return text;
}

std::optional<Fault> validate(std::span<const uint8_t> s) {
    size_t i = 0;
    const size_t n = s.size();
    while (i < n) {
        const size_t start = i;
        const uint8_t first = s[i];
        if (first < 0x80) {
            ++i;
            continue;
        }
        auto incomplete = [&]() { return Fault{start, std::nullopt}; };
        auto invalid = [&](size_t len) { return Fault{start, len}; };
        // C0 and C1 could only encode values below 0x80, so they fall through to the last branch.
        if (first >= 0xC2 && first <= 0xDF) {
            if (i + 1 >= n) return incomplete();
            if (!continuation(s[i + 1])) return invalid(1);
            i += 2;
        } else if (first >= 0xE0 && first <= 0xEF) {
            if (i + 1 >= n) return incomplete();
            const uint8_t b = s[i + 1];
            // After E0 the lower bound A0 shuts out overlong forms of values below U+0800; after
            // ED the upper bound 9F shuts out the surrogates.
            const bool ok = (first == 0xE0 && b >= 0xA0 && b <= 0xBF) ||
                            (first >= 0xE1 && first <= 0xEC && continuation(b)) ||
                            (first == 0xED && b >= 0x80 && b <= 0x9F) ||
                            (first >= 0xEE && continuation(b));
            if (!ok) return invalid(1);
            // Each position is tested for a missing byte before a wrong one: E2 82 at the end is
            // incomplete, while E2 82 41 is invalid with length 2.
            if (i + 2 >= n) return incomplete();
            if (!continuation(s[i + 2])) return invalid(2);
            i += 3;
        } else if (first >= 0xF0 && first <= 0xF4) {
            if (i + 1 >= n) return incomplete();
            const uint8_t b = s[i + 1];
            // F0 needs at least 90, or the value would fit three bytes; F4 stops at 8F because
            // U+10FFFF is the last code point.
            const bool ok = (first == 0xF0 && b >= 0x90 && b <= 0xBF) ||
                            (first >= 0xF1 && first <= 0xF3 && continuation(b)) ||
                            (first == 0xF4 && b >= 0x80 && b <= 0x8F);
            if (!ok) return invalid(1);
            if (i + 2 >= n) return incomplete();
            if (!continuation(s[i + 2])) return invalid(2);
            if (i + 3 >= n) return incomplete();
            if (!continuation(s[i + 3])) return invalid(3);
            i += 4;
        } else {
            return invalid(1);
        }
    }
    return std::nullopt;
}

std::optional<Fault> validate(std::string_view text) {
    return validate(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

std::string lossy(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        auto fault = validate(text);
        if (!fault) {
            out += text;
            break;
        }
        out += text.substr(0, fault->valid_up_to);
        out += "\xEF\xBF\xBD";
        // An incomplete fault can only lie at the end, so it consumes the rest: "a" E2 82 skips 3
        // - 1 = 2 bytes and gives one replacement.
        const size_t skip = fault->error_len ? *fault->error_len : text.size() - fault->valid_up_to;
        text.remove_prefix(fault->valid_up_to + skip);
    }
    return out;
}

void shorten(std::string& text, size_t bytes) {
    if (text.size() <= bytes) return;
    // text[end] is the first byte to be dropped. While it is a continuation byte the cut would
    // split a sequence, so it moves back: "a" C3 A9 cut to 2 bytes becomes "a".
    size_t end = bytes;
    while (end > 0 && continuation(static_cast<uint8_t>(text[end]))) --end;
    text.resize(end);
}

}  // namespace morvek_assets::utf8
