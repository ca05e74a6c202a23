/*
 * Decides when a dead actor loses its head or an arm, then carries the loose part through its
 * flight and puts it back if the actor lives again. The actor's death record links the steps:
 * severing_frame tells whether the current frame cuts, and update_dismemberment takes that answer
 * as `sever`. The cause in the record is spent on one attempt, and success replaces it with a part
 * that later updates move. While loose, the part's scene node has no parent, so its local matrix
 * is its place in the world.
 */
#include "core/morvek2/dismemberment.h"

#include <optional>
#include <span>
#include <utility>
#include <variant>

#include "assets/wrap.h"
#include "core/morvek2/world/assets.h"
#include "core/morvek2/world/world.h"

namespace morvek_core::morvek2::world {

namespace {

namespace w = morvek_assets::wrap;
namespace cut = morvek_core::morvek2::dismemberment;
namespace stealth = morvek_assets::morvek2::registry::stealth;
using game::dismemberment::Part;
using morvek_assets::fail;

// The victim's side of a stealth kill at its cutting event.
inline constexpr int16_t kStealthCutMotion = 0x0B11;
// A death's fifth frame in these motions cuts.
inline constexpr int16_t kFirstFall = 0x0B00;
inline constexpr int16_t kLastFall = 0x0B05;
inline constexpr int16_t kFirstLying = 0x0A21;
inline constexpr int16_t kLastLying = 0x0A25;
inline constexpr int16_t kCuttingFrame = 5;
// A part comes off only once the death motion has played this long.
inline constexpr int16_t kCutAfter = 14;
inline constexpr int16_t kHeadSpeed = 100;
inline constexpr int16_t kCutLift = -100;

// Both ends count: 0x0A21 to 0x0A25 covers five motions.
bool in(int16_t v, int16_t first, int16_t last) { return v >= first && v <= last; }

// The stealth kill's next event fires at this frame and is a cut.
bool stealth_cut(const controls::Controls& controls, const stealth::Table& table, const actor::Actor& a) {
    if (a.motion.action != kStealthCutMotion || !controls.stealth) return false;
    const control::death::StealthPlayback& playback = controls.stealth->playback;
    // Hero and style index the table directly, so both are checked first; a `next` past the last
    // event means no cut is left.
    if (playback.hero >= stealth::kHeroes || playback.style >= stealth::kStyles) return false;
    const std::vector<stealth::StealthEvent>& events = table[playback.hero][playback.style];
    if (playback.next >= events.size()) return false;
    const stealth::StealthEvent& event = events[playback.next];
    return event.frame == a.motion.frame && std::holds_alternative<stealth::TypeOne>(event.action);
}

// Which part, if any, the cause takes off; each draw in the settings' order.
std::optional<uint64_t> chosen_part(const dismemberment::Cause& cause, bool player,
                                    const game::dismemberment::Settings& s, random::Random& random) {
    // A stealth kill costs one draw and takes the head or nothing, never an arm.
    if (std::holds_alternative<dismemberment::Stealth>(cause)) {
        const int32_t head_draw = random.next();
        if (cut::head_hits(head_draw, s.stealth_head)) return cut::kHead;
        return std::nullopt;
    }
    const bool dive = std::get<dismemberment::Strike>(cause).dive;
    // An empty chance skips the head draw altogether, while a chance of zero would still use one
    // up and shift every later draw. The player's own chance wins over the dive's.
    const std::optional<uint16_t> head_chance =
        player ? std::optional<uint16_t>(s.player_head) : dive ? std::optional<uint16_t>(s.dive_head) : std::nullopt;
    if (head_chance) {
        const int32_t head_draw = random.next();
        if (cut::head_hits(head_draw, *head_chance)) return cut::kHead;
    }
    const int32_t arm_draw = random.next();
    if (!cut::arm_hits(arm_draw, player ? s.player_arms : s.arms)) return std::nullopt;
    const int32_t side_draw = random.next();
    // The side is a second roll through the same test, made only after the arm roll has hit.
    return cut::arm_hits(side_draw, player ? s.player_right_arm : s.right_arm) ? cut::kRightArm : cut::kOtherArm;
}

}  // namespace

// Not a pure query: a stealth victim without a death record gets one here, even when this frame
// turns out not to cut. Later calls then find that record and wait for the event's frame.
bool World::severing_frame(size_t slot, const stealth::Table& stealth) {
    if (slot >= agents.size()) return false;
    actor::Actor& a = agents[slot].actor;
    if (a.health != 0) return false;
    if (!a.death) {
        if (a.motion.action != kStealthCutMotion) return false;
        if (!cut::severable(controls.dismemberment, slot == player_id, a.kind)) return false;
        a.death = dismemberment::Death{dismemberment::Stealth{}, std::nullopt};
    } else {
        // An empty cause means the one attempt has been made, so no later frame cuts.
        if (!a.death->cause) return false;
        if (!std::holds_alternative<dismemberment::Stealth>(*a.death->cause)) {
            const int16_t motion = a.motion.action;
            return (in(motion, kFirstFall, kLastFall) || in(motion, kFirstLying, kLastLying)) &&
                   a.motion.frame == kCuttingFrame;
        }
    }
    return stealth_cut(controls, stealth, a);
}

// A record that already holds a part goes to the flight branch, where `sever` is ignored; without
// a part, only `sever` starts a cut.
Status World::update_dismemberment(size_t slot, const assets::Assets& assets, bool sever) {
    if (slot >= agents.size() || slot >= instances.size()) return fail("Missing Morvek 2 actor");
    actor::Actor& a = agents[slot].actor;
    // Without a death record there is no part to put back or to move.
    if (!a.death) return {};
    // Alive again: the part goes back on.
    if (a.health != 0) {
        // Restoring drops the death record either way; the slot is published only if a part had
        // come off.
        if (restore_dismemberment(slot)) MORVEK_TRY(publish(slot, assets));
        return {};
    }
    if (!a.death) return {};
    const math::Math& math = assets.resources.math;
    const rig::Rig& rig = instances[slot].rig;

    // A loose part in flight.
    if (a.death->part) {
        Part& part = *a.death->part;
        if (!part.moving) return {};
        const auto* record = assets.resources.registry.actor(a.definition_kind());
        if (record == nullptr) return fail("Missing severed actor definition");
        const auto model = assets.rigs.find(record->model);
        if (model == assets.rigs.end()) return fail("Missing severed actor model");
        const std::vector<morvek_assets::model::Part>& parts = model->second->parts;
        const std::span<const morvek_assets::model::Geometry> geometry =
            part.index < parts.size() ? std::span<const morvek_assets::model::Geometry>(parts[part.index].geometry)
                                      : std::span<const morvek_assets::model::Geometry>();
        if (part.index >= rig.joints.size() || rig.joints[part.index] >= scene.models.size())
            return fail("Missing Morvek 2 severed joint");
        const size_t node = rig.joints[part.index];
        // `part` is captured by reference, so a call after turn_head uses the rotation as it is
        // then.
        const auto pose = [&](const Vector3<int32_t>& at) {
            return math::Matrix{math.rotate_yxz({part.rotation[0], part.rotation[1], part.rotation[2]}), at};
        };
        const auto support = [&](const Vector3<int32_t>& at) {
            return cut::supported_height(geometry, pose(at), stage_collision, cursor);
        };
        Vector3<int32_t> at = scene.models[node].local.translation;
        // 3, 4. Landing or falling.
        const std::optional<int32_t> floor = MORVEK_TRY(support(at));
        // Larger y is lower: with a floor at 200, a part at 200 or 230 lands and one at 199 keeps
        // falling. No floor also means falling.
        if (floor && at.y >= *floor) {
            MORVEK_TRY(probe.sample(stage_collision, cursor, assets.collision_rules, at, a.dimensions[0],
                                    terrain_options.avoid_water, terrain_options.ignore_steps));
            // The low four bits of the sampled material pick one of 16 pairs, so the sample has to
            // come first.
            cut::slide(part, assets.collision_rules.pairs[probe.material & 0x0F]);
            MORVEK_TRY(support(at));
            if (cut::bounce(part)) scene.models[node].flags &= uint16_t(~scene::kLoosePart);
        } else {
            cut::fall(part);
        }
        // The head's spin or resting pose.
        cut::turn_head(part, controls.dismemberment.head_rest, rig.root);
        // The move.
        at = {w::add32(at.x, part.velocity[0]), w::add32(at.y, part.velocity[1]), w::add32(at.z, part.velocity[2])};
        // The earlier `floor` belongs to the place before the move, so support is looked up again
        // here.
        at.y = cut::resting_height(at.y, MORVEK_TRY(support(at)), part.moving);
        scene.models[node].set_local(pose(at));
        return {};
    }

    // 3, 4. The cut.
    if (!sever) return {};
    // Taken out before the tests below, so a refused or missed cut is not tried again.
    const std::optional<dismemberment::Cause> cause = std::exchange(a.death->cause, std::nullopt);
    const bool player = slot == player_id;
    // These tests come before any draw, so a refusal leaves the random sequence alone. Frame 14 is
    // still too early; 15 passes.
    if (!cause || !cut::severable(controls.dismemberment, player, a.kind) || a.motion.frame <= kCutAfter) return {};
    const std::optional<uint64_t> chosen = chosen_part(*cause, player, controls.dismemberment, random);
    // A model without that part keeps its body whole.
    if (!chosen || *chosen >= rig.joints.size()) return {};
    const size_t node = rig.joints[*chosen];
    // Read while the parent is still attached; after the reset the joint's place in the world
    // could no longer be worked out.
    const math::Matrix frame = MORVEK_TRY(scene.world(node));
    Part part;
    part.index = *chosen;
    if (*chosen == cut::kHead) {
        // The head flies the way the body faces; only x and z are used, as the lift replaces y.
        const Vector3<int16_t> ahead = math.velocity(a.rotation.y, kHeadSpeed, 0);
        part.velocity = {ahead.x, kCutLift, ahead.z};
    } else {
        // Separate statements fix the order of the draws, x before z.
        const int32_t x_draw = random.next();
        const int32_t z_draw = random.next();
        // A non-negative draw gives -50 to 49: 137 becomes 37, then -13.
        part.velocity = {w::to_i16(x_draw % 100 - 50), kCutLift, w::to_i16(z_draw % 100 - 50)};
    }
    part.rotation = {0, a.rotation.y, 0};
    part.moving = true;
    scene::Model& model = scene.models[node];
    // Saved before the reset, because restore_dismemberment reattaches the node from it.
    if (model.parent) part.parent = *model.parent;
    model.parent.reset();
    model.flags |= scene::kLoosePart;
    // With no parent, the world frame becomes the local one, so the part starts exactly where it
    // was on the body.
    model.set_local(frame);
    a.death->part = part;
    return {};
}

// True means the record held a part, even if its joint was out of range and no node changed.
bool World::restore_dismemberment(size_t slot) {
    if (slot >= agents.size()) return false;
    // The living have nothing to put back: no copy of the empty record.
    if (!agents[slot].actor.death) return false;
    // The whole record goes, cause included, so the next death starts afresh.
    const std::optional<dismemberment::Death> death = std::exchange(agents[slot].actor.death, std::nullopt);
    if (!death || !death->part) return false;
    const Part& part = *death->part;
    if (slot < instances.size() && part.index < instances[slot].rig.joints.size()) {
        const size_t node = instances[slot].rig.joints[part.index];
        if (node < scene.models.size()) {
            scene::Model& model = scene.models[node];
            // A node that had no parent before the cut gets none back.
            model.parent = part.parent ? std::optional<size_t>(size_t(*part.parent)) : std::nullopt;
            model.flags &= uint16_t(~scene::kLoosePart);
        }
    }
    return true;
}

}  // namespace morvek_core::morvek2::world
