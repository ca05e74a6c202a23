/*
 * Runs a breath that emits bursts of blasts on a timer, and the blasts that swell and end.
 * Breath::begin fixes the spot once; Breath::advance then emits around it, turning with the yaw
 * handed to each call. Blast::advance keeps its own age and fails unless its model has a collider.
 */
#include "core/morvek2/items/fire.h"

#include <array>

#include "assets/wrap.h"
#include "core/morvek2/items/flight.h"
#include "core/morvek2/world/item_effects.h"

namespace morvek_core::morvek2::items::fire {

namespace w = morvek_assets::wrap;
namespace effect = world::items::effect;
using morvek_assets::fail;
using morvek_assets::Result;

namespace {

constexpr int32_t kLastBurst = 15;
constexpr int16_t kFlank = 682;  // 60 degrees
constexpr uint8_t kBreathSound = 51;
constexpr int16_t kBlastGrowth = 512;
constexpr int32_t kBlastUpdates = 4;

}  // namespace

Result<Breath> Breath::begin(uint64_t owner, const Vector3<int32_t>& position, int16_t yaw,
                             const morvek_assets::morvek2::collision::Collision& terrain,
                             morvek2::terrain::Cursor& cursor, const math::Math& math) {
    Vector3<int32_t> point = position;
    // Changes point in place, so the returned copy is not needed; y is now the floor height.
    MORVEK_TRY(surface_ahead(point, yaw, terrain, cursor, math));
    Breath b;
    b.owner = owner;
    b.position = point;
    b.floor = point.y;
    return b;
}

Result<bool> Breath::advance(int16_t yaw, const math::Math& math, world::items::ItemEffects& effects,
                             random::Random& random) {
    const int32_t a = age;
    age = w::add32(a, 1);
    // Tests the age before the increment: the call that reaches 16 still returns true, the next
    // one false.
    if (a > kLastBurst) return false;
    if ((age & 3) != 3) return true;
    // Larger y is lower: the four bursts sit at +1024, 0, -1024 and -2048 from position.y.
    const int32_t height = w::sub32(w::add32(position.y, 1024), w::mul32(256, age & ~3));
    const std::array<int16_t, 3> angles{yaw, w::sub16(yaw, kFlank), w::add16(yaw, kFlank)};
    for (const int16_t angle : angles) {
        const auto [s, c] = math.pair(angle);
        const Vector3<int32_t> at{w::add32(position.x, w::neg32(s) >> 1), height,
                                  w::add32(position.z, w::neg32(c) >> 1)};
        MORVEK_TRY(effects.emit(effect::Blast{at, size_t(owner)}, random));
    }
    if (age == 3) MORVEK_TRY(effects.emit(effect::Sound{kBreathSound, position}, random));
    return true;
}

Result<bool> Blast::advance(size_t model, collision::Collision& collision) {
    collision::Slot* slot = collision.get_mut(model);
    if (slot == nullptr) return fail("Missing Morvek 2 fire-blast collider");
    age = w::add32(age, 1);
    // Sizes run 512, 1024, 1536 and 2048, the last set on the call that returns false.
    const int16_t size = w::mul16(kBlastGrowth, w::to_i16(age));
    slot->size = {size, size, size};
    return age < kBlastUpdates;
}

}  // namespace morvek_core::morvek2::items::fire
