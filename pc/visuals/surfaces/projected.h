// Which flat surface triangle produced which decal vertices, so that the
// renderer can group floor decals by the triangle they lie on. Sources are
// shared between the ranges and caches that hold them; the renderer tells
// them apart by that shared reference.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "pc/render_mesh/vertex.h"

namespace morvek_pc::visuals::surfaces::projected {

// The identity of one flat surface triangle.
struct Source {
    // The three vertices' sixteen words each, in memory order (floats by
    // their bit patterns).
    std::array<uint32_t, 48> bits{};
    uint64_t fingerprint = 0;

    // The three vertices back.
    std::array<render_mesh::Vertex, 3> vertices() const;
};

// Decal vertices [start, end) that came from one source triangle.
struct Range {
    uint32_t start = 0;
    uint32_t end = 0;
    bool operator==(const Range&) const = default;
};

struct SourceRange {
    Range range;
    std::shared_ptr<const Source> source;
};

}  // namespace morvek_pc::visuals::surfaces::projected
