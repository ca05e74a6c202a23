// The unit of blood geometry: triangles lying in world space or in the local
// space of one model part, with the stage surfaces they were projected from.
// Patches are shared read-only between the live blood state and rewind
// frames, so the one write after building, the cached bounds, is safe when
// two threads ask at once.
#pragma once

#include <array>
#include <atomic>
#include <optional>
#include <vector>

#include <glm/mat3x3.hpp>
#include <glm/vec3.hpp>

#include "assets/fields.h"
#include "pc/render_mesh/bounds.h"
#include "pc/render_mesh/vertex.h"
#include "pc/visuals/interpolation/interpolation.h"
#include "pc/visuals/surfaces/projected.h"

namespace morvek_pc::renderer::culling {
struct Frustum;
}
namespace morvek_pc::visuals::motion {
struct Deformation;
}

namespace morvek_pc::visuals::blood {

// The box of a patch's positions, computed once; a copy starts without one.
class LazyBounds {
public:
    LazyBounds() = default;
    LazyBounds(const LazyBounds&) {}
    LazyBounds& operator=(const LazyBounds&) {
        state_.store(kEmpty, std::memory_order_relaxed);
        return *this;
    }

    // The box of `vertices` (+inf minimum and -inf maximum for none); the
    // first caller to finish keeps it, and every caller gets the same value.
    render_mesh::bounds::Box get(const std::vector<render_mesh::Vertex>& vertices) const;

private:
    static constexpr int kEmpty = 0;
    static constexpr int kWriting = 1;
    static constexpr int kReady = 2;
    mutable std::atomic<int> state_{kEmpty};
    mutable render_mesh::bounds::Box box_;
};

struct Patch {
    std::optional<interpolation::Part> part;  // absent: world space
    std::vector<render_mesh::Vertex> vertices;
    std::vector<surfaces::projected::SourceRange> sources;
    LazyBounds cached;  // not saved: a built or read patch has none yet

    MORVEK_FIELDS(part, vertices, sources)
    bool operator==(const Patch& other) const {
        return part == other.part && vertices == other.vertices && sources == other.sources;
    }

    render_mesh::bounds::Box bounds() const { return cached.get(vertices); }

    // Whether the patch, placed by `rotation` and `translation` (and moved
    // at most by the deformation's displacements), may be seen in the
    // frustum, with a margin of |wind| × 100 + 2. An empty patch or a NaN
    // box never is.
    bool visible(const renderer::culling::Frustum& frustum, const glm::mat3& rotation, const glm::vec3& translation,
                 const motion::Deformation* deformation, float wind) const;
};

}  // namespace morvek_pc::visuals::blood
