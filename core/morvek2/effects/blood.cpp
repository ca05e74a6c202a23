/*
 * Moves the drops of a spurt and turns them, and the pool under a body, into sprites and surface
 * quads. A drop starts out falling and probes the terrain every frame until it meets something;
 * the surface left in the shared cursor then decides whether it splats, soaks, spreads or runs
 * down a wall. It stays in that state until its life ends, and the new state first draws on the
 * following frame. Fading follows from the frames left, so setting a drop's age also sets its
 * brightness.
 */
#include "core/morvek2/effects/blood.h"

#include <algorithm>
#include <cstdlib>

#include "assets/morvek2/collision.h"
#include "assets/wrap.h"
#include "core/morvek2/effects.h"
#include "core/morvek2/terrain/terrain.h"
#include "core/morvek2/visibility.h"
#include "core/scene.h"
#include "core/visibility.h"

namespace morvek_core::morvek2::effects::blood {

namespace w = morvek_assets::wrap;
using morvek_assets::fail;
using morvek_assets::Result;
using math::Vector3;

namespace {

constexpr int32_t kHalfWidth = 320;
constexpr int32_t kHalfHeight = 240;
// Billboard size numerator over four times the depth.
constexpr int32_t kScale = 9600;
constexpr uint8_t kFlying = 1;
constexpr uint8_t kSplatImage = 2;
constexpr uint8_t kWallImage = 3;
constexpr uint8_t kPoolImage = 4;
constexpr uint8_t kOpaque = 128;
// Soaking and spreading drops restart their life this many frames from its end.
constexpr int16_t kSoakFrames = 63;
// The second probe over an enclosed floor starts this much higher.
constexpr int32_t kSpreadProbe = 500;
constexpr uint16_t kEnclosedClass = 3;

// Null stands both for an empty cursor and for an index without a surface, so callers test the
// cursor first to tell the two apart.
const terrain::Node* held(const morvek_assets::morvek2::collision::Collision& collision,
                          const terrain::Cursor& cursor) {
    return cursor.current ? terrain::surface(collision, *cursor.current) : nullptr;
}

// The slope of the surface the cursor holds.
Result<surface::Plane> plane_of(const morvek_assets::morvek2::collision::Collision& collision,
                                const terrain::Cursor& cursor) {
    if (!cursor.current) return fail("Missing Morvek 2 blood contact surface");
    const terrain::Node* n = held(collision, cursor);
    if (!n) return fail("Invalid Morvek 2 surface index");
    return lying_on(*n);
}

surface::Quad decal(surface::Mark mark, uint8_t sprite, const Vector3<int32_t>& position, std::optional<size_t> node,
                    const std::array<Vector3<int16_t>, 4>& corners) {
    return surface::Quad{mark, false, sprite, position, node, corners, {128, 128, 128}, surface::Blend::Mode1};
}

}  // namespace

// Extents stay in the node's own units, a tenth of a position unit: x from 10 to 60 gives a span
// of 50, which covers 500 in positions. Shapes other than the two slopes count as level.
surface::Plane lying_on(const terrain::Node& n) {
    surface::Plane plane;
    plane.span = {w::sub16(n.x_max(), n.x_min()), w::sub16(n.z_max(), n.z_min())};
    const uint16_t shape = n.attributes & terrain::kShapeMask;
    plane.rise = shape == terrain::kShapeSlopeX   ? std::array<int16_t, 2>{n.dy, 0}
                 : shape == terrain::kShapeSlopeZ ? std::array<int16_t, 2>{0, n.dy}
                                                  : std::array<int16_t, 2>{0, 0};
    return plane;
}

void Drop::billboard(uint8_t sprite, surface::Blend blend, uint8_t shade, const std::optional<math::Matrix>& attachment,
                     const visibility::View& view, std::vector<sprites::Drawing>& drawings) const {
    math::Matrix local;
    local.translation = position;
    const math::Matrix placed = attachment ? math::Matrix::compose(*attachment, local) : local;
    const auto s = ::morvek_core::visibility::project_composed_origin(view.matrix, placed);
    const int32_t d = int32_t(s.sz >> 4);
    // The zero test also guards the division below. Only the drop's centre is tested against the
    // screen, so a large drop disappears as soon as its centre leaves.
    if (d == 0 || d > (view.range >> 4) || std::abs(int32_t(s.screen_x())) > kHalfWidth ||
        std::abs(int32_t(s.screen_y())) > kHalfHeight)
        return;
    // For example, size 10 at depth 240 gives 96000 / 960 = 100.
    const int16_t screen = w::to_i16(w::mul32(size, kScale) / w::mul32(4, d));
    std::optional<Particle> flying;
    if (sprite == kFlying) {
        const Vector3<int32_t> v{velocity.x, velocity.y, velocity.z};
        flying = Particle{attachment ? attachment->apply_large(v) : v, 0, w::to_i16(size)};
    }
    const int16_t edge = w::to_i16(size);
    drawings.push_back(sprites::Drawing{flying, std::nullopt, sprite, placed.translation, {edge, edge},
                                        {screen, screen}, {shade, shade, shade}, 0, w::to_i16(d), blend});
}

Result<bool> Blood::update(scene::Scene& scene, const visibility::View& view,
                           const morvek_assets::morvek2::collision::Collision& collision, terrain::Cursor& cursor,
                           Frame& frame) {
    std::optional<math::Matrix> attachment;
    if (node) attachment = MORVEK_TRY(scene.world(*node));
    bool alive = false;
    for (size_t i = 0; i < drops.size(); ++i) {
        Drop& drop = drops[i];
        const int16_t prev = drop.age;
        drop.age = w::add16(prev, 1);
        // The age before this frame is tested, so a drop still runs once with no frames remaining,
        // at shade 0. A drop waiting on a negative age counts as alive, which keeps the whole
        // effect in the pool until it starts.
        if (prev >= lifetime) continue;
        alive = true;
        if (drop.age < 0) continue;
        const int32_t remaining = int32_t(lifetime) - drop.age;
        const int32_t shade = 2 * remaining;
        Vector3<int32_t>& p = drop.position;
        switch (drop.state) {
        case State::Falling: {
            p = {w::add32(p.x, drop.velocity.x), w::add32(p.y, drop.velocity.y), w::add32(p.z, drop.velocity.z)};
            // Drawn before gravity is added, so the sprite carries the velocity that made this
            // move.
            drop.billboard(kFlying, surface::Blend::Mode1, kOpaque, attachment, view, frame.sprites);
            drop.velocity.y = w::add16(drop.velocity.y, gravity);
            // Copied before the height is set to the floor's, so a reported landing is the point
            // the drop had reached in the air.
            const Vector3<int32_t> landing = p;
            bool landed = false;
            bool read_plane = false;
            const auto floor = MORVEK_TRY(terrain::level(collision, cursor, p, terrain::Lookup::Fresh));
            if (floor) {
                drop.floor = *floor;
                const uint16_t kind = terrain::surface_class(cursor.attributes);
                // Looks one step ahead with the new velocity, so the drop stops before it passes
                // through: at y 970 with velocity 35 and a floor at 1000, 1005 is past it and y
                // becomes 1000.
                if (w::add32(p.y, drop.velocity.y) >= *floor) {
                    p.y = *floor;
                    if (kind == terrain::kWaterClass || kind == kEnclosedClass) {
                        drop.state = State::Soak;
                        // With a lifetime of 120 the age becomes 57, leaving 62 frames at the next
                        // update however long the drop had fallen.
                        drop.age = w::sub16(lifetime, kSoakFrames);
                    } else {
                        drop.state = State::Splat;
                        landed = true;
                    }
                    read_plane = true;
                } else if (kind == kEnclosedClass) {
                    // Still above an enclosed floor, the drop is probed again from higher up. This
                    // moves the cursor, so the class tested next and any plane read belong to the
                    // second surface. The drop keeps its present height, and if nothing is found
                    // it goes on falling.
                    const auto lower = MORVEK_TRY(terrain::level(
                        collision, cursor, {p.x, w::sub32(p.y, kSpreadProbe), p.z}, terrain::Lookup::Fresh));
                    if (lower) {
                        drop.age = w::sub16(lifetime, kSoakFrames);
                        if (terrain::surface_class(cursor.attributes) == kEnclosedClass) {
                            drop.state = State::Spread;
                        } else {
                            drop.state = State::Soak;
                            read_plane = true;
                        }
                    }
                }
            } else {
                // No floor here means the drop has left the ground sideways. Stepping back over
                // its last horizontal move finds the surface it came from; the height is ignored,
                // only the cursor matters.
                const Vector3<int32_t> back{w::sub32(p.x, drop.velocity.x), p.y, w::sub32(p.z, drop.velocity.z)};
                MORVEK_TRY(terrain::level(collision, cursor, back, terrain::Lookup::Fresh));
                if (cursor.current) {
                    const terrain::Node* n = held(collision, cursor);
                    if (!n) return fail("Invalid Morvek 2 surface index");
                    drop.state = State::Wall;
                    landed = true;
                    // If x is still within the surface's range, the drop left across z and the
                    // wall runs along x. For a node from 0 to 50, x 300 gives {1, 0} and x 520
                    // gives {0, 1}.
                    const bool along_x = int32_t(n->x_min()) * 10 <= p.x && p.x <= int32_t(n->x_max()) * 10;
                    drop.plane.span = along_x ? std::array<int16_t, 2>{1, 0} : std::array<int16_t, 2>{0, 1};
                } else {
                    // With no surface behind it either, the drop ends at the next update.
                    drop.age = lifetime;
                }
            }
            // Waits until the probes are done, as it reads whatever surface the cursor holds last.
            // A wall skips it, since this would overwrite the axis flag in its span.
            if (read_plane) drop.plane = MORVEK_TRY(plane_of(collision, cursor));
            if (i == 0 && landed) frame.landings.push_back(landing);
            break;
        }
        case State::Wall: {
            const int32_t t = drop.run;
            drop.run = w::add16(drop.run, 1);
            // Offsets are from the drop's position, and both edges stop 100 below the last floor
            // found. The bottom edge moves 16 a frame and the top 4, so the streak lengthens: at
            // size 30 they are -26 and 46 at first, 10 and 190 nine frames later.
            const int32_t limit = w::add32(w::sub32(drop.floor, p.y), 100);
            const int16_t top = w::to_i16(std::min(limit, w::sub32(4 * t + 4, drop.size)));
            const int16_t bottom = w::to_i16(std::min(limit, w::add32(16 * (t + 1), drop.size)));
            const int16_t a = drop.plane.span[0] != 0 ? w::to_i16(drop.size) : int16_t(0);
            const int16_t b = drop.plane.span[0] == 0 ? w::to_i16(drop.size) : int16_t(0);
            const int16_t na = w::neg16(a), nb = w::neg16(b);
            surface::Quad::blood(
                decal(surface::Mark::Splat, kWallImage, p, node, {{{na, top, nb}, {a, top, b}, {na, bottom, nb}, {a, bottom, b}}}),
                shade, frame.quads);
            break;
        }
        case State::Splat:
        case State::Soak: {
            // Taken before the size grows, so a soaking drop shows its new size one frame later.
            const auto corners = MORVEK_TRY(drop.plane.corners(drop.size));
            const bool soak = drop.state == State::Soak;
            if (soak) drop.size = w::add32(drop.size, 10);
            if (soak && remaining > kSoakFrames) break;
            surface::Quad::blood(decal(soak ? surface::Mark::Soak : surface::Mark::Splat, kSplatImage, p, node, corners),
                                 shade, frame.quads);
            break;
        }
        case State::Spread:
            // Drifts on at half its horizontal speed, with no further probes or gravity.
            p.x = w::add32(p.x, drop.velocity.x >> 1);
            p.z = w::add32(p.z, drop.velocity.z >> 1);
            // Below 64 frames the shade is at most 126, so it fits the byte it is narrowed to.
            if (remaining < 64)
                for (const surface::Blend blend : {surface::Blend::Mode2, surface::Blend::Mode3})
                    drop.billboard(kSplatImage, blend, w::to_u8(shade), attachment, view, frame.sprites);
            drop.size = w::add32(drop.size, 30);
            break;
        }
    }
    return alive;
}

Result<bool> Pool::update(std::vector<surface::Quad>& quads) {
    const int16_t prev = age;
    age = w::add16(prev, 1);
    if (prev >= lifetime) return false;
    // Grows from 210 at age 1 to 590 at age 39, then holds 600.
    const int32_t half = age < 40 ? int32_t(age) * 10 + 200 : 600;
    surface::Plane flat;
    // A plane with no extent along either one of its axes is replaced by a default one.
    const surface::Plane& lying = plane.span[0] != 0 && plane.span[1] != 0 ? plane : flat;
    const auto corners = MORVEK_TRY(lying.corners(half));
    // The shade is 128 with 64 frames left and 20 with 10 left.
    surface::Quad::blood(decal(surface::Mark::Pool, kPoolImage, position, node, corners),
                         2 * (int32_t(lifetime) - age), quads);
    return true;
}

}  // namespace morvek_core::morvek2::effects::blood
