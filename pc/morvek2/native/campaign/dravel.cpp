// A first-game stage hosted by the native campaign: the stage's own
// campaign, a run at its first sequence and the session of its first area.
#include <utility>

#include "core/morvek2/items/inventory.h"
#include "pc/morvek2/native/campaign/playback.h"

namespace morvek_pc::morvek2::native::campaign {

namespace {

// Count 0 at this value lets the area start without an equipment choice;
// the armour's count is a flag and never counted.
inline constexpr uint8_t kChosenStock = 255;

Loadout starting(const std::optional<Loadout>& loadout) {
    Loadout counts = loadout.value_or(Loadout{});
    counts[0] = kChosenStock;
    counts[kArmour] = 0;
    return counts;
}

}  // namespace

Result<Playback> Playback::dravel_stage(DiscInput disc, native::dravel::Source source, size_t hero, uint8_t difficulty,
                                  uint32_t seed, std::optional<Loadout> loadout, uint16_t water_depth) {
    const bool armour = loadout && (*loadout)[kArmour] != 0;
    morvek_core::morvek2::world::Start start;
    start.inventory = morvek_core::morvek2::inventory::Inventory::from_amounts(starting(loadout));
    start.hero = hero;
    start.seed = seed;
    start.difficulty = difficulty;
    Session session = MORVEK_TRY(source.session(disc, start, armour, water_depth));
    Campaign stage_campaign = session.assets.campaign;
    Run run = MORVEK_TRY(Run::create(stage_campaign, hero, 0, difficulty, seed));
    MORVEK_TRY(run.prepare_area(stage_campaign));
    run.carry.inventory = starting(loadout);
    run.carry.alternate = armour;
    MORVEK_TRY(run.restore_area(session.world, session.assets, true));
    // As a new playback is, but for the content, the source, the
    // water and the loadout.
    Playback playback{.campaign = std::move(stage_campaign),
                      .run = std::move(run),
                      .runtime = {},
                      .hold = {},
                      .disc = std::move(disc),
                      .save = std::nullopt,
                      .dravel = std::move(source),
                      .action = std::nullopt,
                      .content = Content{content::Gameplay{std::move(session)}},
                      .generation = 1,
                      .loadout = loadout,
                      .bleeding = {},
                      .previous_pad = 0,
                      .water_depth = int16_t(water_depth),
                      .keep_enemies_active = false,
                      .origin = Origin::Sequence,
                      .circle_action = morvek_core::input::CircleAction::Moveset};
    if (!loadout) {
        playback.run.carry.inventory[0] = 0;
        MORVEK_TRY(playback.load_current());
    }
    return playback;
}

}  // namespace morvek_pc::morvek2::native::campaign
