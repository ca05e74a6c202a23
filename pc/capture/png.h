// The one PNG encoder of the program's captures and exports: 8-bit RGBA,
// not interlaced, rows top to bottom.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "assets/result.h"

namespace morvek_pc::capture {

// Replaces the file whole, through the atomic save: a failure of the
// encoder gives its text, of the file "Save PATH: " and the operating
// system's, and either leaves what stood at PATH as it was.
morvek_assets::Status write_png(const std::filesystem::path& path, uint32_t width, uint32_t height,
                                std::span<const uint8_t> rgba);

}  // namespace morvek_pc::capture
