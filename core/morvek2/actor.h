// Every character of the second game (the player, guards, civilians,
// animals, bosses) as its body state: what it is, where it is and how it
// moves, what it is doing, and its conditions. The actor owns no assets:
// every operation that needs clips, definitions, weapons or trigonometry is
// handed the shared `Resources`. A copy is deep except the unarmed moveset,
// which copies share.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "assets/fields.h"
#include "assets/model/model.h"
#include "assets/morvek2/commands.h"
#include "assets/morvek2/motions.h"
#include "assets/morvek2/registry.h"
#include "assets/morvek2/weapons.h"
#include "assets/result.h"
#include "assets/weapon/weapons.h"
#include "core/ai/escalation.h"
#include "core/game/bleeding.h"
#include "core/math/math.h"
#include "core/math/vector.h"
#include "core/morvek2/collision.h"
#include "core/morvek2/dismemberment.h"
#include "core/morvek2/input.h"
#include "core/morvek2/items/inventory.h"
#include "core/morvek2/motion.h"
#include "core/morvek2/move_rules/request.h"
#include "core/morvek2/sheathing.h"
#include "core/morvek2/terrain/probe.h"
#include "core/random.h"
#include "core/scene.h"

namespace morvek_assets::checkpoint {
class Capture;
}

namespace morvek_core::morvek2::rig {
struct Rig;
}

namespace morvek_assets::morvek2::collision {
struct Rules;
}

namespace morvek_core::morvek2::control::item {
struct ItemRecord;
}

namespace morvek_core::morvek2::world::controls {
struct Standing;
struct Parts;
}  // namespace morvek_core::morvek2::world::controls

namespace morvek_core::morvek2::actor {

using morvek_assets::Result;
using morvek_assets::Status;
using morvek_core::math::Vector3;

// Flag bits of `Actor::flags` named here; other bits belong to their users.
inline constexpr uint32_t kHidden = 0x8;          // not drawn, skipped by target searches; blocks bandaging
inline constexpr uint32_t kWeaponDrawn = 0x40;
inline constexpr uint32_t kStatusMask = 0xF00;    // the four status conditions 0x100 to 0x800
inline constexpr uint32_t kNoBandage = 0x1000;    // also blocks sheathing requests
inline constexpr uint32_t kNoSheathing = 0x80000;
inline constexpr uint32_t kPoisoned = 0x100;
inline constexpr uint32_t kStunned = 0x200;
inline constexpr uint32_t kDazed = 0x400;
inline constexpr uint32_t kPushed = 0x40000;       // pushed apart this step
inline constexpr uint32_t kAlternateGrip = 0x200000;
// The player aims raised; on a guard the same bit is navigation's own.
inline constexpr uint32_t kRaisedAim = 0x2000;
// The pose joint the head turns.
inline constexpr size_t kHeadJoint = 2;
// The right hand: what it holds, the grapple and thrown weapons leave from it.
inline constexpr size_t kHandJoint = 11;
// What the world keeps of `flags` at the start of each actor's update.
inline constexpr uint32_t kKeptEachStep = 0xFF300FFF;
// The standing idle with the weapon out.
inline constexpr int16_t kDrawnIdle = 0x0100;

// The control state: the high byte of every action code.
class State {
public:
    enum Value : uint8_t { Normal, Ready, Crouched, Wall, Ledge, Swimming, Jumping, Special, Item, Attack, Hurt, Dead };
    static constexpr size_t kCount = 12;

    constexpr State(Value value = Normal) : value_(value) {}

    // The state of a code 0x0000 to 0x0BFF, else "Unknown Morvek 2 action
    // state 0x…" with the code's 16 bits ("0xffff" for -1).
    static Result<State> from_action(int16_t action);

    constexpr Value value() const { return value_; }
    // "Swimming".
    std::string_view name() const;
    constexpr bool operator==(const State&) const = default;

    // One byte, the variant index; the text form is the name.
    void codec_write(morvek_assets::codec::Writer& w) const;
    Status codec_read(morvek_assets::codec::Reader& r);
    nlohmann::ordered_json json_write() const;

private:
    Value value_;
};

struct Override {
    int16_t kind = 0;  // the definition kind used instead of the actor's own
    std::map<int16_t, morvek_assets::weapon::ImportedAttack> attacks;  // clip number to imported timing
    bool body_flag = false;
    bool moveset_flag = false;  // an imported moveset whose attacks come from the main game

    MORVEK_FIELDS(kind, attacks, body_flag, moveset_flag)
    bool operator==(const Override&) const = default;
};

// An optional `Override` owned out of line: most actors have none. Copies
// are deep; the stored form is that of an option.
class OwnedOverride {
public:
    OwnedOverride() = default;
    OwnedOverride(Override value) : value_(std::make_unique<Override>(std::move(value))) {}
    OwnedOverride(const OwnedOverride& other) : value_(other ? std::make_unique<Override>(*other) : nullptr) {}
    OwnedOverride(OwnedOverride&&) noexcept = default;
    OwnedOverride& operator=(const OwnedOverride& other) {
        if (this != &other) value_ = other ? std::make_unique<Override>(*other) : nullptr;
        return *this;
    }
    OwnedOverride& operator=(OwnedOverride&&) noexcept = default;

    explicit operator bool() const { return value_ != nullptr; }
    bool has_value() const { return value_ != nullptr; }
    const Override& operator*() const { return *value_; }
    Override& operator*() { return *value_; }
    const Override* operator->() const { return value_.get(); }
    Override* operator->() { return value_.get(); }
    void reset() { value_.reset(); }

    bool operator==(const OwnedOverride& other) const {
        return has_value() == other.has_value() && (!value_ || *value_ == *other.value_);
    }

    void codec_write(morvek_assets::codec::Writer& w) const;
    Status codec_read(morvek_assets::codec::Reader& r);
    nlohmann::ordered_json json_write() const;

private:
    std::unique_ptr<Override> value_;
};

struct Attack {
    std::optional<size_t> index = 0;  // the current row of the attack table; none when the clip has none
    uint32_t contacts = 0;            // bit j: the weapon collider at rig joint j (mod 32) is active
    uint32_t trails = 0;              // bits 0 to 3: trail slots in use

    MORVEK_FIELDS(index, contacts, trails)
    bool operator==(const Attack&) const = default;
};

// What every actor operation reads and no update changes: definitions,
// clips, weapons, commands and the math tables. Save states store it once
// and share it.
struct Resources {
    morvek_assets::morvek2::registry::Registry registry;
    // Replaced whole, never changed in place, when a clip is rewritten.
    std::shared_ptr<const morvek_assets::morvek2::motions::Clips> clips =
        std::make_shared<const morvek_assets::morvek2::motions::Clips>();
    morvek_assets::morvek2::weapons::Weapons weapons;
    morvek_assets::morvek2::commands::Commands commands;
    math::Math math;

    MORVEK_FIELDS(registry, clips, weapons, commands, math)
    bool operator==(const Resources& other) const {
        return registry == other.registry && (clips == other.clips || *clips == *other.clips) &&
               weapons == other.weapons && commands == other.commands && math == other.math;
    }

    // A decoded record has passed the checks its parts make of themselves:
    // the registry's, every clip's and the math tables'.
    Status capture(morvek_assets::checkpoint::Capture& capture) const;
};

// What `change_motion` played: the action code and whether it differs from
// the one playing before.
struct MotionChange {
    int16_t played = 0;
    bool changed = false;

    bool operator==(const MotionChange&) const = default;
};

// The item-use record that holding an aimed item writes: while `hold` is 1
// the countdown is saved and restarted each update.
struct HeldAim {
    uint8_t hold = 0;
    int16_t countdown = 0;
    int16_t saved = 0;

    MORVEK_FIELDS(hold, countdown, saved)
    bool operator==(const HeldAim&) const = default;
};

// The status reaction of one update, four bytes from the lowest: died,
// not the player, the request changed, the status kind (0, 1, 2, or
// `kStatusEnded`).
struct StatusOutcome {
    bool died = false;
    bool not_player = false;
    bool changed = false;
    uint8_t kind = 0;

    uint32_t word() const {
        return uint32_t(died) | uint32_t(not_player) << 8 | uint32_t(changed) << 16 | uint32_t(kind) << 24;
    }
    bool operator==(const StatusOutcome&) const = default;
};
inline constexpr uint8_t kStatusEnded = 0xFF;
// No reaction: kind 0xFF and nothing else.
inline constexpr StatusOutcome kNoStatus{false, false, false, kStatusEnded};

// Half extents and height of a model at rest, relative to its root.
struct ModelBounds {
    int16_t half_width = 0;  // largest |x| of a joint
    int16_t height = 0;      // largest -y of a joint, at least 0
    int16_t half_depth = 0;  // largest |z| of a joint

    MORVEK_FIELDS(half_width, height, half_depth)
    bool operator==(const ModelBounds&) const = default;
};

// Every part's position summed up its parent chain (16-bit, wrapping);
// "Missing Morvek 2 joint" for a parent that is no part's number, "Cyclic
// model hierarchy" for a chain that never ends.
Result<ModelBounds> model_bounds(std::span<const morvek_assets::model::Part> parts);

// Walking and running, standing and ready: the moves the sheathed speed
// scales.
bool walk_or_run(int16_t action);
// Standing, guard and crouch moves: the weapon may be drawn or sheathed, or
// a bandage used, from them.
bool sheathable(int32_t action);

// --- Attacks ---------------------------------------------------------------

// What an attack start does: 0 nothing; 1 change to `action` with velocity
// mode `param`; 2 the draw move, `param` 1 when crouched; 3 a stealth kill
// of style `param`. `draw_first` draws the weapon before.
struct AttackChoice {
    uint8_t kind = 0;
    uint8_t param = 0;
    uint16_t action = 0;
    bool draw_first = false;

    bool operator==(const AttackChoice&) const = default;
};
inline constexpr uint8_t kNoStealth = 0xFF;
// The stealth style's low nibble of the attacker's and victim's actions.
inline constexpr std::array<uint8_t, 7> kStealthTable{6, 4, 5, 0, 1, 2, 3};

// An attack's first frame: the status code (0xFF000000 when nothing
// happened) and whether the status took the frame.
struct AttackPreparation {
    uint32_t code = 0xFF000000u;
    bool interrupted = false;

    bool operator==(const AttackPreparation&) const = default;
};

// What one frame of attack playback works on: the actor's rig, the scene
// its root is read from, the colliders, the draws and whether the blows
// may strike several targets.
struct AttackPlayback {
    rig::Rig& rig;
    scene::Scene& scene;
    collision::Collision& collision;
    random::Random& random;
    bool multi_target = false;
};

struct Actor {
    int16_t kind = 0;                     // as placed; selects dimension rules and kind behaviours
    std::optional<int16_t> replaced_kind;  // the kind this one replaced by live editing; credited for kills
    OwnedOverride definition_override;    // another kind's definition, clips and imported attacks
    State state;
    uint32_t flags = 0;
    int16_t health = 0;
    int16_t max_health = 0;
    bool invulnerable = false;
    morvek_core::ai::escalation::Encounters encounters;
    std::optional<morvek_core::game::bleeding::State> bleeding;
    std::optional<sheathing::State> sheathing;
    std::optional<sheathing::Unarmed> unarmed;
    std::optional<dismemberment::Death> death;
    uint8_t breath = 100;                 // under water, 0 to 100
    std::array<int16_t, 2> dimensions{};  // width, height
    int16_t turn = 0;                     // turning step per update
    int16_t skill = 0;
    terrain::probe::Probe terrain;
    Vector3<int32_t> position{};
    Vector3<int32_t> previous{};          // before the last world step
    Vector3<int16_t> rotation{};          // y: the facing, kept in 0..4095 by the world
    Vector3<int16_t> velocity{};
    int16_t fall_speed = 0;               // vertical velocity of the last world step
    std::optional<size_t> hit;            // collision slot that struck this actor this step
    std::optional<size_t> target;         // the actor this one is engaged with
    motion::Motion motion;
    uint16_t changes = 0;                 // action changes, wrapping
    input::Pad pad;
    Attack attack;
    inventory::Inventory inventory;
    bool removed = false;                 // taken out by live editing
    // Angles added to each pose joint's rotation when the pose is published
    // (x pitch, y yaw, z roll), leaving the motion's own angles untouched;
    // missing entries are zero. The head turns through entry kHeadJoint.
    std::vector<Vector3<int16_t>> joint_overrides;

    MORVEK_FIELDS(kind, replaced_kind, definition_override, state, flags, health, max_health, invulnerable,
                  encounters, bleeding, sheathing, unarmed, death, breath, dimensions, turn, skill, terrain,
                  position, previous, rotation, velocity, fall_speed, hit, target, motion, changes, pad, attack,
                  inventory, removed, joint_overrides)
    MORVEK_VALUE_OUT_OF_LINE(Actor)
    bool operator==(const Actor&) const;

    // A standing actor of `kind` built from the definition of `definition`:
    // its clips, statistics and the model's dimensions.
    static Result<Actor> with_definition(int16_t kind, int16_t definition,
                                         std::span<const morvek_assets::model::Part> parts,
                                         const Resources& resources);

    // The kind whose definition and clips the actor uses.
    int16_t definition_kind() const { return definition_override ? definition_override->kind : kind; }
    // One bit per rig joint still attached: all but the severed part's
    // joint and the two hands (0x820) once a part is cut off.
    uint32_t attached_mask() const;

    // What other code asks of the record, by its meaning.
    bool action_ready() const { return terrain.floor.has_value(); }
    int32_t height_floor() const { return terrain.height; }
    bool damage_immune() const { return invulnerable; }
    // A finished corpse that has come to rest: the corpse mark on its motion
    // counter and no fall left (the player's death pool waits for both).
    bool lies_still() const { return motion.loops == -32768 && fall_speed == 0; }

    // Body operations. The first message met is returned; what was done
    // before it stays done.

    // Switches to the action's clip and state and sets the velocity for
    // `mode` (0 stop, 1 keep, 2+ from the clip); none when no clip plays it.
    // A failure may leave the new clip selected.
    Result<std::optional<MotionChange>> change_motion(int16_t action, uint8_t mode, const Resources& resources);
    // Lays the action's clip over the arms and upper body while the motion
    // is in its first frames; the code when a clip was laid over.
    Result<std::optional<int16_t>> overlay_motion(int16_t action, const Resources& resources);
    Status update_velocity(uint8_t mode, const Resources& resources);
    void set_horizontal_velocity(int16_t speed_x, int16_t speed_z, const math::Math& math);
    // Steps away from another actor along `direction` (y unused) and turns.
    Status push_away(const Vector3<int16_t>& direction, const Resources& resources);
    // Turns onto the aim unless the turn is 1501 or more to the right.
    Status turn_to_aim(const Vector3<int32_t>& aim, const math::Math& math);
    void hold_item_aim(HeldAim& aim);
    // Faces away from the hook's line and pitches the body along it.
    Status orient_grapple(const Vector3<int32_t>& direction, const math::Math& math);
    Vector3<int32_t> forward_direction(const math::Math& math) const;
    // The end of an item use: square held over a held aim cancels it with a
    // refund, and a use motion that has played through hands `handler`
    // (called as handler(actor, request, record, random, ItemAction)) its
    // recovery. Defined with the item body.
    template <class Handler>
    Status finish_item(control::Request& request, control::item::ItemRecord& record, random::Random& random,
                       Handler&& handler);

    // Mode 0 draws, 1 sheathes, 2 only registers the weapon colliders, 3 and
    // above only removes them.
    Status set_weapon(rig::Rig& rig, size_t owner, collision::Collision& collision, const Resources& resources,
                      uint8_t mode);
    // Mode 0 swaps the two slots, 1 goes to the alternate grip, 2+ back to
    // the normal one; true when a swap returned to the normal grip.
    Result<std::optional<bool>> swap_attachments(rig::Rig& rig, size_t a, size_t b, uint8_t mode);
    Status set_body_collision(size_t node, size_t owner, collision::Collision& collision, bool enable) const;
    // The second body box of the large kinds, at the rig's second joint.
    Status set_secondary_body_collision(const rig::Rig& rig, size_t owner, collision::Collision& collision,
                                        bool enable) const;

    // Sheathed locomotion: whether the unarmed moveset may play now, and the
    // sheathe toggle at the end of a control step, which may replace the
    // request with drawing or sheathing the weapon.
    bool unarmed_available() const;
    void request_sheathing(control::Request& request, const Resources& resources);
    // The settings while the weapon is sheathed with the edit enabled, else
    // null. Read where they are: several actor steps ask every update.
    const sheathing::Settings* sheathed_settings() const;
    // Scales a walk's or run's clip speeds by the sheathed speed.
    Status sheathed_velocity(const Resources& resources);
    // A sight value as seen for this actor, and the damage it takes.
    uint16_t sight_percent(uint16_t value) const;
    int16_t sheathed_damage(int16_t amount) const;

    // Plays the reactions of the status conditions into `request`.
    StatusOutcome update_status(control::Request& request, random::Random& random, bool is_player,
                                bool player_statuses);
    // Alive, standing or crouched in a move that allows it, on its floor
    // and neither untargetable nor blocked from bandaging.
    bool can_bandage() const;
    // Stops the bleeding with a bandage when the actor may treat itself.
    bool use_bandage();
    // Whether this actor may pick up `target`, a resting, whole corpse.
    bool can_carry(const Actor& target, const rig::Rig& target_rig, const scene::Scene& scene, bool allowed) const;
    // The grab of a ledge ahead, or in `Ledge` the hold on the one ahead;
    // `cue(actor, request, value, LedgeCue)` hears the grab's voice, rumble
    // and hidden mission. Defined with the control step's terrain access.
    template <class Cue>
    Result<bool> enter_ledge(control::Request& request, world::controls::Standing& record,
                             world::controls::Parts& parts, const Resources& resources, Cue&& cue);

    // Walls and water, defined with the control step's terrain access.
    // Whether the actor stands at a wall it may press against; with r1 held
    // outside `Wall` the request also presses it there (0x0300).
    Result<bool> enter_wall(control::Request& request, uint16_t held, bool wall_allowed,
                            world::controls::Parts& parts, const Resources& resources);
    // One lead-in frame of pressing against the wall (a negative frame): the
    // yaw stepped toward the wall's quarter turn and the playing clip's first
    // keys rewritten. The clip map is copied on write and the copy put into
    // `resources`, so every actor sees the new clip while frames captured
    // before keep the old map.
    Status align_to_wall(world::controls::Parts& parts, Resources& resources);
    // Off the wall into `action` after a five-frame lead-in.
    Status leave_wall(control::Request& request, uint16_t action, uint8_t mode, const Resources& resources);
    // `flags` with bit 1 << k added for each probe direction k in which the
    // swimmer is held back (mode 0 under water, 1 at the surface).
    Result<uint16_t> swim_border(world::controls::Parts& parts, uint16_t flags, uint8_t mode) const;
    // Pushed `distance` along the wall push direction of `index`; index 0,
    // or one past the table as a save state may hold, leaves it in place.
    void escape_water(uint16_t index, uint16_t distance, const morvek_assets::morvek2::collision::Rules& constants);
    Status swim_turn(uint16_t held, int16_t amount, const Resources& resources);
    void steer_underwater(uint16_t held, int16_t amount);

    // A decoded actor's motion player is whole: a valid pose, every track's
    // joint inside it; "Invalid Morvek 2 actor" otherwise.
    Status validate() const;
    // Also the attack row against the resources it plays with.
    Status check(const Resources& resources) const;

    // Attacks. The choice of an attack start against an optional stealth
    // candidate, and the stealth style against a victim (kNoStealth: none).
    Result<AttackChoice> attack_input(uint16_t action, uint16_t held, const Actor* victim, size_t area,
                                      const math::Math& math) const;
    Result<uint8_t> stealth_style(const Actor& victim, uint16_t action, size_t area, const math::Math& math) const;
    // The weapon table's attack (kind 1) for the request's action and the pad.
    AttackChoice weapon_attack(uint16_t action, uint16_t held, bool draw_first) const;
    // The current attack row, when `attack.index` names one.
    const morvek_assets::morvek2::weapons::Attack* attack_row(const Resources& resources) const;
    // Turns toward `aim` by `turn` at most while the row allows.
    Status steer_attack(uint16_t action, const std::optional<Vector3<int32_t>>& aim, const Resources& resources);
    // The first frame of an attack clip: the status roll and the row.
    Result<AttackPreparation> prepare_attack(control::Request& request, const Resources& resources,
                                             random::Random& random, bool is_player, bool sheathe_enabled);
    // The imported timing of the current move, if any.
    const morvek_assets::weapon::ImportedAttack* imported_attack() const;
    // Whether the clip's attack may be aimed for the player.
    bool assisted_melee(std::span<const morvek_assets::morvek2::weapons::Attack> rows, int16_t clip) const;
    // One frame of attack playback after the attack body: the end of the
    // attack and every change of motion inside it. `cues(CombatCue)` hears
    // the voices, rumbles, trails and clashes.
    template <class Cues>
    Status finish_attack(control::Request& request, uint16_t held, const Resources& resources,
                         AttackPlayback& playback, Cues&& cues);
    // The grip change of an attack at its take and return frames, through
    // `actions(AttackAction)`; nothing while the unarmed moveset plays.
    template <class Actions>
    Status attack_grip(int16_t frame, int16_t take, int16_t give_back, size_t base, Actions&& actions) const;
    // The weapon colliders of the rig's joints: mode 0 opens those of the
    // current attack row (and the imported contacts), 1 closes all, 2 closes
    // all and forgets the trails. Nothing unless armed for playback.
    Status set_attack_contacts(const rig::Rig& rig, collision::Collision& collision, const Resources& resources,
                               uint8_t mode);
    // `attack.contacts` from the active weapon colliders at the rig's joints.
    void refresh_contact_mask(const rig::Rig& rig, const collision::Collision& collision);
    // Two active weapons that touch: both spent, both attackers recoil.
    template <class Cues>
    Status clash_weapons(AttackPlayback& playback, Cues&& cues);
    // Every running trail ended, slots in ascending order.
    template <class Cues>
    Status end_attack_trails(AttackPlayback& playback, Cues&& cues);
    // The trails ended and the contacts closed.
    template <class Cues>
    Status end_attack_contacts(const Resources& resources, AttackPlayback& playback, Cues&& cues);
    // The weapon is drawn or the unarmed moveset plays.
    bool armed_for_playback() const { return (flags & kWeaponDrawn) || (unarmed && unarmed->active); }
};
MORVEK_CODEC_COMPILED(Actor)

}  // namespace morvek_core::morvek2::actor
