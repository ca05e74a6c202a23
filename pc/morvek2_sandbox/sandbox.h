// A second-game map opened for the main game's engine: its collision as the
// terrain, its scenery and objects as the stage, its image and fog along,
// and optionally one sequence's actors as main-game guards wearing
// second-game models and borrowing main-game voices.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "assets/fields.h"
#include "assets/morvek2/characters.h"
#include "assets/morvek2/disc_input.h"
#include "assets/morvek2/layout.h"
#include "assets/morvek2/level.h"
#include "assets/result.h"
#include "assets/stage/mission_assets.h"
#include "core/math/vector.h"
#include "pc/music/morvek2.h"

namespace morvek_assets::game {
class GameAssets;
}
namespace morvek_core::game {
struct Game;
}
namespace morvek_core::math {
class Math;
}
namespace morvek_pc::session {
struct Options;
}

namespace morvek_pc::morvek2 {

// The main-game actor kinds a sandbox's guards may be.
inline constexpr int16_t kFirstGuardKind = 16;
inline constexpr int16_t kLastGuardKind = 20;
// A guard with a route patrols it; one without watches where it stands.
inline constexpr int16_t kPatrolThink = 0x3453;
inline constexpr int16_t kWatchThink = 0x3454;
// A floor counts as under a layout's start or actor within this height.
inline constexpr int64_t kNearFloor = 5000;
// The probe for that floor starts this far above the point.
inline constexpr int64_t kProbeRaise = 1500;
// An open starting floor has this much open space above it.
inline constexpr int64_t kOpenSpace = 2200;
// The ray that finds drawn geometry over a floor reaches this far to
// either side of it.
inline constexpr float kCoverReach = 100.0f;
// The language byte that names none.
inline constexpr uint8_t kNoLanguage = 255;

struct Sandbox {
    Music music;  // what the main window plays while the map runs
    morvek_assets::morvek2::level::Level level;
    // Those serving the layout's actor kinds; none without a layout.
    std::vector<morvek_assets::morvek2::characters::Character> characters;
    std::optional<morvek_assets::morvek2::layout::Layout> layout;
    std::optional<int16_t> guards;  // the layout's actors become guards of this kind
    bool guard_models = true;       // the guards wear the characters' models and voices

    MORVEK_FIELDS(music, level, characters, layout, guards, guard_models)
    bool operator==(const Sandbox&) const = default;

    // The map of the disc at `path` (map 0 when neither a map nor a
    // sequence is given), with the given sequence's layout or the map's
    // first one.
    static morvek_assets::Result<Sandbox> open(const std::filesystem::path& path, std::optional<uint32_t> map,
                                               std::optional<size_t> sequence, std::optional<int16_t> guards);
    // The same over a disc already opened; `path` is kept for the music,
    // which streams from it.
    static morvek_assets::Result<Sandbox> read(const morvek_assets::morvek2::DiscInput& input, std::string path,
                                               std::optional<uint32_t> map, std::optional<size_t> sequence,
                                               std::optional<int16_t> guards);

    // The map as a main-game mission on the base of stage 0 for the hero
    // and the language (kNoLanguage for none), its own content removed.
    morvek_assets::Result<morvek_assets::stage::MissionAssets> mission(
        const morvek_assets::game::GameAssets& assets, uint16_t hero, uint8_t language) const;

    // A ready game of the map for the options' hero, language and
    // difficulty; the sandbox is left as it was, so it can be loaded again.
    morvek_assets::Result<morvek_core::game::Game> load(const morvek_assets::game::GameAssets& assets,
                                                        const session::Options& options) const;
};

// The open floor a map without a layout starts on: the largest node of the
// area map under open space and drawn geometry.
morvek_assets::Result<morvek_core::math::Vector3<int32_t>> spawn(const morvek_assets::stage::MissionAssets& mission,
                                                                 const morvek_core::math::Math& math);

}  // namespace morvek_pc::morvek2
