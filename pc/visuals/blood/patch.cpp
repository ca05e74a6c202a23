/*
 * Computes a patch's bounding box on first use and tests it against the view. The box is cached
 * behind an atomic state, so several threads may ask for it at once.
 */
#include "pc/visuals/blood/patch.h"

#include <cmath>
#include <limits>

#include "pc/render_mesh/culling.h"
#include "pc/visuals/motion.h"

namespace morvek_pc::visuals::blood {

render_mesh::bounds::Box LazyBounds::get(const std::vector<render_mesh::Vertex>& vertices) const {
    // This acquire pairs with the release below: seeing kReady guarantees that box_ is completely
    // written.
    if (state_.load(std::memory_order_acquire) == kReady) return box_;
    constexpr float kInf = std::numeric_limits<float>::infinity();
    render_mesh::bounds::Box box{{kInf, kInf, kInf}, {-kInf, -kInf, -kInf}};
    // A NaN coordinate stays in the box, which is then never visible.
    for (const render_mesh::Vertex& v : vertices)
        for (size_t k = 0; k < 3; ++k) {
            const float p = v.position[k];
            // Once a bound is NaN, later comparisons with it are false, so ordinary coordinates
            // can't replace it.
            if (p < box.min[k] || std::isnan(p)) box.min[k] = p;
            if (p > box.max[k] || std::isnan(p)) box.max[k] = p;
        }
    // The first to claim the slot publishes; a caller that loses the race
    // returns the same value it computed itself.
    int expected = kEmpty;
    if (state_.compare_exchange_strong(expected, kWriting, std::memory_order_acq_rel)) {
        box_ = box;
        state_.store(kReady, std::memory_order_release);
    }
    return box;
}

bool Patch::visible(const renderer::culling::Frustum& frustum, const glm::mat3& rotation,
                    const glm::vec3& translation, const motion::Deformation* deformation, float wind) const {
    if (vertices.empty()) return false;
    const render_mesh::bounds::Box b = bounds();
    const glm::vec3 lo(b.min[0], b.min[1], b.min[2]);
    const glm::vec3 hi(b.max[0], b.max[1], b.max[2]);
    const glm::vec3 c = (lo + hi) / 2.0f;
    const glm::vec3 h = (hi - lo) / 2.0f;
    // Absolute rotation entries give the half extents of the axis-aligned box around the turned
    // one: half sides of 1 and 1 turned by 45 degrees need 1.414.
    glm::mat3 magnitude;
    for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 3; ++row) magnitude[col][row] = std::fabs(rotation[col][row]);
    const glm::vec3 centre = rotation * c + translation;
    const glm::vec3 half = magnitude * h;
    renderer::culling::Aabb box;
    for (int k = 0; k < 3; ++k) {
        box.min[k] = centre[k] - half[k];
        box.max[k] = centre[k] + half[k];
    }
    if (deformation)
        for (const auto& d : deformation->offsets)
            for (int k = 0; k < 3; ++k) {
                // Offsets can widen the box but not shrink it, and they add up across the list.
                box.min[k] += std::min(d[k], 0.0f);
                box.max[k] += std::max(d[k], 0.0f);
            }
    // Wind widens the test in either direction: 0.5 or -0.5 gives 52 units.
    const float margin = std::fabs(wind) * 100.0f + 2.0f;
    return frustum.contains(box, margin);
}

}  // namespace morvek_pc::visuals::blood
