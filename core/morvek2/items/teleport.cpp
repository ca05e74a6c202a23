/*
 * Delays a teleport for a fixed number of updates, then moves the actor next to a destination, and
 * picks the actor to teleport to. The destination is passed in anew on each update, so the arrival
 * uses the one given on the last update, and losing it earlier ends the wait.
 */
#include "core/morvek2/items/teleport.h"

#include <cstdint>

#include "assets/wrap.h"
#include "core/math/vector.h"
#include "core/morvek2/terrain/terrain.h"

namespace morvek_core::morvek2::items::teleport {

namespace w = morvek_assets::wrap;

namespace {

constexpr uint32_t kStaysPut = 0x80000;  // actor flag: no teleport takes it
constexpr int32_t kArrival = 96;
constexpr int16_t kArrivalCamera = 21;
constexpr uint32_t kOnScreen = 0x100000;  // the player, or seen at its last animation step
constexpr int32_t kHeightReach = 4000;

}  // namespace

morvek_assets::Result<bool> Teleport::advance(actor::Actor& actor, const std::optional<Destination>& destination,
                                              int16_t& camera_mode, ItemContext& context) {
    if (!destination || (actor.flags & kStaysPut) != 0) return false;
    age = w::add32(age, 1);
    if (age < kArrival) return true;
    const auto [s, c] = context.math.pair(destination->yaw);
    const math::Vector3<int32_t>& to = destination->position;
    // A full sine of 4096 gives a quarter, 1024. Negating before the shift rounds the offset up:
    // for s = 5, -5 >> 2 is -2, so 2 is added where 5 >> 2 would give 1.
    const math::Vector3<int32_t> arrival{w::sub32(to.x, w::neg32(s) >> 2), to.y, w::sub32(to.z, w::neg32(c) >> 2)};
    const std::optional<int32_t> ground = MORVEK_TRY(
        morvek2::terrain::level(context.terrain, context.cursor, arrival, morvek2::terrain::Lookup::Cached));
    // Without ground the actor and camera stay as they were, but the teleport is over all the
    // same.
    if (ground) {
        actor.position = arrival;
        actor.rotation.y = destination->yaw;
        camera_mode = kArrivalCamera;
    }
    return false;
}

std::optional<size_t> nearest(size_t owner, const actor::Actor& user, std::span<const actor::Actor* const> candidates,
                              size_t excluded, int32_t range, const math::Math& math) {
    int32_t best = INT32_MAX;
    std::optional<size_t> choice;
    for (size_t i = 0; i < candidates.size(); ++i) {
        const actor::Actor* a = candidates[i];
        if (!a || i == owner || i == excluded) continue;
        if ((a->flags & kOnScreen) == 0 || (a->flags & actor::kHidden) != 0) continue;
        if (a->state == actor::State::Dead) continue;
        // The group is the second hex digit of the kind: 0x25 is in group 2.
        const int32_t group = (a->kind >> 4) & 0xF;
        if (group == 0 || group == 1 || group == 6) continue;
        const math::Vector3<int32_t> d = math::vector::minus(a->position, user.position);
        if (d.y > kHeightReach || d.y < -kHeightReach) continue;
        const int32_t length = math.length(d);
        if (length < best) {
            best = length;
            choice = i;
        }
    }
    // |range| of the smallest value stays negative, so nothing is accepted.
    const int32_t reach = range < 0 ? w::neg32(range) : range;
    // Testing only the winner is enough, since the others are no nearer. A distance equal to the
    // reach is accepted.
    if (!choice || best > reach) return std::nullopt;
    return choice;
}

}  // namespace morvek_core::morvek2::items::teleport
