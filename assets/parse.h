// Integer parsing with the standard parse texts.
#pragma once

#include <cstdint>
#include <limits>
#include <string_view>
#include <type_traits>

#include "assets/result.h"

namespace morvek_assets {

inline constexpr std::string_view kParseEmpty = "cannot parse integer from empty string";
inline constexpr std::string_view kParseInvalidDigit = "invalid digit found in string";
inline constexpr std::string_view kParseTooLarge = "number too large to fit in target type";
inline constexpr std::string_view kParseTooSmall = "number too small to fit in target type";

// Digits in `base` (2 to 16; letters in either case), no prefix. One leading
// "+" is allowed; "-" only for signed types. A lone sign, or any character
// other than a digit of the base, is an invalid digit.
template <class T>
    requires std::is_integral_v<T> && (!std::is_same_v<T, bool>)
Result<T> parse_int(std::string_view text, unsigned base = 10) {
    if (text.empty()) return fail(std::string(kParseEmpty));
    bool negative = false;
    if (text[0] == '+') {
        text.remove_prefix(1);
    } else if (text[0] == '-' && std::is_signed_v<T>) {
        negative = true;
        text.remove_prefix(1);
    }
    if (text.empty()) return fail(std::string(kParseInvalidDigit));
    using U = std::make_unsigned_t<T>;
    // Magnitude limit: max for positive, |min| for negative.
    const U limit = negative ? U(U(std::numeric_limits<T>::max()) + 1u) : U(std::numeric_limits<T>::max());
    U value = 0;
    for (char c : text) {
        unsigned digit = base;
        if (c >= '0' && c <= '9')
            digit = unsigned(c - '0');
        else if (c >= 'a' && c <= 'z')
            digit = unsigned(c - 'a' + 10);
        else if (c >= 'A' && c <= 'Z')
            digit = unsigned(c - 'A' + 10);
        if (digit >= base) return fail(std::string(kParseInvalidDigit));
        if (value > (limit - U(digit)) / U(base)) return fail(std::string(negative ? kParseTooSmall : kParseTooLarge));
        value = U(value * U(base) + U(digit));
    }
    if (negative) return static_cast<T>(U(0u - value));
    return static_cast<T>(value);
}

}  // namespace morvek_assets
