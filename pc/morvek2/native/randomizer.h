// The randomizer's material for the second game's native campaign, gathered
// once per run (the bodies usable in place of enemies, the destinations a
// run can visit, the donor engine), and the changes it makes to every area
// the run builds. Every draw runs one SplitMix64 stream from the seed
// document's seed for the draw's label and index.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/fields.h"
#include "assets/game/stage.h"
#include "assets/morvek2/campaign.h"
#include "assets/morvek2/disc_input.h"
#include "assets/morvek2/motions.h"
#include "assets/morvek2/registry.h"
#include "assets/result.h"
#include "pc/randomizer/catalog.h"
#include "pc/randomizer/generate.h"
#include "pc/visuals/appearance/library.h"

namespace morvek_core::game {
struct Game;
}
namespace morvek_core::morvek2::world {
struct World;
}
namespace morvek_pc::settings {
struct Settings;
}
namespace morvek_pc::morvek2::native {
struct Session;
}
namespace morvek_pc::morvek2::native::dravel {
struct Source;
}

namespace morvek_pc::morvek2::native::randomizer {

namespace generate = morvek_pc::randomizer::generate;
using morvek_pc::randomizer::Catalog;
using morvek_pc::randomizer::Entry;
using morvek_pc::randomizer::Group;
namespace generate = morvek_pc::randomizer::generate;
using Destination = std::pair<uint32_t, std::string>;

// Healing potion, antidote, shuriken to sleeping bomb, resurrection leaf.
inline constexpr std::array<uint8_t, 18> kRandomizableItems{1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 20};
inline constexpr std::array<std::string_view, 3> kHeroNames{"Vendaryo", "Quira", "Brennomar"};
inline constexpr uint32_t kMissionsPerHero = 11;
inline constexpr uint32_t kStageDestinations = 100;
inline constexpr std::string_view kEnemyDraw = "enemy";
inline constexpr std::string_view kFacingDraw = "facing";
inline constexpr std::string_view kHealthDraw = "enemy-health";
inline constexpr std::string_view kPickupDraw = "pickup";

// One step of the stream: the state advances, the output is mixed from it.
uint64_t splitmix(uint64_t& state);
// A draw in 0 to n - 1 (n above 0): the first output of the stream from
// `seed` not below 2^64 mod n, modulo n.
uint64_t below(uint64_t seed, uint64_t n);
// "area-{sequence}-{kind}".
std::string label(size_t sequence, std::string_view kind);
// The run's draw of one label and index.
uint64_t draw(const generate::Run& run, std::string_view label, uint64_t index, uint64_t n);

// The randomizer group of a native kind.
Group group_of(int16_t kind);
bool randomizable_item(uint8_t item);

// The run's state between areas, kept in save states.
struct Active {
    generate::Run run;
    generate::Plan plan;
    int16_t player_health = 0;  // carried from area to area

    MORVEK_FIELDS(run, plan, player_health)
    bool operator==(const Active&) const = default;

    // The base settings with the run's choices applied. Not built yet: the
    // base unchanged.
    settings::Settings settings(const settings::Settings& base) const;
    // With the rules' unlimited items, the player's counts of them back to
    // the full 255. Not built yet: nothing is refilled.
    void replenish(morvek_core::morvek2::world::World& world) const;
};

// Whether a body that is no enemy still enters the catalog (as a player's
// body, say). Not built yet: none does.
bool admit_body(const visuals::appearance::library::Body& body, Group group);

struct Resources {
    visuals::appearance::library::Library library;
    std::shared_ptr<const morvek_core::game::Game> donor;  // none without a main-game disc
    std::vector<morvek_assets::game::Stage> stages;
    morvek_assets::morvek2::campaign::Campaign campaign;  // the second game's, from its disc
    std::vector<Entry> entries;
    std::vector<Destination> destinations;
    Catalog catalog;
    std::optional<std::filesystem::path> disc_path;

    // The first failing loader's message, and nothing built.
    static morvek_assets::Result<Resources> load(const morvek_assets::morvek2::DiscInput& source,
                                                 const std::optional<std::filesystem::path>& path);
    // The area's changes; the first failing replacement or body change ends
    // it, keeping what was changed before.
    morvek_assets::Status apply(Session& session, const morvek_assets::morvek2::DiscInput& source,
                                const Active& active) const;
    // The main-game stage a plan visits, opened: none for a second-game
    // mission, "Connect the M1 disc used by this seed" for a stage this
    // catalog has no disc for.
    morvek_assets::Result<std::optional<dravel::Source>> source(const generate::Plan& plan,
                                                                morvek_pc::randomizer::config::Language language) const;
};

// Steps of `load`, each on what it reads.
// One entry per library body of a registered kind, by identifier (stable).
std::vector<Entry> catalog_entries(const visuals::appearance::library::Library& library,
                                   const morvek_assets::morvek2::registry::Registry& registry,
                                   const morvek_assets::morvek2::motions::Clips& clips);
// The missions with a gameplay sequence and the stages, by number (stable).
std::vector<Destination> catalog_destinations(const morvek_assets::morvek2::campaign::Campaign& campaign,
                                              const std::vector<morvek_assets::game::Stage>& stages);

}  // namespace morvek_pc::morvek2::native::randomizer
