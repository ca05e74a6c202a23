// Corpse discovery tests one witness per frame, in turn.
#pragma once

#include <cstdint>

#include "assets/fields.h"

namespace morvek_core::morvek2::ai::corpses {

struct CorpseSearch {
    uint64_t observer = 0;  // the actor tested last; the next test takes the following one

    MORVEK_FIELDS(observer)
    bool operator==(const CorpseSearch&) const = default;
};

}  // namespace morvek_core::morvek2::ai::corpses
