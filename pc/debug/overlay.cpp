/*
 * Turns world points, segments and boxes into coloured triangles and text labels for one frame,
 * and separately paints finished labels through ImGui. A Builder takes the view-projection first,
 * its drawing calls then append six-vertex primitives or labels to two vectors, and finish moves
 * both out, so it has to be the last call. Lines are clipped and projected here on the CPU, while
 * surfaces keep their world coordinates. paint_labels needs no Builder: it resolves each label's
 * anchor against the display size at the moment of painting.
 */
#include "pc/debug/overlay.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include <glm/vec4.hpp>

#include "assets/format.h"
#include "pc/ui/theme.h"

namespace morvek_pc::debug::overlay {

namespace {

constexpr float kTextSize = 15.0f;
constexpr float kEdge = 5.0f;     // kept between a label and the screen's sides
constexpr float kPadding = 3.0f;  // of the box round the text
constexpr float kRounding = 3.0f;
constexpr ImU32 kBox = IM_COL32(0, 0, 0, 175);

ImU32 colour(const std::array<float, 3>& c) {
    // The test v > 0 also fails for negatives, which could not be converted to an unsigned
    // integer; values above 1 stop at 255, and 0.5 gives 127.
    const auto channel = [](float v) { return v > 0 ? ImU32(std::min(v * 255.0f, 255.0f)) : 0u; };  // NaN 0
    return IM_COL32(channel(c[0]), channel(c[1]), channel(c[2]), 255);
}

}  // namespace

void paint_labels(ImGuiContext& context, std::span<const Label> labels, std::optional<Area> clear_of) {
    // The drawing calls below act on the current context, so the caller's own is kept here and put
    // back at the end.
    ImGuiContext* const before = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(&context);
    // ImGui's own font, the first of the atlas, is the monospace one.
    ImFont* const font = context.IO.Fonts->Fonts.empty() ? nullptr : context.IO.Fonts->Fonts[0];
    if (font && !labels.empty()) {
        ImDrawList& list = *ImGui::GetBackgroundDrawList();
        const ImVec2 min(0, 0);
        const ImVec2 max = context.IO.DisplaySize;
        // With false the rectangle replaces the current clip instead of being cut by it. The
        // continues below stay inside the loop, so the matching pop is still reached.
        list.PushClipRect(min, max, false);
        for (const Label& label : labels) {
            ImVec2 at;
            switch (label.anchor) {
            case kNormalized:
                at = ImVec2(min.x + label.position[0] * (max.x - min.x), min.y + label.position[1] * (max.y - min.y));
                break;
            case kTopLeft:
                at = ImVec2(min.x + label.position[0], min.y + label.position[1]);
                break;
            case kBottomLeft:
                at = ImVec2(min.x + label.position[0], max.y - label.position[1]);
                break;
            case kAboveHud:
                at = ImVec2(min.x + label.position[0], max.y - (max.y - min.y) * ui::theme::kHudShare - label.position[1]);
                break;
            default:
                continue;  // no such anchor
            }
            // Nowhere to put the box's top.
            if (!std::isfinite(at.y)) continue;
            const char* const begin = label.text.data();
            const char* const end = begin + label.text.size();
            // The width is needed before x can be limited. A text wider than the screen starts at
            // kEdge and runs off on the right, as the left limit is applied last.
            const ImVec2 size = font->CalcTextSizeA(kTextSize, FLT_MAX, 0.0f, begin, end);
            // fmin and fmax pass over a NaN, so such a position ends at the limits.
            float x = std::fmax(std::fmin(at.x, max.x - size.x - kEdge), kEdge);
            // kNormalized labels never step aside, since Builder uses that anchor for projected
            // world points. The comparisons are strict, so a box that only touches the area stays
            // where it is.
            const bool under = clear_of && label.anchor != kNormalized && x - kPadding < clear_of->right &&
                               x + size.x + kPadding > clear_of->left && at.y - kPadding < clear_of->bottom &&
                               at.y + size.y + kPadding > clear_of->top;
            // With an area ending at 200 the text starts at 208 and its box at 205. The screen's
            // limits still win over clearing the area.
            if (under) x = std::fmax(std::fmin(clear_of->right + kEdge + kPadding, max.x - size.x - kEdge), kEdge);
            // The list draws in the order of its calls, so the box has to go in before the text.
            list.AddRectFilled(ImVec2(x - kPadding, at.y - kPadding),
                               ImVec2(x + size.x + kPadding, at.y + size.y + kPadding), kBox, kRounding);
            list.AddText(font, kTextSize, ImVec2(x, at.y), colour(label.colour), begin, end);
        }
        list.PopClipRect();
    }
    ImGui::SetCurrentContext(before);
}

namespace {

// Lines live in a screen space with its origin in the centre and y downwards, so a device y of 1
// becomes -120.
constexpr float kScreenHalfHeight = 120.0f;
constexpr float kHalfWidth = 0.35f;
// Moves a line slightly towards the near plane, so an edge lying on a surface does not share that
// surface's exact depth.
constexpr float kDepthBias = 0.00001f;
constexpr float kLabelMargin = 0.9f;
constexpr float kLabelRise = 300.0f;
constexpr Colour kAttackColour{1.0f, 0.7f, 0.15f};
constexpr Colour kBodyColour{0.25f, 0.9f, 1.0f};
constexpr Colour kSuspended{0.5f, 0.5f, 0.5f};
constexpr Colour kSelected{1.0f, 0.85f, 0.2f};
constexpr Colour kPlain{0.7f, 0.95f, 1.0f};

// Room for one more primitive, growing geometrically.
void make_room(std::vector<render_mesh::Vertex>& vertices) {
    // Doubling keeps the number of reallocations low: 96 vertices hold 16 primitives, and the next
    // one asks for 192.
    if (vertices.capacity() - vertices.size() < 6) vertices.reserve(std::max<size_t>(vertices.size() * 2, 96));
}

render_mesh::Vertex vertex(const Vec3& position, const Colour& colour, uint32_t flags) {
    render_mesh::Vertex v;
    v.position = position;
    v.color = colour;
    v.flags = flags;
    v.opacity = 1.0f;
    return v;
}

// Moves `a` to where the signed distance `da` (negative outside) crosses 0
// on the way to `b`.
void clip_to(glm::vec4& a, float da, const glm::vec4& b, float db) { a = a + (b - a) * (da / (da - db)); }

}  // namespace

Builder::Builder(const glm::mat4& matrix, float aspect, bool xray) : matrix_(matrix), aspect_(aspect), xray_(xray) {}

void Builder::line(const Vec3& from, const Vec3& to, const Colour& colour) {
    glm::vec4 c1 = matrix_ * glm::vec4(from[0], from[1], from[2], 1.0f);
    glm::vec4 c2 = matrix_ * glm::vec4(to[0], to[1], to[2], 1.0f);
    // Cuts against one plane, or reports that both ends lie outside. With distances -1 and 3 the
    // outer end moves a quarter of the way to the other; the signs differ there, so the divisor is
    // never 0.
    const auto clip = [&](auto distance) {
        const float d1 = distance(c1), d2 = distance(c2);
        if (d1 < 0 && d2 < 0) return false;
        if (d1 < 0) clip_to(c1, d1, c2, d2);
        else if (d2 < 0) clip_to(c2, d2, c1, d1);
        return true;
    };
    // Both cuts come before the division by w, which would mirror points behind the camera. The
    // far cut works on the ends the near cut has already moved.
    if (!clip([](const glm::vec4& c) { return c.z; })) return;
    if (!clip([](const glm::vec4& c) { return c.w - c.z; })) return;
    const auto depth = [&](const glm::vec4& c) { return xray_ ? 0.0f : std::max(c.z / c.w - kDepthBias, 0.0f); };
    const float z1 = depth(c1), z2 = depth(c2);
    const float ax = c1.x / c1.w * aspect_ * kScreenHalfHeight, ay = -c1.y / c1.w * kScreenHalfHeight;
    const float bx = c2.x / c2.w * aspect_ * kScreenHalfHeight, by = -c2.y / c2.w * kScreenHalfHeight;
    // The perpendicular of the line on screen, scaled to half its width: a line from (0, 0) to
    // (10, 0) gets (0, -0.35).
    float nx = by - ay, ny = -(bx - ax);
    const float length = std::sqrt(nx * nx + ny * ny);
    if (length > 0 && std::isfinite(length)) {
        nx = nx / length * kHalfWidth;
        ny = ny / length * kHalfWidth;
    } else {
        // A segment seen end on has no direction to take a perpendicular from; it becomes a quad
        // without area, and the count stays a multiple of six.
        nx = 0;
        ny = 0;
    }
    const Vec3 p0{ax + nx, ay + ny, z1}, p1{bx + nx, by + ny, z2}, p2{ax - nx, ay - ny, z1}, p3{bx - nx, by - ny, z2};
    make_room(vertices_);
    for (const Vec3* p : {&p0, &p1, &p2, &p1, &p3, &p2}) vertices_.push_back(vertex(*p, colour, kLineFlags));
}

void Builder::box_at(const Vec3& min, const Vec3& max, const Colour& colour) {
    // The index's three bits choose max over min on x, y and z, so corner 5 is max x, min y, max
    // z.
    const auto corner = [&](unsigned i) {
        return Vec3{(i & 1) ? max[0] : min[0], (i & 2) ? max[1] : min[1], (i & 4) ? max[2] : min[2]};
    };
    // An edge joins two corners that differ in one bit. Starting only where that bit is clear
    // gives 8 * 3 / 2 = 12 edges, none twice.
    for (unsigned i = 0; i < 8; ++i)
        for (unsigned b : {1u, 2u, 4u})
            if ((i & b) == 0) line(corner(i), corner(i | b), colour);
}

void Builder::collider(const Vec3& centre, const Vec3& extent, bool active) {
    box_at({centre[0] - extent[0], centre[1] - extent[1], centre[2] - extent[2]},
           {centre[0] + extent[0], centre[1] + extent[1], centre[2] + extent[2]}, active ? kAttackColour : kBodyColour);
}

void Builder::surface(const std::array<Vec3, 4>& corners, const Colour& colour) {
    const uint32_t flags = kSurfaceFlags + (xray_ ? kXrayFlag : 0);
    make_room(vertices_);
    for (const size_t i : {0, 1, 2, 1, 3, 2}) vertices_.push_back(vertex(corners[i], colour, flags));
}

std::optional<std::array<float, 2>> Builder::project(const Vec3& point) const {
    const glm::vec4 c = matrix_ * glm::vec4(point[0], point[1], point[2], 1.0f);
    // Written as a negation so that a NaN is refused too, as in the range test below.
    if (!(c.w > 0)) return std::nullopt;
    const float x = c.x / c.w, y = c.y / c.w, z = c.z / c.w;
    if (!(z >= 0 && z <= 1 && std::abs(x) < kLabelMargin && std::abs(y) < kLabelMargin)) return std::nullopt;
    // Device y points up and label y down, so (0.5, 0.5) becomes (0.75, 0.25).
    return std::array<float, 2>{(1 + x) * 0.5f, (1 - y) * 0.5f};
}

void Builder::actor(const debug::inspection::Actor& a, size_t selected) {
    // World y falls going up, hence the subtraction: an actor at y 0 with height 1700 is labelled
    // at -2000.
    const Vec3 anchor{a.position[0], a.position[1] - (float(a.height) + kLabelRise), a.position[2]};
    const auto at = project(anchor);
    if (!at) return;
    // Suspension is tested first, so a selected actor that is suspended shows grey.
    const Colour& colour = a.suspended ? kSuspended : a.index == selected ? kSelected : kPlain;
    labels_.push_back({morvek_assets::format("#{} {:02x} HP {}", a.index, a.kind, a.health), kNormalized, *at,
                       colour});
}

void Builder::inspection(std::span<const std::string> lines) {
    for (size_t k = 0; k < lines.size(); ++k)
        labels_.push_back({lines[k], kTopLeft, {10.0f, 36.0f + 22.0f * float(k)}, kPlain});
}

void Builder::label_at(const Vec3& point, std::string text, const Colour& colour) {
    if (const auto at = project(point)) labels_.push_back({std::move(text), kNormalized, *at, colour});
}

Drawn Builder::finish() && {
    Drawn drawn;
    // The count is read before the vertices are moved out on the next line. A builder without
    // geometry still yields one batch, of length 0.
    drawn.geometry.batches.push_back({{0, uint32_t(vertices_.size())}, 0});
    drawn.geometry.vertices = std::move(vertices_);
    drawn.labels = std::move(labels_);
    return drawn;
}

Drawn light_markers(const glm::mat4& matrix, float aspect, std::span<const lighting::Source> sources,
                    size_t shadows) {
    constexpr float kMarkerReach = 80.0f;
    Builder builder(matrix, aspect, false);
    for (size_t i = 0; i < sources.size(); ++i) {
        const lighting::Light& light = sources[i].light;
        const Vec3& p = light.position;
        builder.box_at({p[0] - kMarkerReach, p[1] - kMarkerReach, p[2] - kMarkerReach},
                       {p[0] + kMarkerReach, p[1] + kMarkerReach, p[2] + kMarkerReach}, light.color);
        builder.label_at(p, i < shadows ? sources[i].label + " [shadow candidate]" : sources[i].label, light.color);
    }
    // finish can only be called on an rvalue, which marks the builder as used up.
    return std::move(builder).finish();
}

}  // namespace morvek_pc::debug::overlay
