// The body of the Jumping state: the flight of a jump, its vertical speed,
// air control, wall jumps, the jump attack and the landing. The frame's
// voices, splash and wall jump are emitted once at its end, and only when
// nothing failed.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <utility>

#include "assets/result.h"
#include "assets/wrap.h"
#include "core/morvek2/actor.h"
#include "core/morvek2/input.h"
#include "core/morvek2/move_rules/ledge.h"
#include "core/morvek2/move_rules/request.h"
#include "core/morvek2/terrain/terrain.h"
#include "core/morvek2/world/move_bodies/driver_definitions.h"
#include "core/morvek2/world/move_bodies/wall.h"

namespace morvek_core::morvek2::world::controls {

namespace jumping {

// Steps a jumping actor by one frame, either requesting the next action or carrying the flight on.
// Landing is tested first, then the drop into a fall, and the airborne branch runs only when
// neither holds, so a jump that has ended takes no steering and starts no attack. In the air the
// sign of the vertical speed helps choose between wall jump, steering and attack; y grows
// downward, so a positive speed means falling. Voices and the wall-jump mark gather in a local
// JumpEffects, which the last call hands on.
inline constexpr uint16_t kWallKick = 0x0605;
inline constexpr uint16_t kLeap = 0x0606;
inline constexpr uint16_t kFlip = 0x0607;
inline constexpr uint16_t kFall = 0x0702;
inline constexpr uint16_t kLand = 0x0703;
inline constexpr uint32_t kGrounded = 0x10000;
inline constexpr uint32_t kSlopeTest = 0x20000;  // the landing's surface is tested for steepness
inline constexpr uint32_t kDropped = 0x4000;     // the jump turns into a fall
inline constexpr int16_t kHalfTurn = 0x0800;
inline constexpr int32_t kWallReach = 300;  // beyond the body's width
inline constexpr int16_t kWallKickSpeed = -120;
inline constexpr uint8_t kWallVoice = 10;
inline constexpr int16_t kAirStep = 10;
inline constexpr int32_t kAirLimit = 100;
inline constexpr int32_t kSteep = 2;  // |rise / extent| from here on stops the landing's slide

// The vertical speed per frame from the middle of the clip.
inline int32_t rise_rate(uint16_t action) { return action == kLeap ? 10 : action == kFlip ? 20 : 15; }

}  // namespace jumping

template <class Sink>
Status Driver<Sink>::jumping(actor::Actor& actor, control::Request& request, control::ControlInput& input,
                             const actor::Resources& tables) {
    namespace b = morvek_core::morvek2::input;
    namespace j = jumping;
    namespace w = morvek_assets::wrap;

    auto& motion = actor.motion;
    if (!motion.clip) return morvek_assets::fail("No Morvek 2 jump motion");
    const auto found = tables.clips->find(*motion.clip);
    if (found == tables.clips->end()) return morvek_assets::fail("Missing Morvek 2 jump motion");
    const int16_t half = int16_t(found->second.frames / 2);
    const uint16_t action = uint16_t(motion.action);
    const uint16_t held = input.held;
    const int32_t body = actor.dimensions[1];
    int16_t& yaw = actor.rotation.y;
    JumpEffects effects;

    // The grounded flag counts only from frame 2, so contact with the floor during take-off does
    // not end the jump at once. A finished clip ends it whatever the flag says.
    if (motion.loops > 0 || ((actor.flags & j::kGrounded) && motion.frame >= 2)) {
        // The landing.
        if (action == j::kFlip && (motion.loops > 0 || motion.frame > half)) {
            // Past its middle the flip leaves the actor facing the other way. The yaw and the
            // pose's first rotation turn together; turning just one would put them half a turn
            // apart.
            yaw = w::add16(yaw, j::kHalfTurn);
            if (!motion.pose.rotations.empty())
                motion.pose.rotations[0].y = w::add16(motion.pose.rotations[0].y, j::kHalfTurn);
        }
        // The comparison is strict: with a body of 1700, a terrain height of 1700 still lands and
        // 1701 goes on into a fall.
        request = control::Request{body < actor.terrain.height ? j::kFall : j::kLand, 1};
    } else if (actor.flags & j::kDropped) {
        request = control::Request{j::kFall, 1};
    } else {
        // In the air: the vertical speed.
        int16_t speed = 0;
        // On a negative frame the horizontal velocity is taken back off the position, and
        // velocity.y stays as it was, so the tests below use the speed the actor already had.
        if (motion.frame < 0) {
            actor.position.x = w::sub32(actor.position.x, actor.velocity.x);
            actor.position.z = w::sub32(actor.position.z, actor.velocity.z);
            speed = actor.velocity.y;
        } else {
            // The speed comes from the clip frame and is not accumulated, so the clip's length
            // shapes the arc. A 20-frame leap has half = 10: frame 0 gives -100 (rising), frame 10
            // gives 0 and frame 15 gives 50.
            actor.velocity.y = w::to_i16((int32_t(motion.frame) - half) * j::rise_rate(action));
            speed = actor.velocity.y;
        }

        const bool falling = speed > 0;
        // Needs a fresh press, not a held button. Once this branch is taken, the frame has no air
        // control or attack, even if no wall is found.
        if ((held & ~actor.pad.previous & b::kCross) && falling && action != j::kWallKick && action != j::kFlip) {
            // The wall jump, sampled at half height with steps ignored.
            const bool ignore_steps = parts.options.ignore_steps;
            parts.options.ignore_steps = true;
            const math::Vector3<int32_t> middle{actor.position.x, w::sub32(actor.position.y, body / 2),
                                                actor.position.z};
            auto sampled = parts.terrain().sample(middle, w::to_i16(int32_t(actor.dimensions[0]) + j::kWallReach));
            // Restored before the result is unwrapped, because MORVEK_TRY may return here and
            // would leave the option switched on for later terrain queries.
            parts.options.ignore_steps = ignore_steps;
            const uint16_t index = MORVEK_TRY(std::move(sampled));
            if (index != 0) {
                // The request, voice and mark depend on the motion change being accepted; the new
                // direction below is applied either way.
                if (MORVEK_TRY(actor.change_motion(int16_t(j::kWallKick), 1, tables))) {
                    request = control::Request{j::kWallKick, 1};
                    effects.voices.push_back(j::kWallVoice);
                    effects.wall_jump = true;
                }
                const auto angle = MORVEK_TRY(wall::angle(parts.constants, index));
                if (angle) {
                    yaw = w::add16(*angle, j::kHalfTurn);
                    const math::Vector3<int16_t> v = tables.math.velocity(yaw, j::kWallKickSpeed, 0);
                    actor.velocity.x = v.x;
                    actor.velocity.z = v.z;
                } else {
                    // Without a wall angle the actor keeps its yaw and goes back the way it came.
                    actor.velocity.x = w::neg16(actor.velocity.x);
                    actor.velocity.z = w::neg16(actor.velocity.z);
                }
            }
        } else if (action == j::kFlip || !(held & b::kSquare) || !falling) {
            // Air control, dropped whole when either component would leave the limit.
            if (held & b::kDirections) {
                // Down wins over Up and Right over Left when both are held.
                const int16_t forward = (held & b::kDown) ? -j::kAirStep : (held & b::kUp) ? j::kAirStep : 0;
                const int16_t side = (held & b::kRight) ? -j::kAirStep : (held & b::kLeft) ? j::kAirStep : 0;
                const math::Vector3<int16_t> v = tables.math.velocity(yaw, forward, side);
                const int32_t x = int32_t(actor.velocity.x) + v.x;
                const int32_t z = int32_t(actor.velocity.z) + v.z;
                // With velocity.x at 95, a step of 10 gives 105, so z is left unchanged too.
                if (std::abs(x) <= j::kAirLimit && std::abs(z) <= j::kAirLimit) {
                    actor.velocity.x = int16_t(x);
                    actor.velocity.z = int16_t(z);
                }
            }
        } else {
            // Reached with Square held while falling, in any action but the flip.
            MORVEK_TRY(context.start_attack(actor, request, held, tables, random));
        }

        // The landing surface: too steep a slope stops the slide.
        if ((actor.flags & j::kSlopeTest) && (actor.velocity.x || actor.velocity.z) && actor.terrain.height < body) {
            const math::Vector3<int32_t> top{actor.position.x, w::sub32(actor.position.y, body), actor.position.z};
            if (MORVEK_TRY(terrain::level(parts.level, parts.cursor, top, terrain::Lookup::Rough))) {
                const terrain::Node* node =
                    parts.cursor.current ? terrain::surface(parts.level, *parts.cursor.current) : nullptr;
                if (!node) return morvek_assets::fail("Missing Morvek 2 jump surface");
                // The division truncates: a rise of 199 over an extent of 100 gives 1 and passes,
                // 200 gives 2 and is steep. Equal bounds are answered separately, since they would
                // divide by zero.
                auto steep = [&](int16_t low, int16_t high) -> Result<bool> {
                    if (low == high) return control::ledge::empty_jump_surface();
                    return std::abs(int32_t(node->dy) / (int32_t(high) - low)) >= j::kSteep;
                };
                if (MORVEK_TRY(steep(node->x_min(), node->x_max())) || MORVEK_TRY(steep(node->z_min(), node->z_max()))) {
                    actor.velocity.x = 0;
                    actor.velocity.z = 0;
                }
            }
        }
    }

    return context.jump_effects(actor, std::move(effects), random);
}

}  // namespace morvek_core::morvek2::world::controls
