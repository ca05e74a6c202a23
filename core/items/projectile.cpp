/*
 * Picks the point a shot flies to, and turns an item's rotation into the frame of a parent. For a
 * shot, the terrain is probed first, and the distance to where that ray ends becomes the limit a
 * living actor must beat to be chosen instead. For a parent, its rotation is inverted in integers
 * where 4096 stands for 1.0, and the inverse is composed with the item's rotation. The two jobs
 * share no state.
 */
#include "core/items/projectile.h"

#include <cstdlib>

#include "assets/wrap.h"
#include "core/actor/context.h"
#include "core/roster/roster.h"
#include "core/terrain.h"

namespace morvek_core::items::projectile {

namespace w = morvek_assets::wrap;
using math::Vector3;
using morvek_assets::Result;

namespace {

constexpr int32_t kReach = 17000;
constexpr int64_t kNearest = 100;
constexpr int64_t kAcross = 500;
constexpr int64_t kUpDown = 1000;

// Every intermediate of the console's inverse is a 16-bit register value.
int32_t s16(int32_t v) { return w::to_i16(v); }
int32_t quot(int32_t a, int32_t b) { return s16(w::div32(a, b)); }
// Product of two numbers in 4096 scale: 2048 times 2048 gives 1024, which is 0.5 times 0.5.
int32_t scaled(int32_t a, int32_t b) { return quot(w::mul32(a, b), 4096); }

}  // namespace

Result<Target> target(size_t shooter, const Vector3<int16_t>& angles, const Vector3<int32_t>& origin,
                      roster::Actors& actors, actor::Context& ctx) {
    const math::Matrix r{ctx.math.rotate_yxz(angles), {}};
    const Vector3<int32_t> ahead = r.apply_large({0, 0, -kReach});
    const Vector3<int32_t> end{w::add32(origin.x, ahead.x), w::add32(origin.y, ahead.y),
                               w::add32(origin.z, ahead.z)};
    const terrain::GroundRay ray =
        MORVEK_TRY(terrain::ground_ray(ctx.assets.terrain, ctx.terrain, ctx.math, origin, end, 0));
    int64_t best = ctx.math.vector_distance(minus(ray.last, origin));
    Target out{std::nullopt, ray.last};
    const Vector3<int16_t> back{w::neg16(angles.x), w::neg16(angles.y), w::neg16(angles.z)};
    const math::Matrix q{ctx.math.rotate_xyz(back), {}};
    for (const size_t id : actors.roster.live) {
        const actor::Actor* a = actors.get(id);
        // Only a damaged stored actor lacks parts; it cannot be aimed at.
        if (!a || a->models.empty()) continue;
        // Looked up before the shooter and the dead are skipped, so a failed lookup for one of
        // them also ends the search with an error.
        const Vector3<int32_t> at = MORVEK_TRY(ctx.scene.world(a->models[0])).translation;
        if (id == shooter || a->health <= 0) continue;
        const Vector3<int32_t> local = q.apply_large(minus(at, origin));
        // Ahead is negative z in the shot's frame. With the limit at 6000, a local offset of (300,
        // -200, -2500) gives forward 2500 and is taken; the next actor must then be strictly
        // nearer than 2500, so a tie keeps the earlier one. The 64-bit type keeps negation from
        // overflowing.
        const int64_t forward = -int64_t(local.z);
        if (forward > kNearest && std::llabs(local.x) < kAcross && std::llabs(local.y) < kUpDown &&
            forward < best) {
            out.actor = id;
            best = forward;
            out.aim = at;
        }
    }
    return out;
}

void arrange_local(math::Matrix& item, const math::Matrix& parent) {
    const auto& p = parent.rotation;
    // Elimination splits the parent into a lower factor with pivots e, l and t and a unit upper
    // factor holding g, f and o. A zero pivot is replaced by 4096 so that the divisions stay
    // defined.
    const int32_t e = p[0][0] == 0 ? 4096 : p[0][0];
    const int32_t g = quot(w::mul32(p[0][1], 4096), e);
    const int32_t f = quot(w::mul32(p[0][2], 4096), e);
    const int32_t p11 = s16(p[1][1] - scaled(g, p[1][0]));
    const int32_t p12 = s16(p[1][2] - scaled(f, p[1][0]));
    const int32_t p21 = s16(p[2][1] - scaled(g, p[2][0]));
    const int32_t p22 = s16(p[2][2] - scaled(f, p[2][0]));
    const int32_t l = p11 == 0 ? 4096 : p11;
    const int32_t o = quot(w::mul32(p12, 4096), l);
    const int32_t p22b = s16(p22 - scaled(o, p21));
    const int32_t t = p22b == 0 ? 4096 : p22b;
    // The determinant is the product of the pivots: 4096, 4096 and 3000 give 3000, which passes.
    // The item has not been written yet, so returning here leaves it whole.
    const int32_t det = w::div32(w::mul32(w::div32(w::mul32(l, e), 4096), t), 4096);
    if (det < 2048 || det > 4096) return;
    // These three are the entries below the diagonal of the lower factor's inverse.
    const int32_t wv = quot(w::mul32(quot(w::mul32(-p21, 4096), l), 4096), t);
    const int32_t a = quot(w::mul32(quot(w::mul32(-int32_t(p[1][0]), 4096), e), 4096), l);
    const int32_t b =
        quot(w::mul32(s16(quot(w::mul32(-int32_t(p[2][0]), 4096), e) - scaled(p21, a)), 4096), t);
    const int32_t big = s16(f - scaled(o, g));
    math::Matrix m;
    // 16777216 is 4096 squared, so dividing it by a pivot gives the reciprocal in the same scale:
    // 2048 gives 8192, or 2.0.
    m.rotation[0][0] = w::to_i16(s16(quot(16777216, e) - scaled(a, g)) - scaled(big, b));
    m.rotation[0][1] = w::to_i16(quot(w::mul32(-g, 4096), l) - scaled(wv, big));
    m.rotation[0][2] = w::to_i16(quot(w::mul32(-big, 4096), t));
    m.rotation[1][0] = w::to_i16(a - scaled(b, o));
    m.rotation[1][1] = w::to_i16(quot(16777216, l) - scaled(wv, o));
    m.rotation[1][2] = w::to_i16(quot(w::mul32(-o, 4096), t));
    m.rotation[2][0] = w::to_i16(b);
    m.rotation[2][1] = w::to_i16(wv);
    m.rotation[2][2] = w::to_i16(quot(16777216, t));
    item.rotation = math::Matrix::compose(m, item).rotation;
}

}  // namespace morvek_core::items::projectile
