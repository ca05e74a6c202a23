/*
 * Builds message and number text from patterns and typed arguments, without shared state: each
 * function returns a new string. format_args walks the pattern once, parses the spec inside each
 * placeholder, renders the next argument to plain text by its kind, and leaves widths to pad as
 * the last step. Digits come from std::to_chars, so the output does not depend on the locale.
 * json_float_text stands apart from that path: it takes the shortest scientific form to pieces and
 * lays the digits out again in the requested style.
 */
#include "assets/format.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstdio>

namespace morvek_assets {

namespace {

struct Spec {
    char align = 0;  // 0 = by kind, '<' or '>'
    bool zero = false;
    size_t width = 0;
    // Negative means not given, which keeps it apart from an explicit 0 that asks for no decimals.
    int precision = -1;
    char type = 0;  // 0, 'x', 'X'
};

// Reads the optional parts in one fixed order: alignment, zero flag, width, precision, type. "08X"
// gives zero, width 8 and 'X'. The first character that does not fit ends the parse and the rest
// is ignored.
Spec parse_spec(std::string_view s) {
    Spec spec;
    size_t i = 0;
    if (i < s.size() && (s[i] == '<' || s[i] == '>')) spec.align = s[i++];
    if (i < s.size() && s[i] == '0') {
        spec.zero = true;
        ++i;
    }
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') spec.width = spec.width * 10 + size_t(s[i++] - '0');
    if (i < s.size() && s[i] == '.') {
        ++i;
        spec.precision = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') spec.precision = spec.precision * 10 + (s[i++] - '0');
    }
    if (i < s.size() && (s[i] == 'x' || s[i] == 'X')) spec.type = s[i++];
    return spec;
}

std::string number_text(const FormatArg& a, const Spec& spec) {
    // A 64-bit value takes at most 20 characters in base 10 or 16, sign included, so the
    // conversion cannot run out of room.
    char buf[64];
    const int base = spec.type ? 16 : 10;
    std::to_chars_result r{};
    if (a.kind == FormatArg::Kind::Signed) {
        if (base == 16 && a.i < 0) {
            // Hexadecimal of a negative value shows its two's complement at its own width.
            uint64_t u = static_cast<uint64_t>(a.i);
            // An int8_t of -1 arrives sign-extended to 64 bits; the mask 0xFF brings it back to
            // "ff". A width of 64 must skip this, as shifting by 64 is undefined.
            if (a.bits < 64) u &= (uint64_t{1} << a.bits) - 1;
            r = std::to_chars(buf, buf + sizeof buf, u, 16);
        } else {
            r = std::to_chars(buf, buf + sizeof buf, a.i, base);
        }
    } else {
        r = std::to_chars(buf, buf + sizeof buf, a.u, base);
    }
    std::string out(buf, r.ptr);
    if (spec.type == 'X')
        for (char& c : out)
            if (c >= 'a' && c <= 'f') c = char(c - 'a' + 'A');
    return out;
}

std::string float_fixed(double v, int precision) {
    char buf[512];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, precision);
    return std::string(buf, r.ptr);
}

void pad(std::string& out, std::string text, const Spec& spec, bool numeric) {
    if (text.size() >= spec.width) {
        out += text;
        return;
    }
    const size_t fill = spec.width - text.size();
    // Zeros go between the sign and the digits, so "-5" at width 4 becomes "-005". This comes
    // before the alignment, which it overrides; texts ignore the flag and get spaces.
    if (spec.zero && numeric) {
        size_t sign = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
        text.insert(sign, fill, '0');
        out += text;
        return;
    }
    const char align = spec.align ? spec.align : (numeric ? '>' : '<');
    if (align == '>') out.append(fill, ' ');
    out += text;
    if (align == '<') out.append(fill, ' ');
}

}  // namespace

std::string grouped(uint64_t value) {
    std::string digits = std::to_string(value);
    // Working from the right keeps the positions still to be visited valid: 1234567 becomes
    // "1234,567", then "1,234,567". Stopping at 3 avoids a leading comma.
    for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, 1, ',');
    return digits;
}

std::string spelled(uint64_t value) {
    static constexpr std::string_view kWords[] = {"zero", "one", "two",   "three", "four",   "five",  "six",
                                                  "seven", "eight", "nine", "ten",   "eleven", "twelve"};
    return value < std::size(kWords) ? std::string(kWords[value]) : std::to_string(value);
}

std::string float_text(double value) {
    char buf[512];
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    return std::string(buf, r.ptr);
}

std::string float_text(float value) {
    char buf[128];
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    return std::string(buf, r.ptr);
}

std::string json_float_text(double value, JsonFloatStyle style) {
    if (!std::isfinite(value)) return "null";
    if (value == 0) return std::signbit(value) ? "-0.0" : "0.0";
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string_view sci(buf, size_t(r.ptr - buf));  // "-d.ddde+XX", shortest digits
    std::string out;
    if (sci[0] == '-') {
        out += '-';
        sci.remove_prefix(1);
    }
    const size_t e = sci.find('e');
    std::string digits(1, sci[0]);
    // With a single digit, as in "1e+300", there is no point and 'e' sits at index 1, so e - 2
    // would wrap around.
    if (e > 1) digits += sci.substr(2, e - 2);
    int exponent = 0;
    // std::from_chars accepts a minus but not a plus, so only the plus is skipped.
    std::from_chars(sci.data() + e + (sci[e + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exponent);
    const int length = int(digits.size());
    const int point = exponent + 1;  // digits before the decimal point
    // The styles differ only at the small end: 0.00001 has point -4, fixed for Serde but "1e-05"
    // for Python. At the large end 1e15 (point 16) is still fixed and 1e16 is not.
    const bool fixed = style == JsonFloatStyle::Serde ? point > -5 && point <= 16 : point > -4 && point <= 16;
    if (fixed) {
        if (point <= 0) {
            out += "0.";
            out.append(size_t(-point), '0');
            out += digits;
        } else if (point >= length) {
            out += digits;
            // 1500 has digits "15" and point 4, so two zeros are added before ".0".
            out.append(size_t(point - length), '0');
            out += ".0";
        } else {
            out += digits.substr(0, size_t(point));
            out += '.';
            out += digits.substr(size_t(point));
        }
        return out;
    }
    out += digits[0];
    if (length > 1) {
        out += '.';
        out += digits.substr(1);
    }
    out += 'e';
    if (style == JsonFloatStyle::Python) {
        out += exponent < 0 ? '-' : '+';
        const int magnitude = exponent < 0 ? -exponent : exponent;
        // Python's exponent has at least two digits: "1e-07", where Serde gives "1e-7".
        if (magnitude < 10) out += '0';
        out += std::to_string(magnitude);
    } else {
        out += std::to_string(exponent);
    }
    return out;
}

// Arguments are taken strictly in order, and surplus ones are ignored. Text in braces that does
// not start with ':' selects nothing; the placeholder still takes the next argument with default
// settings.
std::string format_args(std::string_view pattern, std::initializer_list<FormatArg> args) {
    std::string out;
    out.reserve(pattern.size() + 16 * args.size());
    auto next = args.begin();
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '{' && i + 1 < pattern.size() && pattern[i + 1] == '{') {
            out += '{';
            ++i;
            continue;
        }
        if (c == '}' && i + 1 < pattern.size() && pattern[i + 1] == '}') {
            out += '}';
            ++i;
            continue;
        }
        if (c != '{') {
            out += c;
            continue;
        }
        const size_t close = pattern.find('}', i);
        // An unclosed brace is not an error: the rest of the pattern is copied as it stands.
        if (close == std::string_view::npos) {
            out += pattern.substr(i);
            break;
        }
        std::string_view inner = pattern.substr(i + 1, close - i - 1);
        // Set before the early continue below, so that the loop's increment resumes after the
        // closing brace on either path.
        i = close;
        Spec spec;
        if (!inner.empty() && inner[0] == ':') spec = parse_spec(inner.substr(1));
        if (next == args.end()) {
            out += "{?}";
            continue;
        }
        const FormatArg& a = *next++;
        switch (a.kind) {
            case FormatArg::Kind::Signed:
            case FormatArg::Kind::Unsigned:
                pad(out, number_text(a, spec), spec, true);
                break;
            case FormatArg::Kind::Float:
                pad(out, spec.precision >= 0 ? float_fixed(a.f, spec.precision) : float_text(a.f), spec, true);
                break;
            case FormatArg::Kind::Text:
                pad(out, std::string(a.text), spec, false);
                break;
            case FormatArg::Kind::Char:
                pad(out, std::string(1, a.c), spec, false);
                break;
        }
    }
    return out;
}

}  // namespace morvek_assets
