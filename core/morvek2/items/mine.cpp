/*
 * Sets a mine on dry ground ahead of a thrower, then runs it one update at a time. The age counter
 * splits its life: at zero it waits for a contact that sets it off, and from one on it enlarges
 * its collider until it expires. Both stages first reseat the mine on its ground and refresh its
 * model, and the returned bool tells whether the mine stays.
 */
#include "core/morvek2/items/mine.h"

#include "assets/wrap.h"
#include "core/morvek2/items/placement.h"

namespace morvek_core::morvek2::items::mine {

namespace w = morvek_assets::wrap;
namespace effect = world::items::effect;
using morvek_assets::fail;
using morvek_assets::Result;

namespace {

constexpr int32_t kPlacingReach = 1000;  // the probe starts this far above
constexpr int32_t kFollowReach = 300;
constexpr uint8_t kRefusedSound = 6;
constexpr uint16_t kTriggers = 0x0140;  // fire or a blade, while striking
constexpr uint16_t kBurning = 0x0100;
constexpr int16_t kBlastGrowth = 1000;
constexpr int32_t kBlastEnd = 5;

// A body sets the mine off by touch alone; fire or a blade must also carry the striking bit.
// Contact indices past the slot list are skipped.
bool sets_off(const collision::Collision& collision, const collision::Slot& mine) {
    for (const size_t other : mine.contacts) {
        if (other >= collision.slots.size()) continue;
        const uint16_t flags = collision.slots[other].flags;
        if ((flags & collision::kBody) != 0) return true;
        if ((flags & kTriggers) != 0 && (flags & collision::kStriking) != 0) return true;
    }
    return false;
}

}  // namespace

Result<std::optional<Mine>> Mine::place(uint64_t owner, int16_t yaw, math::Vector3<int32_t>& point,
                                        const morvek_assets::morvek2::collision::Collision& terrain,
                                        morvek2::terrain::Cursor& cursor, const math::Math& math,
                                        std::optional<world::items::ItemEffect>& effect) {
    move_ahead(point, yaw, math);
    const auto [ground, water] = MORVEK_TRY(footing(point, kPlacingReach, terrain, cursor));
    // A refusal is a successful result holding no mine, so callers must tell it apart from an
    // error. The point stays moved ahead but keeps its old height.
    if (!ground || water) {
        effect = effect::Sound{kRefusedSound, point};
        return std::optional<Mine>{};
    }
    point.y = *ground;
    Mine m;
    m.owner = owner;
    m.transform = upright(point);
    m.floor = *ground;
    return std::optional<Mine>{m};
}

Result<bool> Mine::advance(size_t model, ItemContext& context, world::items::ItemEffects& effects,
                           random::Random& random) {
    // Its ground.
    math::Vector3<int32_t>& at = transform.translation;
    const auto [ground, water] = MORVEK_TRY(footing(at, kFollowReach, context.terrain, context.cursor));
    const bool alive = !water;
    // Without ground the mine keeps its last height and floor and stays alive, since water is
    // reported only together with a ground.
    if (ground) floor = at.y = *ground;
    // Shown.
    MORVEK_TRY(show(context.models, model, transform));

    collision::Slot* slot = context.collision.get_mut(model);
    if (slot == nullptr) return fail("Missing Morvek 2 mine collider");
    if (age == 0) {
        // Armed.
        if (sets_off(context.collision, *slot)) {
            MORVEK_TRY(effects.emit(effect::Explosion{0, false, at}, random));
            slot->flags |= kBurning;
            age = 1;
        }
        return alive;
    }
    // Exploding.
    const int16_t size = w::mul16(kBlastGrowth, w::to_i16(age));
    slot->size = {size, size, size};
    age = w::add32(age, 1);
    return alive && age < kBlastEnd;
}

}  // namespace morvek_core::morvek2::items::mine
