/*
 * Keeps no discs: lookups come back empty, including a path has no effect, and remembering or
 * connecting one fails with a message whatever the path, so callers meet an empty list or an
 * error.
 */
#include "pc/morvek2/discs.h"

namespace morvek_pc::morvek2::discs {

Discs Discs::read() { return {}; }

void Discs::include(const std::filesystem::path&) {}

std::vector<std::pair<Edition, std::filesystem::path>> known_discs() { return {}; }

std::optional<std::filesystem::path> disc_path() { return std::nullopt; }

morvek_assets::Status remember(const std::filesystem::path&) {
    return morvek_assets::fail("Remembering a Morvek 2 disc is not available in this build");
}

morvek_assets::Result<std::filesystem::path> connect(const std::filesystem::path&) {
    return morvek_assets::fail("Connecting a Morvek 2 disc is not available in this build");
}

}  // namespace morvek_pc::morvek2::discs
