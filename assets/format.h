// Message formatting. "{}" inserts the next argument; "{:N}" pads it to N
// columns (numbers right-aligned, texts left-aligned) and never cuts a longer
// value; "{:<N}" / "{:>N}" force the alignment, "{:0N}" pads numbers with
// zeros, "{:x}" / "{:X}" print hexadecimal and "{:.N}" fixes the decimals of
// a floating value. "{{" and "}}" are literal braces.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

namespace morvek_assets {

struct FormatArg {
    enum class Kind : uint8_t { Signed, Unsigned, Float, Text, Char };
    Kind kind;
    uint8_t bits = 64;  // width of an integer argument (hexadecimal of negatives)
    union {
        int64_t i;
        uint64_t u;
        double f;
        char c;
    };
    std::string_view text;

    template <class T>
        requires std::is_integral_v<T> && (!std::is_same_v<T, bool>) && (!std::is_same_v<T, char>)
    FormatArg(T v) : bits(uint8_t(sizeof(T) * 8)) {
        if constexpr (std::is_signed_v<T>) {
            kind = Kind::Signed;
            i = v;
        } else {
            kind = Kind::Unsigned;
            u = v;
        }
    }
    FormatArg(bool v) : kind(Kind::Text), u(0), text(v ? "true" : "false") {}
    FormatArg(char v) : kind(Kind::Char), c(v) {}
    FormatArg(float v) : kind(Kind::Float), f(v) {}
    FormatArg(double v) : kind(Kind::Float), f(v) {}
    FormatArg(std::string_view v) : kind(Kind::Text), u(0), text(v) {}
    FormatArg(const std::string& v) : kind(Kind::Text), u(0), text(v) {}
    FormatArg(const char* v) : kind(Kind::Text), u(0), text(v) {}
};

std::string format_args(std::string_view pattern, std::initializer_list<FormatArg> args);

template <class... Args>
std::string format(std::string_view pattern, const Args&... args) {
    return format_args(pattern, {FormatArg(args)...});
}

// A count in digits grouped by three with commas, as messages state limits:
// "500,000".
std::string grouped(uint64_t value);
// A count from zero to twelve as its English word ("eight"), larger ones in
// digits.
std::string spelled(uint64_t value);

// Floating values as the shortest decimal text that reads back to the same
// value, never in exponent form ("1", "0.1", "2.5").
std::string float_text(double value);
std::string float_text(float value);

// The shortest text that reads back to the same double, laid out as the two
// JSON tools this program matches print numbers: serde_json's messages
// ("100.0", "0.00001", "1e300", "1.5e-7") or Python's json module ("100.0",
// "1e-05", "1e+300"). Non-finite values, which JSON cannot hold, give "null".
enum class JsonFloatStyle : uint8_t { Serde, Python };
std::string json_float_text(double value, JsonFloatStyle style);

}  // namespace morvek_assets
