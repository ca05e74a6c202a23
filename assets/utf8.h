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

// U+FFFD, which stands for what a decoder cannot read.
inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// Appends one code point as UTF-8.
void append(std::string& out, char32_t code);

// The code point whose UTF-8 sequence starts at `at` and the sequence's
// length; a length of 0 where no sequence starts there (a continuation byte,
// a sequence cut off by the end or broken by a byte that continues nothing).
struct Decoded {
    char32_t code = 0;
    size_t length = 0;
};
Decoded decode(std::string_view text, size_t at);

// Decodes the code point that starts at `at`, moving `at` past it. Malformed
// text still moves it by one byte and gives that byte: a sequence cut off by
// the end is its lead byte alone.
char32_t next_code_point(std::string_view text, size_t& at);

// Unicode White_Space.
bool is_white_space(char32_t c);
// The length of the white space character at `at`, 0 for anything else
// (malformed bytes included).
size_t white_space_at(std::string_view text, size_t at);
// The text without the white space at either end.
std::string_view trim(std::string_view text);

// Cut to at most `bytes` bytes, never inside a character's sequence.
void shorten(std::string& text, size_t bytes);

}  // namespace morvek_assets::utf8
