/*
 * Photographs chosen scenery textures in a mission, each from several angles. `scenery` gathers
 * the stage's triangles, `candidates` finds those that use a wanted texture, and `render` picks
 * the nearest one that can be seen and captures it from each entry of `kViews`. The choice and the
 * camera positions rest on ray tests against the same triangle list: `hit` tests one triangle,
 * while `visible` and `camera_position` run it over all of them. A list of the views is written
 * after the images.
 */
#include "pc/capture/materials.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <nlohmann/json.hpp>

#include "assets/format.h"
#include "assets/game/game_assets.h"
#include "assets/texture/vram.h"
#include "core/game/game.h"
#include "pc/session/options.h"
#include "pc/visuals/catalog.h"
#include "pc/visuals/mesh/characters.h"
#include "pc/visuals/mesh/stage.h"
#include "pc/visuals/mesh/visitors.h"

namespace morvek_pc::capture::materials {

using morvek_assets::fail;
using morvek_assets::Result;
using morvek_assets::Status;
using render_mesh::Vertex;

namespace {

// Both the longest ray that can hit and the far plane of the projection.
constexpr float kFar = 250'000.0f;
// The distance along the normal from which a candidate is judged, equal to that of the "front"
// view.
constexpr float kFront = 2800.0f;

// `distance` is measured along the surface normal, while `side` and `lift` are fractions of it
// added across. "angle" goes 3500 out and 0.65 * 3500 = 2275 sideways, so its camera stands about
// 4174 from the target.
struct View {
    std::string_view name;
    float distance;
    float side;
    float lift;
};
constexpr View kViews[] = {
    {"front", 2800.0f, 0.0f, 0.0f},
    {"angle", 3500.0f, 0.65f, 0.0f},
    {"wide", 9000.0f, 0.3f, 0.0f},
    {"context", 6500.0f, 0.5f, -1.0f},
};

glm::vec3 at(const Vertex& v) { return {v.position[0], v.position[1], v.position[2]}; }

nlohmann::json point(const glm::vec3& p) {
    return nlohmann::json::array({review::number(p.x), review::number(p.y), review::number(p.z)});
}

// Clamped to 0..65535 and truncated; not a number gives 0.
uint16_t truncated(float value) {
    // Written as a negation because a comparison with not a number is false, which sends that
    // value here and not into the cast below.
    if (!(value > 0.0f)) return 0;
    return value >= 65535.0f ? uint16_t(65535) : uint16_t(value);
}

Status check(std::span<const std::string> identities) {
    const auto identity = [](const std::string& item) { return visuals::catalog::image_id_text(item); };
    if (identities.empty() || !std::all_of(identities.begin(), identities.end(), identity))
        return fail("Supply comma-separated texture identities from export-assets");
    return {};
}

}  // namespace

// Intersects a ray with a triangle from either side, then looks up the texel at the hit. The
// second value counts lengths of `direction`, so it is a distance only for a unit direction, which
// both callers here pass. It means something only when the first value is true, though a hit on an
// empty texel still fills it in.
std::pair<bool, float> hit(Texels texels, std::span<const Vertex, 3> triangle, const glm::vec3& origin,
                           const glm::vec3& direction) {
    const glm::vec3 p0 = at(triangle[0]), p1 = at(triangle[1]), p2 = at(triangle[2]);
    const glm::vec3 e1 = p1 - p0, e2 = p2 - p0;
    const glm::vec3 p = glm::cross(direction, e2);
    const float det = glm::dot(e1, p);
    // A determinant near zero means the ray runs along the plane or the triangle has no area. The
    // negated form also turns away not a number, as do the tests below.
    if (!(std::abs(det) >= 0.00001f)) return {false, 0.0f};
    const glm::vec3 s = origin - p0;
    // `b1` and `b2` are the weights of the second and third corners; the first has what is left of
    // 1. A negative weight or a sum above 1 lies outside the triangle.
    const float b1 = glm::dot(s, p) / det;
    const glm::vec3 q = glm::cross(s, e1);
    const float b2 = glm::dot(direction, q) / det;
    if (!(b1 >= 0.0f && b2 >= 0.0f && b1 + b2 <= 1.0f)) return {false, 0.0f};
    const float t = glm::dot(e2, q) / det;
    if (!(t > 0.0f && t < kFar)) return {false, 0.0f};
    // Without a texture there are no holes, so the whole triangle blocks. The first corner's
    // flags, page and palette stand for all three.
    if (!(triangle[0].flags & render_mesh::TEXTURED)) return {true, t};
    // The weights again from the hit point itself.
    const glm::vec3 point = origin + t * direction - p0;
    const float d00 = glm::dot(e1, e1), d01 = glm::dot(e1, e2), d11 = glm::dot(e2, e2);
    const float d20 = glm::dot(point, e1), d21 = glm::dot(point, e2);
    const float denominator = d00 * d11 - d01 * d01;
    const float w1 = (d11 * d20 - d01 * d21) / denominator;
    const float w2 = (d00 * d21 - d01 * d20) / denominator;
    const float w0 = 1.0f - w1 - w2;
    const auto& uv0 = triangle[0].uv;
    const auto& uv1 = triangle[1].uv;
    const auto& uv2 = triangle[2].uv;
    // The floor comes before the clamp: 12.7 reads texel 12, and a rounding error such as -0.2
    // becomes -1 and then 0.
    const uint16_t u = truncated(std::floor(w0 * uv0[0] + w1 * uv1[0] + w2 * uv2[0]));
    const uint16_t v = truncated(std::floor(w0 * uv0[1] + w1 * uv1[1] + w2 * uv2[1]));
    const size_t address = morvek_assets::texture::Vram::texel_address(texels, uint16_t(triangle[0].page),
                                                                       uint16_t(triangle[0].palette), u, v);
    // Colour 0 counts as a hole the ray passes through, and so does an address past the end of the
    // texels.
    const uint16_t colour = address < texels.size() ? texels[address] : 0;
    return {colour != 0, t};
}

bool visible(Texels texels, Triangles triangles, const glm::vec3& from, const glm::vec3& to) {
    if (triangles.size() < 3) return true;
    const glm::vec3 direction = glm::normalize(to - from);
    // Stops 10 units short so that the surface being looked at does not block itself. From 2800
    // away the limit is 2790, and the target's own triangle at 2800 is ignored. The two points
    // must differ, or there is no direction to normalise.
    const float limit = glm::length(to - from) - 10.0f;
    for (size_t i = 0; i + 3 <= triangles.size(); i += 3) {
        const auto [hits, t] = hit(texels, triangles.subspan(i).first<3>(), from, direction);
        if (hits && t < limit) return false;
    }
    return true;
}

// Finds how far the camera can back away from the target along `offset`, which must not be zero,
// before scenery gets in the way. With a wall 1000 from the target, the ray starts 20 out and
// meets it at 980, so the camera stops at 0.9 * 980 = 882. The nearest hit decides, whatever the
// order of the triangles.
glm::vec3 camera_position(Texels texels, Triangles triangles, const glm::vec3& target, const glm::vec3& offset) {
    float d = glm::length(offset);
    const glm::vec3 direction = offset / d;
    // The ray starts a little off the surface so that the target's own triangle does not stop it
    // at once.
    const glm::vec3 start = target + 20.0f * direction;
    for (size_t i = 0; i + 3 <= triangles.size(); i += 3) {
        const auto [hits, t] = hit(texels, triangles.subspan(i).first<3>(), start, direction);
        if (!hits) continue;
        const float pulled = 0.9f * t;
        if (!(d <= pulled)) d = pulled;
    }
    return target + d * direction;
}

// The translucent batches are included, so they can hold a wanted texture and can also block a
// view.
std::vector<Vertex> Scenery::triangles() const {
    std::vector<Vertex> out = stage;
    for (const auto& batch : batches) out.insert(out.end(), batch.second.begin(), batch.second.end());
    return out;
}

// Builds the stage without replacement models and collects translucent faces in batches of their
// own, one per face, each with its blend mode.
Scenery scenery(const morvek_core::game::Game& game) {
    Scenery out;
    out.stage = render_mesh::stage(game, game.math, nullptr);
    render_mesh::visit_stage(game, game.math, [&](render_mesh::Geometries geometries, const render_mesh::Matrix& matrix) {
        for (const auto& geometry : geometries)
            for (const auto& face : render_mesh::draw_tmd_faces(geometry)) {
                if (!face.translucent) continue;
                std::vector<Vertex> vertices;
                render_mesh::append_face(vertices, geometry, face, matrix, true);
                for (Vertex& v : vertices) v.flags |= render_mesh::SCENERY;
                // The mode is 1 plus bits 5 and 6 of the texture page, so 1 to 4: page 69 shifted
                // down by 5 is 2, which gives mode 3. A face without a texture gets 1.
                const uint8_t mode = face.texture ? uint8_t(1 + ((face.texture->page >> 5) & 3)) : uint8_t(1);
                out.batches.emplace_back(mode, std::move(vertices));
            }
    });
    return out;
}

// Groups the triangles that show a wanted texture by its identity. The texture is found from the
// area the three corners span in VRAM, and its identity from the pixels there. An identity that no
// triangle uses has no entry, which is how `render` notices it.
std::map<std::string, std::vector<Candidate>> candidates(const morvek_core::game::Game& game, Triangles triangles,
                                                         std::span<const std::string> identities) {
    const auto& vram = game.assets.vram;
    const auto& position = game.player_actor().position;
    const glm::vec3 player(float(position.x), float(position.y), float(position.z));
    std::map<std::string, std::vector<Candidate>> out;
    // Many triangles share a region, so each region's identity is worked out once and kept here.
    std::map<visuals::catalog::Region, std::string> regions;
    for (size_t i = 0; i + 3 <= triangles.size(); i += 3) {
        const Vertex& a = triangles[i];
        if (!(a.flags & render_mesh::TEXTURED)) continue;
        std::array<uint16_t, 4> bounds{};
        for (size_t k = 0; k < 3; ++k) {
            const auto& uv = triangles[i + k].uv;
            const uint16_t u = truncated(uv[0]);
            const uint16_t v = truncated(uv[1]);
            bounds = k == 0 ? std::array<uint16_t, 4>{u, v, u, v}
                            : std::array<uint16_t, 4>{std::min(bounds[0], u), std::min(bounds[1], v),
                                                      std::max(bounds[2], u), std::max(bounds[3], v)};
        }
        // Only the smaller corner is held to 255; the larger one goes on as it is. A triangle
        // spanning 256 to 300 is looked up from 255 to 300.
        bounds[0] = std::min<uint16_t>(bounds[0], 255);
        bounds[1] = std::min<uint16_t>(bounds[1], 255);
        const auto region =
            visuals::catalog::Region::find(vram, uint16_t(a.page), uint16_t(a.palette), bounds);
        auto known = regions.find(region);
        if (known == regions.end())
            known = regions
                        .emplace(region, visuals::catalog::image_id({region.width, region.height},
                                                                    region.original_pixels(vram)))
                        .first;
        const auto item = std::find(identities.begin(), identities.end(), known->second);
        if (item == identities.end()) continue;
        const glm::vec3 p0 = at(a), p1 = at(triangles[i + 1]), p2 = at(triangles[i + 2]);
        const glm::vec3 cross = glm::cross(p1 - p0, p2 - p0);
        const float length = glm::length(cross);
        // A triangle with no area or with broken coordinates has no normal to place a camera
        // along.
        if (!(length > 0.0f) || !std::isfinite(length)) continue;
        // The sign decides which side is photographed, since `render` puts the camera along this
        // normal.
        const glm::vec3 normal = -cross / length;
        const glm::vec3 centre = (p0 + p1 + p2) / 3.0f;
        const glm::vec3 away = centre - player;
        // The distance is left squared, which sorts the same way without a root.
        out[*item].push_back({glm::dot(away, away), centre, normal});
    }
    return out;
}

Status render(const morvek_assets::game::GameAssets& assets, const std::filesystem::path& folder,
              std::span<const std::string> identities, const session::Options& options, uint32_t ticks) {
    // Checked before the mission is loaded, so a bad list fails early. The other overload checks
    // again because it can be called directly.
    MORVEK_TRY(check(identities));
    return render(MORVEK_TRY(options.load(assets)), folder, identities, ticks);
}

// Takes the game by value, so the updates run on this function's own game.
Status render(morvek_core::game::Game game, const std::filesystem::path& folder,
              std::span<const std::string> identities, uint32_t ticks) {
    MORVEK_TRY(check(identities));
    for (uint32_t update = 0; update < ticks; ++update) MORVEK_TRY(game.step(0));
    // 4 to 6.
    const Scenery scene_geometry = scenery(game);
    const std::vector<Vertex> triangles = scene_geometry.triangles();
    // Taken after the updates, so the ray tests use the texture memory as the last one left it.
    const Texels texels = game.assets.vram.pixels;
    auto found = candidates(game, triangles, identities);
    // Runs before the folder is prepared, so an unused texture fails without touching it. An
    // identity given twice passes and still yields one set of views.
    for (const std::string& item : identities)
        if (!found.contains(item))
            return fail(morvek_assets::format("Texture {} is not used by this mission's scenery", item));
    MORVEK_TRY(review::prepare_directory(folder));
    review::Review scene = MORVEK_TRY(review::Review::create(game));
    renderer::Mesh stage = scene.renderer.upload(scene_geometry.stage);
    renderer::Mesh characters = scene.renderer.upload(render_mesh::characters(game, nullptr));
    renderer::Mesh* meshes[] = {&stage, &characters};
    const glm::mat4 projection = glm::perspectiveRH_ZO(glm::radians(55.0f), 1280.0f / 720.0f, 20.0f, kFar);
    nlohmann::json entries = nlohmann::json::array();
    // The map is ordered by identity, so the images and entries follow that order and not the
    // order of the request.
    for (auto& [identity, list] : found) {
        // Nearest to the player first. The sort is stable, so equal distances keep the stage's
        // order and the same game gives the same choice.
        std::ranges::stable_sort(list, [](const Candidate& a, const Candidate& b) {
            return review::total_key(a.distance) < review::total_key(b.distance);
        });
        const Candidate* chosen = nullptr;
        // First choice: the nearest triangle with a clear line from the full front distance.
        for (const Candidate& c : list)
            if (visible(texels, triangles, c.centre + kFront * c.normal, c.centre)) {
                chosen = &c;
                break;
            }
        // Failing that, the camera may move in towards the surface, but it must stay more than 40
        // units away and still see the centre.
        if (!chosen)
            for (const Candidate& c : list) {
                const glm::vec3 eye = camera_position(texels, triangles, c.centre, kFront * c.normal);
                if (glm::length(eye - c.centre) > 40.0f && visible(texels, triangles, eye, c.centre)) {
                    chosen = &c;
                    break;
                }
            }
        if (!chosen) return fail(morvek_assets::format("No unobstructed view of {}", identity));
        const glm::vec3 c = chosen->centre, n = chosen->normal;
        // `side` comes from a cross product with this axis, which vanishes when the two are
        // parallel. A floor with normal (0, 1, 0) would give zero against (0, -1, 0), so nearly
        // vertical normals use the z axis.
        const glm::vec3 axis = std::abs(n.y) > 0.95f ? glm::vec3(0, 0, 1) : glm::vec3(0, -1, 0);
        const glm::vec3 side = glm::normalize(glm::cross(n, axis));
        for (const View& view : kViews) {
            const glm::vec3 offset = view.distance * (n + view.side * side + view.lift * axis);
            // Each view is pulled in on its own, so the camera may stand closer than the table
            // says.
            const glm::vec3 eye = camera_position(texels, triangles, c, offset);
            const glm::mat4 look = glm::lookAtRH(eye, eye + glm::normalize(c - eye), axis);
            // Rebuilt for each view because the effects are made for its view matrix.
            renderer::EffectMesh effects = scene.renderer.upload_effects(review::effects(scene_geometry.batches, look));
            // Each view is captured once per source, so the four views give eight images for a
            // texture but four entries in the list.
            for (size_t s = 0; s < 2; ++s)
                MORVEK_TRY(scene.capture(projection * look, meshes, &effects, s == 1,
                                         folder / review::image_name(identity, view.name, review::kSources[s])));
            // Sight of the target is tested again from the final position and recorded; a blocked
            // view is kept and does not fail the run.
            entries.push_back({{"eye", point(eye)},
                               {"target", point(c)},
                               {"texture", identity},
                               {"tick", ticks},
                               {"unobstructed", visible(texels, triangles, eye, c)},
                               {"view", view.name}});
        }
    }
    // Comes after every capture, so a run that fails midway returns without writing the list.
    return review::write_views(folder, entries);
}

}  // namespace morvek_pc::capture::materials
