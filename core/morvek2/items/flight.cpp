/*
 * Moves thrown items through the air, finds where they land or enter water, and settles them on
 * the ground afterwards. Flight::thrown sets up the state, Flight::advance steps it once per
 * update until it reports Landed or Lost, and Flight::settle takes over for a landed item. They
 * share the terrain cursor: a height query leaves it on a surface, and later code reads the
 * surface kind from it, so the order of queries matters. The free functions at the end build
 * rotations and placements and keep no state.
 */
#include "core/morvek2/items/flight.h"

#include <cstdlib>
#include <limits>

#include "assets/wrap.h"
#include "core/morvek2/items/placement.h"
#include "core/morvek2/terrain/terrain.h"

namespace morvek_core::morvek2::items {

namespace w = morvek_assets::wrap;
using morvek_assets::fail;
using morvek_assets::Result;
using morvek_assets::morvek2::collision::Collision;
using morvek2::terrain::Cursor;
using morvek2::terrain::Lookup;

namespace {

// velocity × speed >> 12 on one axis, in 32 bits.
int32_t scale(int32_t v, int32_t speed) { return w::mul32(v, speed) >> 12; }

// The shift rounds toward minus infinity: at speed 300 a component of 1 moves 0, but -1 moves -1.
Vector3<int32_t> scaled_step(const Vector3<int32_t>& v, int32_t speed) {
    return {scale(v.x, speed), scale(v.y, speed), scale(v.z, speed)};
}

Vector3<int16_t> short_vector(const Vector3<int32_t>& v) { return {w::to_i16(v.x), w::to_i16(v.y), w::to_i16(v.z)}; }

// A cross product's component: 32-bit products, shifted by 12, cut to 16.
int16_t cross_part(int32_t a, int32_t b, int32_t c, int32_t d) {
    return w::to_i16(w::sub32(w::mul32(a, b), w::mul32(c, d)) >> 12);
}

// Shifting by 12 brings the product of two 4096-long vectors back to that scale; normalizing
// restores the length lost when they are not perpendicular.
Vector3<int32_t> unit_cross(const Vector3<int32_t>& a, const Vector3<int32_t>& b, const math::Math& math) {
    return math.normalized_components({cross_part(a.y, b.z, a.z, b.y), cross_part(a.z, b.x, a.x, b.z),
                                       cross_part(a.x, b.y, a.y, b.x)});
}

// Whether the surface the cursor holds is water.
bool over_water_kind(const Collision& terrain, const Cursor& cursor) {
    const morvek_assets::terrain::Node* surface =
        cursor.current ? morvek2::terrain::surface(terrain, *cursor.current) : nullptr;
    const uint16_t kind = surface ? surface->attributes & 0x0F00 : 0;
    return kind == flight::kWaterWithBed || kind == 0x0300;
}

bool beyond_world(const Vector3<int32_t>& p) {
    // Widened to 64 bits first, since the absolute value of INT32_MIN does not fit in 32. Exactly
    // 1 << 24 still counts as inside.
    auto far = [](int32_t v) { return std::abs(int64_t(v)) > flight::kWorldRange; };
    return far(p.x) || far(p.y) || far(p.z);
}

// The item's transform at its position, written into its scene model.
morvek_assets::Status place(scene::Models& models, size_t model, math::Matrix& transform,
                            const Vector3<int32_t>& position) {
    transform.translation = position;
    return show(models, model, transform);
}

}  // namespace

namespace flight {

Result<Flight> Flight::thrown(Vector3<int32_t>& start, const Vector3<int32_t>& fallback,
                              const Vector3<int16_t>& direction, int32_t speed, const Collision& terrain,
                              Cursor& cursor, const math::Math& math) {
    const Vector3<int32_t> unit = math.normalized_components(direction);
    const std::optional<int32_t> ground = MORVEK_TRY(morvek2::terrain::level(terrain, cursor, start, Lookup::Cached));
    // The height is only tested here, not stored: floor stays 0 until advance finds one.
    if (!ground) start = fallback;
    Flight f;
    f.position = start;
    f.velocity = scaled_step(unit, speed);
    f.gravity = kThrowGravity;
    f.speed = speed;
    return f;
}

Result<FlightStep> Flight::advance(bool scaled, const Collision& terrain, Cursor& cursor, const math::Math& math) {
    // 1-3. The step.
    const Vector3<int32_t> previous = position;
    // The plain step ignores speed, so stopping a plain item also means clearing its horizontal
    // velocity.
    const Vector3<int32_t> step = scaled ? scaled_step(velocity, speed) : velocity;
    position = {w::add32(position.x, step.x), w::add32(position.y, step.y), w::add32(position.z, step.z)};
    if (scaled) position.y = w::add32(position.y, gravity);

    // The floor under the new point.
    const std::optional<int32_t> ground = MORVEK_TRY(morvek2::terrain::level(terrain, cursor, position, Lookup::Fresh));
    bool found = ground.has_value();
    int32_t height = ground.value_or(0);

    bool over_water = false;
    std::optional<int32_t> crossed;  // the water surface the update passed below
    if (speed != 0) {
        // 5.1. A fast item stops at a wall.
        if (speed > kWallSpeed) {
            Vector3<int32_t> walked = previous;
            const std::optional<Vector3<int32_t>> stop =
                MORVEK_TRY(morvek2::terrain::traverse(terrain, cursor, walked, short_vector(step), 0, math));
            if (stop) {
                position = *stop;
                // Later updates take the branch without push, where the item only falls. A scaled
                // step vanishes with speed, while a plain one needs x and z cleared and keeps its
                // fall.
                speed = 0;
                if (!scaled) velocity.x = velocity.z = 0;
            }
        }
        // A descending item whose end point lies further below a water
        // surface than the floor query sees it: the query from the height it
        // came from finds the water it passed, which it enters as water.
        if (!submerged && position.y > previous.y && !(found && over_water_kind(terrain, cursor))) {
            // The retry moves the cursor, so the old one is kept and put back if no water was
            // passed; the surface checks below read it.
            const Cursor kept = cursor;
            const std::optional<int32_t> surface_y = MORVEK_TRY(
                morvek2::terrain::level(terrain, cursor, {position.x, previous.y, position.z}, Lookup::Fresh));
            const morvek_assets::terrain::Node* passed =
                surface_y && cursor.current ? morvek2::terrain::surface(terrain, *cursor.current) : nullptr;
            // Falling from y 1000 to 1900 past water at 1200 passes this test, as 1200 <= 1900.
            // With a bed at 1800 the item then lands at 1800 and splashes at 1200.
            if (passed && (passed->attributes & 0x0F00) == kWaterWithBed && *surface_y <= position.y) {
                crossed = surface_y;
                found = true;
                height = *surface_y;
            } else {
                cursor = kept;
            }
        }
        if (found) {
            // 5.2. Over ground or water.
            floor = height;
            const morvek_assets::terrain::Node* surface =
                cursor.current ? morvek2::terrain::surface(terrain, *cursor.current) : nullptr;
            if (!surface) return fail("Missing Morvek 2 projectile surface");
            const uint16_t kind = surface->attributes & 0x0F00;
            if (kind == kWaterWithBed) {
                // Starts the query beneath the water surface so that it can find the bed. Without
                // a bed the floor remains the surface itself.
                const Vector3<int32_t> bed{position.x, w::add32(height, scaled ? 300 : 100), position.z};
                const std::optional<int32_t> below =
                    MORVEK_TRY(morvek2::terrain::level(terrain, cursor, bed, Lookup::Fresh));
                if (below) floor = *below;
                over_water = true;
            } else if (kind == 0x0300) {
                over_water = true;
            }
            if (!scaled) velocity.y = w::add32(velocity.y, gravity);
        } else if (scaled) {
            // 5.3. Off the map: the horizontal step and the sink undone.
            const int32_t s = speed;
            speed = 0;
            position.x = w::sub32(position.x, scale(velocity.x, s));
            position.z = w::sub32(position.z, scale(velocity.z, s));
            const int32_t before = position.y;
            position.y = w::sub32(position.y, gravity);
            // Compares the height from before the sink was undone, against the last known floor.
            // With floor 1000 and y 1010, gravity 16 gives 994, yet the item lands at 1000.
            if (floor < before) {
                position.y = floor;
                return FlightStep{Outcome::Landed, std::nullopt};
            }
        } else {
            position.x = w::sub32(position.x, velocity.x);
            position.z = w::sub32(position.z, velocity.z);
            if (floor > position.y) {
                speed = 0;
                velocity.x = velocity.z = 0;
                // Must precede the gravity line: the step taken used the old velocity.y, so only
                // that value cancels it. The item pauses for this update and then drops straight
                // down.
                position.y = w::sub32(position.y, velocity.y);
                velocity.y = w::add32(velocity.y, gravity);
            } else {
                velocity.y = w::add32(velocity.y, gravity);
                position.y = floor;
                gravity = 0;
                return FlightStep{Outcome::Landed, std::nullopt};
            }
        }
    } else {
        // No push of its own.
        if (found) floor = height;
        if (!scaled) velocity.y = w::add32(velocity.y, gravity);
    }

    // Above the floor, or on it.
    FlightStep result;
    if (floor > position.y) {
        // Holds only between a water surface and a floor below it; submerged then prevents a
        // second splash.
        if (over_water && found && !submerged && height <= position.y) {
            submerged = true;
            const Vector3<int32_t> ahead = scaled ? scaled_step(velocity, speed) : velocity;
            result.splash = Vector3<int32_t>{w::add32(position.x, ahead.x), position.y, w::add32(position.z, ahead.z)};
        }
        if (beyond_world(position)) {
            // Pins the floor to the item's own height, so a lost item has nothing left to fall to.
            gravity = 0;
            floor = position.y;
            result.status = Outcome::Lost;
        } else {
            result.status = Outcome::Flying;
        }
    } else {
        position.y = floor;
        if (!scaled) gravity = 0;
        result.status = Outcome::Landed;
        // Through the water and onto its bed in one update: one splash.
        if (crossed && !submerged) {
            submerged = true;
            result.splash = Vector3<int32_t>{position.x, *crossed, position.z};
        }
    }
    return result;
}

Result<bool> Flight::settle(bool falling, size_t model, math::Matrix& transform, ItemContext& context) {
    if (falling) {
        // Drawn before the drop below, so the model shows the height the item had when the update
        // began.
        MORVEK_TRY(place(context.models, model, transform, position));
        // Resting on an object (not a body) ends the fall.
        if (const collision::Slot* own = context.collision.get(model)) {
            // Contact indices are checked against both the count and the slot array before use.
            // Returning here leaves position.y as it was.
            for (const size_t other : own->contacts)
                if (other < context.collision.count && other < context.collision.slots.size() &&
                    (context.collision.slots[other].flags & collision::kBody) == 0)
                    return false;
        }
        const int32_t lowered = w::add32(position.y, kSettleFall);
        position.y = std::min(lowered, floor);
        // An exact hit still counts as falling: from y 820 to floor 1000 this returns true, and
        // the next call clamps 1180 to 1000 and returns false.
        return floor >= lowered;
    }
    // Starts 300 higher, so ground that has risen slightly above the item is still beneath the
    // query point.
    const Vector3<int32_t> above{position.x, w::sub32(position.y, 300), position.z};
    const std::optional<int32_t> ground =
        MORVEK_TRY(morvek2::terrain::level(context.terrain, context.cursor, above, Lookup::Fresh));
    bool moved = false;
    if (ground) {
        floor = *ground;
        // Only reports the change; the falling branch moves the item on the next call. Ground
        // risen from 1000 to 900 lifts it at once, as min(1180, 900) is 900. With no ground the
        // old floor stays.
        moved = *ground != position.y;
    }
    MORVEK_TRY(place(context.models, model, transform, position));
    return moved;
}

}  // namespace flight

// The axis goes into column 2 unchanged, so it must already be 4096 long. The up vector may have
// another length but must not be parallel to the axis, or the cross product is zero.
math::Rotation basis(const Vector3<int32_t>& axis, const Vector3<int32_t>& up, const math::Math& math) {
    const Vector3<int32_t> side = unit_cross(up, axis, math);
    const Vector3<int32_t> second = unit_cross(axis, side, math);
    auto row = [](int32_t a, int32_t b, int32_t c) {
        return std::array<int16_t, 3>{w::to_i16(a), w::to_i16(b), w::to_i16(c)};
    };
    return {row(side.x, second.x, axis.x), row(side.y, second.y, axis.y), row(side.z, second.z, axis.z)};
}

math::Rotation facing(const Vector3<int32_t>& axis, int32_t up_y, const math::Math& math) {
    const Vector3<int32_t> up =
        axis.x == 0 && axis.z == 0 ? Vector3<int32_t>{0, 0, w::neg32(axis.y)} : Vector3<int32_t>{0, up_y, 0};
    math::Rotation r = basis(axis, up, math);
    // Negating two columns is a half turn about the third, so the result is still a rotation and
    // not a mirror image.
    for (auto& row : r) {
        row[0] = w::neg16(row[0]);
        row[2] = w::neg16(row[2]);
    }
    return r;
}

math::Rotation pointing_back(const Vector3<int32_t>& velocity, const math::Math& math) {
    const Vector3<int32_t> axis = math.normalized_components(short_vector(
        {w::neg32(velocity.x), w::neg32(velocity.y), w::neg32(velocity.z)}));
    // A vertical flight is parallel to the usual up vector, so a horizontal one replaces it. Its
    // length hardly matters, because the cross product is normalized.
    const Vector3<int32_t> up = velocity.x == 0 && velocity.z == 0 ? Vector3<int32_t>{0, 0, w::neg32(velocity.y)}
                                                                  : Vector3<int32_t>{0, -4096, 0};
    return basis(axis, up, math);
}

Result<Vector3<int32_t>> surface_ahead(Vector3<int32_t>& point, int16_t angle, const Collision& terrain,
                                       Cursor& cursor, const math::Math& math) {
    const std::optional<int32_t> ground = MORVEK_TRY(morvek2::terrain::level(terrain, cursor, point, Lookup::Cached));
    // Read before the move, so the height belongs to the starting point and not to the spot ahead.
    point.y = ground.value_or(std::numeric_limits<int32_t>::min());
    move_ahead(point, angle, math);
    return point;
}

}  // namespace morvek_core::morvek2::items
