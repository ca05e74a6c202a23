// The run's side of a gameplay area: the carry written into a new world and
// taken back from a finished one.
#include <algorithm>

#include "assets/wrap.h"
#include "core/morvek2/campaign.h"
#include "core/morvek2/world/assets.h"
#include "core/morvek2/world/world.h"
#include "core/clock.h"

namespace morvek_core::morvek2::campaign {

namespace {

namespace table = morvek_assets::morvek2::campaign;
using morvek_assets::fail;
using morvek_assets::wrap::add32;
using morvek_assets::wrap::to_i16;
using morvek_assets::wrap::to_u16;
using morvek_assets::wrap::to_u8;

// The drawn-weapon stance's motion.
constexpr int16_t kReadyAction = 0x100;
constexpr int32_t kFramesPerSecond = int32_t(morvek_core::clock::kUpdatesPerSecond);
constexpr int32_t kFramesPerTenth = 3;

uint8_t add8(uint8_t a, uint8_t b) { return to_u8(int32_t(a) + int32_t(b)); }

}  // namespace

Status Run::restore_area(world::World& world, const world::assets::Assets& assets, bool keep_sheathed) const {
    // The area must be the one the run prepared.
    actor::Actor* player = world.player();
    if (sequence != assets.sequence || hero != assets.hero || hero >= progress::kHeroes || !player ||
        world.player_id >= world.instances.size())
        return fail("Morvek 2 campaign does not match the loaded area");

    // World-wide values. The session seeded the world from the run; the
    // draws taken so far carry on in the count.
    world.random.calls += random.calls;
    world.statistics = summary.kills;
    world.ai.detections = summary.detections;
    world.effort = to_u16(summary.effort);
    mission::Population& population = world.mission.population;
    population.bosses = add8(population.bosses, summary.population.bosses);
    population.guards = add8(population.guards, summary.population.guards);
    population.civilians = add8(population.civilians, summary.population.civilians);
    const progress::Stock& stock = progress.stock[hero];
    for (size_t i = 0; i < world.controls.unlocked_items.size(); ++i)
        world.controls.unlocked_items[i] = stock.items[i].has_value();
    world.alternate = carry.alternate;

    // The player's items, breath and bleeding.
    inventory::Inventory& items = player->inventory;
    items.selected = inventory::Item{};
    std::copy_n(carry.inventory.begin(), inventory::kCounted, items.counts.begin());
    items.active = inventory::Item{};
    items.resurrections = carry.inventory[inventory::kResurrection];
    player->breath = carry.breath;
    player->bleeding = carry.bleeding;

    // Carried health, with the poison and the drawn stance.
    if (carry.health != 0) {
        player->health = carry.health;
        if (carry.poisoned) player->flags |= actor::kPoisoned;
        if (!keep_sheathed || carry.drawn) {
            player->state = actor::State::Ready;
            const actor::Resources& resources = assets.resources;
            MORVEK_TRY(player->motion.select(kReadyAction, player->definition_kind(), resources.registry,
                                             *resources.clips));
            MORVEK_TRY(player->set_weapon(world.instances[world.player_id].rig, world.player_id, world.collision,
                                          resources, 0));
        }
    }

    // The new state into the scene.
    return world.publish(world.player_id, assets);
}

Result<Destination> Run::finish_area(const world::World& world, const Campaign& campaign) {
    // The area must be this run's, and finished.
    if (sequence != world.sequence) return fail("Finishing a different Morvek 2 sequence");
    const auto* finished = std::get_if<mission::phase::Finished>(&world.mission.phase);
    if (!finished) return fail("Morvek 2 area has not finished");
    const actor::Actor* player = world.player();
    if (!player) return fail("Morvek 2 campaign does not match the loaded area");

    // The carry, from the player.
    carry.health = to_u8(player->health);
    carry.breath = player->breath;
    carry.drawn = (player->flags & actor::kWeaponDrawn) != 0;
    carry.poisoned = (player->flags & actor::kPoisoned) != 0;
    std::copy_n(player->inventory.counts.begin(), inventory::kCounted, carry.inventory.begin());
    carry.inventory[inventory::kResurrection] = player->inventory.resurrections;
    carry.bleeding = player->bleeding;

    // The time and the statistics of the area.
    const int32_t f = finished->finished_at;
    played_seconds = add32(played_seconds, f / kFramesPerSecond);
    summary.time_tenths = add32(summary.time_tenths, (f / kFramesPerSecond) * 10 + (f % kFramesPerSecond) / kFramesPerTenth);
    summary.kills = world.statistics;
    summary.effort = to_i16(world.effort);
    summary.population = world.mission.population;
    summary.detections = world.ai.detections;
    random = world.random;

    // Where the outcome leads.
    const table::Sequence& current = *MORVEK_TRY(descriptor(campaign));
    if (mission::is_failure(finished->outcome)) return go(campaign, current.failure, destination::MissionFailed{});
    return go(campaign, current.next, destination::CampaignComplete{});
}

}  // namespace morvek_core::morvek2::campaign
