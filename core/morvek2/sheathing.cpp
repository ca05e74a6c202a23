/*
 * Applies the sheathed-weapon settings to an actor's speed, visibility and damage taken, and turns
 * a sheathing request into a draw or sheathe action. The three effects share one gate,
 * sheathed_settings, and leave their values alone when it returns null.
 */
#include <algorithm>

#include "core/morvek2/actor.h"
#include "core/morvek2/move_rules/request.h"

namespace morvek_core::morvek2::actor {

namespace {

using morvek_assets::fail;

inline constexpr int16_t kWhileSheathed = 0x0700;  // the weapon is sheathed: draw it
inline constexpr int16_t kWhileDrawn = 0x0701;     // the weapon is drawn: sheathe it
inline constexpr uint32_t kSightCap = 400;

}  // namespace

bool walk_or_run(int16_t action) { return action == 0x0003 || action == 0x0004 || action == 0x0103 || action == 0x0104; }

bool sheathable(int32_t action) {
    return (action >= 0x0000 && action <= 0x0004) || (action >= 0x0100 && action <= 0x0104) || action == 0x0110 ||
           (action >= 0x0200 && action <= 0x0204);
}

// Null when the actor carries no sheathing state, when the settings are disabled, or while the
// weapon is drawn. Callers must test the pointer.
const sheathing::Settings* Actor::sheathed_settings() const {
    if (!sheathing || !sheathing->settings.enabled || (flags & kWeaponDrawn)) return nullptr;
    return &sheathing->settings;
}

Status Actor::sheathed_velocity(const Resources& resources) {
    const auto settings = sheathed_settings();
    if (!walk_or_run(motion.action) || !settings || settings->speed == 100) return {};
    if (!motion.clip) return fail("No M2 locomotion clip");
    const auto found = resources.clips->find(*motion.clip);
    if (found == resources.clips->end()) return fail("Missing M2 locomotion clip");
    const int32_t speed = settings->speed;
    // Speed is a percentage of the clip's own: at 50, a clip speed of 90 gives 45. Multiplying
    // before dividing keeps the fraction from being lost early.
    const auto x = int16_t(speed * found->second.speed_x() / 100);
    const auto z = int16_t(speed * found->second.speed_z() / 100);
    set_horizontal_velocity(x, z, resources.math);
    return {};
}

// The cap of 400 applies only under the sheathed settings: 300 at 200 percent would be 600 and
// returns 400.
uint16_t Actor::sight_percent(uint16_t value) const {
    const auto settings = sheathed_settings();
    if (!settings) return value;
    return uint16_t(std::min(uint32_t(value) * settings->visibility / 100, kSightCap));
}

int16_t Actor::sheathed_damage(int16_t amount) const {
    if (amount < 1) return amount;
    const auto settings = sheathed_settings();
    if (!settings) return amount;
    // Raises the hit to the actor's whole health, but keeps an amount that is already larger.
    if (settings->one_hit) return std::max(amount, health);
    // The product is capped at 32767 so that it fits int16_t. Division rounds down, so 1 at 50
    // percent becomes 0.
    return int16_t(std::min<uint32_t>(uint32_t(amount) * settings->damage / 100, 32767));
}

bool Actor::unarmed_available() const {
    return sheathing && sheathing->settings.enabled && sheathing->settings.unarmed && !(flags & kWeaponDrawn) &&
           unarmed.has_value();
}

void Actor::request_sheathing(control::Request& request, const Resources& resources) {
    if (health <= 0 || (flags & (kNoBandage | kNoSheathing)) || terrain.height > dimensions[1]) return;
    // Both the current and the requested action must be on the list, so a request for another kind
    // of action is not overwritten.
    if (!sheathable(uint16_t(motion.action)) || !sheathable(request.action)) return;
    const int16_t code = (flags & kWeaponDrawn) ? kWhileDrawn : kWhileSheathed;
    const auto clip = resources.registry.clip(definition_kind(), code);
    // The request is changed only once the clip is known to be loaded, so a missing clip leaves
    // the actor's other request in force.
    if (!clip || resources.clips->find(*clip) == resources.clips->end()) return;
    request.action = uint16_t(code);
    request.kind = 2;
}

}  // namespace morvek_core::morvek2::actor
