// Debug labels painted over the scene.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>

#include "pc/debug/inspection.h"
#include "pc/lighting/light.h"
#include "pc/render_effects/geometry.h"

struct ImGuiContext;

namespace morvek_pc::debug::overlay {

enum Anchor : uint32_t {
    kNormalized = 0,  // `position` in fractions of the screen
    kTopLeft = 1,     // pixels from the top-left corner
    kBottomLeft = 2,  // x pixels from the left, y pixels up from the bottom
    kAboveHud = 3,    // x pixels from the left, y pixels up from the games' HUD band
};

struct Label {
    std::string text;
    uint32_t anchor = kNormalized;
    std::array<float, 2> position{};
    std::array<float, 3> colour{1, 1, 1};  // each 0 to 1
    bool operator==(const Label&) const = default;
};

// A rectangle of the screen in GUI points.
struct Area {
    float left = 0, top = 0, right = 0, bottom = 0;
};

// Paints the labels beneath every window, in the GUI's monospace font on a
// dark box, each kept on screen horizontally. A label fixed to the screen
// (a notice or a prompt line) that would fall under `clear_of` (a tool
// window over the game) stands beside it on the right instead, at its own
// height, so that it stays readable.
void paint_labels(ImGuiContext& context, std::span<const Label> labels,
                  std::optional<Area> clear_of = std::nullopt);

// Geometry and labels an overlay adds to the frame.
struct Drawn {
    render_effects::Geometry geometry;
    std::vector<Label> labels;
};

using Vec3 = std::array<float, 3>;
using Colour = std::array<float, 3>;  // red, green, blue in 0 to 1

// Vertex flags: lines are screen quads, surfaces stay in the world; x-ray
// draws surfaces through walls.
inline constexpr uint32_t kLineFlags = 66;
inline constexpr uint32_t kSurfaceFlags = 80;
inline constexpr uint32_t kXrayFlag = 128;

// Collects one frame's overlay: lines and box edges as thin screen-space
// quads (0.7 of the 240-unit screen height wide), filled surfaces in world
// space, and labels. Every primitive is six vertices.
class Builder {
public:
    // `matrix` the view-projection the overlay is drawn for, `aspect` the
    // viewport's width over its height; with `xray` lines lie at depth 0.
    Builder(const glm::mat4& matrix, float aspect, bool xray);

    // Nothing when the segment lies wholly before the near or past the far
    // plane; cut at them otherwise.
    void line(const Vec3& from, const Vec3& to, const Colour& colour);
    // The twelve edges of the axis-aligned box.
    void box_at(const Vec3& min, const Vec3& max, const Colour& colour);
    // A box of half extents `extent`: amber for an active attack volume,
    // cyan for a body.
    void collider(const Vec3& centre, const Vec3& extent, bool active);
    // Two world triangles over corners (0, 1, 2) and (1, 3, 2).
    void surface(const std::array<Vec3, 4>& corners, const Colour& colour);
    // The normalised label position of a point in front of the camera whose
    // device coordinates lie inside -0.9..0.9, else none.
    std::optional<std::array<float, 2>> project(const Vec3& point) const;
    // "#3 2a HP 40" 300 units above the actor's top; grey while suspended,
    // gold for the selected actor.
    void actor(const debug::inspection::Actor& actor, size_t selected);
    // Four or eight lines down the top left of the screen.
    void inspection(std::span<const std::string> lines);
    // A label placed by the caller.
    void label(Label label) { labels_.push_back(std::move(label)); }
    // A label at a world point, when the point projects.
    void label_at(const Vec3& point, std::string text, const Colour& colour);

    const std::vector<render_mesh::Vertex>& vertices() const { return vertices_; }
    const std::vector<Label>& labels() const { return labels_; }
    bool xray() const { return xray_; }

    // The vertices as one batch, and the labels.
    Drawn finish() &&;

private:
    glm::mat4 matrix_;
    float aspect_ = 1;
    bool xray_ = false;
    std::vector<render_mesh::Vertex> vertices_;
    std::vector<Label> labels_;
};

// A box 160 units wide round each light source in its colour and, where
// the source projects, its label; the first `shadows` sources, in the
// frame's light order, are marked as shadow candidates.
Drawn light_markers(const glm::mat4& matrix, float aspect, std::span<const lighting::Source> sources,
                    size_t shadows);

}  // namespace morvek_pc::debug::overlay
