#include "core/actor/sight.h"

#include <algorithm>
#include <utility>

#include "assets/stage/mission_assets.h"
#include "assets/wrap.h"
#include "core/actor/actor.h"
#include "core/math/math.h"
#include "core/scene.h"
#include "core/terrain.h"

namespace morvek_core::actor::sight {

using morvek_assets::fail;
using state::State;
namespace wrap = morvek_assets::wrap;

namespace {

// The slot a body model without a collision slot counts as.
constexpr uint32_t kNoSlot = 31;
constexpr uint32_t kStagger = 31;  // one full test every 32 updates
// Beyond this height difference only an alerted guard looks, and only far.
constexpr int64_t kHeightLimit = 3000;
constexpr uint32_t kAlertedReach = 4000;
// A hanging target this far above is lost from this close.
constexpr int32_t kHangAbove = -3001;
constexpr uint32_t kHangReach = 3999;
// The line of sight starts this far below the top of the observer's height.
constexpr int32_t kEyeDrop = 300;
constexpr int32_t kLowStep = 300;
constexpr int32_t kStep = 500;

// Wide enough that -2^31 counts as 2^31.
constexpr int64_t magnitude(int32_t v) { return v < 0 ? -int64_t(v) : int64_t(v); }

}  // namespace

Profile profile(bool low, uint16_t percent) {
    const uint32_t p = std::min(percent, kMaxPercent);
    auto scaled = [p](uint32_t range) { return range * p / 100; };
    if (low) return {scaled(12000), scaled(7000), scaled(16000), 450};
    return {scaled(16000), scaled(10000), scaled(20000), 900};
}

Ray ray(const Vector3<int32_t>& vector, int32_t limit) {
    Vector3<int32_t> v = vector;
    uint32_t count = 1;
    while (magnitude(v.x) > limit || magnitude(v.y) > limit || magnitude(v.z) > limit) {
        v = {v.x >> 1, v.y >> 1, v.z >> 1};
        count *= 2;
    }
    return {{wrap::to_i16(v.x), wrap::to_i16(v.y), wrap::to_i16(v.z)}, count};
}

Result<Detection> Sight::search(const Query& query, World& world) {
    // Nothing to look for.
    if (!query.active) return Detection::None;
    const Actor& observer = query.observer;
    // An actor from a save state may break what the actor logic guarantees.
    const size_t body = MORVEK_TRY(observer.part(0));
    if (body >= world.scene.models.size()) return fail("Missing coordinate");
    const morvek_assets::executable::Character& definition = *MORVEK_TRY(observer.character(world.assets));

    // Offset; negative y is up.
    const Vector3<int32_t>& from = observer.position;
    const Vector3<int32_t> d{wrap::sub32(query.target.x, from.x), wrap::sub32(query.target.y, from.y),
                             wrap::sub32(query.target.z, from.z)};

    // Distance.
    const int32_t m = query.wide ? world.math.length_wide(d) : world.math.length(d);
    distance = m;

    // Direction relative to the facing, folded.
    angle = MORVEK_TRY(world.math.direction(d.x, d.z, observer.rotation[1]));

    // Staggering by the body's collision slot.
    const auto& slot = std::as_const(world.scene.models)[body].slot;
    const uint32_t s = slot ? uint32_t(*slot & kStagger) : kNoSlot;
    if (((s + query.tick) & kStagger) != 0) return Detection::None;

    // Height rules.
    const uint32_t reach = uint32_t(m);
    const bool hanging = query.target_status == State::Hang;
    const bool crouching = query.target_status == State::Crouch;
    const bool low = crouching || query.target_status == State::Wall;
    const Profile range = profile(low, query.range_percent);
    if (hanging) {
        if (d.y >= 0) return Detection::Gone;
        if (d.y <= kHangAbove && reach <= kHangReach) return Detection::Gone;
    }
    if (magnitude(d.y) >= kHeightLimit && !(query.alert != 0 && reach >= kAlertedReach)) return Detection::Gone;

    // Far range.
    if (reach >= range.far) return Detection::Gone;

    // Field and range of view.
    const int32_t turn = angle < 0 ? -int32_t(angle) : int32_t(angle);
    if (turn >= int32_t(range.half_angle) || reach >= range.view) return Detection::Unseen;

    // Line of sight over the terrain, eye to the target's height.
    const int32_t h = definition.height();
    const int32_t g = crouching ? query.target_height / 2 : query.target_height;
    Vector3<int32_t> eye{from.x, wrap::add32(wrap::sub32(from.y, h), kEyeDrop), from.z};
    const int32_t j = wrap::sub32(wrap::add32(wrap::sub32(d.y, g), h), kEyeDrop);
    const Ray r = ray({d.x, j, d.z}, low ? kLowStep : kStep);
    // Only a wrapped console length lets the count outgrow 16 bits.
    const auto blocked = MORVEK_TRY(
        terrain::passage(world.assets.terrain, world.cursor, eye, r.step, wrap::to_i16(int64_t(r.count))));
    if (blocked) return Detection::Gone;

    // Close or far.
    return reach < range.near ? Detection::Seen : Detection::Glimpse;
}

}  // namespace morvek_core::actor::sight
