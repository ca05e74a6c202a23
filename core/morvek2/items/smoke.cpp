#include "core/morvek2/items/smoke.h"

#include "assets/wrap.h"
#include "core/morvek2/items/pending_steps.h"
#include "core/morvek2/items/placement.h"
#include "core/morvek2/terrain/terrain.h"

namespace morvek_core::morvek2::items::smoke {

namespace w = morvek_assets::wrap;
using morvek_assets::Result;
using morvek2::terrain::Lookup;

namespace {
constexpr uint16_t kWaterKinds = 0x0E00;  // water of kind 0x200 or 0x300 reads 0x200 here
constexpr uint16_t kWaterKind = 0x0200;
}  // namespace

Result<std::optional<Smoke>> Smoke::place(uint64_t owner, int16_t yaw, const Vector3<int32_t>& point,
                                          const morvek_assets::morvek2::collision::Collision& terrain,
                                          morvek2::terrain::Cursor& cursor, const math::Math& math) {
    const auto [s, c] = math.pair(yaw);
    Vector3<int32_t> at{w::add32(point.x, w::mul32(-3, s) >> 3), point.y, w::add32(point.z, w::mul32(-3, c) >> 3)};
    std::optional<int32_t> ground = MORVEK_TRY(morvek2::terrain::level(terrain, cursor, at, Lookup::Cached));
    if (!ground) {
        ground = MORVEK_TRY(morvek2::terrain::level(terrain, cursor, point, Lookup::Cached));
        if (!ground) return std::optional<Smoke>{};
        at = point;
    }
    at.y = *ground;
    Smoke smoke;
    smoke.owner = owner;
    smoke.transform = upright(at);
    smoke.age = 1;
    smoke.flight = {at, {}, flight::kThrowGravity, 0, *ground, (cursor.attributes & kWaterKinds) == kWaterKind};
    return std::optional<Smoke>{smoke};
}

Result<bool> Smoke::advance(size_t, ItemContext&, world::items::ItemEffects&, random::Random&) {
    return step_not_built(variant_name);
}

}  // namespace morvek_core::morvek2::items::smoke
