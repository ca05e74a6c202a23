// UTF-8 validation with the decoder's two fault descriptions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace morvek_assets::utf8 {

struct Fault {
    size_t valid_up_to;
    // Length of the invalid sequence; absent when the input ends inside a
    // sequence that could still be valid.
    std::optional<size_t> error_len;

    // "invalid utf-8 sequence of {count} bytes from index {index}" or
    // "incomplete utf-8 byte sequence from index {index}".
    std::string description() const;
};

std::optional<Fault> validate(std::span<const uint8_t> bytes);
std::optional<Fault> validate(std::string_view text);
inline bool valid(std::string_view text) { return !validate(text); }

// The text with every invalid sequence replaced by U+FFFD, each maximal
// invalid prefix giving one replacement character.
std::string lossy(std::string_view text);

// Appends one code point as UTF-8.
void append(std::string& out, char32_t code);

// Decodes the code point of valid UTF-8 that starts at `at`, moving `at`
// past it. Malformed text still moves it by at least one byte: a sequence
// cut off by the end is its lead byte alone.
char32_t next_code_point(std::string_view text, size_t& at);

// Unicode White_Space.
bool is_white_space(char32_t c);

}  // namespace morvek_assets::utf8
