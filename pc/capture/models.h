// `preview-models`: chosen models of a mission from six fixed directions,
// each drawn from the disc's geometry and textures and from the render-ready
// set with the artwork pack, with an index of the images.
#pragma once

#include <array>
#include <filesystem>
#include <map>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "assets/model/model.h"
#include "assets/result.h"
#include "core/math/math.h"
#include "pc/capture/review.h"
#include "pc/render_mesh/vertex.h"

namespace morvek_core::game {
struct Game;
}
namespace morvek_pc::visuals::models {
class Models;
}

namespace morvek_pc::capture::models {

// The geometry of one model from one source; one translucent entry per
// semi-transparent face, with its blend mode (1 to 4).
struct MeshData {
    std::vector<render_mesh::Vertex> opaque;
    std::vector<review::BlendBatch> translucent;
};

struct Model {
    std::string name;
    std::vector<std::pair<std::span<const morvek_assets::model::Geometry>, morvek_core::math::Matrix>> parts;

    // The disc's faces without a set; with one, what the renderer draws:
    // the set's own mesh of a part where it has one.
    MeshData mesh(const visuals::models::Models* set) const;
};

using ModelMap = std::map<std::string, Model>;

// The posed actors ("actors/{:04x}", idle after 30 motion updates), then
// the catalog's models under their keys (a repeated key replacing).
morvek_assets::Result<ModelMap> collect(const morvek_core::game::Game& game);
// An exact key alone, else the key and every "{id}/…" key; as a set.
morvek_assets::Result<std::set<std::string>> select(const ModelMap& models, std::span<const std::string> identities);

struct Framing {
    std::array<float, 3> target{};
    float radius = 0.5f;
};
// The centre of both meshes' vertices and half their box's diagonal (0.5
// for a diagonal of at most 1 or not a number); "Model {key} has no visible
// faces" without vertices.
morvek_assets::Result<Framing> frame(const std::string& key, const MeshData& original, const MeshData& pack);

// The view names and their directions towards the camera.
struct View {
    std::string_view name;
    std::array<float, 3> direction;
};
inline constexpr View kViews[] = {
    {"front", {0.0f, -0.12f, -1.0f}}, {"right", {1.0f, -0.12f, 0.0f}}, {"back", {0.0f, -0.12f, 1.0f}},
    {"left", {-1.0f, -0.12f, 0.0f}},  {"above", {0.3f, -1.0f, -0.4f}}, {"below", {-0.3f, 1.0f, 0.4f}},
};
// The camera position of a view: 2.8 × radius from the target.
std::array<float, 3> eye(const Framing& framing, const View& view);

// Twelve images per selected model, "{stem}-{view}-{original|pack}.png"
// (the stem the key with "/" as "_"), and views.json.
morvek_assets::Status render(const morvek_core::game::Game& game, const std::filesystem::path& folder,
                             std::span<const std::string> identities, bool grey);

}  // namespace morvek_pc::capture::models
