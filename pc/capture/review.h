// What every preview and export writes into first: a folder that is new or
// empty, so nothing a user kept there is mixed with or overwritten by output.
#pragma once

#include <filesystem>
#include <string>

#include "assets/result.h"

namespace morvek_pc::capture::review {

// Refuses a folder that exists with any entry ("Preview output must be an
// empty directory"), then creates it with any missing parents. Listing and
// creation failures give the file system's text.
morvek_assets::Status prepare_directory(const std::filesystem::path& folder);
// The same with the refusal's own text.
morvek_assets::Status prepare_directory(const std::filesystem::path& folder, const std::string& refusal);

}  // namespace morvek_pc::capture::review
