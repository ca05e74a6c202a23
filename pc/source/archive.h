// Disc archives and the unpacked-disc cache: turns what the user gave into
// the path of one disc image file.
#pragma once

#include <filesystem>

#include "assets/result.h"

namespace morvek_pc::source::platform::archive {

// A folder or an archive becomes the path of its one CUE sheet, BIN or ISO
// (archives are unpacked once into the disc cache); any other path comes back
// unchanged.
morvek_assets::Result<std::filesystem::path> resolve_disc(const std::filesystem::path& path);

}  // namespace morvek_pc::source::platform::archive
