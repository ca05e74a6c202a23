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
using Destination = morvek_pc::randomizer::Stage;
inline constexpr std::array<std::string_view, 3> kHeroNames{"Vendaryo", "Quira", "Brennomar"};
inline constexpr uint32_t kMissionsPerHero = 11;
inline constexpr uint32_t kStageDestinations = 100;
inline constexpr std::string_view kEnemyDraw = "enemy";
inline constexpr std::string_view kFacingDraw = "facing";
inline constexpr std::string_view kHealthDraw = "enemy-health";
inline constexpr std::string_view kPickupDraw = "pickup";
// A body of this many model parts can be worn without its own motions.
inline constexpr size_t kWearableParts = 15;
// The loadout of a run: one count per item of the second game's list.
inline constexpr size_t kLoadoutEntries = 21;
// A loadout count that the refill keeps full.
inline constexpr uint8_t kUnlimited = 255;
// Of the loadout: the grappling hook, the unused slot and the armour (a
// flag, not a count), which the refill never touches.
inline constexpr uint8_t kGrapplingHook = 0;
inline constexpr uint8_t kUnusedItem = 3;
inline constexpr uint8_t kArmour = 19;

// "area-{sequence}-{kind}".
std::string label(size_t sequence, std::string_view kind);
// The run's draw in 0 to n - 1 of one label and index.
uint64_t draw(const generate::Run& run, std::string_view label, uint32_t index, uint64_t n);

// The randomizer group of a native kind.
Group group_of(int16_t kind);
// A pickup the randomizer may change: a consumable of the second game.
bool randomizable_item(uint8_t item);

// The run's state between areas, kept in save states.
struct Active {
    generate::Run run;
    generate::Plan plan;
    int16_t player_health = 0;  // carried from area to area

    MORVEK_FIELDS(run, plan, player_health)
    bool operator==(const Active&) const = default;

    // The base settings with the plan's player model, no moveset model and
    // the rules' moveset choices.
    settings::Settings settings(const settings::Settings& base) const;
    // With the rules' unlimited items, the player's count of every item the
    // loadout gives 255 back to 255 (never the hook, the unused slot or the
    // armour).
    void replenish(morvek_core::morvek2::world::World& world) const;
};

// The body filter of the catalog for a body that is no enemy, given the
// registry actor of its kind (null when it has no kind or the kind no
// actor): none leaves it out, else whether its motions are available
// (the actor lists none, or every listed clip was loaded). A body without
// them is kept only when it can be worn as it is (kWearableParts parts).
std::optional<bool> admits(const visuals::appearance::library::Body& body,
                           const morvek_assets::morvek2::registry::Actor* actor,
                           const morvek_assets::morvek2::motions::Clips& clips);

struct Resources {
    visuals::appearance::library::Library library;
    std::shared_ptr<morvek_core::game::Game> donor;        // none without a main-game disc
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
// One entry per library body of a registered kind, by key (stable).
std::vector<Entry> catalog_entries(const visuals::appearance::library::Library& library,
                                   const morvek_assets::morvek2::registry::Registry& registry,
                                   const morvek_assets::morvek2::motions::Clips& clips);
// The missions with a gameplay sequence and the stages, by number (stable).
std::vector<Destination> catalog_destinations(const morvek_assets::morvek2::campaign::Campaign& campaign,
                                              const std::vector<morvek_assets::game::Stage>& stages);

}  // namespace morvek_pc::morvek2::native::randomizer
