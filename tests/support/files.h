// Whole-file reads and writes for tests. A file that cannot be read or
// written fails the running test.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "assets/bytes.h"

namespace morvek_test {

morvek_assets::Bytes read_bytes(const std::filesystem::path& path);
std::string read_text(const std::filesystem::path& path);

// Replaces the file, creating its folder first; false when that failed.
bool write_bytes(const std::filesystem::path& path, morvek_assets::ByteSpan bytes);
bool write_text(const std::filesystem::path& path, std::string_view text);

// The names of the entries in a folder, sorted; none when it cannot be read.
std::vector<std::string> folder_names(const std::filesystem::path& folder);

}  // namespace morvek_test
