// What binds an actor to the world each update before its state runs: the
// floor under it (gravity, deadly floors, walls and edges) and the collision
// volumes it touches (blows, pushes, standing on objects, bumps). The bits
// they leave in the high byte of `attribute` live one update.
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "assets/stage/mission_assets.h"
#include "assets/wrap.h"
#include "core/actor/actor.h"
#include "core/actor/context.h"

namespace morvek_core::actor {

using state::State;
namespace wrap = morvek_assets::wrap;

namespace {

// Contact bits of `attribute`.
constexpr uint16_t kContactBits = 0xFF00;
constexpr uint16_t kAirborne = 0x0100;
constexpr uint16_t kFloorMissing = 0x0200;
constexpr uint16_t kHighWall = 0x1000;
constexpr uint16_t kWallMet = 0x2000;
constexpr uint16_t kPushed = 0x8000;
constexpr uint16_t kPatrolling = 0x0008;

// Surface attribute bits of the probe.
constexpr uint16_t kDeadlyFloor = 0x0200;
constexpr uint16_t kKeptOnObject = 0x0080;

// Kind bit of a collision slot bodies may stand on.
constexpr int16_t kKindSurface = 0x0004;
// The kind whose terrain cursor is never reseeded from its probe.
constexpr int16_t kOwnCursorKind = 0x85;

constexpr int32_t kFastSpeed = 80;
constexpr int16_t kFallCap = 399;
constexpr int16_t kGravity = 20;
constexpr int32_t kDeadlyDrop = 25000;
constexpr int32_t kHighWallDrop = -450;

bool owned_by(const collision::Slot& slot, size_t id) {
    if (!slot.owner) return false;
    const auto* a = std::get_if<collision::owner::Actor>(&*slot.owner);
    return a && a->index == id;
}

bool bumps(State s) { return s == State::Normal || s == State::Walk || s == State::Engage || s == State::Chase; }

// Takes back a push, or the axis of it, that carries a body from its floor
// into a wall (where the probes' corners meet one). Inside a wall no floor
// holds the body and the step back leads to where the push left it, so a
// crowd pressing a body against a wall would leave it there for good.
Status hold_at_walls(Context& ctx, Vector3<int32_t>& p, int32_t x, int32_t z) {
    // The search cursor stays the contact's own.
    const auto wall = [&](int32_t px, int32_t pz) {
        terrain::Cursor cursor = ctx.terrain;
        return terrain::wall_at(ctx.assets.terrain, cursor, {px, p.y, pz}, terrain::kRaisedStart);
    };
    if (!MORVEK_TRY(wall(p.x, p.z)) || MORVEK_TRY(wall(x, z))) return {};
    if (p.x != x && !MORVEK_TRY(wall(x, p.z))) {
        p.x = x;
    } else if (p.z != z && !MORVEK_TRY(wall(p.x, z))) {
        p.z = z;
    } else {
        p.x = x;
        p.z = z;
    }
    return {};
}

}  // namespace

Status Actor::terrain_contact(Context& ctx, const Vector3<int32_t>& c, bool is_player) {
    const int32_t w = MORVEK_TRY(character(ctx.assets))->width();

    // The contact bits start afresh; the search starts where the last one
    // found the floor.
    rotation[1] = int16_t(rotation[1] & 0x0FFF);
    attribute &= uint16_t(~kContactBits);
    const uint16_t flags = map.walls == 0 ? 17 : 1;
    if (kind != kOwnCursorKind) {
        ctx.terrain.node = map.node;
        ctx.terrain.row = map.row;
    }

    // 2, 3. The probe, at the slot's centre while attacking or running.
    const bool fast = std::abs(int32_t(velocity[0])) > kFastSpeed || std::abs(int32_t(velocity[2])) > kFastSpeed;
    const bool at_center = status == State::Attack || (status != State::Crouch && map.height == 0 && fast);
    const Vector3<int32_t> point = at_center ? Vector3<int32_t>{c.x, position.y, c.z} : position;
    map = MORVEK_TRY(ctx.probes ? ctx.probes->vector(ctx.assets.terrain, ctx.terrain, point, w, flags)
                                : terrain::vector(ctx.assets.terrain, ctx.terrain, point, w, flags));

    // In the air, or on the floor.
    bool airborne;
    if (map.attributes & terrain::kAttributeNoFloor) {
        attribute |= kFloorMissing;
        velocity[1] = std::max(velocity[1], int16_t(0));
        map.height = 1;
        airborne = !(attribute & kNoFall);
    } else {
        airborne = map.height > 0 && !(attribute & kNoFall);
    }
    const bool deadly = (map.attributes & kDeadlyFloor) != 0;
    if (airborne) {
        attribute |= kAirborne;
        if (velocity[1] <= kFallCap) velocity[1] = int16_t(velocity[1] + kGravity);
        if (deadly && map.height < kDeadlyDrop && !invulnerable && health != 0) {
            health = 0;
            if (is_player) ctx.camera.mode = camera::kModeLookAt;
        }
    } else {
        if (velocity[1] > 0 || map.level == terrain::kNoFloor) {
            if (!deadly) attribute |= kMetFloor;
            if (map.level != terrain::kNoFloor) position.y = map.level;
            velocity[1] = 0;
        }
        if (deadly && map.height == 0 && status != State::Dead) (void)MORVEK_TRY(enter(ctx, 0x1100, 1));
    }

    // Walls lift an actor that sank below the floor.
    if (map.lower != 0 || map.higher != 0) {
        attribute |= kWallMet;
        if (map.height < kHighWallDrop) {
            attribute |= kHighWall;
            position.y = map.level;
        } else if (map.height < 0) {
            position.y = map.level;
        }
    }

    // Edges.
    if (map.walls == 0) return {};
    attribute |= kMetEdge;
    const auto& steps = ctx.directions.directions;
    if (map.level == terrain::kNoFloor) {
        // Over nothing: back to the last position, pushed along the slope
        // the lower probe finds.
        position = previous;
        const terrain::Probe below = MORVEK_TRY(
            terrain::vector(ctx.assets.terrain, ctx.terrain, {c.x, wrap::sub32(position.y, 500), c.z}, 300, 4));
        const auto& step = steps[below.walls & 0x0F];
        int32_t dx = std::abs(wrap::sub32(c.x, position.x)), dz = std::abs(wrap::sub32(c.z, position.z));
        // A body driven into a wall faster than the wall pushes back has its
        // last position inside too, often where its centre is: the step out
        // is then at least an eighth of its width, or it stays there for good.
        terrain::Cursor cursor = ctx.terrain;
        if (MORVEK_TRY(terrain::wall_at(ctx.assets.terrain, cursor, position, terrain::kRaisedStart))) {
            dx = std::max(dx, w >> 3);
            dz = std::max(dz, w >> 3);
        }
        position.x = wrap::add32(position.x, wrap::mul32(dx, step[0]));
        position.z = wrap::add32(position.z, wrap::mul32(dz, step[1]));
        if (below.level != terrain::kNoFloor && position.y < below.level) {
            position.y = wrap::add32(position.y, velocity[1] > 0 ? velocity[1] : kGravity);
        } else {
            velocity[0] = 0;
            velocity[2] = 0;
        }
        return {};
    }
    const int16_t e = ctx.directions.angles[map.walls];
    if (e == -1) {
        if (velocity[0] == 0 && velocity[2] == 0) {
            const auto& step = steps[map.walls];
            position.x = wrap::add32(position.x, wrap::mul32(step[0], w >> 2));
            position.z = wrap::add32(position.z, wrap::mul32(step[1], w >> 2));
        } else {
            position.x = wrap::sub32(position.x, velocity[0]);
            position.z = wrap::sub32(position.z, velocity[2]);
        }
        return {};
    }
    const auto [s, co] = ctx.math.pair(e);
    int32_t d = int32_t(rotation[1]) - int32_t(e);
    if (std::abs(d) >= 2000) d = d <= 0 ? d + 4096 : d - 4096;
    if (std::abs(d) >= 1800 && is_player && map.height == 0) {
        // The player steps round a corner it faces away from.
        position.x = wrap::sub32(position.x, wrap::mul32(s, w) >> 14);
        position.z = wrap::sub32(position.z, wrap::mul32(co, w) >> 14);
        return {};
    }
    if (map.higher == 0 && (status == State::Walk || status == State::Chase)) {
        rotation[1] = wrap::add16(rotation[1], d <= 0 ? 32 : -32);
        MORVEK_TRY(motion_velocity(ctx));
    }
    position.x = wrap::sub32(position.x, wrap::mul32(s, w) >> 15);
    position.z = wrap::sub32(position.z, wrap::mul32(co, w) >> 15);
    return {};
}

Status Actor::body_contact(Context& ctx, const Vector3<int32_t>& c) {
    const size_t waist = MORVEK_TRY(part(0));
    const auto& models = std::as_const(ctx.scene.models);
    if (waist >= models.size() || !(models[waist].flags & scene::kTouched)) return {};
    const Character& def = *MORVEK_TRY(character(ctx.assets));
    const int32_t eighth = def.width() / 8;
    while (const auto k = MORVEK_TRY(ctx.collision.result(ctx.scene, waist, false, 0))) {
        const collision::Slot& slot = std::as_const(ctx.collision.slots)[*k];
        const auto delta = ctx.collision.delta;
        if (owned_by(slot, id)) continue;

        // A blow: the latest of the update names the volume.
        if (slot.kind & collision::kKindAttack) {
            const bool struck = std::find(slot.marks.begin(), slot.marks.end(), waist) != slot.marks.end();
            if (!struck && status != State::Dead) {
                hit_actor = *k;
                attribute |= kStruck;
            }
            continue;
        }
        if ((slot.kind & collision::kKindNoObstacle) || (attribute & kNoFall)) continue;

        // Pushed apart by an eighth of the width on each axis.
        attribute |= kPushed;
        const int32_t x = position.x, z = position.z;
        position.x = wrap::add32(position.x, delta[0] >= 0 ? -eighth : eighth);
        position.z = wrap::add32(position.z, delta[2] >= 0 ? -eighth : eighth);

        const int32_t top = wrap::sub32(slot.position.y, slot.extent[1]);
        const int32_t bottom = wrap::add32(slot.position.y, slot.extent[1]);
        if (c.y < top) {
            // On top of the other volume.
            position.x = x;
            position.z = z;
            if (slot.kind & kKindSurface) {
                velocity[1] = 0;
                map.level = top;
                position.y = top;
                map.height = 0;
                map.attributes &= kKeptOnObject;
                attribute &= uint16_t(~(kPushed | kAirborne));
            } else {
                velocity[1] = 10;
            }
            continue;
        }
        if (bottom < c.y && bumps(status)) {
            // Something came down on the actor.
            const int16_t a = MORVEK_TRY(ctx.math.atan2(wrap::sub32(position.x, slot.position.x),
                                                        wrap::sub32(position.z, slot.position.z)));
            const int16_t d = math::fold(wrap::sub16(a, rotation[1]));
            (void)MORVEK_TRY(enter(ctx, std::abs(int32_t(d)) < 1100 ? 0x1000 : 0x1003, 1));
        }
        MORVEK_TRY(hold_at_walls(ctx, position, x, z));
        rotation[1] = wrap::add16(rotation[1], (*k & 1) ? def.turn() : wrap::neg16(def.turn()));
        if (velocity[0] != 0 || velocity[2] != 0) {
            MORVEK_TRY(motion_velocity(ctx));
            if ((attribute & kPatrolling) && patrol) patrol->steer_delay = -20;
        }
    }
    return {};
}

}  // namespace morvek_core::actor
