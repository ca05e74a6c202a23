// One frame's effect triangles (blood, sparks, sprites, HUD, retail 2-D
// primitives) and the ordered batches that say which blend each range is
// drawn with. Builders that need back-to-front order collect surfaces and
// turn them into batches in one sort.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pc/render_mesh/vertex.h"

namespace morvek_assets::font {
struct Font;
}
namespace morvek_assets::texture {
struct Image;
}

namespace morvek_pc::render_effects {

// Blend modes: 0 opaque, 1 to 4 the console's semi-transparency codes 0 to
// 3, 5 the translucent mode of the HD impact effects.
struct Batch {
    struct Range {
        uint32_t start = 0;
        uint32_t end = 0;  // exclusive
        bool operator==(const Range&) const = default;
    };
    Range range;
    uint8_t blend = 0;
    bool operator==(const Batch&) const = default;
};

struct Geometry {
    std::vector<render_mesh::Vertex> vertices;  // triangle k is 3k, 3k + 1, 3k + 2
    std::vector<Batch> batches;                 // drawn in list order

    // Self's batches, then other's, each over the triangles it drew before.
    // Copies the shorter list when self is a short all-ALPHA list.
    void append(Geometry other);
    // Drops every triangle whose first vertex has a bit of `flag`, and with
    // them vertices outside every batch and batches' trailing partial
    // triangles; leaves everything untouched when no triangle matches.
    void remove_flag(uint32_t flag);
    void hide_ui() { remove_flag(render_mesh::UI); }
};

// One ordering unit: larger depth is farther.
struct Surface {
    std::vector<render_mesh::Vertex> vertices;
    float depth = 0.0f;
    uint8_t blend = 0;
};

// Stains on the ground (first vertex STAIN without SCREEN) draw before
// everything else.
inline bool is_ground_stain(const Surface& surface) {
    return !surface.vertices.empty() && (surface.vertices.front().flags & render_mesh::STAIN) &&
           !(surface.vertices.front().flags & render_mesh::SCREEN);
}

// Stains in their order, then farthest first (IEEE total order, stable),
// neighbours of one blend in one batch. `buffer` is cleared and becomes the
// vertex list, so its capacity carries from frame to frame.
Geometry surface_geometry_into(std::vector<Surface> surfaces, std::vector<render_mesh::Vertex> buffer);
Geometry surface_geometry(std::vector<Surface> surfaces);

// The vertex depth (0 near, 1 far) of a view distance under the retail
// projection with near plane 50 and far plane 250000; 0 up to the near
// plane.
float perspective_depth(float distance);

using Vec3 = std::array<float, 3>;

struct QuadTexture {
    uint16_t width = 0;  // texels
    uint16_t height = 0;
    uint16_t page = 0;     // texture-page word
    uint16_t palette = 0;  // palette word
    uint8_t u = 0;         // origin inside the page
    uint8_t v = 0;

    // A texture image's rectangle with its page and palette.
    static QuadTexture of(const morvek_assets::texture::Image& image);
};

// Corners 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right as the
// triangles (0, 1, 2) and (1, 3, 2), in screen space.
std::array<render_mesh::Vertex, 6> quad(const std::array<Vec3, 4>& positions, const std::array<Vec3, 4>& colors,
                                        const std::optional<QuadTexture>& texture, uint8_t blend);

// A one-unit-wide screen strip at a retail ordering-table depth; a zero
// length pushes nothing.
void line(std::vector<Surface>& surfaces, int16_t x0, int16_t y0, int16_t x1, int16_t y1, int16_t depth,
          const std::array<uint8_t, 3>& color, uint8_t blend);

struct PanelLine {
    std::string text;  // one byte per character of the game font
    int16_t x = 0;     // pen start, top of the line
    int16_t y = 0;
    Vec3 color{};
};

// A dark backdrop across the window and the lines in the game font over it,
// the text keeping the 4 : 3 frame's proportions: two batches, the second
// empty without text.
Geometry panel(const morvek_assets::font::Font& font, const std::vector<PanelLine>& lines);

}  // namespace morvek_pc::render_effects
