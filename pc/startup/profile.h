// The `profile` sub-command: the sizes and digests of the game files of a
// disc the user owns, recorded as a supported-build profile in the per-user
// configuration folder, which start-up reads where the program's own profile
// holds no digests. Such a profile vouches for the user's copy only: the disc
// is checked for being one of the two games by what can be read of it (its
// boot file, the executables' headers and tables, the volume's directory),
// never against the supported build.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "assets/disc.h"
#include "assets/game/build_profile.h"
#include "assets/morvek2/build_profile.h"
#include "assets/morvek2/edition.h"
#include "pc/program/args.h"

namespace morvek_pc::startup::profile {

struct FileRow {
    std::string path;
    uint64_t size = 0;
    std::string sha256;
};

struct Recorded {
    // "Kelvash Dravel" or the second game's edition label.
    std::string game;
    std::vector<FileRow> files;
    // The main game's profile, or the second game's edition and its proof.
    std::optional<morvek_assets::game::BuildProfile> main;
    std::optional<morvek_assets::morvek2::edition::Edition> edition;
    morvek_assets::morvek2::Proof proof;
};

// Reads every game file of the disc; a disc that is neither game is refused
// with what was missing or malformed.
morvek_assets::Result<Recorded> record(const morvek_assets::disc::Disc& disc);

// Writes the recorded profile into the per-user folder; the second game's
// file keeps the other edition's values. Returns the file written.
morvek_assets::Result<std::filesystem::path> save(const Recorded& recorded);

// The command a user types to record the disc's profile, the path quoted
// for a shell where it needs to be.
std::string save_command(const std::optional<std::filesystem::path>& disc);

// `morvek-pc profile DISC [--save]`
Status command(const Args& args);

}  // namespace morvek_pc::startup::profile
