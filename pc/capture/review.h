// What every preview and export writes into first: a folder that is new or
// empty, so nothing a user kept there is mixed with or overwritten by output.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/mat4x4.hpp>
#include <nlohmann/json_fwd.hpp>

#include "assets/result.h"
#include "pc/gpu/context.h"
#include "pc/lighting/light.h"
#include "pc/render_effects/geometry.h"
#include "pc/renderer/renderer.h"
#include "pc/settings/graphics.h"
#include "pc/visuals/pack/pack.h"

namespace morvek_core::game {
struct Game;
}

namespace morvek_pc::capture::review {

// Refuses a folder that exists with any entry ("Preview output must be an
// empty directory"), then creates it with any missing parents. Listing and
// creation failures give the file system's text.
morvek_assets::Status prepare_directory(const std::filesystem::path& folder);
// The same with the refusal's own text.
morvek_assets::Status prepare_directory(const std::filesystem::path& folder, const std::string& refusal);

// The off-screen renderer every preview draws with: one mission's video
// memory and artwork pack, a 1280 × 720 target, no dynamic light, and the
// graphics of MORVEK_SETTINGS (else the built-in defaults: never the
// user's own file).
struct Review {
    gpu::Instance instance;  // the GPU context the renderer lives in
    renderer::Renderer renderer;
    gpu::Texture target;
    std::vector<lighting::Light> lights;
    visuals::pack::Pack pack;
    settings::Graphics graphics;

    // "No graphics adapter" without one; the renderer's, the pack's or the
    // settings store's text otherwise.
    static morvek_assets::Result<Review> create(const morvek_core::game::Game& game);

    // One image written to `path`: the disc's textures (`pack` false) or
    // the pack's, the configuration rebuilt first; "Saved {path}" on
    // standard error. `camera` is projection × view.
    morvek_assets::Status capture(const glm::mat4& camera, std::span<renderer::Mesh* const> meshes,
                                  renderer::EffectMesh* effects, bool pack, const std::filesystem::path& path);
    // A flat screen-filling quad of one grey level behind everything.
    renderer::Mesh backdrop(float grey);
};

// The two images of every view, in this order: the disc's own textures,
// then the artwork pack's.
inline constexpr std::string_view kSources[] = {"original", "pack"};

// One blended batch: its blend mode (0 opaque, 1 to 4 the console's four
// semi-transparency rates) and its vertices.
using BlendBatch = std::pair<uint8_t, std::vector<render_mesh::Vertex>>;

// The total order of floats as integers: -NaN < -inf < ... < -0 < +0 <
// ... < +inf < +NaN.
int32_t total_key(float value);

// The batches in the order given as one vertex list with one range each.
render_effects::Geometry flatten(const std::vector<BlendBatch>& batches);
// The batches back to front for `view` (the view matrix alone): by their
// vertices' mean view-space z, ascending in the total order of floats and
// stable, flattened into one list with one range each; a batch without
// vertices keeps its empty range.
render_effects::Geometry effects(std::vector<BlendBatch> batches, const glm::mat4& view);

// "{subject}-{view}-{source}.png".
std::string image_name(std::string_view subject, std::string_view view, std::string_view source);
// A document number from a float: widened, null when not finite.
nlohmann::json number(float value);
// The index of the images: the entries as a pretty array (two spaces, keys
// ascending, no final line break).
std::string views_text(const nlohmann::json& entries);
// `views_text` written to "views.json" in the folder.
morvek_assets::Status write_views(const std::filesystem::path& folder, const nlohmann::json& entries);

}  // namespace morvek_pc::capture::review
