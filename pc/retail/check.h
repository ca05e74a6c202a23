// The headless check behind check-retail and prepare-retail: a retail RAM
// recording of the main game replayed through the native Game update by
// update, each mission rebuilt from the recorded RAM at its boundary and
// the state compared after every update. Progress goes to standard error,
// the JSON summary to standard output; the first inconsistency ends the run
// with its message.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "assets/fields.h"
#include "assets/result.h"

namespace morvek_assets::game {
class GameAssets;
}
namespace morvek_assets::disc {
class Disc;
}
namespace morvek_core::game {
struct Game;
}

namespace morvek_pc::retail {

using morvek_assets::Result;
using morvek_assets::Status;

// How much of the recording a run must cover.
enum class Coverage : uint8_t {
    CompleteMissions,  // ends between updates; the last mission completes
    Prefix,            // only the first N updates
    Scenario,          // may end anywhere; exported as a one-mission tape
};
std::string_view coverage_name(Coverage coverage);

// prepare-retail's archive description and the tape to write.
struct Export {
    std::filesystem::path archive;
    std::filesystem::path replay;
};

struct MissionReport {
    int32_t mission = 0;
    uint64_t stage = 0;
    uint32_t entry_field = 0;
    uint32_t initial_rng = 0;
    uint64_t updates = 0;  // matched
    uint64_t skipped = 0;  // of those, with cadence 1
    bool completed = false;
    // The completion record: clock, rng, health, score, grade, found,
    // murders, criticals, friend_hits.
    struct Result {
        int32_t clock = 0;
        uint32_t rng = 0;
        int16_t health = 0;
        int16_t score = 0;
        int16_t grade = 0;
        int16_t found = 0;
        int16_t murders = 0;
        int16_t criticals = 0;
        int16_t friend_hits = 0;
        MORVEK_FIELDS(clock, rng, health, score, grade, found, murders, criticals, friend_hits)
        bool operator==(const Result&) const = default;
    };
    std::optional<Result> result;

    MORVEK_FIELDS(mission, stage, entry_field, initial_rng, updates, skipped, completed, result)
    bool operator==(const MissionReport&) const = default;
};

// The run; `limit` is read only for prefix coverage, `exported` only by
// prepare-retail.
Status check(const morvek_assets::game::GameAssets& assets, const std::filesystem::path& recording,
             Coverage coverage, uint64_t limit, const std::optional<Export>& exported);

// Finishes a mission: its idle updates, one empty update, then the mission
// must have succeeded; fills the report's completion.
Status complete(morvek_core::game::Game& game, MissionReport& report);

namespace morvek2 {
// The second game's check of a Japanese disc.
Status check(const morvek_assets::disc::Disc& disc, const std::filesystem::path& recording, Coverage coverage,
             uint64_t limit);
}  // namespace morvek2

}  // namespace morvek_pc::retail
