// The second game's kit: a synthetic Japanese disc the built program opens,
// written from the world fixture's area. Its stage is the drawn floor (a
// textured floor whose colour ramps from green near the start to red along
// the player's forward direction) under two blue sky layers; the hero is a
// grey block and the guards red ones. Sequence 9 stands the player alone on
// it, sequence 28 adds two guards walking a short patrol, and sequences 134
// and 189 repeat the first for the benchmark's four scenes. None of them
// passes through an equipment screen.
//
//     const Morvek2Kit& kit = Morvek2Kit::shared();
//     auto session = Session::load(kit.input(), kKitSequence, 1);
//     const Morvek2KitFiles files = write_morvek2_kit(folder);   // morvek2.cue, .bin and the profile
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

#include "tests/support/morvek2_world.h"

namespace morvek_test {

inline constexpr size_t kKitSequence = 9;
inline constexpr size_t kKitPatrolSequence = 28;
inline constexpr std::array<size_t, 4> kKitBenchmarkSequences{9, 28, 134, 189};
// The results every kit area leads to.
inline constexpr size_t kKitResults = 21;
// The kit's map; its number is also the areas' equipment level, low enough
// that no equipment screen comes first.
inline constexpr uint16_t kKitMap = 1;
// The floor's grey near the start and far ahead, and the colours the
// stage's shade table gives them.
inline constexpr uint8_t kKitNearGrey = 64;
inline constexpr uint8_t kKitFarGrey = 96;
inline constexpr std::array<uint8_t, 3> kKitNearColour{40, 220, 60};
inline constexpr std::array<uint8_t, 3> kKitFarColour{220, 60, 40};
// The patrol's two guards.
inline constexpr std::array<int32_t, 3> kKitGuardAt{1500, 0, 2500};
inline constexpr std::array<int32_t, 3> kKitSecondGuardAt{-1500, 0, 3000};

struct Morvek2Kit {
    Morvek2Area area;
    Morvek2Disc game;
    Morvek2Disc::Files files;

    // Built once.
    static const Morvek2Kit& shared();
    morvek_assets::morvek2::DiscInput input() const { return game.input(files); }
};

struct Morvek2KitFiles {
    std::filesystem::path cue;      // morvek2.cue
    std::filesystem::path image;    // morvek2.bin
    std::filesystem::path profile;  // morvek2-supported-build.json
    std::string profile_json;       // its text
};

// Writes the kit's disc and the profile that verifies it into the folder.
Morvek2KitFiles write_morvek2_kit(const std::filesystem::path& folder);

// The main game's profile of the source tree, which a profiled program
// installs beside the kit's.
std::string source_profile_json();

}  // namespace morvek_test

namespace morvek_test {

// How far the walk the forward key plays carries a kit body along its
// facing in one update.
inline constexpr int16_t kKitWalkSpeed = 40;

}  // namespace morvek_test
