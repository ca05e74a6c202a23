// The mission-wide combat record the game keeps beside its actors: a pending
// death cry, the requests to show an enemy's life gauge, the dismemberment
// settings in force and three combat options.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "assets/fields.h"
#include "assets/result.h"
#include "core/game/dismemberment.h"

namespace morvek_core::actor::combat {

// An actor's gauge as it stood when the request was made.
struct LifeRequest {
    size_t id = 0;
    int16_t health = 0;
    int16_t max_health = 0;

    MORVEK_FIELDS(id, health, max_health)
    bool operator==(const LifeRequest&) const = default;
};

struct Combat {
    // The actor whose death cry is due; a second death before the cry is
    // played replaces it.
    std::optional<size_t> death_voice;
    game::dismemberment::Settings dismemberment;
    // Drained once per update, in order, into the HUD.
    std::vector<LifeRequest> life_requests;
    bool armor = false;  // the player wears armour
    bool multi_target_attacks = false;
    bool attack_assist = false;

    // Every request is kept, several for one actor in one update included:
    // the HUD sees each change of the gauge.
    void request_life(size_t id, int16_t health, int16_t max_health) {
        life_requests.push_back({id, health, max_health});
    }

    MORVEK_FIELDS(death_voice, dismemberment, life_requests, armor, multi_target_attacks, attack_assist)
    bool operator==(const Combat&) const = default;
};
MORVEK_CODEC_COMPILED(Combat)

}  // namespace morvek_core::actor::combat

namespace morvek_assets::stage {
struct MissionAssets;
}
namespace morvek_assets::weapon {
struct Attack;
}

namespace morvek_core::actor {

// A row of the mission's attack table ("Attack index outside the attack
// table").
morvek_assets::Result<const morvek_assets::weapon::Attack*> attack_row(
    const morvek_assets::stage::MissionAssets& assets, size_t index);

}  // namespace morvek_core::actor
