// Shift_JIS as the discs store it: ASCII (0x5C the backslash, 0x7E the
// tilde), the half-width katakana and the JIS X 0208 double-byte set as
// published. Results are UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "assets/bytes.h"

namespace morvek_assets::shift_jis {

// A byte that cannot start a character, a lead byte whose pair is malformed
// or unassigned, and a lead byte cut off by the end each become one U+FFFD;
// decoding goes on with the byte after that lead byte.
std::string decode(ByteSpan bytes);

// The same decoding, refusing malformed input: none where `decode` would
// put a U+FFFD.
std::optional<std::string> decode_strict(ByteSpan bytes);

// A stored text that may carry a byte-order mark: after EF BB BF strict
// UTF-8, after FF FE or FE FF strict UTF-16 in that byte order (the mark
// dropped), otherwise decode_strict. None for malformed text.
std::optional<std::string> decode_sniffed(ByteSpan bytes);

// The WHATWG Encoding Standard's Shift_JIS encoder over the table `decode`
// reads: U+0080 and below as single bytes, U+00A5 as 0x5C, U+203E as 0x7E,
// the half-width katakana as single bytes, U+2212 as the full-width
// hyphen-minus, else the first byte pair that decodes to the character.
struct Encoded {
    Bytes bytes;  // everything before the first unrepresentable character
    // The first character Shift_JIS cannot represent (U+FFFD for a byte of
    // the input that is not UTF-8); none when the whole text was encoded.
    std::optional<char32_t> unrepresentable;
};
Encoded encode(std::string_view text);

}  // namespace morvek_assets::shift_jis
