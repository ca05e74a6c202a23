// Standard base64 (RFC 4648 alphabet, "=" padding) for the files a project
// carries. Reading is strict: canonical padding only, no white space, and
// the unused bits of the last character must be zero, so every byte string
// has exactly one text.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "assets/bytes.h"
#include "assets/result.h"

namespace morvek_pc::level_editor::custom::base64 {

std::string encode(std::span<const uint8_t> bytes);
morvek_assets::Result<morvek_assets::Bytes> decode(std::string_view text);

}  // namespace morvek_pc::level_editor::custom::base64
