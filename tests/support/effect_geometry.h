// Effect geometry for tests, triangle by triangle with a tag in `material`
// of each vertex so that a test can tell which triangles survived:
//
//     auto g = morvek_test::EffectGeometryBuilder()
//                  .batch(1).triangle(10).triangle(11, rm::UI)   // batch 0..6, blend 1
//                  .batch(4).triangle(12).loose(1, 13)           // batch 6..10, blend 4
//                  .build();
//     morvek_test::vertex_tags(g)  // {10, 10, 10, 11, 11, 11, 12, 12, 12, 13}
#pragma once

#include <cstdint>
#include <vector>

#include "pc/render_effects/geometry.h"

namespace morvek_test {

class EffectGeometryBuilder {
public:
    // Opens a batch at the current vertex; the previous one ends there.
    EffectGeometryBuilder& batch(uint8_t blend) {
        close();
        open_ = true;
        start_ = uint32_t(g_.vertices.size());
        blend_ = blend;
        return *this;
    }
    // A batch over any range, for overlapping or out-of-order lists.
    EffectGeometryBuilder& range(uint32_t start, uint32_t end, uint8_t blend) {
        close();
        g_.batches.push_back({{start, end}, blend});
        return *this;
    }
    // Three vertices tagged `tag`; `first` flags on the first vertex, `rest`
    // on the other two.
    EffectGeometryBuilder& triangle(uint32_t tag, uint32_t first = 0, uint32_t rest = 0) {
        add(tag, first);
        add(tag, rest);
        add(tag, rest);
        return *this;
    }
    // Vertices that do not complete a triangle.
    EffectGeometryBuilder& loose(uint32_t count, uint32_t tag, uint32_t flags = 0) {
        for (uint32_t i = 0; i < count; ++i) add(tag, flags);
        return *this;
    }
    morvek_pc::render_effects::Geometry build() {
        close();
        return g_;
    }

private:
    void add(uint32_t tag, uint32_t flags) {
        morvek_pc::render_mesh::Vertex v;
        v.material = tag;
        v.flags = flags;
        v.position = {float(g_.vertices.size()), 0, 0};
        g_.vertices.push_back(v);
    }
    void close() {
        if (open_) g_.batches.push_back({{start_, uint32_t(g_.vertices.size())}, blend_});
        open_ = false;
    }

    morvek_pc::render_effects::Geometry g_;
    bool open_ = false;
    uint32_t start_ = 0;
    uint8_t blend_ = 0;
};

// The tag of every vertex, in order.
inline std::vector<uint32_t> vertex_tags(const morvek_pc::render_effects::Geometry& g) {
    std::vector<uint32_t> out;
    for (const auto& v : g.vertices) out.push_back(v.material);
    return out;
}

}  // namespace morvek_test
