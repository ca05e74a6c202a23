/*
 * Fits the camera's points to the collision terrain and supplies the vector lengths and rotations
 * this takes. Camera::clip first lowers the far eye beneath a ceiling over the actor, then walks
 * from the near eye toward the far one and stops short of the first place without floor.
 * avoid_walls pushes a point away from nearby walls, and slope measures the pitch of the floor
 * ahead of the actor. Smaller y is higher throughout. The terrain lookups share the context's
 * cursor, so what is read from it depends on the lookups made before.
 */
#include "core/morvek2/camera/geometry.h"

#include <algorithm>
#include <bit>

#include "assets/wrap.h"
#include "core/camera/camera.h"
#include "core/morvek2/camera.h"
#include "core/morvek2/terrain/terrain.h"

namespace morvek_core::morvek2::camera {

namespace w = morvek_assets::wrap;
using terrain::Lookup;

namespace {

// The square-root table read with the sum unsigned: the exponent from the
// leading zeros, the mantissa window of the table's entries 320..511.
int32_t table_root(uint32_t n, const math::Math& math) {
    // Zero has 32 leading zeros, which would make the final shift count negative, so it leaves
    // here.
    if (n == 0) return 0;
    const int zeros = std::countl_zero(n);
    // An even shift scales n by a power of four, whose root is a power of two that the last shift
    // puts back. For n = 10000 there are 18 zeros, the window is 10000 >> 6 = 156, the entry is
    // number 412, and the result is that entry times 64 over 4096.
    const int even = zeros & ~1;
    const uint32_t window = even >= 24 ? n << (even - 24) : n >> (24 - even);
    const int32_t entry = math.tables().square_root[size_t(256 + window)];
    return w::div32(w::shl32(entry, unsigned(15 - zeros / 2)), 4096);
}

bool within_short(int32_t c) { return c >= -32767 && c <= 32767; }

uint32_t squares(const Vector3<int32_t>& v) {
    // Three squares of 32767 add up to 3221028867, which fits 32 bits only when unsigned.
    return uint32_t(w::mul32(v.x, v.x)) + uint32_t(w::mul32(v.y, v.y)) + uint32_t(w::mul32(v.z, v.z));
}

Vector3<int32_t> widen(const Vector3<int16_t>& v) { return {v.x, v.y, v.z}; }

Vector3<int32_t> scaled(const Vector3<int32_t>& v, int32_t k) {
    return {w::mul32(v.x, k), w::mul32(v.y, k), w::mul32(v.z, k)};
}

// Ceiling probes of the overhead rule; the long sequences probe higher.
int overhead_probes(uint16_t sequence) {
    return sequence == 58 || sequence == 94 || sequence == 96 || sequence == 189 ? 31 : 21;
}

// The sequences whose eye keeps 2500 below a ceiling over a high floor: the
// floor's height limit in tenths, none elsewhere.
std::optional<int32_t> high_floor_limit(uint16_t sequence) {
    if (sequence == 58) return -600;
    if (sequence == 94 || sequence == 96) return -2500;
    return std::nullopt;
}

// The overhead rule: the eye stays below the first ceiling over the start.
Status keep_below_ceiling(int16_t mode, const Vector3<int32_t>& start, int32_t a, int32_t ground, Vector3<int32_t>& far,
                          const Context& context) {
    const uint16_t ceiling = mode == 13 ? 0x300 : 0x100;
    const int probes = overhead_probes(context.sequence);
    for (int k = 0; k < probes; ++k) {
        // Probes climb in steps of 200, up to 4000 or 6000 over the start. A floor at or below the
        // ground is passed over, and the attributes tested are those of the lookup just made.
        const Vector3<int32_t> probe{start.x, w::sub32(w::sub32(a, 10), 200 * k), start.z};
        const auto floor = MORVEK_TRY(terrain::level(context.collision, context.cursor, probe, Lookup::Fresh));
        const bool counts = !floor || *floor < ground;
        if (!counts || !(context.cursor.attributes & ceiling)) continue;
        int32_t below = 1000;
        const auto limit = high_floor_limit(context.sequence);
        if (mode != 13 && limit && context.cursor.previous) {
            const auto* surface = terrain::surface(context.collision, *context.cursor.previous);
            if (surface && surface->y < *limit) below = 2500;
        }
        // The larger y is the lower one, so this can only bring the eye down. With a = 0 and a
        // ceiling found at k = 10, the limit is -2000 + 1000 = -1000: an eye at -3000 drops to
        // -1000, one at -500 stays.
        far.y = std::max(far.y, w::add32(w::sub32(a, 200 * k), below));
        break;
    }
    return {};
}

}  // namespace

int32_t length(const Vector3<int32_t>& v, const math::Math& math) {
    if (within_short(v.x) && within_short(v.y) && within_short(v.z)) return table_root(squares(v), math);
    // One long component shrinks all three, and the result is then a multiple of 256.
    const Vector3<int32_t> reduced{v.x >> 8, v.y >> 8, v.z >> 8};
    return w::mul32(table_root(squares(reduced), math), 256);
}

Vector3<int16_t> rotate(const Vector3<int16_t>& v, const Vector3<int16_t>& angles, const math::Math& math) {
    return ::morvek_core::camera::rotate_short(math, angles, v);
}

Result<Clipped> Camera::clip(int16_t mode, Vector3<int32_t>& start, Vector3<int32_t>& near, Vector3<int32_t>& far,
                             const Context& context) {
    // The ground under the start, 10 higher.
    const int32_t a = start.y;
    start.y = w::sub32(a, 10);
    const auto ground = MORVEK_TRY(terrain::level(context.collision, context.cursor, start, Lookup::Fresh));

    // The ceiling above it.
    if (ground) MORVEK_TRY(keep_below_ceiling(mode, start, a, *ground, far, context));

    // The walk from just before the near point toward the far one.
    const Vector3<int16_t> step{int16_t(w::to_i16(w::sub32(far.x, near.x)) >> 5),
                                int16_t(w::to_i16(w::sub32(far.y, near.y)) >> 5),
                                int16_t(w::to_i16(w::sub32(far.z, near.z)) >> 5)};
    const Vector3<int32_t> s = widen(step);
    near.x = w::sub32(near.x, s.x);
    if (mode != 15) near.y = w::sub32(near.y, s.y);
    near.z = w::sub32(near.z, s.z);
    start = near;
    constexpr int kSamples = 34;
    int blocked = -1;
    for (int k = 0; k < kSamples; ++k) {
        if (!MORVEK_TRY(terrain::level(context.collision, context.cursor, start, Lookup::Fresh))) {
            blocked = k;
            break;
        }
        start = plus(start, s);
    }

    // Clear all the way.
    if (blocked < 0) return Clipped{4096, far};

    // Back from the block by about 400 across and 200 up.
    const Vector3<int32_t> q = start;
    // The floor of 1 avoids a division by zero when near and far coincide. Whole steps are taken
    // back: a length of 100 gives 4 across and 2 up, one of 300 gives 1 and 0.
    const int32_t n = std::max(1, length(s, context.math));
    const int32_t whole = std::max(1, length(scaled(s, 32), context.math));
    const int32_t across = 400 / n;
    const int32_t up = 200 / n;
    const Vector3<int32_t> point{w::sub32(q.x, w::mul32(s.x, across)), w::sub32(q.y, w::mul32(s.y, up)),
                                 w::sub32(q.z, w::mul32(s.z, across))};
    // This is near minus the chosen point; the sign vanishes in the length. With steps of 100
    // along x and the block at sample 11, the gap is 400 - 1100 = -700, and 700 * 4096 / 3200
    // returns 896.
    const Vector3<int32_t> gap{w::sub32(w::add32(near.x, w::mul32(across, s.x)), q.x),
                               w::sub32(w::add32(near.y, w::mul32(up, s.y)), q.y),
                               w::sub32(w::add32(near.z, w::mul32(across, s.z)), q.z)};
    const uint32_t reach = uint32_t(length(gap, context.math)) * 4096u;
    return Clipped{int32_t(w::divu32(reach, uint32_t(whole))), point};
}

namespace geometry {

Status avoid_walls(Vector3<int32_t>& point, int32_t radius, const Context& context) {
    constexpr int16_t kCount = 12;
    const math::Math& math = context.math;
    auto walk = [&](int16_t x, int16_t z) -> Result<std::optional<Vector3<int32_t>>> {
        // Each walk gets its own copy, so all of them start from the unmoved point.
        Vector3<int32_t> from = point;
        return terrain::traverse(context.collision, context.cursor, from, {x, 0, z}, kCount, math);
    };

    // The four sides: -z, -x, +z, +x.
    const int32_t r = w::add32(radius, 200);
    uint32_t mask = 0;
    if (const auto hit = MORVEK_TRY(walk(0, -200)); hit && w::sub32(point.z, hit->z) <= r) mask |= 1;
    if (const auto hit = MORVEK_TRY(walk(-200, 0)); hit && w::sub32(point.x, hit->x) <= r) mask |= 2;
    if (const auto hit = MORVEK_TRY(walk(0, 200)); hit && w::sub32(hit->z, point.z) <= r) mask |= 4;
    if (const auto hit = MORVEK_TRY(walk(200, 0)); hit && w::sub32(hit->x, point.x) <= r) mask |= 8;

    // No side, two opposite sides or all: the corners decide.
    if (mask == 0 || mask == 5 || mask == 10 || mask == 15) {
        const int32_t t = radius <= 500 ? 600 : 1000;
        struct Corner {
            int16_t x, z;
            uint32_t sides;
        };
        constexpr Corner kCorners[] = {{-200, -200, 3}, {-200, 200, 6}, {200, -200, 9}, {200, 200, 12}};
        for (const Corner& corner : kCorners) {
            const auto hit = MORVEK_TRY(walk(corner.x, corner.z));
            if (!hit) continue;
            const int32_t dx = corner.x < 0 ? w::sub32(point.x, hit->x) : w::sub32(hit->x, point.x);
            const int32_t dz = corner.z < 0 ? w::sub32(point.z, hit->z) : w::sub32(hit->z, point.z);
            // A corner is ignored only if it is beyond t on both axes. With radius 500, a hit 650
            // away in x and 400 in z still adds both its sides.
            if (dx > t && dz > t) continue;
            mask |= corner.sides;
        }
    }

    // The push.
    const auto& push = context.tables.wall_push(mask);
    point.x = w::add32(point.x, w::mul32(radius, push[0]));
    point.z = w::add32(point.z, w::mul32(radius, push[1]));
    return {};
}

Result<int16_t> slope(const Focus& actor, const Context& context) {
    // Cleared before both lookups, so neither starts from a surface left by an earlier one.
    context.cursor.current.reset();
    const auto first = MORVEK_TRY(terrain::level(context.collision, context.cursor, actor.position, Lookup::Relative));
    if (!first) return int16_t{0};
    const auto [sine, cosine] = context.math.pair(actor.angles.y);
    // Forward is minus sine and minus cosine. With sines in 4096ths a sixteenth is 256 at most,
    // the same run that atan2 gets below.
    const Vector3<int32_t> ahead{w::sub32(actor.position.x, sine / 16), actor.position.y,
                                 w::sub32(actor.position.z, cosine / 16)};
    context.cursor.current.reset();
    const auto second = MORVEK_TRY(terrain::level(context.collision, context.cursor, ahead, Lookup::Relative));
    if (!second) return int16_t{0};
    const int32_t rise = w::sub32(*second, *first);
    // A climb of 700 or more counts as level; a drop has no such cut-off and is only clamped.
    if (rise < -699) return int16_t{0};
    const int16_t pitch = MORVEK_TRY(context.math.atan2(rise, 256));
    return std::clamp<int16_t>(pitch, -341, 341);
}

}  // namespace geometry

}  // namespace morvek_core::morvek2::camera
