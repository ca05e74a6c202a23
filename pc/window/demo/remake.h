// The staging steps of remake showcase clips: the searches over the
// stage's plant boxes, canopies and water, and the staging that moves the
// hero or frames the camera from them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "assets/result.h"
#include "core/game/game.h"
#include "pc/demo/presentation.h"
#include "pc/demo/remake.h"
#include "pc/render_mesh/vertex.h"
#include "pc/visuals/contact/foliage.h"
#include "pc/visuals/surfaces/surfaces.h"

namespace morvek_pc::demo::catalog {
struct Clip;
}
namespace morvek_pc::render_mesh {
class ModelSet;
}
namespace morvek_pc::visuals::models {
class Models;
}

namespace morvek_pc::window::demo::remake {

using morvek_assets::Status;
using Point = std::array<float, 3>;
using morvek_pc::visuals::contact::foliage::Canopy;

// The model-source keys of a mission's plant models (one for missions 3,
// 4 and 5, two for the others). They are the disc's own model names, which
// this build does not know: every mission has none, so the plant clips
// find no plant.
std::span<const std::string_view> plant_keys(uint64_t mission);
// A plant clip's answer on a mission whose plant keys are not known: the
// keys are the retail disc's own model names.
inline constexpr std::string_view kNoPlantKeys =
    "Botanical demo needs the retail stage's plant model names, which this build does not have";

// An axis-aligned box of world positions.
struct Box {
    Point lower{};
    Point upper{};
    Point centre() const;
    bool finite() const;
};

// The boxes of the stage's instances of the sources named by `keys`, in
// the stage's visiting order: each instance's deformed mesh from the model
// set (`models` may be null), else its disc faces as drawn. Boxes with a
// corner that is not finite are left out.
std::vector<Box> plant_boxes(const morvek_core::game::Game& game, const morvek_pc::render_mesh::ModelSet* models,
                             std::span<const std::string_view> keys);

// The boxes with only finite corners, nearest centre first by squared
// distance to `p`; equal distances keep their order.
std::vector<Box> nearest(std::vector<Box> boxes, const Point& p);

// The canopies nearest first by the squared distance of their box
// centres to `p`; equal distances keep their order.
std::vector<Canopy> nearest(std::vector<Canopy> canopies, const Point& p);

// A probe from one point to another, surfaces with any of the mask's flags
// skipped (the stage surfaces' cast), and the hero's teleport.
using Hit = morvek_pc::visuals::surfaces::Surfaces::Hit;
using Cast = std::function<std::optional<Hit>(const Point& from, const Point& to, uint32_t mask)>;
using Teleport = std::function<Status(const Point& to)>;

// The first upward-facing dry floor under a sorted canopy (blossoms
// skipped) that the hero can be teleported to; a refused teleport only
// moves the search on. Without one, "Seasonal demo could not find walkable
// ground under foliage".
morvek_assets::Result<Point> ground_under(std::span<const Canopy> sorted, const Cast& cast, const Teleport& teleport);

// The camera of a plant feature from its sorted boxes: the nearest box, or
// for the drift and variation features the two nearest. Without a box,
// "Botanical demo needs a visible plant model".
Status frame_plants(morvek_pc::demo::remake::Feature feature, std::span<const Box> sorted,
                    morvek_pc::demo::presentation::Scene& scene);

// The water triangle whose centroid is nearest to `p` (the earlier on a
// tie): its first vertex carries the water flag with a level normal.
std::optional<Point> nearest_water(std::span<const morvek_pc::render_mesh::Vertex> triangles, const Point& p);

// The nearest patrolling, armed, thinking and living actor further than
// 6000 across from every canopy's centre; the later only when strictly
// nearer.
std::optional<size_t> sight_guard(const morvek_core::game::Game& game, std::span<const Canopy> canopies);

// The camera target 2000 ahead of and 300 above `p` at `heading`.
Point in_front(const morvek_core::math::Math& math, const morvek_core::math::Vector3<int32_t>& p, int16_t heading);

// The scene of a remake clip staged before its first frame, by its remake
// feature; a clip of another feature changes nothing. The stage triangles
// are the static stage mesh. Every staging that succeeds ends with the
// player's position as the scene's origin.
Status setup(const morvek_pc::demo::catalog::Clip& clip, morvek_core::game::Game& game,
             morvek_pc::demo::presentation::Scene& scene, const morvek_pc::visuals::models::Models& models,
             std::span<const morvek_pc::render_mesh::Vertex> triangles);

// The staging branches on the game; each ends with the player's position
// as the scene's origin. The plant features find the plants by `keys`;
// "seasonal-fall" then moves the hero onto the ground under the nearest
// canopy.
Status stage_plants(morvek_pc::demo::remake::Feature feature, std::span<const std::string_view> keys,
                    morvek_core::game::Game& game, morvek_pc::demo::presentation::Scene& scene,
                    const morvek_pc::visuals::models::Models& models,
                    std::span<const morvek_pc::render_mesh::Vertex> triangles);
Status stage_in_front(morvek_core::game::Game& game, morvek_pc::demo::presentation::Scene& scene,
                      std::span<const morvek_pc::render_mesh::Vertex> triangles);
Status stage_sight_bounds(morvek_core::game::Game& game, morvek_pc::demo::presentation::Scene& scene,
                          std::span<const Canopy> canopies, std::span<const morvek_pc::render_mesh::Vertex> triangles);
Status stage_grapple(morvek_core::game::Game& game, morvek_pc::demo::presentation::Scene& scene,
                     std::span<const morvek_pc::render_mesh::Vertex> triangles);
Status stage_water(morvek_core::game::Game& game, morvek_pc::demo::presentation::Scene& scene,
                   std::span<const morvek_pc::render_mesh::Vertex> triangles);

}  // namespace morvek_pc::window::demo::remake
