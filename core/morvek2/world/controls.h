// The player's control state that a second-game world keeps for its whole
// life: the camera actor, which items are unlocked, the stealth kill in
// progress, the HUD and the gameplay switches the move control reads.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "assets/fields.h"
#include "assets/morvek2/registry/stealth.h"
#include "assets/result.h"
#include "core/game/dismemberment.h"
#include "core/morvek2/hud.h"
#include "core/morvek2/move_rules/stealth.h"
#include "core/morvek2/world/move_bodies/event.h"
#include "core/morvek2/world/move_bodies/walking.h"

namespace morvek_core::morvek2::actor {
struct Actor;
}

namespace morvek_core::morvek2::world::controls {

// One flag per inventory item kind.
inline constexpr size_t kUnlockableItems = 20;

struct Controls {
    size_t camera_actor = 0;  // followed by the camera; the sound listener of every event
    int16_t previous_camera = 0;
    int16_t ledge_check = 0;
    bool wall_allowed = false;
    bool story_triggered = false;
    int32_t story_damage = 0;
    std::array<bool, kUnlockableItems> unlocked_items{};
    std::optional<control::stealth::StealthSession> stealth;
    std::optional<size_t> focus;  // an actor slot
    bool armor = false;
    bool drain_attack = false;
    uint8_t drain_uses = 0;
    bool death_music = false;  // the player's death plays music instead of the cry
    bool transition_ready = false;
    hud::Hud hud;
    std::optional<walking::Walking> walking;
    game::dismemberment::Settings dismemberment;
    bool multi_target_attacks = false;
    bool attack_assist = false;

    MORVEK_FIELDS(camera_actor, previous_camera, ledge_check, wall_allowed, story_triggered, story_damage,
                  unlocked_items, stealth, focus, armor, drain_attack, drain_uses, death_music, transition_ready,
                  hud, walking, dismemberment, multi_target_attacks, attack_assist)
    bool operator==(const Controls&) const = default;

    // A stealth kill's hero and style index the 3 × 7 table.
    morvek_assets::Status validate() const;
    // "Invalid Morvek 2 controls" when the stealth kill's next event lies
    // beyond its list in the registry's table.
    morvek_assets::Status check_stealth(const morvek_assets::morvek2::registry::stealth::Table& table) const;

    // The HUD notices of one event of the actor at `index`.
    void observe(size_t index, const actor::Actor& actor, const Event& event);
    // One step of the inventory's selection, through the HUD's strip when
    // `through_hud`.
    void select_item(inventory::Inventory& inventory, bool backward, bool through_hud);
};

}  // namespace morvek_core::morvek2::world::controls
