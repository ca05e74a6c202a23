// Text decoders for the game's own strings: windows-1252 for the European
// editions and UTF-16 for texts that carry a byte-order mark (Shift_JIS is in
// shift_jis.h). Results are UTF-8.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "assets/bytes.h"

namespace morvek_assets::encoding {

// Every byte maps to one character; the five bytes the code page leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) become U+FFFD.
std::string windows_1252(ByteSpan bytes);

// UTF-16 in either byte order; an unpaired surrogate becomes U+FFFD, and a
// dangling high surrogate or odd byte at the end one U+FFFD.
std::string utf16_le(ByteSpan bytes);
std::string utf16_be(ByteSpan bytes);
// The same, refusing what those replace: none for an unpaired surrogate or
// an odd byte at the end.
std::optional<std::string> utf16_le_strict(ByteSpan bytes);
std::optional<std::string> utf16_be_strict(ByteSpan bytes);

enum class Mark : uint8_t { Utf8, Utf16Le, Utf16Be };
struct Marked {
    Mark mark = Mark::Utf8;
    ByteSpan text;  // the bytes after the mark
};
// A leading byte-order mark, tested as EF BB BF, then FF FE, then FE FF.
std::optional<Marked> byte_order_mark(ByteSpan bytes);

}  // namespace morvek_assets::encoding
