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
#include "assets/tracked.h"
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
#include "core/effects/rumble.h"
#include "core/game/bleeding.h"
#include "core/game/dismemberment.h"
#include "core/game/sheathing.h"
#include "core/input.h"
#include "core/math/math.h"
#include "core/motion/motion.h"
#include "core/terrain.h"

namespace morvek_assets::stage {
struct MissionAssets;
}
namespace morvek_core::scene {
class Scene;
}
namespace morvek_core::camera {
struct Camera;
}
namespace morvek_core::collision {
class Collision;
}
namespace morvek_core::ai {
struct Intelligence;
}
namespace morvek_core::effects {
struct Effects;
}
namespace morvek_core::roster {
struct Roster;
}
namespace morvek_core::collision {
class Collision;
}
namespace morvek_core::items {
struct Items;
struct ItemRequest;
namespace kind {
enum class Kind : uint8_t;
}
}  // namespace morvek_core::items
namespace morvek_core::drawing {
struct Drawing;
}
namespace morvek_core::packets {
class CountMemo;
}

namespace morvek_core::actor {

struct Context;
struct ActionContext;
using morvek_assets::Result;
using morvek_assets::Status;
using morvek_assets::executable::Character;
using morvek_assets::executable::Command;
using morvek_assets::stage::MissionAssets;

using math::Matrix;
using math::Vector3;
using morvek_assets::weapon::Contact;
using morvek_assets::weapon::Draw;
using morvek_assets::weapon::Hitbox;

inline constexpr size_t kInventoryKinds = 25;  // item kinds 0 to 24
inline constexpr size_t kWeaponSlots = 5;

// Behaviour bits of `attribute`.
inline constexpr uint16_t kCombatMode = 0x0002;  // controller mode bit 1: combat or search
inline constexpr uint16_t kSightOn = 0x0004;
inline constexpr uint16_t kAlarm = 0x0010;
inline constexpr uint16_t kNoFall = 0x0020;  // kinds 166 and 167 never lose the floor
inline constexpr uint16_t kWeaponDrawn = 0x0040;
inline constexpr uint16_t kDormant = 0x0080;  // not updated, not found by searches
inline constexpr uint16_t kStruck = 0x4000;
// Contact bits of `attribute`: the actor met a terrain edge (also the hook's
// arrival) or the floor this update.
inline constexpr uint16_t kMetEdge = 0x0400;
inline constexpr uint16_t kMetFloor = 0x0800;

// Pad buttons.
namespace button {
inline constexpr uint16_t kL2 = 0x0001;
inline constexpr uint16_t kR2 = 0x0002;
inline constexpr uint16_t kL1 = 0x0004;
inline constexpr uint16_t kR1 = 0x0008;
inline constexpr uint16_t kTriangle = 0x0010;
inline constexpr uint16_t kCircle = 0x0020;
inline constexpr uint16_t kCross = 0x0040;
inline constexpr uint16_t kSquare = 0x0080;
inline constexpr uint16_t kUp = 0x1000;
inline constexpr uint16_t kRight = 0x2000;
inline constexpr uint16_t kDown = 0x4000;
inline constexpr uint16_t kLeft = 0x8000;
inline constexpr uint16_t kDirections = 0xF000;
}  // namespace button

// A state handler's answer: enter `action` with variant `mode` (0 or 1), or
// keep the current action (mode 2, the action ignored).
struct Answer {
    static constexpr uint8_t kKeep = 2;
    uint16_t action = 0;
    uint8_t mode = kKeep;

    static constexpr Answer keep(uint16_t action = 0) { return {action, kKeep}; }
    constexpr bool keeps() const { return mode == kKeep; }
    bool operator==(const Answer&) const = default;
};

// The action codes the actor logic compares as unsigned 16-bit values.
constexpr uint16_t code(int16_t action) { return uint16_t(action); }

// A melee candidate: its root scene model, its distance and the folded
// turn toward it.
struct MeleeTarget {
    size_t model = 0;
    int32_t distance = 0;
    int16_t angle = 0;
    bool operator==(const MeleeTarget&) const = default;
};

// The velocity (forward, side) at a yaw in the shift form: both products
// shifted arithmetically by 12.
std::array<int16_t, 2> shift_velocity(const math::Math& math, int16_t yaw, int16_t forward, int16_t side);

struct Actor {
    size_t id = 0;
    size_t root_model = 0;
    std::vector<size_t> models;  // by part number
    // Written where a frame differs, so that a rewind frame of a touched
    // actor copies the matrices of one standing still unread.
    morvek_assets::Tracked<std::vector<Matrix>> part_matrices;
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
    morvek_assets::Tracked<std::vector<std::pair<int16_t, size_t>>> motion_table;  // (motion number, clip index)
    int16_t max_health = 0;
    uint16_t attribute = 0;
    actor::state::State status;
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
    std::array<std::optional<actor::weapon::Weapon>, kWeaponSlots> weapons{};
    std::optional<Draw> draw_style;
    bool imported_moveset = false;
    std::array<std::optional<size_t>, 2> hitboxes{};
    morvek_assets::Tracked<std::array<std::optional<trail::Trail>, 2>> trails;

    MORVEK_FIELDS(id, root_model, models, part_matrices, render_mask, draw_fog, kind, script_kind, sound_kind,
                  mesh_kind, drawn_mesh_kind, definition, position, previous, velocity, rotation, health,
                  invulnerable, sheathing, bleeding, severed, moveset_variant, pose_swap, motion_table, max_health,
                  attribute, status, scripted, map, pad, motion, hit_actor, home, target_model, think,
                  behavior_overrides, brain, attack_clock, evasion_clock, recruitment, heard_alert, encounters,
                  active_item, inventory, aiming, attack, patrol, weapons, draw_style, imported_moveset, hitboxes,
                  trails)
    MORVEK_VALUE_OUT_OF_LINE(Actor)
    bool operator==(const Actor&) const;

    // An independent copy: every list is the copy's own.
    Actor clone() const { return *this; }

    // The scene coordinate of a body part; none past the end of `models`.
    std::optional<size_t> part_model(size_t part) const;
    // The coordinates of the two contacts' parts; none for an absent contact
    // or a part past the end of `models`.
    std::array<std::optional<size_t>, 2> contact_models(const std::array<std::optional<Contact>, 2>& contacts) const;

    // --- Construction and weapons ---------------------------------------
    // An actor of the first definition of `kind` ("Missing actor definition").
    static Result<Actor> create(size_t id, int16_t kind, const Vector3<int32_t>& position, int16_t facing,
                                Context& ctx);
    // An actor of one definition at a free roster slot `id`. A failure leaves
    // the scene and the collision table as they were.
    static Result<Actor> from_definition(size_t id, size_t definition, int16_t kind,
                                         const Vector3<int32_t>& position, int16_t facing, Context& ctx);
    Matrix root(const math::Math& math) const;
    // The centre of the waist's collision slot as the last pass left it.
    Result<Vector3<int32_t>> collision_center(const Context& ctx) const;
    // The sheathing settings while the weapon is holstered.
    std::optional<game::sheathing::Settings> sheathed_settings() const;
    Status initialize_rendered(const scene::Scene& scene, const math::Math& math);
    Status setup_weapons(const MissionAssets& assets, scene::Scene& scene);
    Status weapon(const MissionAssets& assets, scene::Scene& scene, size_t part, int16_t id, bool hitbox,
                  size_t hand, size_t slot);
    // Replaces the weapon set, reusing the pooled scene models; the scene
    // never grows by more than the pool's first filling.
    Status rebuild_weapons(Context& ctx, std::vector<size_t>& pool);
    Status equip(Context& ctx, bool armed);

    // --- Checked lookups of indices that stored data may set --------------
    Result<const Character*> character(const MissionAssets& assets) const;
    Result<size_t> part(size_t number) const;  // "Actor has no body part {n}"
    Result<const morvek_assets::motion::Clip*> current_clip(const MissionAssets& assets) const;

    // --- State entry ------------------------------------------------------
    // Enters an action; false when no clip plays it. A non-zero variant
    // recomputes the velocity from the clip.
    Result<bool> enter(Context& ctx, uint16_t action, uint8_t variant);
    // The clip id the action would play, -1 for none; never changes the actor.
    Result<int16_t> motion_id(const Context& ctx, uint16_t action) const;
    Status motion_velocity(Context& ctx);
    Status play_pose(Context& ctx);

    // --- Per-update control -----------------------------------------------
    // True when the actor counts as visible this update.
    Result<bool> control(Context& ctx, std::span<const Command> commands, const Vector3<int32_t>& center,
                         ActionContext& actx);
    // The answer of control step 7 while the player holds the guard stance:
    // a stance or a step from the held direction.
    Result<Answer> guard_stance(Context& ctx, ActionContext& actx, uint16_t held);
    Result<Answer> normal(Context& ctx, ActionContext& actx, uint16_t held, uint16_t command, int32_t x, int32_t z);
    Result<Answer> action(Context& ctx, ActionContext& actx, uint16_t held);
    Result<Answer> state(Context& ctx, ActionContext& actx, uint16_t held);
    // The idle action (0x0501 drawn, 0x0000 holstered); the player's camera
    // takes its look mode first.
    Result<uint16_t> return_normal(Context& ctx, size_t player);
    Status setup_think(uint16_t word);
    Result<bool> enter_cinematic(Context& ctx, uint16_t action);

    // --- Locomotion -------------------------------------------------------
    Result<Answer> walk(Context& ctx, ActionContext& actx, uint16_t held, int32_t x, int32_t z);
    Answer start_jump(Context& ctx, ActionContext& actx, uint16_t held, int32_t x, int32_t z);
    Result<Answer> jump(Context& ctx, ActionContext& actx, uint16_t held);
    Result<bool> hang_check(Context& ctx);
    Result<Answer> hang(Context& ctx, uint16_t held, size_t player);
    Result<Answer> crouch(Context& ctx, ActionContext& actx, uint16_t held, uint16_t command);
    Result<bool> swim_check(Context& ctx, ActionContext& actx);
    Result<Answer> swim(Context& ctx, ActionContext& actx, uint16_t held);
    Result<Answer> wall(Context& ctx, ActionContext& actx, uint16_t held, uint16_t command);
    Result<Answer> grapple_control(Context& ctx, ActionContext& actx);
    void walking_motion(Context& ctx, ActionContext& actx);
    bool guard_input(size_t player, const ai::Intelligence& settings) const;
    // The floor below the point `distance` ahead along `yaw` at height y,
    // relative to y; kNoFloor for none.
    Result<int32_t> hang_probe(int32_t x, int32_t z, Context& ctx, int16_t yaw, int16_t distance, int32_t y) const;
    void turn_swimmer(std::span<const Character> characters, uint16_t held, bool backward);
    // (found, wall angle) of a wall the actor can stand flat against.
    Result<std::pair<bool, uint16_t>> wall_check(Context& ctx);
    // Plays an action's clip without entering it: status and counters stay.
    Status wall_motion(const MissionAssets& assets, uint16_t action);
    // The pad mask that walks the actor along its patrol.
    Result<uint16_t> patrol_input(const math::Math& math, int16_t threshold);

    // --- Melee, stance and chase ------------------------------------------
    Result<Answer> attack_input(Context& ctx, ActionContext& actx, uint16_t held, uint16_t action, uint8_t mode);
    // The Attack state's handler.
    Result<Answer> attack_control(Context& ctx, ActionContext& actx, uint16_t held);
    // Flags: bit 0 the attack volumes, bit 1 the trails.
    Status clear_attack(Context& ctx, uint8_t flags);
    // The attack row an action plays: its clip's row, else the terminating row.
    Result<size_t> attack_id(const Context& ctx, uint16_t action) const;
    // A candidate in reach, in front and in sight at chest height.
    Result<std::optional<MeleeTarget>> melee_target(Context& ctx, const Actor& candidate) const;
    // The best candidate of the roster; with `keep` the current target wins
    // whenever it still qualifies.
    Result<std::optional<size_t>> select_melee_target(Context& ctx, const roster::Roster& roster, bool keep) const;
    // True when attack assistance may steer the action.
    Result<bool> assisted_melee(const Context& ctx, uint16_t action) const;
    // The scene models carrying the two attack volumes.
    Result<std::array<std::optional<size_t>, 2>> hands(const MissionAssets& assets) const;
    std::array<std::optional<Hitbox>, 2> attack_hitboxes(const MissionAssets& assets) const;
    // The position the last collision pass resolved for the waist.
    void snap_attack(const scene::Scene& scene, const collision::Collision& collision);
    // The swap of the carried and the held blade on the two frames.
    Status twin_blade(const camera::Camera& camera, ActionContext& actx, int16_t a, int16_t b);
    // True while one of the sheathing state's unarmed attacks plays.
    bool unarmed_attack() const;
    Result<Answer> engage(Context& ctx, ActionContext& actx, uint16_t held, uint16_t command, int32_t x, int32_t z);
    Result<Answer> chase(Context& ctx, ActionContext& actx, uint16_t held, uint16_t command, int32_t x, int32_t z);

    // --- Damage and death -------------------------------------------------
    // The hit pass; a transition it leaves is entered when the Attack
    // handler keeps its action.
    Result<std::optional<Answer>> damage_control(Context& ctx, ActionContext& actx);
    Status recover_blade(std::span<const Character> characters, const camera::Camera& camera,
                         ActionContext& actx);
    // The hit pass's two kinds of hit: a blow of an actor's attack, and any
    // hit on a kind of class 0xA0.
    Result<std::optional<Answer>> melee_hit(Context& ctx, ActionContext& actx, size_t slot, size_t striker);
    Status target_hit(Context& ctx, ActionContext& actx, size_t slot);
    Result<Answer> damaged(Context& ctx, ActionContext& actx);
    // The damage the player really takes from an attacker: raised by the
    // attacker's encounters, then by the sheathing rule. Any other victim
    // takes the amount as it is.
    int16_t damage_from(int16_t amount, bool melee, std::optional<size_t> attacker,
                        const ActionContext& actx) const;
    // A hit by an item's collision slot.
    Result<Answer> item_damage(Context& ctx, ActionContext& actx, size_t slot);
    // The tail of every damage: the resurrection item, swimmers, the entry
    // of the reaction. Always keeps.
    Result<Answer> finish_damage(Context& ctx, ActionContext& actx, uint16_t reaction, uint8_t mode);
    // Marks the slot's hit as used: a multi-target volume lists the waist,
    // any other active slot goes.
    Status consume_hit(scene::Scene& scene, collision::Collision& collision, size_t slot) const;
    // The striker's hit-stop and rumble while it attacks; the striker is the
    // rumble's actor.
    Status recoil_source(ActionContext& actx, effects::Effects& effects, int16_t amount,
                         const effects::Rumble& rumble);
    // The player's wound roll after a melee hit by someone else.
    void bleeding_hit(int16_t previous, bool melee, std::optional<size_t> attacker, size_t player);
    // The standard blood spray of a hit.
    Status blood(Context& ctx, const Vector3<int32_t>& point) const;
    // The rumble and the life report of a hit.
    Status feedback(ActionContext& actx, effects::Effects& effects, size_t source, effects::RumbleAction action,
                    uint16_t value) const;
    // A flash and a spray on one body part chosen at random.
    Status damage_flash(Context& ctx);
    Result<Answer> dead(Context& ctx, ActionContext& actx);
    // The Dead state's steps: gore from a body part (a non-zero low byte of
    // `spurt` aims it), the cut of a part and the flight of the cut part.
    Status gore(Context& ctx, int32_t part_index, uint16_t spurt);
    Status sever(Context& ctx, ActionContext& actx, size_t part_index);
    Status fly_part(Context& ctx, ActionContext& actx);
    // The corpse of a dead guard: discovery by one watcher, the blood pool.
    Status corpse(Context& ctx, ActionContext& actx);
    // True when the watcher sees this corpse.
    Result<bool> found_by(Context& ctx, const ActionContext& actx, const Actor& watcher) const;
    // The editor's kill.
    Status force_death(Context& ctx, ActionContext& actx);
    // The mission counters of a death and the witness it calls in.
    Status score_death(Context& ctx, ActionContext& actx);
    // Hides or shows the waist and the legs (parts 0 and 7 to 12).
    void hide_body(scene::Scene& scene, bool hide);

    // --- Ranged weapons and tools -----------------------------------------
    Result<Answer> shuriken_control(Context& ctx, ActionContext& actx);
    Result<Answer> item_control(Context& ctx, ActionContext& actx);
    Result<Answer> selected_item(Context& ctx, ActionContext& actx, uint16_t action, uint8_t mode);
    // The point a shot goes toward: the target model, or far ahead of
    // `origin` for the player ("Ranged actor has no target").
    Result<Vector3<int32_t>> ranged_target(const math::Math& math, scene::Scene& scene, size_t player,
                                           const Vector3<int32_t>& origin) const;
    // The shot from `origin`: along the facing as far as the target, at its
    // height; an arrow draws once to miss high.
    Result<items::ItemRequest> aim(Context& ctx, ActionContext& actx, items::kind::Kind kind,
                                   const Vector3<int32_t>& origin) const;
    // Asks the item table for the shot `aim` gives.
    Status shoot(Context& ctx, ActionContext& actx, items::kind::Kind kind, const Vector3<int32_t>& origin);
    // `window` picks the frames of the arrow on the string.
    Status bow_control(Context& ctx, ActionContext& actx, uint8_t window);
    // Fires on frame `frame` from `muzzle` units along the hand.
    Status gun_control(Context& ctx, ActionContext& actx, int16_t frame, int16_t muzzle);
    Status fire_control(Context& ctx, ActionContext& actx);
    Status lightning_control(Context& ctx, ActionContext& actx);

    // --- Contacts, shadow, head turning and drawing --------------------------
    // The floor, gravity, deadly floors, walls and edges under the centre
    // `center` of the waist's collision slot.
    Status terrain_contact(Context& ctx, const Vector3<int32_t>& center, bool is_player);
    // The contacts the last collision pass found for the waist.
    Status body_contact(Context& ctx, const Vector3<int32_t>& center);
    // The ground shadow, or a wading splash, or the burning ground's harm.
    Status shadow(Context& ctx, items::Items& items, roster::Roster& roster, uint32_t clock);
    // The player's head follows the camera's look.
    Status look_at_camera(Context& ctx);
    // The head turns toward the target model; `player_model` is the
    // player's root model.
    Status look_at_target(size_t player_model, Context& ctx);
    // The parts' matrices and the packet bytes of the body, the weapons in
    // hand and the trails (bytes only where `record` counts this update);
    // the body's parts counted together through `counts` where given.
    Status prepare_draw(scene::Scene& scene, const Matrix& view, bool check, drawing::Drawing& record,
                        const MissionAssets& assets, packets::CountMemo* counts = nullptr);
    // The enemies' sight against this actor, scaled while it goes sheathed.
    uint16_t sight_percent(uint16_t percent) const;
};
MORVEK_CODEC_COMPILED(Actor)

// The idle actions: standing, turning, walking starts and the stances.
bool is_idle_action(uint16_t action);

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
