// A hero's way through the second game's campaign: the current sequence and
// its mission, what the hero carries from one gameplay area to the next
// (health, breath, items, stance, poison, bleeding), the statistics of the
// mission so far, the generator between areas, the lasting records and the
// last results. The run simulates nothing: its host builds a world for each
// area, and the run prepares the area, writes the carry into the new world,
// takes it back once the mission has finished, and says where to go next.
// Every index it reads (sequence, link, mission start, the world's player)
// is tested against its table first, so a run decoded from a save state
// cannot read outside them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include <nlohmann/json_fwd.hpp>

#include "assets/fields.h"
#include "assets/morvek2/campaign.h"
#include "assets/result.h"
#include "core/game/bleeding.h"
#include "core/morvek2/progress.h"
#include "core/random.h"

namespace morvek_core::morvek2::world {
struct World;
namespace assets {
struct Assets;
}
}  // namespace morvek_core::morvek2::world

namespace morvek_core::morvek2::campaign {

using Campaign = morvek_assets::morvek2::campaign::Campaign;
using morvek_assets::Result;
using morvek_assets::Status;

struct Carry {
    uint8_t health = 0;  // 0: no health is carried
    uint8_t breath = 0;
    bool drawn = false;  // the weapon was drawn when the area ended
    bool poisoned = false;
    bool alternate = false;  // the equipment screen's outfit; written into the world, never read back
    progress::Inventory inventory{};  // 20 item counts, then resurrections; element 0 at 0: no loadout
    std::optional<game::bleeding::State> bleeding;  // across the areas of one mission

    MORVEK_FIELDS(health, breath, drawn, poisoned, alternate, inventory, bleeding)
    bool operator==(const Carry&) const = default;
};

namespace destination {
// The run stands on the sequence; the host loads it.
struct Sequence {
    static constexpr std::string_view variant_name = "Sequence";
    size_t index = 0;
    MORVEK_FIELDS(index)
    bool operator==(const Sequence&) const = default;
};
struct MissionFailed {
    static constexpr std::string_view variant_name = "MissionFailed";
    MORVEK_NO_FIELDS()
    bool operator==(const MissionFailed&) const = default;
};
struct CampaignComplete {
    static constexpr std::string_view variant_name = "CampaignComplete";
    MORVEK_NO_FIELDS()
    bool operator==(const CampaignComplete&) const = default;
};
}  // namespace destination
using Destination = std::variant<destination::Sequence, destination::MissionFailed, destination::CampaignComplete>;

struct Run {
    size_t hero = 0;  // 0 to 2
    uint8_t difficulty = 1;
    size_t sequence = 0;
    size_t mission = 0;  // of the hero, to which the sequence belongs
    random::Random random;  // carried between areas and stories
    progress::Progress progress;
    progress::Summary summary;  // of the current mission, summed over its areas
    Carry carry;
    int32_t played_seconds = 0;  // of finished gameplay areas
    std::optional<progress::Results> results;  // of the mission just completed, until the run moves
    std::optional<uint16_t> area;  // of the gameplay sequence last prepared

    MORVEK_FIELDS(hero, difficulty, sequence, mission, random, progress, summary, carry, played_seconds, results,
                  area)
    bool operator==(const Run&) const = default;

    // "Invalid Morvek 2 difficulty" outside 1 to 3, "Sequence is not in
    // this Morvek 2 hero's campaign".
    static Result<Run> create(const Campaign& campaign, size_t hero, size_t sequence, uint8_t difficulty,
                              uint32_t seed);

    // The current sequence; "Missing Morvek 2 campaign sequence".
    Result<const morvek_assets::morvek2::campaign::Sequence*> descriptor(const Campaign& campaign) const;
    // Before a world is built for the current gameplay sequence: true when
    // no loadout is carried, so the host must supply one.
    Result<bool> prepare_area(const Campaign& campaign);
    // Writes the carry into the area's new world before its first step and
    // publishes the player. World writes made before a failing clip
    // selection, weapon setup or publication stand.
    Status restore_area(world::World& world, const world::assets::Assets& assets, bool keep_sheathed) const;
    // Once the world's mission has finished: takes the carry back and moves
    // on. The carry and summary stand when the move fails.
    Result<Destination> finish_area(const world::World& world, const Campaign& campaign);
    // On a results sequence: completes the records once per visit. The
    // carry's cleared flags stand when the completion fails.
    Result<progress::Results> enter_results(const Campaign& campaign);
    // Back to the first gameplay area of the current mission.
    Result<Destination> retry(const Campaign& campaign);
    // Leaves an introduction, story, movie or results sequence by its
    // `next` link; with `skip_story`, past every story and movie after it.
    Result<Destination> advance(const Campaign& campaign, bool skip_story);
    // Moves to `link`, or answers `fallback` without moving when there is
    // none.
    Result<Destination> go(const Campaign& campaign, std::optional<size_t> link, Destination fallback);

    // The diagnostic report's form.
    nlohmann::ordered_json json_write() const;
};

}  // namespace morvek_core::morvek2::campaign
