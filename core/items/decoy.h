// The decoy's own state beside its behaviour.
#pragma once

#include <cstddef>
#include <cstdint>

#include "assets/fields.h"

namespace morvek_core::items::decoy {

// `hits` of a decoy that has not unfolded yet.
inline constexpr uint8_t kFolded = 99;
// `hits` when it unfolds; each knock takes one.
inline constexpr uint8_t kUnfolded = 3;

struct Decoy {
    uint8_t hits = 0;
    size_t target = 0;  // the actor the guards it drew are pointed back at

    MORVEK_FIELDS(hits, target)
    bool operator==(const Decoy&) const = default;
};

}  // namespace morvek_core::items::decoy
