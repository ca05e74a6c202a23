// Shift_JIS as the discs store it: ASCII (0x5C the backslash, 0x7E the
// tilde), the half-width katakana and the JIS X 0208 double-byte set as
// published. Results are UTF-8.
#pragma once

#include <optional>
#include <string>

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

}  // namespace morvek_assets::shift_jis
