// The plain files the export commands write.
#pragma once

#include <filesystem>
#include <string_view>

#include "assets/result.h"

namespace morvek_pc::visuals::exports {

// Creates or truncates the file and writes the text in one piece; every
// failure, the final close included, gives the system's text.
morvek_assets::Status write_text(const std::filesystem::path& path, std::string_view text);

}  // namespace morvek_pc::visuals::exports
