// Debris: what a broken stage object throws. Its model's eight corner
// pieces (each the model at half size, filling one octant of the box the
// break reports) are thrown up and out from the box's centre, tumble and
// fall onto the floor below them, and lie there until the debris has aged
// out.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "assets/fields.h"
#include "assets/morvek2/collision.h"
#include "assets/result.h"
#include "core/math/vector.h"
#include "core/morvek2/environment/environment.h"

namespace morvek_core::morvek2::effects::debris {

struct Drawing;

inline constexpr size_t kPieces = 8;
// How long debris reported with age 0 lasts, in frames.
inline constexpr int32_t kPlainFrames = 60;
// A piece's sideways speed per unit of the record's speed, at most
// kMostSideways a frame, and the share (a right shift) of the record's
// velocity it starts with.
inline constexpr int32_t kSpread = 3;
inline constexpr int32_t kMostSideways = 60;
inline constexpr int32_t kLaunchShift = 3;
// Turns of a tumbling piece per frame, in 4096ths of a turn.
inline constexpr int16_t kTumble = 96;

struct Piece {
    math::Vector3<int32_t> position{};  // its centre
    math::Vector3<int32_t> velocity{};
    math::Vector3<int16_t> angles{};
    bool resting = false;

    MORVEK_FIELDS(position, velocity, angles, resting)
    bool operator==(const Piece&) const = default;
};

struct Debris {
    static constexpr std::string_view variant_name = "Debris";
    size_t model = 0;  // the broken object's shape
    std::array<Piece, kPieces> pieces{};
    int32_t half = 0;  // a piece's half height: a resting piece's centre lies this far above its floor
    int32_t gravity = 0;
    int32_t age = 0;
    int32_t lifetime = 0;

    MORVEK_FIELDS(model, pieces, half, gravity, age, lifetime)
    bool operator==(const Debris&) const = default;

    // The pieces of a reported break, at the centres of the box's octants
    // (all at its corner for a box of no extent), each half as tall as the
    // shape's collider (`tall`, its half height).
    static Debris thrown(const environment::Debris& record, int32_t tall);

    // Moves, tumbles and lands the pieces and draws them; whether the debris
    // is still there.
    // The floor is found through a cursor of the debris' own, so that the
    // world's shared cursor sees no query of it.
    morvek_assets::Result<bool> update(const morvek_assets::morvek2::collision::Collision& collision,
                                       std::vector<Drawing>& drawings);
};

// One piece to draw: the shape at half size, turned Y, X, Z.
struct Drawing {
    size_t model = 0;
    math::Vector3<int32_t> position{};
    math::Vector3<int16_t> angles{};

    MORVEK_FIELDS(model, position, angles)
    bool operator==(const Drawing&) const = default;
};

}  // namespace morvek_core::morvek2::effects::debris
