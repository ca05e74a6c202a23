#include "core/morvek2/items/teleport.h"

#include "assets/wrap.h"
#include "core/morvek2/terrain/terrain.h"

namespace morvek_core::morvek2::items::teleport {

namespace w = morvek_assets::wrap;

namespace {

constexpr uint32_t kStaysPut = 0x80000;  // actor flag: no teleport takes it
constexpr int32_t kArrival = 96;
constexpr int16_t kArrivalCamera = 21;

}  // namespace

morvek_assets::Result<bool> Teleport::advance(actor::Actor& actor, const std::optional<Destination>& destination,
                                              int16_t& camera_mode, ItemContext& context) {
    if (!destination || (actor.flags & kStaysPut) != 0) return false;
    age = w::add32(age, 1);
    if (age < kArrival) return true;
    const auto [s, c] = context.math.pair(destination->yaw);
    const math::Vector3<int32_t>& to = destination->position;
    const math::Vector3<int32_t> arrival{w::sub32(to.x, w::neg32(s) >> 2), to.y, w::sub32(to.z, w::neg32(c) >> 2)};
    const std::optional<int32_t> ground = MORVEK_TRY(
        morvek2::terrain::level(context.terrain, context.cursor, arrival, morvek2::terrain::Lookup::Cached));
    if (ground) {
        actor.position = arrival;
        actor.rotation.y = destination->yaw;
        camera_mode = kArrivalCamera;
    }
    return false;
}

}  // namespace morvek_core::morvek2::items::teleport
