/*
 * Ties the player's optional wound to the world: settings configure it, the tick advances it, and
 * both then refresh the HUD, whose bandage count is copied from the wound. Without a player the
 * tick does nothing.
 */
#include <algorithm>
#include <iterator>

#include "core/morvek2/world/world.h"

namespace morvek_core::morvek2::world {

namespace {

// Camera modes in which the player cannot stop to bandage.
constexpr int16_t kBandageBlockedModes[] = {6, 20};

}  // namespace

void World::set_bleeding(morvek_core::game::bleeding::Settings& settings) {
    actor::Actor* hero = player();
    if (!hero) {
        // Settings are checked even when no player is there to receive them.
        settings.validate();
        return;
    }
    // The wound's own generator starts from the World's seed, salted.
    morvek_core::game::bleeding::State::configure(hero->bleeding, settings, random.seed);
    sync_bandages();
}

void World::sync_bandages() {
    hud::Hud& hud = controls.hud;
    const actor::Actor* hero = player();
    if (!hero || !hero->bleeding) {
        hud.bandages = 0;
        hud.bandage_selected = false;
        return;
    }
    hud.set_bandages(hero->bleeding->bandages, hero->inventory);
}

void World::bleeding_tick() {
    actor::Actor* hero = player();
    if (!hero) return;
    const bool blocked_view = std::ranges::find(kBandageBlockedModes, camera.mode) != std::end(kBandageBlockedModes);
    const bool can_bandage = hero->can_bandage() && !blocked_view;
    if (hero->bleeding)
        hero->bleeding->tick(hero->health, can_bandage, !mission_in_progress(), hero->damage_immune());
    // Runs even without a wound, so that a count left on the HUD is cleared.
    sync_bandages();
}

}  // namespace morvek_core::morvek2::world
