#include "assets/result.h"
#include "core/morvek2/world/assets.h"
#include "core/morvek2/world/world.h"

namespace morvek_core::morvek2::world {

bool World::profile_eligible(size_t) const { return false; }

std::optional<ai::profiles::Selection> World::profile_selection(size_t) const { return std::nullopt; }

const ai::profiles::Profile* World::refresh_profile(size_t slot) {
    return slot < agents.size() ? &agents[slot].behavior.profile : nullptr;
}

void World::configure_profiles(const morvek_core::ai::profiles::Settings& settings, const assets::Assets&) {
    ai.profiles = settings;
}

uint16_t World::set_damage_escalation(uint16_t, uint16_t) { return ai.damage_escalation.maximum; }

Status World::set_player_sheathing(morvek_core::game::sheathing::Settings&, const assets::Assets&) { return {}; }

}  // namespace morvek_core::morvek2::world
