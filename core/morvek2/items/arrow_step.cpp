/*
 * Runs one update of an arrow according to its phase and tells the caller whether to keep it. A
 * stuck arrow only ages and a blast only grows its collider; the other two phases first advance
 * the flight. A flaming arrow then handles water, landing and contacts in its own branch and
 * returns, while a plain one either sticks in the ground or answers the contacts listed in its
 * collider slot. The collider must therefore exist while the arrow flies or explodes, but not once
 * it is stuck.
 */
#include "core/morvek2/items/arrow.h"

#include <algorithm>
#include <array>
#include <variant>
#include <vector>

#include "assets/wrap.h"
#include "core/morvek2/items/placement.h"
#include "core/morvek2/world/item_effects.h"

namespace morvek_core::morvek2::items::arrow {

namespace w = morvek_assets::wrap;
namespace effect = world::items::effect;
using morvek_assets::fail;
using morvek_assets::Result;

namespace {

constexpr int32_t kEmbeddedLife = 151;  // alive while the age before the update is below
constexpr int16_t kBlastGrowth = 512;
constexpr int32_t kBlastEnd = 5;
constexpr uint16_t kBurning = 0x0100;
constexpr uint16_t kPassThrough = 0x0200;
constexpr uint16_t kSolidItem = 0x1000;
constexpr uint16_t kBlade = 0x0040;
constexpr uint8_t kBlastKind = 1;
constexpr uint8_t kTrailSmoke = 3;
constexpr int32_t kBodyReach = 512;   // the stuck arrow's height on the body, either way
constexpr int32_t kBodyDepth = -200;  // how far in it sits
constexpr int16_t kHalfTurn = 2048;

// Speed 0 counts as a stop even without a landing, which is how a contact can end the flight one
// update later.
bool stopped(const flight::FlightStep& step, const flight::Flight& f) {
    return step.status == flight::Outcome::Landed || f.speed == 0;
}

// The transpose of a pure rotation is its inverse, so this undoes a turn; it would not hold for a
// matrix with scale.
math::Rotation transposed(const math::Rotation& r) {
    math::Rotation t{};
    for (size_t i = 0; i < 3; ++i)
        for (size_t j = 0; j < 3; ++j) t[i][j] = r[j][i];
    return t;
}

}  // namespace

Result<bool> Arrow::advance(size_t model, uint32_t tick, ItemContext& context, world::items::ItemEffects& effects,
                            random::Random& random) {
    collision::Collision& table = context.collision;
    flame = false;

    // Stuck.
    if (auto* stuck = std::get_if<phase::Embedded>(&phase)) {
        // The age is tested as it was before the increment: 150 still keeps the arrow, 151 shows
        // it once more and then drops it.
        const int32_t before = stuck->age;
        stuck->age = w::add32(before, 1);
        MORVEK_TRY(show(context.models, model, transform));
        return before < kEmbeddedLife;
    }

    // The blast grows.
    if (auto* blast = std::get_if<phase::Exploding>(&phase)) {
        collision::Slot* own = table.get_mut(model);
        if (own == nullptr) return fail("Missing Morvek 2 fire-arrow collider");
        // With the step starting at 1 the sizes run 512, 1024, 1536 and 2048. The fourth update
        // sets the last size and returns false.
        const int16_t size = w::mul16(w::to_i16(blast->step), kBlastGrowth);
        own->size = {size, size, size};
        blast->step = w::add32(blast->step, 1);
        return blast->step < kBlastEnd;
    }

    // The flight.
    const flight::FlightStep step = MORVEK_TRY(flight.advance(false, context.terrain, context.cursor, context.math));
    if (step.splash) MORVEK_TRY(effects.emit(effect::Splash{*step.splash}, random));
    // The splash is sent before this test, so an arrow lost in the same update still makes one.
    if (step.status == flight::Outcome::Lost) return false;

    // Burning.
    if (std::holds_alternative<phase::Flaming>(phase)) {
        const std::optional<size_t> own = table.index(model);
        if (!own) return fail("Missing Morvek 2 fire-arrow collider");
        const std::vector<size_t>& touching = table.slots[*own].contacts;  // nothing is inserted below
        bool alive = true;
        if (flight.submerged) {
            // Water puts the fire out: from the next update the arrow takes the plain path below,
            // unless it has already stopped and is dropped now.
            phase = phase::Flying{};
            if (stopped(step, flight)) {
                table.remove(model);
                alive = false;
            }
        } else if (stopped(step, flight)) {
            flight.submerged = true;
            table.slots[*own].flags |= kBurning;
            // The blast's first size is set in the next update, since the branch that grows it has
            // already been passed in this one.
            phase = phase::Exploding{1};
            MORVEK_TRY(effects.emit(effect::Explosion{kBlastKind, false, flight.position}, random));
        }
        orient(context.math);
        transform.translation = flight.position;
        MORVEK_TRY(show(context.models, model, transform));
        flame = true;
        // One puff on every fourth tick: 0, 4, 8 and so on.
        if ((tick & 3) == 0) MORVEK_TRY(effects.emit(effect::Smoke{kTrailSmoke, flight.position}, random));
        for (const size_t other : touching) {
            if (other >= table.slots.size() || (table.slots[other].flags & kPassThrough) != 0) continue;
            table.slots[*own].flags |= kBurning;
            // An arrow doused above stays in the plain phase here, though the contact still sends
            // its explosion effect.
            if (!std::holds_alternative<phase::Flying>(phase)) phase = phase::Exploding{1};
            MORVEK_TRY(effects.emit(effect::Explosion{kBlastKind, true, flight.position}, random));
        }
        return alive;
    }

    // Into the ground, or where a solid collider stopped it last update.
    if (stopped(step, flight)) {
        // This path returns before orient, so the arrow stays in the ground at the angle it last
        // had in flight.
        MORVEK_TRY(effects.emit(effect::Sound{world::items::kStageHitSound, flight.position}, random));
        phase = phase::Embedded{0, std::nullopt};
        collision::Slot* own = table.get_mut(model);
        if (own == nullptr) return fail("Missing Morvek 2 arrow collider");
        own->flags &= uint16_t(~(collision::kStriking | kBlade));
        table.remove(model);
        transform.translation = flight.position;
        MORVEK_TRY(show(context.models, model, transform));
        return true;
    }

    // Flying on: what it met.
    orient(context.math);
    transform.translation = flight.position;
    MORVEK_TRY(show(context.models, model, transform));
    const std::optional<size_t> own = table.index(model);
    if (!own) return fail("Missing Morvek 2 arrow collider");
    std::array<int16_t, 3> side{}, along{};
    for (size_t r = 0; r < 3; ++r) {
        // Columns 0 and 2 are the model's X and Z axes. A half turn about Y negates exactly these
        // two and leaves column 1 alone.
        side[r] = transform.rotation[r][0];
        along[r] = transform.rotation[r][2];
    }
    const std::vector<size_t>& touching = table.slots[*own].contacts;
    for (const size_t other : touching) {
        if (other >= table.slots.size()) return fail("Missing Morvek 2 arrow contact");
        const collision::Slot& them = table.slots[other];
        if ((them.flags & collision::kBody) != 0) {
            // The sound needs the world position, so it is sent before flight.position is made
            // relative to the body.
            MORVEK_TRY(effects.emit(effect::Sound{world::items::kCaughtSound, flight.position}, random));
            const size_t body = them.model;
            if (body >= context.models.size()) return fail("Missing coordinate");
            // A half turn about its own Y, then into the body's frame as
            // the body's cached world frame has it.
            for (size_t r = 0; r < 3; ++r) {
                transform.rotation[r][0] = w::neg16(side[r]);
                transform.rotation[r][2] = w::neg16(along[r]);
            }
            const math::Matrix& held = context.models[body].world;
            // Undoing the body's own turn makes the rotation relative to it, as the parent link
            // set below requires.
            transform.rotation =
                math::Matrix::compose({transposed(held.rotation), {}}, {transform.rotation, {}}).rotation;
            // Only the height of the hit is kept, within 512 of the body's origin: a difference of
            // -800 becomes -512. X is always 0 and Z always -200, whichever side was struck.
            const int32_t height =
                std::clamp(w::sub32(flight.position.y, held.translation.y), -kBodyReach, kBodyReach);
            flight.position = {0, height, kBodyDepth};
            transform.translation = flight.position;
            context.models[model].parent = body;
            phase = phase::Embedded{0, uint64_t(body)};
            rotation[1] = kHalfTurn;
            table.slots[*own].flags &= uint16_t(~collision::kStriking);
            table.remove(model);
        } else if ((them.flags & collision::kStriking) != 0) {
            // When two solid blades list each other, only the one at the lower index makes the
            // clash: of slots 3 and 7, slot 3 sends the effects and slot 7 stays silent. The arrow
            // is dropped either way.
            const bool quiet = (them.flags & kSolidItem) != 0 && !(*own < other && (them.flags & kBlade) != 0);
            if (!quiet) {
                MORVEK_TRY(effects.emit(effect::Impact{flight.position, flight.velocity}, random));
                MORVEK_TRY(effects.emit(effect::Sound{world::items::kClashSound, flight.position}, random));
            }
            return false;
        } else if ((them.flags & kPassThrough) == 0) {
            // The arrow stays for this update; the next one finds speed 0 and sticks it where it
            // is.
            flight.speed = 0;
        }
    }
    return true;
}

}  // namespace morvek_core::morvek2::items::arrow
