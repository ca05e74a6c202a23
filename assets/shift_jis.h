// Shift_JIS text as the discs store it (the Windows code page 932 form, in
// which 0x5C is the backslash and 0x7E the tilde).
#pragma once

#include <optional>
#include <string>

#include "assets/bytes.h"

namespace morvek_assets::shift_jis {

// The text as UTF-8, or nothing when the bytes are malformed or end inside a
// two-byte character.
std::optional<std::string> decode_strict(ByteSpan bytes);

}  // namespace morvek_assets::shift_jis
