/*
 * Decides which actors can lose parts and supplies the motion steps for a severed part: falling,
 * bouncing, sliding, turning a head and finding the height at which it rests. The steps share the
 * Part's velocity, rotation and moving flag; bounce clears that flag, which switches turn_head
 * from tumbling to a final pose. Y grows downward, so gravity is positive and a smaller y is
 * higher.
 */
#include "core/morvek2/dismemberment.h"

#include <algorithm>
#include <cstdlib>

#include "assets/wrap.h"
#include "core/morvek2/terrain/terrain.h"

namespace morvek_core::morvek2::dismemberment {

namespace w = morvek_assets::wrap;
using game::dismemberment::HeadRest;
using game::dismemberment::Part;

inline constexpr int16_t kUncuttableKind = 26;
inline constexpr int16_t kSlopePush = -50;
inline constexpr int16_t kLyingPitch = 1024;
inline constexpr int16_t kStopSpeed = 19;
inline constexpr int16_t kGravity = 20;
inline constexpr int16_t kSideways = 1024;

bool severable(const game::dismemberment::Settings& settings, bool player, int16_t kind) {
    if (player) return settings.player;
    // The group is bits 4 to 7. Kind 26 is 0x1A, group 1, so it would pass the range test without
    // its own exclusion.
    const int32_t group = (kind >> 4) & 0xF;
    return settings.enabled && kind != kUncuttableKind && group >= 1 && group <= 6;
}

void slide(Part& part, const std::array<int16_t, 2>& slope) {
    if (slope[0] != 0 || slope[1] != 0) {
        // A slope replaces the horizontal velocity instead of adding to it; a component beyond 655
        // either way leaves the 16-bit range.
        part.velocity[0] = w::to_i16(int32_t(slope[0]) * kSlopePush);
        part.velocity[2] = w::to_i16(int32_t(slope[1]) * kSlopePush);
    } else {
        part.velocity[0] = int16_t(part.velocity[0] / 2);
        part.velocity[2] = int16_t(part.velocity[2] / 2);
    }
    if (part.index != kHead) part.rotation[0] = kLyingPitch;
}

bool bounce(Part& part) {
    // Landing at 40 gives -20 and the part keeps moving; landing at 39 gives -19, which ends the
    // motion and returns true.
    part.velocity[1] = w::to_i16(-(int32_t(part.velocity[1]) / 2));
    if (std::abs(int32_t(part.velocity[1])) > kStopSpeed) return false;
    part.moving = false;
    return true;
}

void fall(Part& part) { part.velocity[1] = w::add16(part.velocity[1], kGravity); }

void turn_head(Part& part, HeadRest rest, size_t root) {
    if (part.index != kHead) return;
    if (part.moving) {
        part.rotation[0] = w::add16(part.rotation[0], w::to_i16(std::abs(int32_t(part.velocity[1]))));
        return;
    }
    if (rest == HeadRest::Varied) {
        constexpr std::array<HeadRest, 3> kVaried = {HeadRest::FaceUp, HeadRest::Left, HeadRest::Right};
        // Root 7 gives 7 % 3 = 1, so Left; the same root gets the same pose on each call.
        rest = kVaried[root % 3];
    }
    switch (rest) {
        case HeadRest::FaceUp:
            part.rotation[0] = -kSideways;
            part.rotation[2] = 0;
            break;
        case HeadRest::Left:
            part.rotation[0] = 0;
            part.rotation[2] = -kSideways;
            break;
        case HeadRest::Right:
            part.rotation[0] = 0;
            part.rotation[2] = kSideways;
            break;
        case HeadRest::Tumble:
        case HeadRest::Varied:
            break;
    }
}

int32_t resting_height(int32_t y, std::optional<int32_t> floor, bool moving) {
    // With the floor at 100, a moving part at 80 stays there, while one at 120, or a resting one
    // at 80, goes to 100.
    if (!floor || (moving && y < *floor)) return y;
    return *floor;
}

// How far above a vertex ground still counts, and the gap left under the part.
inline constexpr int32_t kHighestGround = -1000;
inline constexpr int32_t kProbeLift = 1500;
inline constexpr int32_t kRestGap = 2;

morvek_assets::Result<std::optional<int32_t>> supported_height(
    std::span<const morvek_assets::model::Geometry> geometry, const math::Matrix& transform,
    const morvek_assets::morvek2::collision::Collision& collision, terrain::Cursor& cursor) {
    const auto row = [&](size_t r, const morvek_assets::model::Short3& v) {
        int64_t sum = 0;
        for (size_t c = 0; c < 3; ++c)
            sum = w::add64(sum, int64_t(transform.rotation[r][c]) * int64_t(v[c]));
        return w::add32(w::to_i32(w::sar64(sum, 12)), transform.translation[r]);
    };
    std::optional<int32_t> best;
    for (const morvek_assets::model::Geometry& mesh : geometry) {
        for (const morvek_assets::model::Short3& v : mesh.vertices) {
            const math::Vector3<int32_t> p{row(0, v), row(1, v), row(2, v)};
            // The probe starts above the vertex, with y cut to a multiple of ten: 1234 becomes
            // 1230 - 1500 = -270.
            const math::Vector3<int32_t> probe{p.x, w::sub32(w::mul32(p.y / 10, 10), kProbeLift), p.z};
            const std::optional<int32_t> level =
                MORVEK_TRY(terrain::level(collision, cursor, probe, terrain::Lookup::Fresh));
            if (!level) continue;
            const int32_t gap = w::sub32(*level, p.y);
            if (gap < kHighestGround) continue;
            if (terrain::surface_class(cursor.attributes) == terrain::kNotFloorClass) continue;
            // Moves the whole part by this vertex's gap: origin 500, vertex 560 and ground 600
            // give 500 + 40 - 2 = 538. The smallest candidate wins, so the vertex needing the
            // highest position carries the part.
            const int32_t candidate = w::sub32(w::add32(gap, transform.translation.y), kRestGap);
            best = best ? std::min(*best, candidate) : candidate;
        }
    }
    return best;
}

}  // namespace morvek_core::morvek2::dismemberment
