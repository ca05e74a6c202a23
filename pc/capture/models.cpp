/*
 * Draws the chosen models of a mission to image files and writes an index of them. The models are
 * first gathered under sorted keys, actors in a pose and catalog models as they stand, and the
 * requested keys are then picked out of that map. For each chosen model two meshes are built, one
 * from the disc's faces and one through the render-ready set, and a single framing is computed
 * from both, so the two images of a view share their camera. The models hold spans of geometry,
 * not copies, so the geometry's owner must outlive them. The index is written last, after the
 * images have succeeded.
 */
#include "pc/capture/models.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include <glm/gtc/matrix_transform.hpp>
#include <nlohmann/json.hpp>

#include "assets/format.h"
#include "core/game/game.h"
#include "core/motion/motion.h"
#include "pc/visuals/catalog.h"
#include "pc/visuals/mesh/stage.h"
#include "pc/visuals/models/models.h"

namespace morvek_pc::capture::models {

using morvek_assets::fail;
using morvek_assets::Result;
using morvek_assets::Status;
using render_mesh::Vertex;

namespace {

constexpr float kAspect = 1280.0f / 720.0f;
constexpr std::string_view kPose = "idle after 30 motion updates; no gameplay simulation";

// Bits 5 and 6 of the page select the mode: page 0x40 gives (0x40 >> 5) & 3 = 2, so mode 3. The
// added 1 keeps the result within 1 to 4. A face without a texture has no page to read and takes
// mode 1.
uint8_t blend_of(bool textured, uint32_t page) { return textured ? uint8_t(1 + ((page >> 5) & 3)) : uint8_t(1); }

nlohmann::json point(const std::array<float, 3>& p) {
    return nlohmann::json::array({review::number(p[0]), review::number(p[1]), review::number(p[2])});
}

}  // namespace

// Chooses the source part by part, so with a set one model can mix the set's meshes with disc
// faces. Opaque triangles share one list, because their order does not matter, while
// semi-transparent ones stay in small batches that can be sorted by depth for each view.
MeshData Model::mesh(const visuals::models::Models* set) const {
    MeshData out;
    for (const auto& [geometries, matrix] : parts) {
        if (set) {
            const bool drawn = set->visit_deformed(
                visuals::models::identity(geometries), matrix, false, 0,
                [&](const Vertex& a, const Vertex& b, const Vertex& c) {
                    // Each triangle of the set becomes a batch of its own, whereas the disc path
                    // below makes one batch per face.
                    if (a.flags & render_mesh::TRANSLUCENT)
                        out.translucent.push_back({blend_of(a.flags & render_mesh::TEXTURED, a.page), {a, b, c}});
                    else
                        out.opaque.insert(out.opaque.end(), {a, b, c});
                });
            // A part the set has drawn must not fall through, or its disc faces would be added on
            // top of it.
            if (drawn) continue;
        }
        for (const auto& geometry : geometries) {
            for (const auto& face : render_mesh::draw_tmd_faces(geometry)) {
                if (!face.translucent) {
                    render_mesh::append_face(out.opaque, geometry, face, matrix, false);
                    continue;
                }
                // A separate list keeps this face's vertices together as one batch, so that the
                // later sort moves the face as a whole.
                std::vector<Vertex> own;
                render_mesh::append_face(own, geometry, face, matrix, false);
                out.translucent.push_back(
                    {blend_of(face.texture.has_value(), face.texture ? face.texture->page : 0), std::move(own)});
            }
        }
    }
    return out;
}

// Poses each actor by running its first clip, with no change to the game itself. A model number
// without a definition, or a definition without its first clip, fails the whole collection instead
// of leaving a gap.
Result<ModelMap> collect(const morvek_core::game::Game& game) {
    const auto& assets = game.assets;
    ModelMap out;
    for (const auto& [model_number, parts] : assets.character_models()) {
        const int16_t number = model_number;
        const auto& list = assets.characters;
        const auto definition =
            std::find_if(list.begin(), list.end(), [&](const auto& c) { return c.kind == number; });
        if (definition == list.end()) return fail("Missing actor definition");
        auto motion = MORVEK_TRY(morvek_core::motion::Motion::create(parts));
        if (motion.change(0, definition->motions, assets.registrations, assets.clips()) ==
            morvek_core::motion::ClipChange::Missing)
            return fail(morvek_assets::format("Actor {:04x} has no initial motion", uint16_t(number)));
        // The updates run one after another because each advances the motion's own state. Their
        // results are dropped, but a failure still ends the collection.
        for (int update = 0; update < 30; ++update)
            (void)MORVEK_TRY(motion.play_sampled(assets.clips(), game.math.tables().motion_basis, true,
                                                 morvek_core::motion::sample));
        const auto matrices = motion.pose.matrices(game.math, morvek_core::math::Matrix::identity());
        Model model{definition->name, {}};
        // The shorter length bounds the loop, so neither the parts nor the matrices are read past
        // their end.
        for (size_t i = 0; i < std::min(parts.size(), matrices.size()); ++i)
            model.parts.emplace_back(std::span(parts[i].geometry), matrices[i]);
        // The cast to unsigned keeps negative numbers to four hex digits: -2 becomes
        // "actors/fffe".
        out[morvek_assets::format("actors/{:04x}", uint16_t(number))] = std::move(model);
    }
    // Catalog models have a single part with the identity matrix, so they are drawn unposed. They
    // come after the actors because assigning through the key replaces an earlier entry.
    for (const auto& source : visuals::catalog::models(assets))
        out[source.key] = Model{source.label, {{source.geometry, morvek_core::math::Matrix::identity()}}};
    return out;
}

// Duplicate requests collapse in the set, and the result is in key order, not request order. The
// first unknown identity fails the whole selection, while an empty request gives an empty set.
Result<std::set<std::string>> select(const ModelMap& models, std::span<const std::string> identities) {
    std::set<std::string> out;
    for (const std::string& id : identities) {
        if (models.contains(id)) {
            out.insert(id);
            continue;
        }
        // The added slash keeps a group from matching a longer name: "actor" looks for "actor/"
        // and does not find "actors/0012".
        const std::string group = id + "/";
        bool found = false;
        // Keys with a common prefix are neighbours in the sorted map, so the walk starts at the
        // first possible key and stops at the first one that lacks the prefix.
        for (auto it = models.lower_bound(group); it != models.end() && it->first.starts_with(group); ++it) {
            out.insert(it->first);
            found = true;
        }
        if (!found) return fail(morvek_assets::format("Unknown model or model group {}", id));
    }
    return out;
}

// Takes one bounding box over both meshes, opaque and semi-transparent, so that changing the
// source does not shift or scale the picture. A box from (0, 0, 0) to (6, 8, 0) gives the target
// (3, 4, 0), a diagonal of 10 and a radius of 5.
Result<Framing> frame(const std::string& key, const MeshData& original, const MeshData& pack) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    std::array<float, 3> low{inf, inf, inf}, high{-inf, -inf, -inf};
    size_t count = 0;
    const auto add = [&](const std::vector<Vertex>& vertices) {
        for (const Vertex& v : vertices) {
            for (size_t a = 0; a < 3; ++a) {
                low[a] = std::min(low[a], v.position[a]);
                high[a] = std::max(high[a], v.position[a]);
            }
            ++count;
        }
    };
    for (const MeshData* mesh : {&original, &pack}) {
        add(mesh->opaque);
        for (const auto& entry : mesh->translucent) add(entry.second);
    }
    if (count == 0) return fail(morvek_assets::format("Model {} has no visible faces", key));
    Framing out;
    float squared = 0;
    for (size_t a = 0; a < 3; ++a) {
        out.target[a] = (low[a] + high[a]) / 2;
        squared += (high[a] - low[a]) * (high[a] - low[a]);
    }
    const float diagonal = std::sqrt(squared);
    // A NaN diagonal fails this comparison and so takes the 0.5 as well. The lower limit keeps the
    // radius above zero, which the camera distance and the clip planes depend on.
    out.radius = diagonal > 1.0f ? diagonal / 2 : 0.5f;
    return out;
}

// The view directions are not of unit length, so they are normalized before scaling; a radius of 5
// puts the eye exactly 14 units away. At 2.8 radii the bounding sphere spans about 21 degrees to
// each side of the axis, which fits the 22.5 degrees that the projection in render allows
// vertically.
std::array<float, 3> eye(const Framing& framing, const View& view) {
    const glm::vec3 direction = glm::normalize(glm::vec3(view.direction[0], view.direction[1], view.direction[2]));
    const glm::vec3 at = glm::vec3(framing.target[0], framing.target[1], framing.target[2]) +
                         direction * (2.8f * framing.radius);
    return {at.x, at.y, at.z};
}

Status render(const morvek_core::game::Game& game, const std::filesystem::path& folder,
              std::span<const std::string> identities, bool grey) {
    const ModelMap models = MORVEK_TRY(collect(game));
    const std::set<std::string> chosen = MORVEK_TRY(select(models, identities));
    // The models are collected and the identities checked first, so an unknown name fails before
    // the folder is created.
    MORVEK_TRY(review::prepare_directory(folder));
    review::Review scene = MORVEK_TRY(review::Review::create(game));
    settings::Graphics graphics = scene.graphics;
    graphics.asset_pack = true;
    visuals::models::Models set = MORVEK_TRY(visuals::models::Models::build(game.assets, scene.pack, graphics));
    scene.renderer.bind_models(set);
    std::optional<renderer::Mesh> backdrop;
    if (grey) backdrop = scene.backdrop(0.4f);
    const auto& vram = game.assets.vram;
    // Kept across models, so that a texture region shared by several is identified only once.
    visuals::catalog::Regions regions;
    nlohmann::json entries = nlohmann::json::array();
    for (const std::string& key : chosen) {
        const Model& model = models.at(key);
        const MeshData meshes[] = {model.mesh(nullptr), model.mesh(&set)};
        std::set<std::string> textures;
        for (const auto& part : model.parts)
            for (const auto& geometry : part.first)
                for (const auto& face : render_mesh::draw_tmd_faces(geometry)) {
                    const auto region = visuals::catalog::face_region(vram, face);
                    if (!region) continue;
                    auto known = regions.find(*region);
                    if (known == regions.end())
                        known = regions
                                    .emplace(*region, visuals::catalog::image_id({region->width, region->height},
                                                                                 region->original_pixels(vram)))
                                    .first;
                    textures.insert(known->second);
                }
        const Framing framing = MORVEK_TRY(frame(key, meshes[0], meshes[1]));
        const glm::vec3 target(framing.target[0], framing.target[1], framing.target[2]);
        // The opaque meshes do not depend on the view and are uploaded once per model. The
        // semi-transparent faces are uploaded again for each view, because their order follows the
        // camera.
        renderer::Mesh uploaded[] = {scene.renderer.upload(meshes[0].opaque), scene.renderer.upload(meshes[1].opaque)};
        std::string stem = key;
        // A slash would make the image name point into a subfolder, so "actors/0012" becomes
        // "actors_0012".
        std::replace(stem.begin(), stem.end(), '/', '_');
        // Both clip planes scale with the radius. The model lies between 1.8 and 3.8 radii from
        // the eye, well inside the range of 0.001 to 10.
        const glm::mat4 projection =
            glm::perspectiveRH_ZO(glm::radians(45.0f), kAspect, 0.001f * framing.radius, 10.0f * framing.radius);
        for (const View& view : kViews) {
            const auto position = eye(framing, view);
            // The up vector is negative y because y grows downwards in this world; the "above"
            // view likewise has a negative y direction.
            const glm::mat4 look =
                glm::lookAtRH(glm::vec3(position[0], position[1], position[2]), target, glm::vec3(0, -1, 0));
            // The index s ties together the mesh, its upload, the name of the source and the pack
            // switch: 0 is the disc's version, 1 the pack's.
            for (size_t s = 0; s < 2; ++s) {
                renderer::EffectMesh effects =
                    scene.renderer.upload_effects(review::effects(meshes[s].translucent, look));
                std::vector<renderer::Mesh*> drawn;
                if (backdrop) drawn.push_back(&*backdrop);
                drawn.push_back(&uploaded[s]);
                MORVEK_TRY(scene.capture(projection * look, drawn, &effects, s == 1,
                                         folder / review::image_name(stem, view.name, review::kSources[s])));
            }
            // One entry describes both images of a view, since they share the camera and differ
            // only in the source part of the file name.
            entries.push_back({{"background", grey ? "grey" : "black"},
                               {"eye", point(position)},
                               {"model", key},
                               {"name", model.name},
                               {"pose", kPose},
                               {"stem", stem},
                               {"target", point(framing.target)},
                               {"textures", textures},
                               {"view", view.name}});
        }
    }
    return review::write_views(folder, entries);
}

}  // namespace morvek_pc::capture::models
