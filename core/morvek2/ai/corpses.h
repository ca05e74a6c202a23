// Corpse discovery tests one witness per frame, in turn.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "assets/fields.h"
#include "assets/morvek2/collision.h"
#include "assets/result.h"
#include "core/math/math.h"
#include "core/math/vector.h"
#include "core/morvek2/terrain.h"

namespace morvek_core::morvek2::actor {
struct Actor;
}

namespace morvek_core::morvek2::ai::runtime {
class Others;
}

namespace morvek_core::morvek2::ai::corpses {

using morvek_assets::Result;
using morvek_core::math::Vector3;

inline constexpr char kMissingCorpse[] = "Missing Morvek 2 corpse";
inline constexpr char kMissingObserver[] = "Missing Morvek 2 corpse observer";

// Every actor of the area by index, as the decision frame lends them: the
// deciding one apart from the others.
struct Actors {
    runtime::Others& others;
    const actor::Actor& self;
    size_t self_index = 0;

    // nullptr past the end.
    const actor::Actor* get(size_t index) const;
};

struct Context {
    const morvek_assets::morvek2::collision::Collision& collision;
    terrain::Cursor& cursor;
    const math::Math& math;
    std::optional<size_t> skip;  // the player, never a witness
    uint8_t difficulty = 1;      // 3: nobody reports a body
    int32_t range = 0;           // the witness's reach; a body exactly at it is seen
    // With strict corpse sight, the body's model position: a second ray from
    // near the witness's head must reach it too.
    std::optional<Vector3<int32_t>> model;
};

struct CorpseSearch {
    uint64_t observer = 0;  // the actor tested last; the next test takes the following one

    MORVEK_FIELDS(observer)
    bool operator==(const CorpseSearch&) const = default;

    // The next witness in turn when it sees the body at `body`; a body that
    // does not count leaves the turn where it is. Errors of the bearing and
    // the sight rays are passed on.
    Result<std::optional<size_t>> observe(size_t body, size_t count, const Actors& actors, Context& context);
};

}  // namespace morvek_core::morvek2::ai::corpses
