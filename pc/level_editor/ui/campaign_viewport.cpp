// The campaign map's plan and 3-D overlays: surfaces, markers, the selected
// character's route and the region boxes drawn over free world positions,
// the pointer turned into a world point and a surface, and clicks that
// choose a marker or place by the open tab.
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <variant>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include "pc/debug/terrain.h"
#include "pc/level_editor/editor.h"
#include "pc/level_editor/ui/viewport.h"
#include "pc/level_editor/gui_context.h"
#include "pc/level_editor/ui/campaign_view.h"

namespace morvek_pc::level_editor {

namespace campaign_view {

namespace {

// Draws a campaign map as a flat plan or as overlays on the 3-D view and turns the pointer into
// edits. The first half is plain arithmetic on caches, rays and points; the second half is the
// editor method that calls it once per frame. That method reads the mouse, builds one projector
// and a ray, finds the world point under the pointer, draws surfaces, route, markers and region
// boxes, and only then handles clicks. Height grows downward, so the smallest Y is the top of the
// map. The stored hover point is rounded here and also serves other pages.
constexpr float kMinimumExtent = 1000.0f, kFill = 0.9f, kAbove = 10000.0f;

bool is_second_game(const campaign::Source& source) { return std::holds_alternative<campaign::sources::Morvek2>(source); }

// Both int32 limits are exact in a double, so clamping before the cast keeps it in range: 3e9
// becomes 2147483647. NaN is caught first because clamp would pass it through.
int32_t saturate_i32(double v) {
    if (std::isnan(v)) return 0;
    constexpr double low = std::numeric_limits<int32_t>::min(), high = std::numeric_limits<int32_t>::max();
    return int32_t(std::clamp(std::round(v), low, high));
}

}  // namespace

Vec3 Bounds::centre() const {
    return {(min[0] + max[0]) / 2, (min[1] + max[1]) / 2, (min[2] + max[2]) / 2};
}

// Uses the disc's shapes and ignores the project's edits, so the plan does not shift or rescale
// while terrain is edited.
std::optional<Bounds> bounds(const campaign::Cache& cache) {
    std::optional<Bounds> out;
    const bool second = is_second_game(cache.source);
    for (const auto& [key, node] : cache.nodes)
        for (const auto& c : campaign::viewport::corners(node, second)) {
            // The first corner seeds both ends; starting from zero would stretch the box to the
            // world origin on a map that lies far from it.
            if (!out) out = Bounds{c, c};
            for (size_t i = 0; i < 3; ++i) {
                out->min[i] = std::min(out->min[i], c[i]);
                out->max[i] = std::max(out->max[i], c[i]);
            }
        }
    return out;
}

float map_scale(const Bounds& b, float width, float height, float zoom) {
    // The minimum keeps a tiny or flat map from giving an enormous or infinite scale. For 4000 by
    // 500 units in an 800 by 600 view at zoom 1, Z counts as 1000, the ratios are 0.2 and 0.6, and
    // the result is 0.2 * 0.9 = 0.18.
    const float x = std::max(b.max[0] - b.min[0], kMinimumExtent), z = std::max(b.max[2] - b.min[2], kMinimumExtent);
    return std::min(width / x, height / z) * kFill * zoom;
}

std::optional<Ray> map_ray(const Bounds& b, float scale, std::array<float, 2> pointer, std::array<float, 2> centre,
                           std::array<float, 2> pan) {
    // A zero-sized view has no scale: the plan point would be infinite.
    if (!std::isfinite(scale) || scale == 0.0f) return std::nullopt;
    const Vec3 c = b.centre();
    // Undoes the projector's plan formula, so both must change together. With scale 0.5, no pan
    // and a map centre at X 2000, a pointer 100 points right of the view's centre gives 100 / 0.5
    // + 2000 = 2200.
    const float x = (pointer[0] - centre[0] - pan[0]) / scale + c[0];
    const float z = (pointer[1] - centre[1] - pan[1]) / scale + c[2];
    if (!std::isfinite(x) || !std::isfinite(z)) return std::nullopt;
    // Subtracting moves up and +1 in Y points down, so the hit with the smallest t is the topmost
    // surface. With a top of -2000 the ray starts at -12000.
    return Ray{{x, b.min[1] - kAbove, z}, {0.0f, 1.0f, 0.0f}};
}

Shapes::Shapes(const campaign::Campaign& campaign) {
    edits_.reserve(campaign.terrain.size());
    // Stores pointers into the campaign's edit list, so a Shapes object must not be used after
    // that list changes.
    for (const campaign::Edit& edit : campaign.terrain) edits_.emplace_back(edit.key, &edit.node);
    // Stable, so two edits of one surface keep their list order and the first is the one found.
    std::stable_sort(edits_.begin(), edits_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}

const morvek_assets::terrain::Node& Shapes::next(const campaign::Key& key, const morvek_assets::terrain::Node& source) {
    while (at_ < edits_.size() && edits_[at_].first < key) ++at_;
    // The position stays on a match, so asking for the same key again gives the same edit. It
    // never moves back: after key 7, a request for key 3 returns the source shape even if 3 was
    // edited. Each walk therefore needs a new object.
    if (at_ < edits_.size() && edits_[at_].first == key) return *edits_[at_].second;
    return source;
}

// Whether the ray passes over the footprint's rectangle (its triangles lie
// within it) somewhere between 0 and 250,000: a cheap test before the
// triangles, with a unit of slack for rounding.
bool over_footprint(const Ray& ray, const morvek_assets::terrain::Node& node, bool second) {
    // The first game's rectangle reaches 10 units, one bounds step, past its upper bound; the
    // second game's ends on it.
    const float e = second ? 0.0f : 10.0f;
    float low = 0.0f, high = 250000.0f;
    // Intersects the ray's t interval with the X and Z strips in turn. If X leaves 100 to 400 and
    // Z 300 to 900, 300 to 400 remains and the test passes; if Z gives 500 to 900, low exceeds
    // high and it fails.
    for (const size_t axis : {size_t(0), size_t(2)}) {
        const size_t b = axis == 0 ? 0 : 1;
        // Bounds hold X min, Z min, X max, Z max in tens of units. A range of 20 to 29 becomes 199
        // to 301 in the first game and 199 to 291 in the second, slack included.
        const float lo = 10.0f * float(node.bounds[b]) - 1.0f, hi = 10.0f * float(node.bounds[b + 2]) + e + 1.0f;
        const float o = ray.origin[axis], d = ray.direction[axis];
        // A ray parallel to the strip has no crossing to divide for, so its origin must lie
        // inside. The plan's vertical rays take this branch on both axes.
        if (d == 0.0f) {
            if (!(o >= lo && o <= hi)) return false;
            continue;
        }
        float t0 = (lo - o) / d, t1 = (hi - o) / d;
        // A ray running toward smaller coordinates meets the upper edge first; the swap restores
        // entry before exit.
        if (t0 > t1) std::swap(t0, t1);
        low = std::max(low, t0);
        high = std::min(high, t1);
        if (!(low <= high)) return false;
    }
    return true;
}

std::optional<SurfaceHit> pick(const campaign::Cache& cache, const campaign::Campaign& campaign, const Ray& ray) {
    std::optional<SurfaceHit> best;
    const bool second = is_second_game(cache.source);
    Shapes shapes(campaign);
    for (const auto& [key, node] : cache.nodes) {
        const auto& surface = shapes.next(key, node);
        // Tests the edited shape, the same one the triangles below use, so picking agrees with
        // what is drawn.
        if (!over_footprint(ray, surface, second)) continue;
        const auto c = campaign::viewport::corners(surface, second);
        // Splits the four corners into two triangles along the diagonal from corner 0 to corner 2,
        // since the corners of an edited ramp are tested as triangles.
        for (const auto& [a, b, e] : {std::array<size_t, 3>{0, 1, 2}, std::array<size_t, 3>{0, 2, 3}}) {
            const auto t = debug::terrain::triangle(ray.origin, ray.direction, c[a], c[b], c[e]);
            // An equal distance does not replace the earlier hit, so of two surfaces at the same
            // height the one with the lower key wins every time.
            if (!t || (best && !(*t < best->t))) continue;
            const Vec3 at{ray.origin[0] + *t * ray.direction[0], ray.origin[1] + *t * ray.direction[1],
                          ray.origin[2] + *t * ray.direction[2]};
            best = SurfaceHit{key, at, *t};
        }
    }
    return best;
}

campaign::Point rounded(const Vec3& p) { return {saturate_i32(p[0]), saturate_i32(p[1]), saturate_i32(p[2])}; }

campaign::Point snapped(const campaign::Point& p, int32_t step) {
    if (step <= 0) return p;
    // Works in double so the product cannot overflow. With step 50, 130 becomes 150 and -125
    // becomes -150; near the int32 limit the result saturates.
    const auto snap = [&](int32_t v) { return saturate_i32(std::round(double(v) / step) * step); };
    return {snap(p[0]), p[1], snap(p[2])};
}

std::vector<Marker> markers(const campaign::Campaign& campaign, const std::vector<project::Scenery>& scenery,
                            uint8_t tab, bool patrol_tool) {
    std::vector<Marker> out;
    if (tab == kCharactersTab || patrol_tool) {
        out.push_back({0, 0, campaign.start});
        // Index 0 is the start, so actor i gets i + 1, matching selected_actor. A disabled actor
        // is left out but keeps its number: with the second of three disabled, the indices are 0,
        // 1 and 3.
        for (size_t i = 0; i < campaign.actors.size(); ++i)
            if (campaign.actors[i].enabled) out.push_back({i + 1, 0, campaign.actors[i].spawn.position});
    } else if (tab == kSceneryTab) {
        for (size_t i = 0; i < campaign.props.size(); ++i) out.push_back({i, 1, campaign.props[i].position});
        for (size_t i = 0; i < scenery.size(); ++i) out.push_back({i, 2, scenery[i].position});
    } else if (tab == kMissionTab) {
        for (size_t i = 0; i < campaign.pickups.size(); ++i) out.push_back({i, 3, campaign.pickups[i].position});
    }
    return out;
}

}  // namespace campaign_view

namespace {

using campaign_view::Vec3;
using campaign_view::kCharactersTab;
using campaign_view::kEventsTab;
using campaign_view::kMissionTab;
using campaign_view::kPatrolProgram;
using campaign_view::kPatrolTool;
using campaign_view::kSceneryTab;
using campaign_view::kSelectTool;
using campaign_view::kTerrainTab;
constexpr float kZoomRate = 0.002f, kMinZoom = 0.5f, kMaxZoom = 30.0f;
// The reach exceeds the radius, so a click up to 4 points outside the disc still takes the marker.
constexpr float kMarkerRadius = 10.0f, kMarkerReach = 14.0f, kLabelSize = 12.0f, kCross = 100.0f;
// One draw list indexes at most 65,536 vertices: surfaces stop short of the
// limit and leave room for the markers, which stop short of it too.
constexpr unsigned kSurfaceVertices = 40000, kVertexLimit = 60000;

const ImU32 kCampaignBackground = IM_COL32(15, 20, 26, 255);
const ImU32 kSelectedFill = IM_COL32(190, 150, 65, 150);
const ImU32 kSolidFill = IM_COL32(70, 110, 110, 35);
const ImU32 kOpenFill = IM_COL32(150, 65, 65, 30);
const ImU32 kOutline = IM_COL32(80, 80, 80, 255);
const ImU32 kCampaignGold = IM_COL32(255, 215, 0, 255);
const ImU32 kCampaignWhite = IM_COL32(255, 255, 255, 255);
const ImU32 kCampaignRegion = IM_COL32(173, 216, 230, 255);
const ImU32 kDisc = IM_COL32(0, 0, 0, 220);
const ImU32 kLabel = IM_COL32(144, 238, 144, 255);

// A world point on the screen, or none behind the camera.
struct CampaignProjector {
    bool map = false;
    ImVec2 centre;
    std::array<float, 2> pan{};
    float scale = 0;
    Vec3 middle{};
    glm::mat4 matrix{1.0f};
    ImVec2 window_min, window_size;

    std::optional<ImVec2> operator()(const Vec3& p) const {
        // The plan drops Y and lets Z run down the screen. Pan is in screen points and is added
        // after scaling, so it does not change with the zoom.
        if (map) return ImVec2(centre.x + pan[0] + scale * (p[0] - middle[0]), centre.y + pan[1] + scale * (p[2] - middle[2]));
        const glm::vec4 clip = matrix * glm::vec4(p[0], p[1], p[2], 1.0f);
        // Written as a negation so that a NaN w is rejected together with points at or behind the
        // camera, before the division.
        if (!(clip.w > 0.0f)) return std::nullopt;
        const float x = clip.x / clip.w, y = clip.y / clip.w;
        // Maps -1 to 1 onto the window and flips Y, since clip space points up and the screen
        // down. The rectangle is the whole display, not this panel, to match the camera's matrix.
        return ImVec2(window_min.x + (x + 1) / 2 * window_size.x, window_min.y + (1 - y) / 2 * window_size.y);
    }
};

// A release after a drag is no click.
bool dragged_past_threshold() {
    const ImGuiIO& io = ImGui::GetIO();
    // Compares the greatest distance since the press, squared on both sides. Dragging away and
    // back to the starting point therefore still counts as a drag.
    return io.MouseDragMaxDistanceSqr[ImGuiMouseButton_Left] > io.MouseDragThreshold * io.MouseDragThreshold;
}

Vec3 world_vec(const campaign::Point& p) { return {float(p[0]), float(p[1]), float(p[2])}; }

void route_segment(ImDrawList& draw, const CampaignProjector& project, const Vec3& a, const Vec3& b, ImU32 colour, float width) {
    // Returning before the projection keeps long routes from exceeding the draw list's indices. A
    // segment with one end behind the camera is dropped whole, not cut.
    if (draw._VtxCurrentIdx > kVertexLimit) return;
    const auto pa = project(a), pb = project(b);
    if (pa && pb) draw.AddLine(*pa, *pb, colour, width);
}

}  // namespace

void Editor::campaign_viewport(ImGuiContext& context) {
    const CurrentContext current(context);
    // The whole area, sensing clicks and drags.
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const ImVec2 size = ImGui::GetContentRegionAvail();
    const float width = std::max(size.x, 0.0f), height = std::max(size.y, 0.0f);
    bool clicked = false, hovered = false, active = false, started = false;
    // InvisibleButton asserts on a zero size, so a collapsed panel skips it and all four flags
    // stay false.
    if (width > 0 && height > 0) {
        // All three mouse buttons keep the item active, for panning and camera moves, but only a
        // left release without a drag counts as a click.
        clicked = ImGui::InvisibleButton("##campaign-view", ImVec2(width, height),
                                         ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonMiddle |
                                             ImGuiButtonFlags_MouseButtonRight) &&
                  ImGui::IsMouseReleased(ImGuiMouseButton_Left) && !dragged_past_threshold();
        hovered = ImGui::IsItemHovered();
        active = ImGui::IsItemActive();
        // True only in the frame of the press, which lets a press on a marker select it before the
        // drag that moves it.
        started = ImGui::IsItemActivated() && ImGui::IsMouseDown(ImGuiMouseButton_Left);
    }
    const ImVec2 end(origin.x + width, origin.y + height);
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    const bool inside = hovered && mouse.x >= origin.x && mouse.y >= origin.y && mouse.x <= end.x && mouse.y <= end.y;
    // The 3-D view's camera flies, looks, pans and dollies as over a tile map.
    if (!map_view && width > 0 && height > 0)
        navigate(context, viewport::Response{hovered, active, ImGui::IsItemClicked(ImGuiMouseButton_Left), started});
    // Comes after the camera code, so the 3-D view can still be navigated without a campaign.
    if (!campaign_cache || !project.campaign) return;
    const campaign::Cache& cache = *campaign_cache;
    campaign::Campaign& map = *project.campaign;
    // The source shapes of a cache never change: measured once per cache.
    if (bounded_cache.lock() != campaign_cache) {
        const auto measured = campaign_view::bounds(cache);
        // Cleared first so a map without surfaces does not inherit the previous map's box. The
        // cache is recorded even then, so the measurement is not repeated each frame.
        campaign_bounds.reset();
        if (measured) campaign_bounds = std::array<std::array<float, 3>, 2>{measured->min, measured->max};
        bounded_cache = campaign_cache;
    }
    if (!campaign_bounds) return;
    const campaign_view::Bounds bounds{(*campaign_bounds)[0], (*campaign_bounds)[1]};
    ImDrawList& draw = *ImGui::GetWindowDrawList();
    // No return may be added between here and PopClipRect, or the clip rectangle would stay on the
    // draw list's stack.
    draw.PushClipRect(origin, end, true);
    if (map_view) {
        draw.AddRectFilled(origin, end, kCampaignBackground);
        const float wheel = ImGui::GetIO().MouseWheel;
        // The exponential makes a turn forward and the same turn back cancel out, except where the
        // clamp steps in.
        if (hovered && wheel != 0.0f) map_zoom = std::clamp(map_zoom * std::exp(kZoomRate * wheel), kMinZoom, kMaxZoom);
        if (active && ImGui::IsMouseDown(ImGuiMouseButton_Middle)) {
            // Handled before the projector is filled in, so the drawing and the ray of this frame
            // already use the new pan.
            map_pan[0] += ImGui::GetIO().MouseDelta.x;
            map_pan[1] += ImGui::GetIO().MouseDelta.y;
        }
    }
    CampaignProjector project_point;
    project_point.map = map_view;
    project_point.centre = ImVec2(origin.x + width / 2, origin.y + height / 2);
    project_point.pan = map_pan;
    project_point.scale = campaign_view::map_scale(bounds, width, height, map_zoom);
    project_point.middle = bounds.centre();
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    project_point.window_size = display;
    // A display without area would divide by zero; the projector then keeps its identity matrix
    // and no 3-D ray is made.
    if (!map_view && display.x > 0 && display.y > 0) project_point.matrix = camera.matrix(display.x / display.y);
    std::optional<campaign_view::Ray> ray;
    if (inside) {
        if (map_view) {
            ray = campaign_view::map_ray(bounds, project_point.scale, {mouse.x, mouse.y},
                                         {project_point.centre.x, project_point.centre.y}, map_pan);
        } else if (display.x > 0 && display.y > 0) {
            // Inverse of the projector's window mapping: on a display 1920 wide, a mouse X of 480
            // becomes -0.5.
            const debug::camera::Ray r = debug::camera::ray(project_point.matrix, mouse.x / display.x * 2 - 1,
                                                            1 - mouse.y / display.y * 2);
            if (std::all_of(r.direction.begin(), r.direction.end(), [](float v) { return std::isfinite(v); }))
                ray = campaign_view::Ray{r.origin, r.direction};
        }
    }
    // Surfaces.
    const bool second = std::holds_alternative<campaign::sources::Morvek2>(cache.source);
    // Only the Terrain tab uses the surface hit.
    const std::optional<campaign_view::SurfaceHit> surface_hit =
        ray && tab == kTerrainTab ? campaign_view::pick(cache, map, *ray) : std::nullopt;
    // A second walk with its own position, as the one inside pick is already used up.
    campaign_view::Shapes shapes(map);
    for (const auto& [key, node] : cache.nodes) {
        const bool selected = selected_surface == key;
        // In the 3-D view only the selected surface gets an outline, and only with guides on.
        if (!map_view && !(selected && guides)) continue;
        // Past the budget the remaining surfaces are left out, but the selected one is still
        // drawn. Skipping is harmless to the walk, because next steps over any lower keys when it
        // is asked again.
        if (draw._VtxCurrentIdx > kSurfaceVertices && !selected) continue;
        const auto& shape = shapes.next(key, node);
        const auto c = campaign::viewport::corners(shape, second);
        std::array<ImVec2, 4> screen;
        bool visible = true;
        for (size_t i = 0; i < 4; ++i) {
            const auto p = project_point(c[i]);
            visible = visible && p.has_value();
            if (p) screen[i] = *p;
        }
        // A quad with any corner behind the camera has no usable screen shape, so it is omitted
        // whole.
        if (!visible) continue;
        if (map_view)
            draw.AddQuadFilled(screen[0], screen[1], screen[2], screen[3],
                               selected ? kSelectedFill : shape.attributes != 0 ? kSolidFill : kOpenFill);
        draw.AddPolyline(screen.data(), 4, selected ? kCampaignGold : kOutline, ImDrawFlags_Closed, selected ? 2.0f : 0.5f);
    }
    // The world point under the pointer.
    std::optional<Vec3> point;
    // Set only on the Terrain tab, where a click needs the surface's key as well as the point; the
    // other tabs pick against terrain_surfaces and need only the point.
    std::optional<campaign::Key> point_surface;
    if (ray) {
        if (tab == kTerrainTab) {
            if (surface_hit) {
                point = surface_hit->point;
                point_surface = surface_hit->key;
            }
        } else if (const auto hit = debug::terrain::pick(terrain_surfaces, ray->origin, ray->direction)) {
            point = Vec3{float((*hit)[0]), float((*hit)[1]), float((*hit)[2])};
        }
    }
    if (point) {
        if (guides) {
            const Vec3& p = *point;
            const auto a = project_point({p[0] - kCross, p[1], p[2]}), b = project_point({p[0] + kCross, p[1], p[2]});
            const auto e = project_point({p[0], p[1], p[2] - kCross}), f = project_point({p[0], p[1], p[2] + kCross});
            if (a && b && e && f) {
                draw.AddLine(*a, *b, kCampaignWhite, 2.0f);
                draw.AddLine(*e, *f, kCampaignWhite, 2.0f);
            }
        }
        // Written only on a hit, so the last point remains when the pointer leaves the view. The
        // Mission page relies on this when its add button is pressed.
        hover_point = campaign_view::rounded(*point);
    }
    // Markers and the route.
    const auto entries = campaign_view::markers(map, project.scenery, tab, tool == kPatrolTool);
    const bool characters = tab == kCharactersTab || tool == kPatrolTool;
    // Index 0 is the start, which has no route, so actors begin at 1 and are read at
    // selected_actor - 1.
    if (characters && guides && selected_actor >= 1 && selected_actor <= map.actors.size()) {
        const auto& spawn = map.actors[selected_actor - 1].spawn;
        Vec3 last = world_vec(spawn.position);
        for (const auto& [waypoint, wait] : spawn.patrol) {
            route_segment(draw, project_point, last, world_vec(waypoint), kCampaignGold, 2.0f);
            // Each leg starts where the last one ended, beginning at the spawn position. Two
            // waypoints give two lines, and none leads back to the spawn.
            last = world_vec(waypoint);
        }
    }
    std::optional<campaign_view::Marker> hovered_marker;
    // Starts at the reach, so one comparison both rejects distant markers and keeps the closest.
    // At equal distance the marker listed first stays.
    float nearest = kMarkerReach;
    for (const auto& m : entries) {
        const auto at = project_point(world_vec(m.position));
        // A marker on or beyond the view's edge is neither drawn nor available to the pointer.
        if (!at || !(at->x > origin.x && at->y > origin.y && at->x < end.x && at->y < end.y)) continue;
        // Indices repeat between kinds, so the kind is checked too. An empty optional never equals
        // an index, so nothing is highlighted without a selection.
        const bool selected = (m.kind == 0 && m.index == selected_actor) ||
                              (m.kind == 1 && selected_prop == m.index) ||
                              (m.kind == 2 && selected_scenery == m.index) ||
                              (m.kind == 3 && selected_pickup == m.index);
        if (guides && draw._VtxCurrentIdx < kVertexLimit) {
            draw.AddCircleFilled(*at, kMarkerRadius, kDisc);
            const std::string label = m.kind == 0 ? std::to_string(m.index) : m.kind == 1 ? "P" : m.kind == 2 ? "S" : "I";
            ImFont* font = ImGui::GetFont();
            const ImVec2 text = font->CalcTextSizeA(kLabelSize, FLT_MAX, 0.0f, label.c_str());
            draw.AddText(font, kLabelSize, ImVec2(at->x - text.x / 2, at->y - text.y / 2), selected ? kCampaignGold : kLabel,
                         label.c_str());
        }
        if (inside) {
            const float d = std::hypot(at->x - mouse.x, at->y - mouse.y);
            if (d < nearest) {
                nearest = d;
                hovered_marker = m;
            }
        }
    }
    // Region boxes.
    if (guides && tab == kEventsTab)
        for (const auto& event : project.events)
            if (const auto* box = std::get_if<project::triggers::Enter>(&event.trigger)) {
                const Vec3 lo = world_vec(box->min), hi = world_vec(box->max);
                // Bits 0, 1 and 2 of i choose the upper X, Y and Z.
                const auto corner = [&](int i) {
                    return Vec3{(i & 1) ? hi[0] : lo[0], (i & 2) ? hi[1] : lo[1], (i & 4) ? hi[2] : lo[2]};
                };
                for (int i = 0; i < 8; ++i)
                    for (const int bit : {1, 2, 4})
                        if (!(i & bit)) route_segment(draw, project_point, corner(i), corner(i | bit), kCampaignRegion, 1.0f);
            }
    draw.PopClipRect();
    // Clicks and drags.
    if (!unlocked) return;
    if (hovered_marker && (clicked || started)) {
        switch (hovered_marker->kind) {
            case 0:
                selected_actor = hovered_marker->index;
                // Choosing a character leaves the patrol tool, so the following drag moves the
                // character and the next click adds no waypoint.
                tool = kSelectTool;
                break;
            case 1:
                selected_prop = hovered_marker->index;
                // Prop and scenery selections exclude each other, because placement below tries
                // the prop first and would move it instead of the scenery.
                selected_scenery.reset();
                break;
            case 2:
                selected_scenery = hovered_marker->index;
                selected_prop.reset();
                break;
            default: selected_pickup = hovered_marker->index; break;
        }
        // Leaves before the snapshot, so choosing a marker moves nothing in this frame; a drag
        // takes effect from the following ones.
        return;
    }
    // The patrol tool is excluded because a drag runs this code every frame and would add a
    // waypoint each time.
    const bool dragged = active && ImGui::IsMouseDragging(ImGuiMouseButton_Left) && tool != kPatrolTool;
    if (!point || !(clicked || dragged)) return;
    // Must stay ahead of the switch, which writes the new positions into the project.
    snapshot();
    // The point exists, so hover_point was refreshed in this frame. Only X and Z snap; the height
    // stays that of the surface that was hit.
    const campaign::Point at = campaign_view::snapped(hover_point, grid_step);
    switch (tab) {
        case kTerrainTab:
            if (point_surface) selected_surface = point_surface;
            break;
        case kCharactersTab:
            if (selected_actor == 0) {
                map.start = at;
            } else if (selected_actor <= map.actors.size()) {
                auto& spawn = map.actors[selected_actor - 1].spawn;
                if (tool == kPatrolTool) {
                    // At the mission's patrol limit the click adds nothing and leaves the actor's
                    // program alone.
                    if (spawn.patrol.size() < project.mission.limits.patrol) {
                        spawn.patrol.push_back({at, new_wait});
                        // Adding a waypoint also switches the actor to the patrol program, in the
                        // same step as the route grows.
                        spawn.think = kPatrolProgram;
                    }
                } else {
                    spawn.position = at;
                }
            }
            break;
        case kSceneryTab:
            // The range checks matter because a selected index can outlast its entry when the list
            // gets shorter.
            if (selected_prop && *selected_prop < map.props.size())
                map.props[*selected_prop].position = at;
            else if (selected_scenery && *selected_scenery < project.scenery.size())
                project.scenery[*selected_scenery].position = at;
            break;
        case kMissionTab:
            if (selected_pickup && *selected_pickup < map.pickups.size()) map.pickups[*selected_pickup].position = at;
            break;
        default: break;
    }
}

}  // namespace morvek_pc::level_editor
