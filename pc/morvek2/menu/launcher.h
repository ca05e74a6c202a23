// What the quick launcher reads of the main window, and the small rules its
// rows share: stepping through a list with wrap-around and the names of
// layouts and missions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "assets/game/stage.h"
#include "pc/session/options.h"

namespace morvek_pc::morvek2::menu::launcher {

// The main window's values the launcher reads, as one view record. The
// menu's commands edit `options` and `row`; the main window takes them back.
struct Shell {
    session::Options options{};  // the launch options
    uint64_t row = 0;  // the focused row, shared with the main game's launcher
    std::span<const morvek_assets::game::Stage> missions{};  // the main game's mission list
    bool saved_game = false;  // the saved progress holds a campaign to continue
};

// The rows by number; the same number names different rows in the main game
// and in a connected edition.
namespace rows {
inline constexpr uint64_t kContinue = 0;
inline constexpr uint64_t kStart = 1;
inline constexpr uint64_t kCharacter = 2;
inline constexpr uint64_t kDifficulty = 3;
inline constexpr uint64_t kMission = 4;  // Area for an edition
inline constexpr uint64_t kLayout = 5;   // Patrol layout for an edition
inline constexpr uint64_t kLanguage = 6;  // Music for an edition
inline constexpr uint64_t kGame = 7;
inline constexpr uint64_t kConnect = 8;
inline constexpr uint64_t kGuards = 9;
inline constexpr uint64_t kGuardModels = 10;
inline constexpr uint64_t kSandbox = 11;
inline constexpr uint64_t kNativeSelection = 12;
inline constexpr uint64_t kRules = 13;
inline constexpr uint64_t kWaterDepth = 14;
}  // namespace rows

// The value `step` places after (+1) or before (-1) the first one equal to
// `current` (the first value when none is), with wrap-around. The list is
// never empty.
template <class T>
T cycle(std::span<const T> values, const T& current, int step) {
    size_t at = 0;
    for (size_t i = 0; i < values.size(); ++i) {
        if (values[i] == current) {
            at = i;
            break;
        }
    }
    const int64_t count = int64_t(values.size());
    const int64_t next = ((int64_t(at) + step) % count + count) % count;
    return values[size_t(next)];
}

// "Random" for 0, else the number.
std::string layout_name(uint64_t layout);
// "Training" for 0, "{n}. {title}" for a listed mission, else "Mission {n}".
std::string mission_name(std::span<const morvek_assets::game::Stage> missions, uint64_t mission);

}  // namespace morvek_pc::morvek2::menu::launcher
