// Text decoders for the game's own strings: windows-1252 for the European
// editions, Shift_JIS (JIS X 0208) for the Japanese one, and UTF-16 for texts
// that carry a byte-order mark. Results are UTF-8.
#pragma once

#include <optional>
#include <string>

#include "assets/bytes.h"

namespace morvek_assets::encoding {

// Every byte maps to one character; the five bytes the code page leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) become U+FFFD.
std::string windows_1252(ByteSpan bytes);

// Shift_JIS with the JIS X 0208 double-byte set and the half-width katakana.
// A byte that cannot start a character, a lead byte whose pair is malformed
// or unassigned, and a lead byte cut off by the end each become one U+FFFD;
// decoding goes on with the byte after that lead byte.
std::string shift_jis(ByteSpan bytes);

// The same decoding, refusing malformed input: none at the first byte that
// the replacing decoder would replace.
std::optional<std::string> shift_jis_strict(ByteSpan bytes);

// UTF-16 in either byte order; an unpaired surrogate becomes U+FFFD, and a
// dangling high surrogate or odd byte at the end one U+FFFD.
std::string utf16_le(ByteSpan bytes);
std::string utf16_be(ByteSpan bytes);

// Appends one code point as UTF-8.
void append_utf8(std::string& out, char32_t code);

}  // namespace morvek_assets::encoding
