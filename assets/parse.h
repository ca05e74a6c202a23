// Decimal integer parsing with the standard parse texts.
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

// One leading "+" is allowed; "-" only for signed types. A lone sign, or
// any character other than a decimal digit, is an invalid digit.
template <class T>
    requires std::is_integral_v<T> && (!std::is_same_v<T, bool>)
Result<T> parse_int(std::string_view text) {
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
        if (c < '0' || c > '9') return fail(std::string(kParseInvalidDigit));
        const U digit = U(c - '0');
        if (value > (limit - digit) / 10u) return fail(std::string(negative ? kParseTooSmall : kParseTooLarge));
        value = U(value * 10u + digit);
    }
    if (negative) return static_cast<T>(U(0u - value));
    return static_cast<T>(value);
}

}  // namespace morvek_assets
