// Disc files told apart by their names alone: CUE sheets, BIN and ISO images,
// and the archives that hold them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace morvek_pc::source::platform {

// The lower-case text after the last "." of a path's file name, when that dot
// is not the name's first character; nothing when there is none or the text
// is not UTF-8.
std::optional<std::string> extension(const std::filesystem::path& path);

bool is_cue_sheet(const std::filesystem::path& path);   // ".cue"
bool is_disc_image(const std::filesystem::path& path);  // ".bin", ".iso"

// Every extension a disc or a disc archive may end with, lower case and
// without the dot ("gz" for ".tar.gz"), in the order the file picker lists
// them.
std::span<const std::string_view> disc_extensions();

namespace archive {

enum class Kind : uint8_t { Zip, Tar, TarGz, TarZst, TarXz };

// The archive kind a path's ending names, in any letter case, if any.
std::optional<Kind> archive_kind(const std::filesystem::path& path);

}  // namespace archive

}  // namespace morvek_pc::source::platform
