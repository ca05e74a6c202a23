/*
 * Finds the height that holds a cut part clear of uneven ground: each vertex is posed, the ground
 * under it is looked up, and the vertex that needs the part highest decides.
 */
#include "core/actor/death/dismemberment.h"

#include <algorithm>

#include "assets/stage/mission_assets.h"
#include "assets/wrap.h"
#include "core/actor/context.h"
#include "core/terrain.h"

namespace morvek_core::actor::death::dismemberment {

namespace wrap = morvek_assets::wrap;

morvek_assets::Result<std::optional<int32_t>> supported_height(Context& ctx, int16_t kind, size_t part,
                                                               const math::Matrix& pose) {
    const auto& bodies = ctx.assets.character_models();
    const auto body = bodies.find(kind);
    if (body == bodies.end() || part >= body->second.size()) return std::optional<int32_t>();
    std::optional<int32_t> best;
    for (const auto& geometry : body->second[part].geometry) {
        for (const auto& v : geometry.vertices) {
            const math::Vector3<int32_t> at = pose.transform({v[0], v[1], v[2]});
            const int32_t level = MORVEK_TRY(terrain::level(ctx.assets.terrain, ctx.terrain, at, 0));
            if (level == terrain::kNoFloor) continue;
            const int32_t turned = wrap::sub32(at.y, pose.translation.y);
            // Y grows downward, so the 2 is subtracted and the smallest candidate wins. With
            // ground at 500 and a vertex turned 120 below the origin, the part rests at 378 and
            // that vertex at 498.
            const int32_t candidate = wrap::sub32(wrap::sub32(level, turned), 2);
            best = best ? std::min(*best, candidate) : candidate;
        }
    }
    return best;
}

}  // namespace morvek_core::actor::death::dismemberment
