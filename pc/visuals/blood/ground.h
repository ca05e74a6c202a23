// A death pool spreading under a body at rest: the patches of its latest
// projection, re-projected from the same seed as it grows, until it is
// stored as a mark.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "assets/fields.h"
#include "pc/render_effects/geometry.h"
#include "pc/visuals/blood/patch.h"
#include "pc/visuals/blood/storage.h"

namespace morvek_pc::visuals::blood {

struct Pool {
    uint16_t age = 0;              // updates since it started, saturating
    uint32_t seed = 0;             // the stamp's, drawn once
    std::vector<Patch> patches;    // world space
    storage::Kind kind = storage::kind::Death{};

    MORVEK_FIELDS(age, seed, patches, kind)
    bool operator==(const Pool&) const = default;
};

// One body's blood quad as the second game's host sees it this update.
struct PoolSite {
    std::array<std::array<float, 3>, 4> corners{};  // c0 … c3
    uint64_t identity = 0;
    render_effects::QuadTexture texture;  // for the retail styles
    bool player = false;
    bool finished = false;  // the host's pool stopped growing
};

}  // namespace morvek_pc::visuals::blood
