// Where a line of sight ends: the stage-surface tree of the drawn stage,
// which the sight overlay casts into so its bounds stop at walls and
// scenery. Declared here, in its home, so the debug tools can hold one; the
// tree and its casts arrive with the stage-surface tree.
#pragma once

namespace morvek_pc::debug::sight {

struct Occluders {
    bool operator==(const Occluders&) const = default;
};

}  // namespace morvek_pc::debug::sight
