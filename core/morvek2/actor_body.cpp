// The operations that change what an actor's body does: motion and
// velocity, turning and pushing, weapons and body colliders, status
// reactions, bandages and carrying.
#include <algorithm>
#include <utility>

#include "assets/wrap.h"
#include "core/morvek2/actor.h"
#include "core/morvek2/rig.h"

namespace morvek_core::morvek2::actor {

using morvek_assets::fail;
using morvek_assets::morvek2::motions::Clips;
using morvek_assets::wrap::add16;
using morvek_assets::wrap::add32;
using morvek_assets::wrap::mul32;
using morvek_assets::wrap::neg32;
using morvek_assets::wrap::sub16;
using morvek_assets::wrap::to_i16;

namespace {

// Stands for whichever idle suits the weapon. When the definitions hold no clip for 0x0110 itself,
// change_motion plays kDrawnIdle or kSheathedIdle according to kWeaponDrawn.
constexpr int16_t kAnyWeaponAction = 0x0110;
constexpr int16_t kSheathedIdle = 0x0000;
// Joints 1 to 5 and 9 to 11: the arms and upper body.
constexpr uint32_t kOverlayJoints = 0x0E3E;
// The first frames of a motion, in which an overlay may still start.
constexpr int16_t kLastOverlayFrame = 3;
constexpr int16_t kAimTurnLimit = 1501;
// Picks the digit of a weapon code that says how it is carried: 0x0203 gives 0x0200, two-handed.
constexpr uint16_t kLayoutMask = 0x0F00;
constexpr uint16_t kOneHanded = 0x0100;
constexpr uint16_t kTwoHanded = 0x0200;
constexpr uint16_t kWeaponIdle = 0xC000;
constexpr int16_t kHoldCountdown = 20;
constexpr int16_t kPoisonDamage = 5;
// The lowest int16 value. can_carry takes a dead actor whose motion.loops holds it as lying still.
constexpr int16_t kCorpseRest = -32768;

constexpr uint16_t kStunReaction = 0x0A10;
constexpr uint16_t kPoisonReaction = 0x0A11;
constexpr uint16_t kPoisonDeath = 0x0B07;
constexpr uint16_t kDazeReaction = 0x0A15;
constexpr uint16_t kBeastHurt = 0x0A00;
constexpr uint16_t kBeastDeath = 0x0B00;
constexpr uint16_t kBeastDeathInWater = 0x0B0A;
constexpr uint16_t kMaterialKind = 0x0F00;

// The attack actions an active moveset supplies clips for. 0x0911 and 0x0912 fall in the gap and
// go through the registry even when unarmed.
bool unarmed_remapped(int16_t a) { return (a >= 0x0900 && a <= 0x0910) || (a >= 0x0913 && a <= 0x0915); }

// d + 2048 brought once into -2047..2048.
int16_t reverse_difference(int16_t d) {
    // A full turn is 4096, so this is the difference to the opposite heading. With d = 1000 the
    // sum 3048 becomes -1048. Only one correction is made, so d = 5000 still ends out of range at
    // 2952.
    const int16_t r = add16(d, 2048);
    if (r > 2048) return sub16(r, 4096);
    if (r < -2047) return add16(r, 4096);
    return r;
}

// Into -2047..2048 by one turn at most.
int16_t wrap_once(int16_t a) {
    if (a > 2048) return sub16(a, 4096);
    if (a < -2047) return add16(a, 4096);
    return a;
}

// Whether the definitions give the action a clip for the kind.
bool has_clip(const Resources& resources, int16_t kind, int16_t action) {
    return resources.registry.clip(kind, action).has_value();
}

// Bit j for every rig joint whose first live slot is an active weapon.
uint32_t active_weapons(const rig::Rig& rig, const collision::Collision& collision) {
    // A slot that is both striking and frozen does not count. Joints 32 and up share bits with the
    // low ones, so joint 33 sets bit 1. refresh_contact_mask applies the same rule.
    uint32_t bits = 0;
    for (size_t j = 0; j < rig.joints.size(); ++j) {
        const collision::Slot* slot = collision.get(rig.joints[j]);
        if (slot && (slot->flags & (collision::kStriking | collision::kFrozen)) == collision::kStriking)
            bits |= 1u << (j % 32);
    }
    return bits;
}

void swap_slots(rig::Rig& rig, size_t a, size_t b) { std::swap(rig.attachments[a], rig.attachments[b]); }

// A body box at the node, or the node's box marked removed.
Result<collision::Slot*> body_box(collision::Collision& collision, size_t node, size_t owner, bool enable,
                                  const Vector3<int16_t>& size) {
    // Callers must expect null after a removal. A returned slot is to be used at once, since a
    // later insertion may move the table.
    if (!enable) {
        collision.remove(node);
        return static_cast<collision::Slot*>(nullptr);
    }
    collision::Slot* slot = MORVEK_TRY(collision.insert(node));
    slot->owner = owner;
    slot->flags = collision::kBody;
    slot->size = size;
    return slot;
}

}  // namespace

// An empty result means no motion was chosen, and state, change count and velocity stay as they
// were. When the action is already playing, only the velocity is updated and the result's second
// member is false.
Result<std::optional<MotionChange>> Actor::change_motion(int16_t a, uint8_t mode, const Resources& resources) {
    const int16_t entry = motion.action;
    int16_t played = a;
    if (a != entry) {
        const bool unarmed_active = unarmed && unarmed->active;
        // Only the masks are zeroed here: no EndTrail cue is sent and the slots keep their flags.
        // That is why attack_playback::change_motion ends trails and contacts before it calls
        // this.
        if (state == State::Attack && motion.loops <= 0 && ((flags & kWeaponDrawn) || unarmed_active)) {
            attack.contacts = 0;
            attack.trails = 0;
        }

        const Clips& clips = *resources.clips;
        if (unarmed_active && unarmed_remapped(a)) {
            // An active moveset has no fallback: an action in its range without an entry is
            // refused, even if the registry has a clip for it.
            const auto& moves = unarmed->moves->clips;
            const auto found = moves.find(a);
            if (found == moves.end()) return std::optional<MotionChange>();
            MORVEK_TRY(motion.select_clip(a, found->second, clips));
        } else if (a == -1 || has_clip(resources, definition_kind(), a)) {
            const auto selected = MORVEK_TRY(motion.select(a, definition_kind(), resources.registry, clips));
            if (!selected) return std::optional<MotionChange>();
        } else if (a == kAnyWeaponAction) {
            const bool drawn = flags & kWeaponDrawn;
            played = drawn ? kDrawnIdle : kSheathedIdle;
            const auto selected = MORVEK_TRY(motion.select(played, definition_kind(), resources.registry, clips));
            // A drawn actor without the clip still stands ready.
            if (!selected && !drawn) return std::optional<MotionChange>();
        } else {
            return std::optional<MotionChange>();
        }

        // Derived from the action really played, so a request for 0x0110 gets the state of the
        // chosen idle.
        state = MORVEK_TRY(State::from_action(played));
        // Leaving the attack state switches the moveset off. Callers that need moveset data for
        // the ending attack must read it before this call.
        if (state != State::Attack && unarmed) unarmed->active = false;
        changes = uint16_t(changes + 1);
    }
    MORVEK_TRY(update_velocity(mode, resources));
    return std::optional<MotionChange>(MotionChange{played, a != entry});
}

Result<std::optional<int16_t>> Actor::overlay_motion(int16_t action, const Resources& resources) {
    // From frame 4 on the overlay is refused and nothing changes.
    if (motion.frame > kLastOverlayFrame) return std::optional<int16_t>();
    const auto [applied, clip] =
        MORVEK_TRY(motion.overlay(action, kOverlayJoints, definition_kind(), resources.registry, *resources.clips));
    (void)clip;
    if (!applied) return std::optional<int16_t>();
    // Although only the overlay joints take the new clip, the action and state now name the
    // overlay, and the loop count restarts.
    motion.action = action;
    motion.loops = 0;
    state = MORVEK_TRY(State::from_action(action));
    return std::optional<int16_t>(action);
}

Status Actor::update_velocity(uint8_t mode, const Resources& resources) {
    // Mode 0 stops horizontal movement, 1 keeps the current velocity, and higher modes take the
    // speed of the playing clip. The vertical component is never touched.
    if (mode == 0) {
        velocity.x = 0;
        velocity.z = 0;
        return {};
    }
    if (mode == 1) return {};
    if (!motion.clip) return fail("No Morvek 2 motion");
    const auto found = resources.clips->find(*motion.clip);
    if (found == resources.clips->end()) return fail("Missing Morvek 2 motion");
    set_horizontal_velocity(found->second.speed_x(), found->second.speed_z(), resources.math);
    return {};
}

void Actor::set_horizontal_velocity(int16_t speed_x, int16_t speed_z, const math::Math& math) {
    const Vector3<int16_t> v = math.velocity(rotation.y, speed_x, speed_z);
    velocity.x = v.x;
    velocity.z = v.z;
}

Status Actor::push_away(const Vector3<int16_t>& direction, const Resources& resources) {
    flags |= kPushed;
    // An eighth of the width per call, on both axes: a width of 800 moves the actor 100 along X
    // and 100 along Z. A zero component counts as positive, so it still moves.
    const int32_t step = dimensions[0] / 8;
    position.x = add32(position.x, direction.x >= 0 ? -step : step);
    position.z = add32(position.z, direction.z >= 0 ? -step : step);
    const int16_t angle = MORVEK_TRY(resources.math.atan2(direction.x, direction.z));
    // c is the turn that would make the actor face the direction. Stepping the yaw by turn against
    // the sign of c therefore turns it away; c = 0 takes the subtracting side.
    const int16_t c = reverse_difference(sub16(angle, rotation.y));
    rotation.y = c < 0 ? add16(rotation.y, turn) : sub16(rotation.y, turn);
    return {};
}

Status Actor::turn_to_aim(const Vector3<int32_t>& aim, const math::Math& math) {
    const int16_t angle = MORVEK_TRY(math.atan2(aim.x, aim.z));
    // The forward vector is the negated sine and cosine of the yaw, so the wanted heading is the
    // aim's angle plus half a turn. c is the whole turn to it and is applied in one step.
    const int16_t c = reverse_difference(sub16(angle, rotation.y));
    if (c < kAimTurnLimit) rotation.y = add16(rotation.y, c);
    return {};
}

void Actor::hold_item_aim(HeldAim& aim) {
    velocity.x = 0;
    velocity.z = 0;
    // The running countdown is saved before it is replaced; any other hold value leaves both
    // fields alone.
    if (aim.hold == 1) {
        aim.saved = aim.countdown;
        aim.countdown = kHoldCountdown;
    }
}

Status Actor::orient_grapple(const Vector3<int32_t>& direction, const math::Math& math) {
    const int16_t yaw = MORVEK_TRY(math.atan2(direction.x, direction.z));
    // Half a turn is added for the same reason as in turn_to_aim: a yaw of 1000 becomes 3048, then
    // -1048.
    rotation.y = wrap_once(add16(yaw, 2048));
    const int32_t across = math.square_root(add32(mul32(direction.x, direction.x), mul32(direction.z, direction.z)));
    // Pitch is measured from the vertical: a direction straight along negative Y gives 0, a level
    // one a quarter turn.
    const int16_t pitch = MORVEK_TRY(math.atan2(across, neg32(direction.y)));
    // The pitch goes into the pose's root joint and not into the actor's rotation. A pose without
    // joints is left as it is.
    if (!motion.pose.rotations.empty()) motion.pose.rotations[0] = {pitch, 0, 0};
    if (!motion.pose.translations.empty()) motion.pose.translations[0] = {0, 0, 0};
    return {};
}

Vector3<int32_t> Actor::forward_direction(const math::Math& math) const {
    // At yaw 0 the sine is 0 and the result points along negative Z. The code that faces a target
    // relies on this convention when it adds 2048.
    const auto [s, c] = math.pair(rotation.y);
    return {neg32(s), 0, neg32(c)};
}

Status Actor::set_weapon(rig::Rig& rig, size_t owner, collision::Collision& collision, const Resources& resources,
                         uint8_t mode) {
    // Mode 0 draws and 1 sheathes, each doing nothing if already done. Mode 2 only places the
    // weapon colliders, and 3 or more only removes them; neither touches the flag or the
    // attachments.
    const bool drawn = flags & kWeaponDrawn;
    if ((mode == 0 && drawn) || (mode == 1 && !drawn)) return {};
    const auto* definition = resources.registry.actor(definition_kind());
    if (definition == nullptr) return fail("Missing Morvek 2 actor definition");
    const int16_t code = definition->weapon();

    if (mode <= 1) {
        // The early return has already ruled out a flag that matches the mode, so flipping it sets
        // it for mode 0 and clears it for mode 1.
        flags ^= kWeaponDrawn;
        // The same exchange serves drawing and sheathing, as a second swap undoes the first. Other
        // layouts swap nothing.
        const uint16_t layout = uint16_t(code) & kLayoutMask;
        if (layout == kOneHanded) {
            swap_slots(rig, 0, 3);
        } else if (layout == kTwoHanded) {
            swap_slots(rig, 1, 4);
            swap_slots(rig, 0, 3);
        }
    }
    if (mode == 0 || mode == 2) {
        for (const auto& row : resources.weapons.parts_of(code)) {
            // A row with radius 0 has no collider.
            if (row.radius == 0) continue;
            if (row.joint >= rig.joints.size()) return fail("Missing Morvek 2 weapon joint");
            collision::Slot* slot = MORVEK_TRY(collision.insert(rig.joints[row.joint]));
            slot->owner = owner;
            slot->offset = {row.centre[0], row.centre[1], row.centre[2]};
            slot->size = {row.radius, row.radius, row.radius};
            slot->flags = kWeaponIdle;
        }
    }
    if (mode == 1 || mode >= 3) {
        for (const size_t node : rig.joints) {
            // The striking flag is tested so that slots of another sort on the rig's joints
            // survive the sheathing.
            const collision::Slot* slot = collision.get(node);
            if (slot && (slot->flags & collision::kStriking)) collision.remove(node);
        }
    }
    // Rebuilt from the slots after every change, so the mask cannot name a collider that was just
    // removed.
    attack.contacts = active_weapons(rig, collision);
    return {};
}

// Mode 0 swaps unconditionally and reports nothing. Mode 1 enters the alternate grip and yields
// false; other modes leave it and yield true. An empty result in those modes means the grip was
// already as asked.
Result<std::optional<bool>> Actor::swap_attachments(rig::Rig& rig, size_t a, size_t b, uint8_t mode) {
    if (a >= rig::kAttachments || b >= rig::kAttachments) return fail("Invalid Morvek 2 weapon slot");
    if (mode == 0) {
        swap_slots(rig, a, b);
        return std::optional<bool>();
    }
    // The flag keeps a repeated request from swapping twice, which would put the attachments back.
    const bool alternate = flags & kAlternateGrip;
    if (mode == 1) {
        if (alternate) return std::optional<bool>();
        flags |= kAlternateGrip;
        swap_slots(rig, a, b);
        return std::optional<bool>(false);
    }
    if (!alternate) return std::optional<bool>();
    flags &= ~kAlternateGrip;
    swap_slots(rig, a, b);
    return std::optional<bool>(true);
}

Status Actor::set_body_collision(size_t node, size_t owner, collision::Collision& collision, bool enable) const {
    // Sizes are half extents. A height of 1600 gives 800 for a living actor and 200 for a corpse.
    const int16_t half_width = int16_t(dimensions[0] / 2);
    // A corpse lies flat.
    const int16_t vertical = int16_t(health == 0 ? dimensions[1] / 8 : dimensions[1] / 2);
    MORVEK_TRY(body_box(collision, node, owner, enable, {half_width, vertical, half_width}));
    return {};
}

Status Actor::set_secondary_body_collision(const rig::Rig& rig, size_t owner, collision::Collision& collision,
                                           bool enable) const {
    // Only these three kinds have a second box, hung on joint 1; for others the call succeeds
    // without touching the table.
    Vector3<int16_t> offset{};
    switch (kind) {
        case 113:
            offset = {0, -500, 0};
            break;
        case 117:
        case 229:
            offset = {0, 0, -1000};
            break;
        default:
            return {};
    }
    if (rig.joints.size() < 2) return fail("Missing Morvek 2 joint");
    const int16_t half_width = int16_t(dimensions[0] / 2);
    const Vector3<int16_t> size{half_width, int16_t(dimensions[1] / 2), half_width};
    collision::Slot* slot = MORVEK_TRY(body_box(collision, rig.joints[1], owner, enable, size));
    if (slot) slot->offset = offset;
    return {};
}

StatusOutcome Actor::update_status(control::Request& request, random::Random& random, bool is_player,
                                   bool player_statuses) {
    // Below, a stun goes before poison and poison before a daze, and one status at most is handled
    // per call. Poison acts only on frame 1, so on other frames a daze can take its turn.
    if (is_player && !player_statuses) return kNoStatus;
    StatusOutcome outcome;
    uint16_t wanted = 0;
    if (flags & kStunned) {
        wanted = kStunReaction;
        outcome.kind = 0;
    } else if ((flags & kPoisoned) && motion.frame == 1) {
        if (motion.loops <= 0 && state != State::Attack) return kNoStatus;
        const int32_t recovery = random.next();
        // With skill 3, remainders 0 to 3 cure, four in ten. The cure does not spare the actor
        // this call's damage.
        if (recovery % 10 <= skill) flags &= ~(kPoisoned | kStunned);
        const int32_t lowered = invulnerable ? health : int32_t(health) - kPoisonDamage;
        // Clamped at zero because other code tests for health equal to 0: health 3 less 5 is
        // stored as 0, not -2.
        health = int16_t(std::max(lowered, 0));
        outcome.died = health <= 0;
        outcome.not_player = !is_player;
        wanted = outcome.died ? kPoisonDeath : kPoisonReaction;
        outcome.kind = 1;
    } else if (flags & kDazed) {
        const int32_t chance = random.next();
        // Two draws in three end here, before the second draw is taken.
        if (chance % 3 != 0) return kNoStatus;
        const int32_t duration = random.next();
        // The seed's bit 16.
        const bool lasting = duration & 1;
        // Even when the daze ends, its reaction is still requested one last time.
        if (!lasting) flags &= ~(kStunned | kDazed);
        outcome.kind = lasting ? 2 : kStatusEnded;
        wanted = kDazeReaction;
    } else {
        return kNoStatus;
    }

    // The reaction is already requested. The outcome still carries its kind and any death, but
    // changed stays false.
    if (request.action == wanted) return outcome;
    request = {wanted, 2};
    outcome.changed = true;
    const uint16_t k = uint16_t(kind);
    // Kinds whose low byte is 0xE0 to 0xFF lose all status flags once they react.
    if ((k & 0xE0) == 0xE0) flags &= ~kStatusMask;
    // Low bytes 0x70 to 0x7F and kinds 229 and 26 have no reaction per status: a hurt or death
    // action replaces the one chosen above, and the flags are cleared.
    if ((k & 0xF0) == 0x70 || kind == 229 || kind == 26) {
        const uint16_t beast = health > 0                              ? kBeastHurt
                               : (terrain.material & kMaterialKind) != 0 ? kBeastDeathInWater
                                                                         : kBeastDeath;
        request = {beast, 2};
        flags &= ~kStatusMask;
    }
    return outcome;
}

bool Actor::can_bandage() const {
    if (health <= 0) return false;
    if (state != State::Normal && state != State::Ready && state != State::Crouched) return false;
    // The state alone is not enough: the action being played must also be one that allows
    // sheathing.
    if (!sheathable(motion.action)) return false;
    if (!action_ready() || height_floor() > dimensions[1]) return false;
    return !(flags & (kHidden | kNoBandage));
}

bool Actor::use_bandage() {
    if (!can_bandage()) return false;
    // Tested before anything is spent, so the count cannot drop below zero and a refusal changes
    // nothing.
    if (!bleeding || !bleeding->active || bleeding->bandages == 0) return false;
    bleeding->bandages = uint16_t(bleeding->bandages - 1);
    bleeding->remaining = 0;
    bleeding->phase = 0;
    bleeding->active = false;
    return true;
}

bool Actor::can_carry(const Actor& target, const rig::Rig& target_rig, const scene::Scene& scene,
                      bool allowed) const {
    if (!allowed) return false;
    // Admits targets whose kind has a low byte up to 0x5F: 0x5F masks to 0x40 and passes, 0x60 is
    // refused.
    if ((target.kind & 0xE0) > 0x5F) return false;
    const auto& probe = target.terrain;
    if (probe.blocked != 0 || probe.lower != 0 || probe.higher != 0) return false;
    if (probe.material & kMaterialKind) return false;
    // Kinds 0 and 1 must sheathe first; other kinds may carry with a weapon drawn.
    if ((flags & kWeaponDrawn) && (kind == 0 || kind == 1)) return false;
    for (size_t j = 1; j < target_rig.joints.size(); ++j) {
        const size_t node = target_rig.joints[j];
        // A severed part hangs from nothing.
        if (node >= scene.models.size() || !scene.models[node].parent) return false;
    }
    // Zero health is not sufficient: a body whose loop count has not reached the rest value is
    // refused.
    return target.health == 0 && target.motion.loops == kCorpseRest && target.state == State::Dead;
}

}  // namespace morvek_core::morvek2::actor
