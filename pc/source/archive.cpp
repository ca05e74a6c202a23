#include "pc/source/archive.h"

namespace morvek_pc::source::platform::archive {

// Folders and archives are not resolved yet: every path is passed through.
morvek_assets::Result<std::filesystem::path> resolve_disc(const std::filesystem::path& path) { return path; }

}  // namespace morvek_pc::source::platform::archive
