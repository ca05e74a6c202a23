// The registry of connected second-game discs: at most one disc per edition
// and the disc remembered last, kept in one small per-user file that every
// call reads again.
#pragma once

#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "assets/morvek2/build_profile.h"
#include "assets/morvek2/edition.h"
#include "assets/result.h"

namespace morvek_pc::morvek2::discs {

using morvek_assets::morvek2::edition::Edition;

struct Discs {
    std::optional<std::filesystem::path> selected;
    std::vector<std::pair<Edition, std::filesystem::path>> entries;

    // The registry as stored; a missing or unreadable file is the empty one.
    static Discs read();
    // Adds the disc found at `path` as its edition's entry, unless an equal
    // path is already listed or the disc does not open or classify.
    void include(const std::filesystem::path& path);
};

// The remembered discs, every Europe entry before every Japan entry.
std::vector<std::pair<Edition, std::filesystem::path>> known_discs();
// The disc remembered last.
std::optional<std::filesystem::path> disc_path();
// Makes the disc at `path` its edition's entry and the selection, and writes
// the file.
morvek_assets::Status remember(const std::filesystem::path& path);
// Checks one disc given on the command line and remembers it; the canonical
// path it was remembered under. The discs are verified against the profile
// installed beside the program.
morvek_assets::Result<std::filesystem::path> connect(const std::filesystem::path& disc);
// The same against a given profile.
morvek_assets::Result<std::filesystem::path> connect(const std::filesystem::path& disc,
                                                     const morvek_assets::morvek2::BuildProfile& profile);

}  // namespace morvek_pc::morvek2::discs
