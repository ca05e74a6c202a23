// What the routines do with thrown items: one update of flight, the actor a
// body touched, an arrow coming down, a pickup rolling under its icon, a
// bomb's blast and a flame's touch.
#include <algorithm>
#include <utility>

#include "assets/format.h"
#include "assets/wrap.h"
#include "core/actor/context.h"
#include "core/items/items.h"
#include "core/items/slot_model.h"
#include "core/roster/roster.h"

namespace morvek_core::items {

namespace w = morvek_assets::wrap;
using math::Vector3;
using morvek_assets::fail;
using morvek_assets::format;
using morvek_assets::Result;
using morvek_assets::Status;

namespace {

constexpr int16_t kFlightBody = 300;
constexpr int16_t kFlightClass = 1;
constexpr int16_t kArrowSound = 49;
constexpr int16_t kBlastSound = 37;
constexpr int16_t kBurnSize = 12288;

}  // namespace

// The position is worked on as a copy, so a failed flight step returns with the model unmoved and
// the count unchanged.
Status Items::fly(size_t slot, actor::Context& ctx) {
    if (slot >= items.size()) return slot_outside(slot);
    Item& item = items[slot];
    scene::Model& model = *MORVEK_TRY(slot_model(ctx.scene, item.model));
    Vector3<int32_t> p = model.local.translation;
    MORVEK_TRY(item.flight.step(p, item.rolling, ctx));
    model.set_local({model.local.rotation, p});
    // Harmless until the count runs out: a count of 0 wraps to 255.
    item.count = uint8_t(item.count - 1);
    // A count of 3 on entry makes contact() run on the third call, after the model has taken its
    // new place.
    if (item.count == 0) MORVEK_TRY(contact(slot, kFlightBody, kFlightClass, ctx.scene, ctx.collision));
    return {};
}

// Finds the live actor that the item's body touched. An error means a bad slot number, a missing
// model or a failed collision query. No touch, a static body, a body that no actor owns and an
// actor outside the live list all give an empty result.
Result<std::optional<Hit>> Items::hit(size_t slot, scene::Scene& scene, collision::Collision& collision,
                                      const roster::Roster& roster) {
    if (slot >= items.size()) return slot_outside(slot);
    const size_t m = items[slot].model;
    if (!(MORVEK_TRY(slot_model_read(scene, m))->flags & scene::kTouched)) return std::optional<Hit>();
    // Tested in place: a copy of the optional reads it back wider than it
    // was written.
    Result<std::optional<size_t>> found = collision.result(scene, m, false, 0);
    if (!found) return std::move(found).take_error();
    const std::optional<size_t>& k = *found;
    // An index past the slot table counts as no hit, not as a failure.
    if (!k || *k >= collision.slots.size()) return std::optional<Hit>();
    const collision::Slot& other = std::as_const(collision.slots)[*k];
    if (other.tag & collision::kTagStatic) return std::optional<Hit>();
    const auto* owner = other.owner ? std::get_if<collision::owner::Actor>(&*other.owner) : nullptr;
    if (!owner) return std::optional<Hit>();
    const auto& live = roster.live;
    if (std::find(live.begin(), live.end(), owner->index) == live.end()) return std::optional<Hit>();
    return std::optional(Hit{owner->index, *k});
}

// Answers true once the arrow has come down and been dealt with, false while it is in flight.
// Water disposes of the item; every other status but Airborne, even a bounce or a rebound, counts
// as landed at once.
Result<bool> Items::arrow_ground(size_t slot, size_t owner, roster::Actors& actors, actor::Context& ctx) {
    if (slot >= items.size()) return slot_outside(slot);
    Item& item = items[slot];
    if (!item.flight.is_rolling()) return false;
    if (item.rolling.status == rolling::Status::Airborne) return false;
    if (item.rolling.status == rolling::Status::Splash) {
        MORVEK_TRY(dispose(slot, actors, ctx));
        return true;
    }
    const Vector3<int32_t> p = MORVEK_TRY(slot_model_read(ctx.scene, item.model))->local.translation;
    ctx.effects.sounds.emplace_back(p, kArrowSound);
    ctx.effects.scatter_bleeds(p, 25, {30, 0, 30, {255, 255, 0}}, ctx.random);
    item.count = 30;
    // The record is replaced whole, so the owner is passed in to carry over into Phase1.
    item.behavior.value = {state::Used<state::Arrow>{owner, state::Arrow::Phase1}};
    MORVEK_TRY(ctx.collision.remove(ctx.scene, item.model));
    return true;
}

// Gives the pickup's new position, or an empty result when it fell into water. The slot has then
// been disposed of, so the caller must not go on using the item.
Result<std::optional<Vector3<int32_t>>> Items::roll_icon(size_t slot, roster::Actors& actors, actor::Context& ctx) {
    if (slot >= items.size()) return slot_outside(slot);
    Item& item = items[slot];
    scene::Model& model = *MORVEK_TRY(slot_model(ctx.scene, item.model));
    Vector3<int32_t> p = model.local.translation;
    MORVEK_TRY(item.rolling.step(p, ctx));
    model.set_local({model.local.rotation, p});
    if (item.rolling.status == rolling::Status::Splash) {
        MORVEK_TRY(dispose(slot, actors, ctx));
        return std::optional<Vector3<int32_t>>();
    }
    MORVEK_TRY(update_coordinate(slot, ctx.math, ctx.scene));
    MORVEK_TRY(draw_icon(slot, ctx));
    return std::optional(p);
}

// Both sizes send up twenty puffs of smoke; a large blast has a wider ember range on the y axis
// (200 against 120) and doubles the smoke's y value. A failure on the way leaves the effects
// already added, but no sound.
Status Items::explosion(const Vector3<int32_t>& position, bool large, random::Random& random,
                        effects::Effects& effects) {
    effects.explosion(position, {0, -25, 0}, random);
    const std::array<int16_t, 3> ranges = large ? std::array<int16_t, 3>{75, 200, 75}
                                                : std::array<int16_t, 3>{75, 120, 75};
    MORVEK_TRY(effects.embers(position, ranges, large ? 10 : 8, random));
    const int16_t rise = large ? -400 : -200;
    for (int i = 0; i < 20; ++i) MORVEK_TRY(effects.new_smoke(position, {0, rise, 0}, 6, true, random));
    effects.sounds.emplace_back(position, kBlastSound);
    return {};
}

Result<bool> Items::burn_contact(size_t slot, bool strong, roster::Actors& actors, actor::Context& ctx) {
    const std::optional<Hit> touched = MORVEK_TRY(hit(slot, ctx.scene, ctx.collision, actors.roster));
    if (!touched) return false;
    const actor::Actor* a = actors.get(touched->actor);
    if (!a) return false;
    // A stored actor without parts cannot burn: the part lookup says so.
    (void)MORVEK_TRY(a->part(0));
    const int times = strong ? 10 : 1;
    for (int i = 0; i < times; ++i) {
        // Separate statements fix the order of the draws, which the arguments of a single call
        // would not. The model count is the divisor, so an actor without parts has to be turned
        // away before the loop.
        const int32_t part = ctx.random.next() % int32_t(a->models.size());
        // A draw of 250 gives 50 - 100 = -50.
        const int32_t x = ctx.random.next() % 200 - 100;
        const int32_t y = ctx.random.next() % 200 - 100;
        const int32_t z = ctx.random.next() % 200 - 100;
        // A weak flame takes the fixed 120 without drawing, so its touch uses four random numbers
        // here, while a strong one uses five for each of ten flashes, fifty in all.
        const int16_t timer = strong ? int16_t(ctx.random.next() % 60 + 60) : int16_t(120);
        ctx.effects.flash(a->models[size_t(part)], {x, y, z}, kBurnSize, timer);
    }
    return true;
}

}  // namespace morvek_core::items
