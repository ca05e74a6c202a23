/*
 * Probes the terrain around a swimmer, pushes it away from blocked sides and steers it. The mask
 * swim_border builds is the index escape_water takes, so the bit order must agree with the order
 * of the pairs table. Coordinates and angles use wrapping arithmetic, and a smaller y is higher.
 */
#include "core/morvek2/world/move_bodies/swimming.h"

#include "assets/morvek2/collision.h"
#include "assets/wrap.h"
#include "core/morvek2/input.h"
#include "core/morvek2/terrain/terrain.h"

namespace morvek_core::morvek2::actor {

namespace w = morvek_assets::wrap;

namespace {

inline constexpr uint16_t kWaterKind = 0x0200;
inline constexpr uint16_t kDeepKind = 0x0300;
inline constexpr int16_t kPitchLimit = 512;

}  // namespace

// Bits already in flags are kept, so results of two probes can be merged. Directions 1 and 3
// blocked add 2 + 8 = 10.
Result<uint16_t> Actor::swim_border(world::controls::Parts& parts, uint16_t flags, uint8_t mode) const {
    const bool under = mode == 0;
    const int32_t distance = under ? 500 : 1000;
    const int32_t surface = parts.water.surface;
    const int32_t height = w::sub32(surface, under ? 500 : 100);
    const int32_t threshold = under ? position.y : surface;
    for (size_t k = 0; k < 4; ++k) {
        const auto& [dx, dz] = parts.constants.probe_direction(k);
        const math::Vector3<int32_t> point{w::add32(position.x, w::mul32(dx, distance)), height,
                                           w::add32(position.z, w::mul32(dz, distance))};
        // The lookup comes first because the node below is read from the cursor it is given.
        const auto found = MORVEK_TRY(terrain::level(parts.level, parts.cursor, point, terrain::Lookup::Fresh));
        const bool reaches = found && *found >= threshold;
        const terrain::Node* node =
            parts.cursor.current ? terrain::surface(parts.level, *parts.cursor.current) : nullptr;
        bool blocked = !reaches;
        if (node) {
            const uint16_t kind = node->attributes & 0x0F00;
            if (under) blocked = kind == kWaterKind ? !reaches : (!reaches || kind != kDeepKind);
            else blocked = !reaches || kind == 0;
        }
        if (blocked) flags = uint16_t(flags | (1u << k));
    }
    return flags;
}

// Index 0, nothing blocked, and an index past the table leave the position alone.
void Actor::escape_water(uint16_t index, uint16_t distance, const morvek_assets::morvek2::collision::Rules& constants) {
    if (index == 0 || index >= constants.pairs.size()) return;
    const auto& [dx, dz] = constants.pairs[index];
    position.x = w::add32(position.x, w::to_i16(w::mul32(distance, dx)));
    position.z = w::add32(position.z, w::to_i16(w::mul32(distance, dz)));
}

// Right wins over left; with neither, the velocity is not recomputed.
Status Actor::swim_turn(uint16_t held, int16_t amount, const Resources& resources) {
    if (held & input::kRight) rotation.y = w::add16(rotation.y, amount);
    else if (held & input::kLeft) rotation.y = w::sub16(rotation.y, amount);
    else return {};
    return update_velocity(2, resources);
}

// Left and right together cancel out. Pitch is tested before the step, so it can pass the limit:
// 500 plus 40 gives 540, and then up has no effect.
void Actor::steer_underwater(uint16_t held, int16_t amount) {
    if (held & input::kRight) rotation.y = w::add16(rotation.y, amount);
    if (held & input::kLeft) rotation.y = w::sub16(rotation.y, amount);
    if ((held & input::kUp) && rotation.x < kPitchLimit) rotation.x = w::add16(rotation.x, amount);
    if ((held & input::kDown) && rotation.x >= -(kPitchLimit - 1)) rotation.x = w::sub16(rotation.x, amount);
}

}  // namespace morvek_core::morvek2::actor
