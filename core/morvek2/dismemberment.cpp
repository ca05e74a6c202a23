#include "core/morvek2/dismemberment.h"

#include <cstdlib>

#include "assets/wrap.h"

namespace morvek_core::morvek2::dismemberment {

namespace w = morvek_assets::wrap;
using game::dismemberment::HeadRest;
using game::dismemberment::Part;

inline constexpr int16_t kUncuttableKind = 26;
inline constexpr int16_t kSlopePush = -50;
inline constexpr int16_t kLyingPitch = 1024;
inline constexpr int16_t kStopSpeed = 19;
inline constexpr int16_t kGravity = 20;
inline constexpr int16_t kSideways = 1024;

bool severable(const game::dismemberment::Settings& settings, bool player, int16_t kind) {
    if (player) return settings.player;
    const int32_t group = (kind >> 4) & 0xF;
    return settings.enabled && kind != kUncuttableKind && group >= 1 && group <= 6;
}

void slide(Part& part, const std::array<int16_t, 2>& slope) {
    if (slope[0] != 0 || slope[1] != 0) {
        part.velocity[0] = w::to_i16(int32_t(slope[0]) * kSlopePush);
        part.velocity[2] = w::to_i16(int32_t(slope[1]) * kSlopePush);
    } else {
        part.velocity[0] = int16_t(part.velocity[0] / 2);
        part.velocity[2] = int16_t(part.velocity[2] / 2);
    }
    if (part.index != kHead) part.rotation[0] = kLyingPitch;
}

bool bounce(Part& part) {
    part.velocity[1] = w::to_i16(-(int32_t(part.velocity[1]) / 2));
    if (std::abs(int32_t(part.velocity[1])) > kStopSpeed) return false;
    part.moving = false;
    return true;
}

void fall(Part& part) { part.velocity[1] = w::add16(part.velocity[1], kGravity); }

void turn_head(Part& part, HeadRest rest, size_t root) {
    if (part.index != kHead) return;
    if (part.moving) {
        part.rotation[0] = w::add16(part.rotation[0], w::to_i16(std::abs(int32_t(part.velocity[1]))));
        return;
    }
    if (rest == HeadRest::Varied) {
        constexpr std::array<HeadRest, 3> kVaried = {HeadRest::FaceUp, HeadRest::Left, HeadRest::Right};
        rest = kVaried[root % 3];
    }
    switch (rest) {
        case HeadRest::FaceUp:
            part.rotation[0] = -kSideways;
            part.rotation[2] = 0;
            break;
        case HeadRest::Left:
            part.rotation[0] = 0;
            part.rotation[2] = -kSideways;
            break;
        case HeadRest::Right:
            part.rotation[0] = 0;
            part.rotation[2] = kSideways;
            break;
        case HeadRest::Tumble:
        case HeadRest::Varied:
            break;
    }
}

int32_t resting_height(int32_t y, std::optional<int32_t> floor, bool moving) {
    if (!floor || (moving && y < *floor)) return y;
    return *floor;
}

// Not built yet: no part finds ground, so a cut part keeps falling.
morvek_assets::Result<std::optional<int32_t>> supported_height(std::span<const morvek_assets::model::Geometry>,
                                                               const math::Matrix&,
                                                               const morvek_assets::morvek2::collision::Collision&,
                                                               terrain::Cursor&) {
    return std::optional<int32_t>();
}

}  // namespace morvek_core::morvek2::dismemberment
