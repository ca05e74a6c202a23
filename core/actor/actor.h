// Every character of a mission: the player, guards, civilians, animals and
// bosses, as the whole state its update changes, stored field by field in
// save states and rewind frames. Indices into the scene, the roster and the
// mission tables are plain numbers that a save state may set to anything:
// every use goes through a checked lookup. The actor owns all its lists, so
// a copy shares nothing with its source.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "assets/fields.h"
#include "assets/weapon/weapons.h"
#include "core/actor/patrol.h"
#include "core/actor/state.h"
#include "core/actor/trail.h"
#include "core/actor/weapon.h"
#include "core/ai/brain.h"
#include "core/ai/escalation.h"
#include "core/ai/profiles.h"
#include "core/ai/programs.h"
#include "core/ai/recruitment.h"
#include "core/game/bleeding.h"
#include "core/game/dismemberment.h"
#include "core/game/sheathing.h"
#include "core/input.h"
#include "core/math/math.h"
#include "core/motion/motion.h"
#include "core/terrain.h"

namespace morvek_core::actor {

using math::Matrix;
using math::Vector3;
using morvek_assets::weapon::Contact;
using morvek_assets::weapon::Draw;
using morvek_assets::weapon::Hitbox;

inline constexpr size_t kInventoryKinds = 25;  // item kinds 0 to 24
inline constexpr size_t kWeaponSlots = 5;

struct Actor {
    size_t id = 0;
    size_t root_model = 0;
    std::vector<size_t> models;  // by part number
    std::vector<Matrix> part_matrices;
    uint32_t render_mask = 0;
    bool draw_fog = false;
    int16_t kind = 0;
    std::optional<int16_t> script_kind;
    std::optional<int16_t> sound_kind;
    int16_t mesh_kind = 0;
    int16_t drawn_mesh_kind = 0;
    size_t definition = 0;
    Vector3<int32_t> position{};
    Vector3<int32_t> previous{};
    std::array<int16_t, 3> velocity{};
    std::array<int16_t, 3> rotation{};
    int16_t health = 0;
    bool invulnerable = false;
    std::optional<game::sheathing::State> sheathing;
    std::optional<game::bleeding::State> bleeding;
    std::optional<game::dismemberment::Part> severed;
    bool moveset_variant = false;
    bool pose_swap = false;
    std::vector<std::pair<int16_t, size_t>> motion_table;  // (motion number, clip index)
    int16_t max_health = 0;
    uint16_t attribute = 0;
    state::State status;
    bool scripted = false;
    terrain::Probe map;
    input::Pad pad;
    motion::Motion motion;
    std::optional<size_t> hit_actor;
    std::array<int32_t, 2> home{};  // x and z
    std::optional<size_t> target_model;
    ai::programs::Programs think;
    ai::profiles::Overrides behavior_overrides;
    ai::Brain brain;
    int32_t attack_clock = 0;
    int32_t evasion_clock = 0;
    ai::Recruitment recruitment = ai::Recruitment::Available;
    bool heard_alert = false;
    ai::escalation::Encounters encounters;
    int16_t active_item = 0;
    std::array<uint8_t, kInventoryKinds> inventory{};
    bool aiming = false;
    size_t attack = 0;
    std::optional<patrol::Patrol> patrol;
    std::array<std::optional<weapon::Weapon>, kWeaponSlots> weapons{};
    std::optional<Draw> draw_style;
    bool imported_moveset = false;
    std::array<std::optional<size_t>, 2> hitboxes{};
    std::array<std::optional<trail::Trail>, 2> trails{};

    MORVEK_FIELDS(id, root_model, models, part_matrices, render_mask, draw_fog, kind, script_kind, sound_kind,
                  mesh_kind, drawn_mesh_kind, definition, position, previous, velocity, rotation, health,
                  invulnerable, sheathing, bleeding, severed, moveset_variant, pose_swap, motion_table, max_health,
                  attribute, status, scripted, map, pad, motion, hit_actor, home, target_model, think,
                  behavior_overrides, brain, attack_clock, evasion_clock, recruitment, heard_alert, encounters,
                  active_item, inventory, aiming, attack, patrol, weapons, draw_style, imported_moveset, hitboxes,
                  trails)
    bool operator==(const Actor&) const = default;

    // An independent copy: every list is the copy's own.
    Actor clone() const { return *this; }

    // The scene coordinate of a body part; none past the end of `models`.
    std::optional<size_t> part_model(size_t part) const;
    // The coordinates of the two contacts' parts; none for an absent contact
    // or a part past the end of `models`.
    std::array<std::optional<size_t>, 2> contact_models(const std::array<std::optional<Contact>, 2>& contacts) const;
};

// Element-wise mappings of the actor logic's small vectors.
// Each component shifted right by one with its sign.
std::array<int32_t, 3> halve(const std::array<int32_t, 3>& v);
std::array<int16_t, 3> halve(const std::array<int16_t, 3>& v);
// Each component times the factor shifted right by two with its sign.
std::array<int32_t, 2> scale(const std::array<int16_t, 2>& v, int16_t factor);
// The hitboxes of a hitbox table that two indices name; none for an absent
// index or one past the end of the table.
std::array<std::optional<Hitbox>, 2> hitboxes_of(const std::array<std::optional<size_t>, 2>& indices,
                                                 std::span<const Hitbox> table);
// The hitboxes two contacts carry.
std::array<std::optional<Hitbox>, 2> contact_hitboxes(const std::array<std::optional<Contact>, 2>& contacts);

}  // namespace morvek_core::actor
