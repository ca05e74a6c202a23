#include "pc/debug/sight.h"

namespace morvek_pc::debug::sight {

Occluders Occluders::create(std::span<const render_mesh::Vertex> vertices) {
    return Occluders{visuals::surfaces::Surfaces::make(vertices)};
}

Occluders::Point Occluders::endpoint(const Point& start, const Point& end) const {
    // Every triangle stops sight, whatever its flags.
    const auto hit = surfaces.cast_excluding(start, end, 0);
    return hit ? hit->point : end;
}

}  // namespace morvek_pc::debug::sight
