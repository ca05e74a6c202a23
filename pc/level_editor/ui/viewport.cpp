// The studio's central view of a tile map: the flat map of cells or the
// overlays over the 3-D preview, the markers that select characters and
// scenery, and the cells the pointer hands to the active tool.
#include "pc/level_editor/ui/viewport.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <variant>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include "assets/format.h"
#include "pc/level_editor/editor.h"
#include "pc/renderer/overlay.h"

namespace morvek_pc::level_editor {

namespace {

using Point3 = std::array<float, 3>;

constexpr ImU32 kBackground = IM_COL32(15, 20, 26, 255);
constexpr ImU32 kEmptyCell = IM_COL32(38, 52, 51, 255);
constexpr ImU32 kGrid = IM_COL32(0, 0, 0, 90);
constexpr ImU32 kOrnament = IM_COL32(230, 165, 72, 255);
constexpr ImU32 kAreaFill = IM_COL32(70, 170, 230, 45);
constexpr ImU32 kLightBlue = IM_COL32(173, 216, 230, 255);
constexpr ImU32 kGold = IM_COL32(255, 215, 0, 255);
constexpr ImU32 kWhite = IM_COL32(255, 255, 255, 255);
constexpr ImU32 kRegion = IM_COL32(100, 200, 240, 255);
constexpr ImU32 kBadge = IM_COL32(0, 0, 0, 220);
constexpr ImU32 kSceneryLetter = IM_COL32(144, 238, 144, 255);
constexpr float kMonospace = 12.0f;

// Converting a float that does not fit is undefined, so it is clamped first. A cell number of
// 100000 becomes 32767, which on_map() then turns down. Callers must rule out NaN beforehand.
int16_t clamp16(float v) {
    return int16_t(std::clamp(v, float(std::numeric_limits<int16_t>::min()), float(std::numeric_limits<int16_t>::max())));
}

bool on_map(Cell c) { return c.first >= 0 && c.first < 32 && c.second >= 0 && c.second < 32; }

bool inside(ImVec2 p, ImVec2 min, ImVec2 max) { return p.x >= min.x && p.y >= min.y && p.x <= max.x && p.y <= max.y; }

// ImGui's own font, the atlas's first, is the monospace one.
ImFont* monospace() {
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    return atlas->Fonts.empty() ? ImGui::GetFont() : atlas->Fonts[0];
}

void centred_text(ImDrawList& painter, ImVec2 at, ImU32 colour, const char* text) {
    ImFont* font = monospace();
    const ImVec2 size = font->CalcTextSizeA(kMonospace, FLT_MAX, 0.0f, text);
    painter.AddText(font, kMonospace, ImVec2(at.x - size.x / 2, at.y - size.y / 2), colour, text);
}

// "1" to "4" for the ledges, "1" and "2" for the ramps, "W", "×"; none for
// ground and water.
const char* kind_label(uint16_t kind) {
    // Indexed by the tile's kind: 2 to 5 are the ledges, 6 and 7 the ramps, 8 is "W" and 9 the
    // cross. Kinds without a label, and those past the table, give null.
    static constexpr std::array<const char*, 11> kLabels = {nullptr, nullptr, "1", "2", "3", "4",
                                                            "1",     "2",     "W", "×", nullptr};
    return kind < kLabels.size() ? kLabels[kind] : nullptr;
}

struct Hit {
    // Counts into the mission's placements or, when scenery is set, into the project's scenery.
    size_t index = 0;
    bool scenery = false;
    // Screen position of the marker's centre.
    ImVec2 at{};
};

}  // namespace

namespace viewport {

Grid Grid::of(ImVec2 min, ImVec2 max, float zoom, std::array<float, 2> pan) {
    // Dividing by 34 leaves a margin of one cell on each side of the 32. A shorter side of 680
    // pixels at zoom 1 gives cells of 20 pixels and a map 640 wide.
    const float cell = std::min(max.x - min.x, max.y - min.y) / 34.0f * zoom;
    const ImVec2 centre((min.x + max.x) / 2, (min.y + max.y) / 2);
    // The origin is the top left corner of cell (0, 0), half a map, or 16 cells, back from the
    // view's centre and shifted by the pan.
    return {cell, ImVec2(centre.x + pan[0] - 16 * cell, centre.y + pan[1] - 16 * cell)};
}

std::optional<Cell> Grid::cell_at(ImVec2 point) const {
    // Rounding down matters left of and above the map: a point half a cell outside gives -1 and is
    // rejected, where plain truncation would give cell 0.
    const float x = std::floor((point.x - origin.x) / cell), y = std::floor((point.y - origin.y) / cell);
    // A collapsed view has no cells: 0 / 0 is not a number.
    if (!std::isfinite(x) || !std::isfinite(y)) return std::nullopt;
    const Cell c{clamp16(x), clamp16(y)};
    if (!on_map(c)) return std::nullopt;
    return c;
}

std::optional<Cell> world_cell(float x, float z) {
    // Rows run towards negative Z, hence the negative divisor. X 7000 and Z -5000 give cell (3,
    // 2), the reverse of Frame::centre().
    const float cx = std::floor(x / 2000.0f), cy = std::floor(z / -2000.0f);
    if (!std::isfinite(cx) || !std::isfinite(cy)) return std::nullopt;
    const Cell c{clamp16(cx), clamp16(cy)};
    if (!on_map(c)) return std::nullopt;
    return c;
}

Projection Projection::of(const debug::camera::Camera& camera, ImVec2 min, ImVec2 size) {
    // A view without height would divide by zero, so it is treated as square.
    const float aspect = size.y > 0 ? size.x / size.y : 1.0f;
    return {camera.matrix(aspect), min, size};
}

std::optional<ImVec2> Projection::project(const Point3& p) const {
    const glm::vec4 clip = matrix * glm::vec4(p[0], p[1], p[2], 1.0f);
    // A point level with or behind the camera has no place on the screen. Written as a negation,
    // the test also rejects NaN.
    if (!(clip.w > 0)) return std::nullopt;
    const float nx = clip.x / clip.w, ny = clip.y / clip.w;
    // Clip coordinates run from -1 to 1 with Y upwards, screen coordinates downwards, so Y is
    // flipped. The point (0, 0) lands in the centre of the rectangle.
    return ImVec2(min.x + (nx + 1) / 2 * size.x, min.y + (1 - ny) / 2 * size.y);
}

std::optional<debug::camera::Ray> Projection::ray(ImVec2 pointer) const {
    if (!(size.x > 0) || !(size.y > 0)) return std::nullopt;
    // The reverse of the mapping in project(), which is why an empty rectangle has to be refused
    // first.
    const float nx = (pointer.x - min.x) / size.x * 2 - 1, ny = 1 - (pointer.y - min.y) / size.y * 2;
    const debug::camera::Ray r = debug::camera::ray(matrix, nx, ny);
    // A matrix that cannot be inverted shows up as infinite or NaN components, and such a ray must
    // not reach the terrain search.
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(r.origin[size_t(i)]) || !std::isfinite(r.direction[size_t(i)])) return std::nullopt;
    return r;
}

// Finds the world point under a ray: the terrain if it is hit, otherwise the plane at height 0, so
// the pointer still has a position over gaps.
std::optional<Point3> terrain_point(const std::vector<debug::terrain::Surface>& surfaces,
                                    const debug::camera::Ray& ray) {
    if (const auto hit = debug::terrain::pick(surfaces, ray.origin, ray.direction))
        return Point3{float((*hit)[0]), float((*hit)[1]), float((*hit)[2])};
    // A ray almost parallel to the plane would meet it extremely far away or not at all.
    if (std::abs(ray.direction[1]) <= 0.0001f) return std::nullopt;
    const float t = -ray.origin[1] / ray.direction[1];
    // A negative distance lies behind the camera, and one beyond kPlaneReach is too far to be
    // useful. From height -4000 with a downward direction of 0.5 the distance is 8000.
    if (!(t >= 0 && t < kPlaneReach)) return std::nullopt;
    return Point3{ray.origin[0] + ray.direction[0] * t, 0.0f, ray.origin[2] + ray.direction[2] * t};
}

// Lists the cells to paint for one frame of a stroke, filling the gaps a fast pointer leaves. A
// given last cell is joined up even on a click, so it must be empty when a separate stroke begins.
std::vector<Cell> stroke(std::optional<Cell> last, Cell now, bool clicked) {
    std::vector<Cell> cells;
    if (last) {
        const int dx = now.first - last->first, dy = now.second - last->second;
        // The longer axis sets the number of steps, so neighbouring cells in the line touch. From
        // (2, 3) to (6, 5) this gives (3, 3), (4, 4) and (5, 4), with (6, 5) added below.
        const int n = std::max(std::abs(dx), std::abs(dy));
        for (int k = 1; k < n; ++k)
            cells.emplace_back(int16_t(last->first + dx * k / n), int16_t(last->second + dy * k / n));
    }
    // Holding the pointer on one cell adds nothing after the first time, but a fresh click there
    // counts again.
    if (last != now || clicked) cells.push_back(now);
    return cells;
}

void marker(ImDrawList& painter, float x, float y, size_t index, bool selected) {
    const ImVec2 at(x, y);
    painter.AddCircleFilled(at, 11.0f, kBadge);
    // Gold for the selection comes before the light blue of character 0, which is also the one
    // labelled "P" instead of with its number.
    const ImU32 ring = selected ? kGold : index == 0 ? kLightBlue : kWhite;
    painter.AddCircle(at, 11.0f, ring, 0, 1.5f);
    const std::string label = index == 0 ? std::string("P") : std::to_string(index);
    centred_text(painter, at, ring, label.c_str());
}

}  // namespace viewport

namespace {

// One frame of the view of a tile map.
struct Frame {
    Editor& e;
    ImDrawList& painter;
    ImVec2 min, max;
    viewport::Response response;
    // Filled by map_view() or three_d_view() in screen coordinates and then read by markers(), so
    // one of the views has to run first.
    std::vector<Hit> hits;
    // Empty when the pointer is not over a map cell; actions() must not be called then.
    std::optional<Cell> hovered;
    // The exact world point under the pointer. The 3-D view sets it together with hovered, while
    // the flat map leaves it empty.
    std::optional<Point3> terrain;

    bool pointer_inside() const {
        const ImVec2 p = ImGui::GetIO().MousePos;
        // ImGui reports an invalid position when there is no mouse, and that has to be ruled out
        // before comparing.
        return ImGui::IsMousePosValid(&p) && inside(p, min, max);
    }

    float height(int16_t x, int16_t y) const {
        return e.theme ? float(e.theme->height(e.project.mission, x, y, false)) : 0.0f;
    }
    // A cell's centre just above its ground.
    Point3 centre(int16_t x, int16_t y) const {
        // Heights are in steps of 1000 units and up is negative, so subtracting 50 lifts the point
        // clear of the surface. Cell (3, 2) at height -1 gives (7000, -1050, -5000).
        return {float(x) * 2000 + 1000, height(x, y) * 1000 - 50, -float(y) * 2000 - 1000};
    }

    void map_view() {
        ImGuiIO& io = ImGui::GetIO();
        const auto& mission = e.project.mission;
        painter.AddRectFilled(min, max, kBackground);
        if (response.hovered && io.MouseWheel != 0) {
            const float s = io.MouseWheel * viewport::kScrollPoints;
            const float old_zoom = e.map_zoom;
            // The exponential makes equal scrolling in and out cancel, apart from the limits of
            // 0.5 and 12.
            const float zoom = std::clamp(old_zoom * std::exp(0.002f * s), 0.5f, 12.0f);
            if (pointer_inside() && old_zoom > 0) {
                const ImVec2 p = io.MousePos;
                // Changing the pan by the same ratio keeps the map point under the pointer in
                // place. With no pan, a pointer 100 pixels right of the centre and a doubled zoom,
                // the pan becomes -100. The ratio uses the clamped zoom, so at a limit it is 1 and
                // the map does not drift.
                const float dx = p.x - (min.x + max.x) / 2, dy = p.y - (min.y + max.y) / 2, r = zoom / old_zoom;
                e.map_pan = {(e.map_pan[0] - dx) * r + dx, (e.map_pan[1] - dy) * r + dy};
            }
            e.map_zoom = zoom;
        }
        // The viewport item becomes active with any of three buttons, so the middle one is checked
        // separately.
        if (response.dragged && ImGui::IsMouseDown(ImGuiMouseButton_Middle)) {
            e.map_pan[0] += io.MouseDelta.x;
            e.map_pan[1] += io.MouseDelta.y;
        }
        // Built after zoom and pan have been updated, so the drawing, the markers and the hovered
        // cell of this frame agree.
        const viewport::Grid grid = viewport::Grid::of(min, max, e.map_zoom, e.map_pan);
        const float c = grid.cell;
        const ImVec2 o = grid.origin;
        // The context's user data must be a renderer Gallery or null, as the cast cannot check it.
        const auto* gallery = static_cast<const renderer::overlay::Gallery*>(io.UserData);
        // Cells are stored row by row, 32 to a row, so index 70 is column 6 of row 2.
        for (size_t i = 0; i < mission.map.size() && i < 1024; ++i) {
            const float x = float(i % 32), y = float(i / 32);
            const ImVec2 a(o.x + x * c, o.y + y * c), b(o.x + (x + 1) * c, o.y + (y + 1) * c);
            // Cells wholly outside the view are skipped, which saves most of the work at high
            // zoom.
            if (b.x < min.x || a.x > max.x || b.y < min.y || a.y > max.y) continue;
            const auto& cell = mission.map[i];
            painter.AddRectFilled(a, b, kEmptyCell);
            // 0xFF marks an empty layer. Without a theme or a known tile the cell keeps the plain
            // colour drawn just before.
            const auto* tile = e.theme && cell.ground != 0xFF ? e.theme->tile(cell.ground) : nullptr;
            if (tile) {
                const size_t index = cell.ground & 0x3F;
                void* picture = nullptr;
                // If the texture, the gallery or its painter is not there, the picture is left out
                // and the label can still be drawn.
                if (index < e.tile_textures.size() && e.tile_textures[index] && gallery && gallery->painter)
                    picture = gallery->painter->texture(*e.tile_textures[index]);
                if (picture) {
                    static const std::array<ImVec2, 4> kCorners = {ImVec2(0, 0), ImVec2(1, 0), ImVec2(1, 1),
                                                                       ImVec2(0, 1)};
                    // The top two bits choose which picture corner goes to the cell's top left,
                    // and the others follow in order. With rotation 1 the picture's top right
                    // corner lands there, a quarter turn anticlockwise.
                    const int q = cell.ground >> 6;
                    painter.AddImageQuad(picture, a, ImVec2(b.x, a.y), b, ImVec2(a.x, b.y), kCorners[size_t(q)],
                                         kCorners[size_t((q + 1) % 4)], kCorners[size_t((q + 2) % 4)],
                                         kCorners[size_t((q + 3) % 4)]);
                }
                if (const char* label = kind_label(tile->kind()); label && c >= viewport::kLabelWidth)
                    painter.AddText(monospace(), kMonospace, ImVec2(a.x + 2, a.y + 2), kWhite, label);
            }
            if (cell.ornament != 0xFF)
                painter.AddCircleFilled(ImVec2((a.x + b.x) / 2, (a.y + b.y) / 2), 0.23f * c, kOrnament);
            painter.AddRect(a, b, kGrid, 0, 0, 0.5f);
        }
        if (e.area) {
            const auto [x0, y0, x1, y1] = building::bounds({e.area->first.first, e.area->first.second},
                                                           {e.area->second.first, e.area->second.second});
            // The bounds include their last cell, so the far edge is that of the next one.
            const ImVec2 a(o.x + float(x0) * c, o.y + float(y0) * c), b(o.x + float(x1 + 1) * c, o.y + float(y1 + 1) * c);
            painter.AddRectFilled(a, b, kAreaFill);
            painter.AddRect(a, b, kLightBlue, 0, 0, 2.0f);
        }
        const auto map_centre = [&](int16_t x, int16_t y) {
            return ImVec2(o.x + (float(x) + 0.5f) * c, o.y + (float(y) + 0.5f) * c);
        };
        const auto& placements = mission.placements;
        if (e.guides && e.selected_actor < placements.size()) {
            const auto& route = placements[e.selected_actor].route;
            // Starting at 1 pairs every step with the one before it, and a route of one point or
            // none draws nothing.
            for (size_t k = 1; k < route.size(); ++k)
                painter.AddLine(map_centre(route[k - 1].point.x, route[k - 1].point.z),
                                map_centre(route[k].point.x, route[k].point.z), kGold, 2.0f);
        }
        for (size_t i = 0; i < placements.size(); ++i) {
            const ImVec2 at = map_centre(placements[i].point.x, placements[i].point.z);
            // Recorded whether or not guides are shown, so characters can still be clicked with
            // the guides off.
            hits.push_back({i, false, at});
            if (e.guides) viewport::marker(painter, at.x, at.y, i, i == e.selected_actor);
        }
        for (size_t j = 0; j < e.project.scenery.size(); ++j) {
            const auto& p = e.project.scenery[j].position;
            // Scenery is not tied to cell centres, so its world position is scaled directly. X
            // 7000 is 3.5 cells from the left, and negative Z runs down the map.
            hits.push_back({j, true, ImVec2(o.x + float(p[0]) / 2000 * c, o.y - float(p[2]) / 2000 * c)});
        }
        if (pointer_inside()) {
            hovered = grid.cell_at(io.MousePos);
            if (hovered) {
                const ImVec2 a(o.x + float(hovered->first) * c, o.y + float(hovered->second) * c);
                painter.AddRect(a, ImVec2(a.x + c, a.y + c), kWhite, 0, 0, 2.0f);
            }
        }
    }

    void three_d_view(ImGuiContext& context) {
        const ImGuiIO& io = ImGui::GetIO();
        // Navigation comes first so that the projection below uses the camera as it stands after
        // this frame's input.
        e.navigate(context, response);
        // The projection covers the whole display, not just this panel. The panel's own rectangle
        // serves for clipping and for testing the pointer.
        const viewport::Projection view = viewport::Projection::of(e.camera, ImVec2(0, 0), io.DisplaySize);
        const auto segment = [&](const Point3& a, const Point3& b, ImU32 colour, float width) {
            // A line with an end behind the camera is dropped entirely and not cut at the view's
            // edge.
            const auto pa = view.project(a), pb = view.project(b);
            if (pa && pb) painter.AddLine(*pa, *pb, colour, width);
        };
        const auto closed = [&](const std::array<Point3, 4>& corners, ImU32 colour) {
            std::array<ImVec2, 4> screen;
            for (size_t k = 0; k < 4; ++k) {
                const auto p = view.project(corners[k]);
                if (!p) return;
                screen[k] = *p;
            }
            painter.AddPolyline(screen.data(), 4, colour, ImDrawFlags_Closed, 2.0f);
        };
        const auto& placements = e.project.mission.placements;
        if (e.guides && e.selected_actor < placements.size()) {
            const auto& route = placements[e.selected_actor].route;
            for (size_t k = 1; k < route.size(); ++k)
                segment(centre(route[k - 1].point.x, route[k - 1].point.z), centre(route[k].point.x, route[k].point.z),
                        kGold, 2.0f);
        }
        for (size_t i = 0; i < placements.size(); ++i) {
            const auto at = view.project(centre(placements[i].point.x, placements[i].point.z));
            if (!at) continue;
            hits.push_back({i, false, *at});
            if (e.guides) viewport::marker(painter, at->x, at->y, i, i == e.selected_actor);
        }
        for (size_t j = 0; j < e.project.scenery.size(); ++j) {
            const auto& p = e.project.scenery[j].position;
            if (const auto at = view.project({float(p[0]), float(p[1]), float(p[2])})) hits.push_back({j, true, *at});
        }
        // Trigger boxes appear on tab 3, the events page, and only for events started by entering
        // a region.
        if (e.guides && e.tab == 3) {
            for (const auto& event : e.project.events) {
                const auto* enter = std::get_if<project::triggers::Enter>(&event.trigger);
                if (!enter) continue;
                const Point3 lo{float(enter->min[0]), float(enter->min[1]), float(enter->min[2])};
                const Point3 hi{float(enter->max[0]), float(enter->max[1]), float(enter->max[2])};
                // Draws the box's 12 edges: along each of the three axes, four lines start at the
                // corners of the low face and run to the high one. The two corner bits choose low
                // or high on the other two axes.
                for (size_t axis = 0; axis < 3; ++axis) {
                    const size_t u = (axis + 1) % 3, v = (axis + 2) % 3;
                    for (int corner = 0; corner < 4; ++corner) {
                        Point3 a = lo;
                        a[u] = (corner & 1) ? hi[u] : lo[u];
                        a[v] = (corner & 2) ? hi[v] : lo[v];
                        Point3 b = a;
                        b[axis] = hi[axis];
                        segment(a, b, kRegion, 1.0f);
                    }
                }
            }
        }
        if (e.area) {
            const auto [x0, y0, x1, y1] = building::bounds({e.area->first.first, e.area->first.second},
                                                           {e.area->second.first, e.area->second.second});
            // The outline lies flat at the height of its first cell and does not follow the ground
            // across the area.
            const float y = height(x0, y0) * 1000 - 50;
            // Takes grid lines rather than cell centres, so the outline runs along the cells'
            // outer edges.
            const auto at = [&](int x, int z) { return Point3{float(x) * 2000, y, -float(z) * 2000}; };
            closed({at(x0, y0), at(x1 + 1, y0), at(x1 + 1, y1 + 1), at(x0, y1 + 1)}, kLightBlue);
        }
        // From here on an early return leaves both hovered and terrain empty, so no tool acts. The
        // overlays above have already been drawn by then.
        if (!pointer_inside()) return;
        const auto ray = view.ray(io.MousePos);
        if (!ray) return;
        const auto point = viewport::terrain_point(e.terrain_surfaces, *ray);
        if (!point) return;
        const auto cell = viewport::world_cell((*point)[0], (*point)[2]);
        if (!cell) return;
        hovered = cell;
        terrain = point;
        // The outline uses the cell's own height, not that of the point hit, so it stays still
        // while the pointer moves within the cell.
        const Point3 mid = centre(cell->first, cell->second);
        closed({Point3{mid[0] - 1000, mid[1], mid[2] - 1000}, Point3{mid[0] + 1000, mid[1], mid[2] - 1000},
                Point3{mid[0] + 1000, mid[1], mid[2] + 1000}, Point3{mid[0] - 1000, mid[1], mid[2] + 1000}},
               kWhite);
    }

    // The markers and selection; true when a marker was hit. `dragging`
    // is raised when a marker is being dragged.
    bool markers(bool& dragging) {
        bool hit = false;
        for (const Hit& h : hits) {
            if (!inside(h.at, min, max)) continue;
            if (h.scenery) {
                // Scenery can be seen and picked on its own page alone, which keeps its markers
                // from covering characters elsewhere.
                if (e.tab != 2) continue;
                if (e.guides) {
                    painter.AddRectFilled(ImVec2(h.at.x - 9, h.at.y - 9), ImVec2(h.at.x + 9, h.at.y + 9), kBadge, 3.0f);
                    centred_text(painter, h.at, e.selected_scenery == h.index ? kGold : kSceneryLetter, "S");
                }
            }
            // Other tools need the cell below a marker, so no button is laid over it for them; the
            // scenery badge above is still drawn.
            if (e.tool != 0) continue;
            // Character 3 and scenery 3 have the same index, so the kind is pushed as an ID too.
            ImGui::PushID(h.scenery ? 1 : 0);
            ImGui::PushID(int(h.index));
            const float half = viewport::kMarkerHit / 2;
            ImGui::SetCursorScreenPos(ImVec2(h.at.x - half, h.at.y - half));
            ImGui::InvisibleButton("##marker", ImVec2(viewport::kMarkerHit, viewport::kMarkerHit),
                                   ImGuiButtonFlags_MouseButtonLeft);
            const bool chosen = ImGui::IsItemClicked(ImGuiMouseButton_Left) || ImGui::IsItemActivated();
            // A press counts as a drag from the following frame on. The first frame therefore
            // reports a hit, which selects, and later ones report dragging, which moves.
            if (ImGui::IsItemActive() && !ImGui::IsItemActivated()) dragging = true;
            ImGui::PopID();
            ImGui::PopID();
            if (!chosen) continue;
            hit = true;
            if (h.scenery) {
                e.selected_scenery = h.index;
                e.tab = 2;
            } else {
                e.selected_actor = h.index;
                e.tab = 1;
            }
        }
        return hit;
    }

    void actions(bool marker_hit, bool marker_drag) {
        const ImGuiIO& io = ImGui::GetIO();
        // Relies on the caller having checked that hovered is set.
        e.hover_cell = *hovered;
        // A new press puts both corners on this cell and so discards the previous area. While the
        // button is held, use_cell() moves the second corner.
        if (e.tool == 4 && (response.clicked || (response.drag_started && ImGui::IsMouseDown(ImGuiMouseButton_Left))))
            e.area = std::pair{*hovered, *hovered};
        if (e.tool == 5 && e.stamp) {
            const std::string label =
                morvek_assets::format("Place {} × {} stamp · R rotates", e.stamp->width, e.stamp->height);
            ImFont* font = ImGui::GetFont();
            const ImVec2 size = font->CalcTextSizeA(18.0f, FLT_MAX, 0.0f, label.c_str());
            painter.AddText(font, 18.0f, ImVec2(max.x - 16 - size.x, min.y + 16), kLightBlue, label.c_str());
        }
        // In the 3-D view scenery goes to the exact point under the pointer, or its snap step,
        // instead of through use_cell(), which would centre it in the cell. The flat map has no
        // such point and takes the path below.
        if (!e.map_view && e.tool == 0 && e.tab == 2 && !marker_hit) {
            if ((response.clicked || marker_drag) && terrain) e.move_scenery(*terrain);
            return;
        }
        // The press that selects a marker must not also apply the tool to the cell beneath it.
        if (marker_hit) return;
        const bool held = response.dragged && io.MouseDown[ImGuiMouseButton_Left];
        // Painting, erasing and marking an area go on while the button is held. Patrol steps and
        // stamps are placed once per click.
        const bool stroking = e.tool == 1 || e.tool == 2 || e.tool == 4;
        if (!response.clicked && !marker_drag && !(stroking && held)) return;
        if (e.tool == 1 || e.tool == 2) {
            // Cells passed over since the last frame are painted too, and the current one is
            // remembered as the start of the next piece.
            for (const Cell& c : viewport::stroke(e.stroke_cell, *hovered, response.clicked)) e.use_cell(c.first, c.second);
            e.stroke_cell = *hovered;
            return;
        }
        e.use_cell(hovered->first, hovered->second);
    }
};

}  // namespace

void Editor::viewport(ImGuiContext& context) {
    if (project.campaign) return campaign_viewport(context);
    // The former context is put back at the end, so no early return may be added after this point
    // without restoring it.
    ImGuiContext* const before = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(&context);
    // The widget takes the whole area; it needs some size to exist.
    const ImVec2 min = ImGui::GetCursorScreenPos();
    const ImVec2 available = ImGui::GetContentRegionAvail();
    const ImVec2 size(std::max(0.0f, available.x), std::max(0.0f, available.y));
    const ImVec2 max(min.x + size.x, min.y + size.y);
    ImGui::InvisibleButton("##studio-viewport", ImVec2(std::max(1.0f, size.x), std::max(1.0f, size.y)),
                           ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight |
                               ImGuiButtonFlags_MouseButtonMiddle);
    // Lets the marker buttons laid over this item receive the mouse. It refers to the item
    // submitted last, as do the queries below, so all of them must stay ahead of any other widget.
    ImGui::SetItemAllowOverlap();
    viewport::Response response;
    response.hovered = ImGui::IsItemHovered();
    // True while any of the three buttons is held after a press that began here, so users of it
    // check which button it is.
    response.dragged = ImGui::IsItemActive();
    response.clicked = ImGui::IsItemClicked(ImGuiMouseButton_Left);
    response.drag_started = ImGui::IsItemActivated() && ImGui::IsMouseDown(ImGuiMouseButton_Left);
    ImDrawList& painter = *ImGui::GetWindowDrawList();
    painter.PushClipRect(min, max, true);
    if (theme) {
        // The order follows the fields of Frame; the three empty braces are hits, hovered and
        // terrain, which the chosen view fills in.
        Frame frame{*this, painter, min, max, response, {}, {}, {}};
        if (map_view)
            frame.map_view();
        else
            frame.three_d_view(context);
        bool marker_drag = false;
        // The markers need the hits from the view, and the actions need to know whether a marker
        // took the press, so these three steps cannot change places.
        const bool marker_hit = frame.markers(marker_drag);
        if (frame.hovered) frame.actions(marker_hit, marker_drag);
    }
    painter.PopClipRect();
    ImGui::SetCurrentContext(before);
}

}  // namespace morvek_pc::level_editor
