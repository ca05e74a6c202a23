// The studio's map and 3-D views: the cell grid of the map view, the 3-D
// overlay's projection and pointer ray, the line a stroke paints and the
// character marker.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include <glm/mat4x4.hpp>
#include <imgui.h>

#include "pc/debug/camera.h"
#include "pc/debug/terrain.h"

namespace morvek_pc::level_editor::viewport {

using Cell = std::pair<int16_t, int16_t>;

// One step of the wheel in points: the toolkit reports steps.
inline constexpr float kScrollPoints = 50.0f;
// Markers are pickable within this square.
inline constexpr float kMarkerHit = 24.0f;
// Cells this wide and wider carry their terrain label.
inline constexpr float kLabelWidth = 18.0f;
// A ray meeting no terrain picks the ground plane this far at most.
inline constexpr float kPlaneReach = 250000.0f;

// What the view's widget reported this frame.
struct Response {
    bool hovered = false;       // the pointer is over it
    bool dragged = false;       // a button went down on it and is held
    bool clicked = false;       // the primary button went down on it
    bool drag_started = false;  // the primary button's press began a drag
};

// The map view's cell size and the map's top-left corner on screen.
struct Grid {
    float cell = 0;
    ImVec2 origin{};

    // At zoom 1 the map and one cell of margin fill the shorter side.
    static Grid of(ImVec2 min, ImVec2 max, float zoom, std::array<float, 2> pan);
    // The cell under a screen point; none off the map or when the grid has
    // no size.
    std::optional<Cell> cell_at(ImVec2 point) const;
};

// The cell a world point lies in; none off the map or for a point that is
// not finite.
std::optional<Cell> world_cell(float x, float z);

// The 3-D overlay's view of the whole window.
struct Projection {
    glm::mat4 matrix{1.0f};
    ImVec2 min{}, size{};

    static Projection of(const debug::camera::Camera& camera, ImVec2 min, ImVec2 size);
    // None behind the camera.
    std::optional<ImVec2> project(const std::array<float, 3>& point) const;
    // The pointer's ray; none when the view has no size or the ray is not
    // finite.
    std::optional<debug::camera::Ray> ray(ImVec2 pointer) const;
};

// Where a ray meets the terrain, or else the plane Y = 0 ahead within
// kPlaneReach; none when it meets neither.
std::optional<std::array<float, 3>> terrain_point(const std::vector<debug::terrain::Surface>& surfaces,
                                                  const debug::camera::Ray& ray);

// The cells a Paint or Erase stroke reaches moving from `last` to `now`:
// those strictly between, then `now` unless it is `last` and there was no
// click.
std::vector<Cell> stroke(std::optional<Cell> last, Cell now, bool clicked);

// One character marker: a dark disc, a ring gold when selected, light blue
// for the player and white otherwise, and "P" or the index.
void marker(ImDrawList& painter, float x, float y, size_t index, bool selected);

}  // namespace morvek_pc::level_editor::viewport
