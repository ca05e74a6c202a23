/*
 * Prepares the game and camera for a remake showcase clip. setup picks a staging function by the
 * clip's feature; that function searches the stage's plants, canopies, triangles or actors, may
 * teleport the player or step the game, and then writes focus, distance and pitch into the scene.
 * The framing helper then adjusts that camera against the stage triangles, and finish records the
 * player's position as the origin, so it has to come last. World y grows downward here, so
 * subtracting from y raises a point. Searches compare squared distances and resolve ties by order,
 * which keeps a clip's choice repeatable.
 */
#include "pc/window/demo/remake.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <limits>
#include <string>

#include "assets/wrap.h"
#include "core/actor/actor.h"
#include "pc/demo/catalog.h"
#include "pc/demo/framing.h"
#include "pc/render_mesh/saturate.h"
#include "pc/visuals/catalog.h"
#include "pc/visuals/mesh/stage.h"
#include "pc/visuals/mesh/visitors.h"
#include "pc/visuals/models/models.h"

namespace morvek_pc::window::demo::remake {

namespace {

namespace wrap = morvek_assets::wrap;
using morvek_core::game::Game;
using morvek_core::math::Vector3;
using morvek_pc::demo::presentation::Scene;
using morvek_pc::demo::remake::Feature;
using morvek_pc::render_mesh::Vertex;
using morvek_pc::renderer::saturate;
using morvek_pc::visuals::surfaces::Surfaces;

constexpr uint32_t kWater = 0x10000;
constexpr uint32_t kSkipped = 0x40000;  // surfaces the ground probes pass through

float squared(const Point& a, const Point& b) {
    const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return dx * dx + dy * dy + dz * dz;
}

// A float holds whole numbers exactly only up to 16777216, so larger coordinates are rounded.
Point as_point(const Vector3<int32_t>& p) { return {float(p.x), float(p.y), float(p.z)}; }

// Float positions become game positions, toward zero and saturating, NaN
// as 0.
Vector3<int32_t> as_position(const Point& p) {
    // For example 12.9 becomes 12 and -12.9 becomes -12.
    return {saturate<int32_t>(p[0]), saturate<int32_t>(p[1]), saturate<int32_t>(p[2])};
}

// Must follow every teleport and step, since those change the position it copies.
void finish(Game& game, Scene& scene) { scene.origin = game.player_actor().position; }

// Runs the game with no input, so that it settles after a teleport; the first failing step ends
// the loop.
Status updates(Game& game, int count) {
    for (int update = 0; update < count; ++update) MORVEK_TRY(game.step(0));
    return {};
}

}  // namespace

std::span<const std::string_view> plant_keys(uint64_t mission) {
    // Indexed by mission, 0 to 10; filled from the disc's model catalog.
    static const std::array<std::vector<std::string_view>, 11> kKeys{};
    // A mission past the table, such as 11, gets an empty span instead of an access out of bounds.
    return mission < kKeys.size() ? std::span<const std::string_view>(kKeys[mission]) : std::span<const std::string_view>();
}

Point Box::centre() const {
    return {(lower[0] + upper[0]) * 0.5f, (lower[1] + upper[1]) * 0.5f, (lower[2] + upper[2]) * 0.5f};
}

bool Box::finite() const {
    for (size_t i = 0; i < 3; ++i)
        if (!std::isfinite(lower[i]) || !std::isfinite(upper[i])) return false;
    return true;
}

std::vector<Box> plant_boxes(const Game& game, const morvek_pc::render_mesh::ModelSet* models,
                             std::span<const std::string_view> keys) {
    // Without keys nothing can match, so the walk over the stage is skipped.
    if (keys.empty()) return {};
    std::vector<morvek_pc::render_mesh::Geometries> plants;
    for (const auto& source : morvek_pc::visuals::catalog::models(game.assets))
        if (std::find(keys.begin(), keys.end(), source.key) != keys.end()) plants.push_back(source.geometry);
    std::vector<Box> boxes;
    std::vector<Vertex> mesh;
    morvek_pc::render_mesh::visit_stage(game, game.math, [&](morvek_pc::render_mesh::Geometries geometries,
                                                             const morvek_core::math::Matrix& matrix) {
        // Instances are matched by the address and length of their geometry, not by content, so
        // the catalog and the stage visit must refer to the same asset storage.
        const bool plant = std::any_of(plants.begin(), plants.end(), [&](const auto& g) {
            return g.data() == geometries.data() && g.size() == geometries.size();
        });
        if (!plant) return;
        mesh.clear();
        // The disc faces are the fallback both without a model set and when the set has no
        // deformed mesh for this instance.
        if (!models || !models->visit_deformed(geometries, matrix, false, 0, true, mesh))
            for (const auto& geometry : geometries)
                for (const auto& face : morvek_pc::render_mesh::draw_tmd_faces(geometry))
                    morvek_pc::render_mesh::append_face(mesh, geometry, face, matrix, false);
        if (mesh.empty()) return;
        constexpr float kFar = std::numeric_limits<float>::infinity();
        // Starting inside out lets the first vertex set both corners. A NaN coordinate loses each
        // comparison and is ignored, while an infinite one widens the box to infinity and makes
        // finite() reject it.
        Box box{{kFar, kFar, kFar}, {-kFar, -kFar, -kFar}};
        for (const Vertex& v : mesh)
            for (size_t i = 0; i < 3; ++i) {
                box.lower[i] = std::min(box.lower[i], v.position[i]);
                box.upper[i] = std::max(box.upper[i], v.position[i]);
            }
        if (box.finite()) boxes.push_back(box);
    });
    return boxes;
}

std::vector<Box> nearest(std::vector<Box> boxes, const Point& p) {
    std::erase_if(boxes, [](const Box& b) { return !b.finite(); });
    std::stable_sort(boxes.begin(), boxes.end(), [&](const Box& a, const Box& b) {
        // strong_order ranks even NaN distances consistently; a plain less-than would break the
        // ordering the sort requires.
        return std::strong_order(squared(a.centre(), p), squared(b.centre(), p)) < 0;
    });
    return boxes;
}

std::vector<Canopy> nearest(std::vector<Canopy> canopies, const Point& p) {
    std::stable_sort(canopies.begin(), canopies.end(), [&](const Canopy& a, const Canopy& b) {
        return std::strong_order(squared(Box{a.lower, a.upper}.centre(), p), squared(Box{b.lower, b.upper}.centre(), p)) <
               0;
    });
    return canopies;
}

// Tries canopies from nearest to furthest and returns the first point that passes. The teleport is
// itself the last test, so on success the player already stands there.
morvek_assets::Result<Point> ground_under(std::span<const Canopy> sorted, const Cast& cast, const Teleport& teleport) {
    for (const Canopy& canopy : sorted) {
        if (canopy.blossom) continue;
        const Point c = Box{canopy.lower, canopy.upper}.centre();
        // Order matters, as the first usable probe wins: 600 to either side in x, 900 to either
        // side in z, then the centre.
        const std::array<float, 2> probes[] = {
            {c[0] + 600, c[2]}, {c[0] - 600, c[2]}, {c[0], c[2] + 900}, {c[0], c[2] - 900}, {c[0], c[2]}};
        for (const auto& [x, z] : probes) {
            // Casts from the height of the canopy's centre down 20000 units, as y grows downward.
            const auto hit = cast({x, c[1], z}, {x, c[1] + 20000, z}, kSkipped);
            // A level floor has a normal y of -1 and passes; a 60 degree slope has -0.5 and fails.
            // Written as a negated comparison, the test also rejects NaN.
            if (!hit || !(hit->normal[1] <= -0.7f) || (hit->flags & kWater)) continue;
            if (teleport(hit->point).ok()) return hit->point;
        }
    }
    return morvek_assets::fail("Seasonal demo could not find walkable ground under foliage");
}

// Expects the boxes already sorted, since it looks at the first two only.
Status frame_plants(Feature feature, std::span<const Box> sorted, Scene& scene) {
    if (sorted.empty()) return morvek_assets::fail("Botanical demo needs a visible plant model");
    const Box& first = sorted[0];
    scene.focus = first.centre();
    // The distance is 1.7 times the box's diagonal but at least 4250, which is what a diagonal of
    // 2500 gives. A diagonal of 4000 gives 6800.
    scene.distance = std::max(1.7f * std::sqrt(squared(first.lower, first.upper)), 4250.0f);
    scene.pitch = -0.12f;
    if (feature == Feature::SnowDrift || feature == Feature::TreeVariation) {
        if (sorted.size() > 1) {
            const Point a = first.centre(), b = sorted[1].centre();
            scene.focus = {(a[0] + b[0]) * 0.5f, (a[1] + b[1]) * 0.5f, (a[2] + b[2]) * 0.5f};
            // Measured from the nearest box's lower corner to the second's upper corner: 10000
            // between them asks for 14000, and a larger distance from the single box is kept.
            scene.distance = std::max(scene.distance, 1.4f * std::sqrt(squared(first.lower, sorted[1].upper)));
        }
        // std::min would pass a NaN through, so it is replaced by the limit explicitly.
        scene.distance = std::isnan(scene.distance) ? 19000.0f : std::min(scene.distance, 19000.0f);
        scene.pitch = -0.65f;
    }
    return {};
}

std::optional<Point> nearest_water(std::span<const morvek_pc::render_mesh::Vertex> triangles, const Point& p) {
    std::optional<Point> found;
    float best = 0;
    // Three vertices make a triangle; one or two left over at the end are ignored.
    for (size_t i = 0; i + 3 <= triangles.size(); i += 3) {
        const auto& v = triangles[i];
        // The absolute value accepts level water facing either up or down.
        if (!(v.flags & kWater) || !(std::fabs(v.normal[1]) > 0.7f)) continue;
        Point c{};
        for (size_t k = 0; k < 3; ++k)
            c[k] = (triangles[i].position[k] + triangles[i + 1].position[k] + triangles[i + 2].position[k]) / 3.0f;
        const float d = squared(c, p);
        // best means nothing until something is found, so the first candidate is taken whatever
        // its distance.
        if (!found || d < best) found = c, best = d;
    }
    return found;
}

// Returns a roster index, or nothing when no actor passes all the tests.
std::optional<size_t> sight_guard(const Game& game, std::span<const Canopy> canopies) {
    const Point p = as_point(game.player_actor().position);
    std::optional<size_t> found;
    float best = 0;
    for (size_t index : game.roster.live) {
        const auto* a = game.roster.get(index);
        if (!a || index == game.player || a->health <= 0 || !a->patrol) continue;
        if (std::none_of(a->weapons.begin(), a->weapons.end(), [](const auto& w) { return w.has_value(); })) continue;
        if (!(a->attribute & morvek_core::actor::kSightOn)) continue;
        const Point q = as_point(a->position);
        // Height is left out of this distance. With no canopies the test holds for every actor.
        const bool clear = std::all_of(canopies.begin(), canopies.end(), [&](const Canopy& c) {
            const float dx = q[0] - (c.lower[0] + c.upper[0]) * 0.5f, dz = q[2] - (c.lower[2] + c.upper[2]) * 0.5f;
            return dx * dx + dz * dz > 6000.0f * 6000.0f;
        });
        if (!clear) continue;
        const float d = squared(q, p);
        if (!found || d < best) found = index, best = d;
    }
    return found;
}

Point in_front(const morvek_core::math::Math& math, const Vector3<int32_t>& p, int16_t heading) {
    const auto [s, c] = math.pair(heading);
    // The sine and cosine are fixed point with 4096 as one, so the shift by 12 undoes their scale.
    // With s at 0 and c at 4096, dx is 0 and dz is -2000. The shift is arithmetic and rounds
    // negative products down.
    const int16_t dx = wrap::to_i16(wrap::sar32(wrap::mul32(wrap::neg32(s), 2000), 12));
    const int16_t dz = wrap::to_i16(wrap::sar32(wrap::mul32(wrap::neg32(c), 2000), 12));
    return {float(wrap::add32(p.x, dx)), float(wrap::sub32(p.y, 300)), float(wrap::add32(p.z, dz))};
}

Status stage_plants(Feature feature, std::span<const std::string_view> keys, Game& game, Scene& scene,
                    const morvek_pc::visuals::models::Models& models, std::span<const Vertex> triangles) {
    if (keys.empty()) return morvek_assets::fail(std::string(kNoPlantKeys));
    const Point p = as_point(game.player_actor().position);
    // Framing runs for the seasonal feature too, so a stage without a visible plant fails before
    // the player is moved. Its camera values are then replaced below.
    MORVEK_TRY(frame_plants(feature, nearest(plant_boxes(game, &models, keys), p), scene));
    if (feature == Feature::SeasonalFall) {
        const std::vector<Canopy> canopies = nearest(models.canopies(game, game.math), p);
        const Surfaces surfaces = Surfaces::make(triangles);
        const Cast cast = [&](const Point& from, const Point& to, uint32_t mask) {
            return surfaces.cast_excluding(from, to, mask);
        };
        const Teleport teleport = [&](const Point& to) { return game.teleport_player(as_position(to), true); };
        // The search teleports the player through the callback, so the five updates that follow
        // run at the new place. p still holds the old position, from which the canopies were
        // sorted.
        const Point hit = MORVEK_TRY(ground_under(canopies, cast, teleport));
        MORVEK_TRY(updates(game, 5));
        // Looks 1400 above the ground point that was found.
        scene.focus = {hit[0], hit[1] - 1400, hit[2]};
        scene.distance = 7500;
        scene.pitch = -0.25f;
    }
    morvek_pc::demo::framing::unobstructed_area(scene, triangles, 700);
    finish(game, scene);
    return {};
}

Status stage_in_front(Game& game, Scene& scene, std::span<const morvek_pc::render_mesh::Vertex> triangles) {
    const auto& player = game.player_actor();
    scene.focus = in_front(game.math, player.position, player.rotation[1]);
    scene.distance = 10500;
    scene.pitch = -0.85f;
    morvek_pc::demo::framing::unobstructed_area(scene, triangles, 1800);
    finish(game, scene);
    return {};
}

Status stage_sight_bounds(Game& game, Scene& scene, std::span<const Canopy> canopies,
                          std::span<const morvek_pc::render_mesh::Vertex> triangles) {
    // Finding no guard is not an error: the scene keeps its camera and partner and only gets its
    // origin.
    if (const auto guard = sight_guard(game, canopies)) {
        const auto& q = game.roster.get(*guard)->position;
        scene.partner = *guard;
        scene.focus = {float(q.x), float(wrap::sub32(q.y, 900)), float(q.z)};
        scene.distance = 11000;
        scene.pitch = -0.85f;
        morvek_pc::demo::framing::unobstructed_area(scene, triangles, 1200);
    }
    finish(game, scene);
    return {};
}

Status stage_grapple(Game& game, Scene& scene, std::span<const morvek_pc::render_mesh::Vertex> triangles) {
    // Copied by value, because the steps below may move the player and the camera is aimed
    // relative to the starting point.
    const Vector3<int32_t> p = game.player_actor().position;
    MORVEK_TRY(game.set_inventory(0, 255));
    MORVEK_TRY(game.step(0x0010));
    // The first update has only 0x0010 set; these 30 keep it set and add 0x2000, so that bit goes
    // from clear to set while the other stays on. In all 31 updates run.
    for (int update = 0; update < 30; ++update) MORVEK_TRY(game.step(0x2010));
    scene.focus = {float(wrap::add32(p.x, 3000)), float(wrap::sub32(p.y, 2500)), float(p.z)};
    scene.distance = 10000;
    scene.pitch = -0.3f;
    morvek_pc::demo::framing::unobstructed_area(scene, triangles, 1500);
    finish(game, scene);
    return {};
}

Status stage_water(Game& game, Scene& scene, std::span<const morvek_pc::render_mesh::Vertex> triangles) {
    const auto water = nearest_water(triangles, as_point(game.player_actor().position));
    if (!water) return morvek_assets::fail("Water-contact demo needs a water surface");
    MORVEK_TRY(game.teleport_player(as_position(*water), true));
    MORVEK_TRY(updates(game, 60));
    // Read after the 60 updates, so the camera follows where the player ended up rather than the
    // water point itself.
    const auto& p = game.player_actor().position;
    scene.focus = {float(p.x), float(wrap::sub32(p.y, 300)), float(p.z)};
    scene.distance = 6000;
    scene.pitch = -0.65f;
    morvek_pc::demo::framing::unobstructed_area(scene, triangles, 1000);
    finish(game, scene);
    return {};
}

Status setup(const morvek_pc::demo::catalog::Clip& clip, Game& game, Scene& scene,
             const morvek_pc::visuals::models::Models& models, std::span<const Vertex> triangles) {
    // Returns before finish, so the scene of any other clip keeps its origin as well.
    if (clip.feature.name != morvek_pc::demo::catalog::Feature::Name::Remake) return {};
    const Feature feature = clip.feature.remake;
    switch (feature) {
        case Feature::SnowDrift:
        case Feature::Botanical:
        case Feature::TreeVariation:
        case Feature::BranchWind:
        case Feature::SeasonalFall:
            return stage_plants(feature, plant_keys(clip.mission), game, scene, models, triangles);
        case Feature::SnowTracks:
        case Feature::ClearWeather:
        case Feature::SnowScatter:
        case Feature::PuddleScatter:
            return stage_in_front(game, scene, triangles);
        case Feature::SightBounds:
            return stage_sight_bounds(game, scene, models.canopies(game, game.math), triangles);
        case Feature::Grapple:
            return stage_grapple(game, scene, triangles);
        case Feature::WaterContact:
            return stage_water(game, scene, triangles);
        case Feature::ModernPresets:
        case Feature::Retro:
        case Feature::GameplayProfiles:
        case Feature::DaylightLamps:
        case Feature::AreaLamps:
        case Feature::ShadowCoverage:
            // These features need no staging of their own and only receive the origin below.
            break;
    }
    finish(game, scene);
    return {};
}

}  // namespace morvek_pc::window::demo::remake
