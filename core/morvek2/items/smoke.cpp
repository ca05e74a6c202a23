/*
 * Handles smoke that is either thrown or placed already burst. Thrown smoke has age 0 and moves
 * through bomb::fly() until that reports a burst; place() skips this by starting at age 1 on the
 * ground it finds. From then on advance() follows a timetable keyed to the age: a sound, a few
 * puffs, then a widening collider. Submerged smoke only ages and is shown.
 */
#include "core/morvek2/items/smoke.h"

#include "assets/wrap.h"
#include "core/morvek2/items/bomb.h"
#include "core/morvek2/items/placement.h"
#include "core/morvek2/terrain/terrain.h"
#include "core/morvek2/world/item_effects.h"

namespace morvek_core::morvek2::items::smoke {

namespace w = morvek_assets::wrap;
using morvek_assets::fail;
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
    // The sine and cosine are scaled so that 4096 is one, which makes the offset -3 * 4096 >> 3 =
    // -1536 along a full axis.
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
    // The water test reads the cursor after the lookups it was passed to, so it must stay below
    // them. Velocity and speed are zero because the smoke does not fly.
    smoke.flight = {at, {}, flight::kThrowGravity, 0, *ground, (cursor.attributes & kWaterKinds) == kWaterKind};
    return std::optional<Smoke>{smoke};
}

namespace {
constexpr int32_t kSmokeLife = 80;
constexpr int32_t kPuffsBefore = 50;  // the low puff at 8 and 40
constexpr int32_t kLowPuff = 8;
constexpr uint8_t kLowPuffKind = 2;
constexpr int32_t kLowPuffHeight = 600;
constexpr int32_t kHighPuff = 16;
constexpr uint8_t kHighPuffKind = 1;
constexpr int32_t kHighPuffHeight = 1500;
constexpr int32_t kGrown = 65;       // nothing more from here
constexpr int32_t kGrowthFrom = 32;  // grows after this
constexpr int32_t kGrowth = 64;
constexpr int32_t kGrowthStart = 800;
constexpr int16_t kCloudHeight = 4000;
constexpr int32_t kBurstSoundAge = 6;
constexpr uint8_t kBurstSound = 52;
constexpr uint16_t kRestingFlags = 0x500A;

// Heights grow downwards, so raising a point subtracts from y.
Vector3<int32_t> raised(const Vector3<int32_t>& p, int32_t by) { return {p.x, w::sub32(p.y, by), p.z}; }
}  // namespace

Result<bool> Smoke::advance(size_t model, ItemContext& context, world::items::ItemEffects& effects,
                            random::Random& random) {
    namespace effect = world::items::effect;
    if (age != 0) {
        // Burst.
        MORVEK_TRY(show(context.models, model, transform));
        // The age goes up before it is tested, so the first burst update works with n = 2, and n =
        // 80 is the last that keeps the smoke.
        age = w::add32(age, 1);
        const int32_t n = age;
        if (n > kSmokeLife) return false;
        if (flight.submerged) return true;
        // A puff does not end the update: at n = 40 the smoke puffs and then still reaches the
        // growth below.
        if (n < kPuffsBefore && (n & 0x1F) == kLowPuff) {
            MORVEK_TRY(effects.emit(effect::Smoke{kLowPuffKind, raised(flight.position, kLowPuffHeight)}, random));
        } else if (n == kHighPuff) {
            MORVEK_TRY(effects.emit(effect::Smoke{kHighPuffKind, raised(flight.position, kHighPuffHeight)}, random));
        } else if (n >= kGrown) {
            return true;
        }
        if (n > kGrowthFrom) {
            collision::Slot* own = context.collision.get_mut(model);
            if (own == nullptr) return fail("Missing Morvek 2 smoke collider");
            // The width is 64 * 33 - 800 = 1312 at n = 33 and 3296 at n = 64. From 65 the branch
            // above returns first, so the collider keeps its last size.
            const int16_t width = w::to_i16(w::sub32(w::mul32(kGrowth, n), kGrowthStart));
            own->size = {width, kCloudHeight, width};
            return true;
        }
        if (n == kBurstSoundAge) MORVEK_TRY(effects.emit(effect::Sound{kBurstSound, flight.position}, random));
        return true;
    }
    // Thrown.
    const bomb::Throw thrown = MORVEK_TRY(
        bomb::fly(flight, model, kRestingFlags, "Missing Morvek 2 smoke collider", context, effects, random));
    if (!thrown.alive) return false;
    if (thrown.burst) age = 1;
    transform.translation = flight.position;
    MORVEK_TRY(show(context.models, model, transform));
    return true;
}

}  // namespace morvek_core::morvek2::items::smoke
