// The mark an actor leaves on the ground each update: a ring on water it
// wades through, flames and harm on burning ground, or else its shadow,
// tilted on a slope and smaller the higher the actor is.
#include "assets/stage/mission_assets.h"
#include "assets/wrap.h"
#include "core/actor/actor.h"
#include "core/actor/context.h"

namespace morvek_core::actor {

using morvek_assets::fail;
using state::State;
namespace wrap = morvek_assets::wrap;

namespace {

constexpr uint16_t kWading = 0x0008;
constexpr uint16_t kBurning = 0x0100;
constexpr int16_t kRingScale = 0x2000;
constexpr uint8_t kRingDuration = 4;

}  // namespace

// The checks run in a fixed order and each branch returns, so water wins over fire and an actor on
// either casts no shadow.
Status Actor::shadow(Context& ctx, items::Items& items, roster::Roster& roster, uint32_t clock) {
    const Vector3<int32_t> w = MORVEK_TRY(ctx.scene.world(MORVEK_TRY(part(0)))).translation;
    // Negative y is up, so a level below w.y in value lies above the body's origin. Setting the
    // bit here makes the wading test that follows also catch actors over no floor.
    if (map.level == terrain::kNoFloor || map.level < w.y) map.attributes |= kWading;

    if (map.attributes & kWading) {
        const uint16_t a = code(motion.action);
        const bool moving = velocity[0] != 0 || velocity[1] != 0 || a == 0x0804 || a == 0x0710;
        if (!moving || !(clock & 1) || map.height != 0) return {};
        // Both draws come after the early return, so the random sequence advances only when a ring
        // is made, x first and then z.
        const int32_t r1 = ctx.random.next();
        const int32_t r2 = ctx.random.next();
        const bool swimming = status == State::Swim;
        // The spread is centred by an offset of half its width: a draw of 250 while not swimming
        // gives 250 % 200 - 100 = -50.
        const int32_t m = swimming ? 600 : 200;
        const int32_t o = swimming ? -300 : -100;
        const Vector3<int32_t> at{wrap::add32(wrap::add32(w.x, o), r1 % m),
                                  swimming ? wrap::add32(map.level, 100) : map.level,
                                  wrap::add32(wrap::add32(w.z, o), r2 % m)};
        ctx.effects.splash(at, kRingScale, kRingScale, kRingDuration);
        return {};
    }

    if (map.attributes & kBurning) {
        if (map.height != 0) return {};
        // Due at clock 1, 65, 129, while the damage falls on multiples of 16, so the two never
        // share an update.
        if ((clock & 63) == 1) {
            const Vector3<int32_t> r = MORVEK_TRY(ctx.scene.world(root_model)).translation;
            const Vector3<int32_t> from{r.x, wrap::sub32(r.y, 100), r.z};
            const Vector3<int32_t> to{wrap::add32(r.x, velocity[0]), wrap::sub32(r.y, 115),
                                      wrap::add32(r.z, velocity[2])};
            roster::Actors actors{roster, this};
            MORVEK_TRY(items.request_napalm(id, from, to, uint8_t(clock), actors, ctx));
        }
        if ((clock & 15) == 0) MORVEK_TRY(damage_flash(ctx));
        return {};
    }

    const auto& bodies = ctx.assets.character_models();
    const auto body = bodies.find(mesh_kind);
    if (body == bodies.end() || body->second.empty()) return fail("Missing actor model");
    const int32_t waist_y = body->second.front().offset[1];
    std::array<int16_t, 3> tilt{};
    // Zero means flat ground and keeps the tilt at zero; the mask keeps the table index within 0
    // to 15.
    if (map.higher != 0) tilt = {256, ctx.directions.angles[map.higher & 0x0F], 0};
    // With waist_y -150 the size is 600 at height 0 and 500 at height 200.
    const int32_t size = wrap::neg32(wrap::add32(map.height >> 1, wrap::mul32(4, waist_y)));
    ctx.effects.shadows.push_back({root_model, {w.x, map.level, w.z}, tilt, size});
    return {};
}

}  // namespace morvek_core::actor
