// Render vertices for tests, triangle by triangle:
//
//     auto vertices = morvek_test::VertexBuilder()
//                         .flags(render_mesh::TEXTURED).color({1, 0.5f, 0}).uv({0, 0}, {8, 0}, {0, 8})
//                         .triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0})
//                         .quad({0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1})   // two triangles
//                         .build();
//
// Settings (flags, colour, uv, material, opacity, normal) hold for the
// triangles added after them.
#pragma once

#include <array>
#include <vector>

#include "pc/render_mesh/vertex.h"

namespace morvek_test {

class VertexBuilder {
public:
    using Point = std::array<float, 3>;
    using Uv = std::array<float, 2>;

    VertexBuilder& flags(uint32_t flags) {
        base_.flags = flags;
        return *this;
    }
    VertexBuilder& color(Point color) {
        base_.color = color;
        return *this;
    }
    // The uv of the three corners of the next triangles (the quad's first
    // three corners; its fourth takes the first's).
    VertexBuilder& uv(Uv a, Uv b, Uv c) {
        uv_ = {a, b, c};
        return *this;
    }
    VertexBuilder& material(uint32_t material) {
        base_.material = material;
        return *this;
    }
    VertexBuilder& opacity(float opacity) {
        base_.opacity = opacity;
        return *this;
    }
    VertexBuilder& normal(Point normal) {
        base_.normal = normal;
        return *this;
    }
    VertexBuilder& page(uint32_t page, uint32_t palette) {
        base_.page = page;
        base_.palette = palette;
        return *this;
    }

    VertexBuilder& triangle(Point a, Point b, Point c) {
        add(a, uv_[0]);
        add(b, uv_[1]);
        add(c, uv_[2]);
        return *this;
    }
    // Corners in order around the quad: triangles (a, b, c) and (a, c, d).
    VertexBuilder& quad(Point a, Point b, Point c, Point d) {
        add(a, uv_[0]);
        add(b, uv_[1]);
        add(c, uv_[2]);
        add(a, uv_[0]);
        add(c, uv_[2]);
        add(d, uv_[0]);
        return *this;
    }

    std::vector<morvek_pc::render_mesh::Vertex> build() const { return vertices_; }

private:
    void add(Point position, Uv uv) {
        auto v = base_;
        v.position = position;
        v.uv = uv;
        vertices_.push_back(v);
    }

    morvek_pc::render_mesh::Vertex base_;
    std::array<Uv, 3> uv_{};
    std::vector<morvek_pc::render_mesh::Vertex> vertices_;
};

}  // namespace morvek_test
