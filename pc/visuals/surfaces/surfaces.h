// The stage-surface tree: the stage's triangles sorted for the ray casts of
// shelter, hits and projection. Not in this build: a tree holds nothing.
#pragma once

namespace morvek_pc::visuals::surfaces {

struct Surfaces {
    bool operator==(const Surfaces&) const = default;
};

}  // namespace morvek_pc::visuals::surfaces
