// `preview-materials`: chosen textures where the mission's scenery uses
// them: a visible triangle that samples each, seen from four viewpoints,
// with the disc's textures and with the artwork pack's, and an index of the
// images. Rays run against the scenery's triangles only; a texel of colour
// 0 (the console's transparent colour) lets them through.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "assets/result.h"
#include "pc/capture/review.h"
#include "pc/render_mesh/vertex.h"

namespace morvek_assets::game {
class GameAssets;
}
namespace morvek_core::game {
struct Game;
}
namespace morvek_pc::session {
struct Options;
}

namespace morvek_pc::capture::materials {

using Texels = std::span<const uint16_t>;
using Triangles = std::span<const render_mesh::Vertex>;

// The highest update count the command runs.
inline constexpr uint32_t kMaxTicks = 108'000;

// Whether the ray hits an opaque texel of the triangle (its three
// vertices), and at which distance along `direction`.
std::pair<bool, float> hit(Texels texels, std::span<const render_mesh::Vertex, 3> triangle, const glm::vec3& origin,
                           const glm::vec3& direction);
// Whether nothing in the list blocks the segment from `from` to within 10
// units of `to`.
bool visible(Texels texels, Triangles triangles, const glm::vec3& from, const glm::vec3& to);
// target + offset, pulled in to 0.9 of the first scenery in the way.
glm::vec3 camera_position(Texels texels, Triangles triangles, const glm::vec3& target, const glm::vec3& offset);

// The stage's opaque mesh, then its semi-transparent faces one batch each
// (blend mode 1 to 4), all flagged as scenery.
struct Scenery {
    std::vector<render_mesh::Vertex> stage;
    std::vector<review::BlendBatch> batches;

    // The ray tests' list: the stage's vertices, then every batch's.
    std::vector<render_mesh::Vertex> triangles() const;
};
Scenery scenery(const morvek_core::game::Game& game);

struct Candidate {
    float distance = 0;  // squared, from the player
    glm::vec3 centre{};
    glm::vec3 normal{};
};
// The textured triangles whose region is a requested identity, by identity.
std::map<std::string, std::vector<Candidate>> candidates(const morvek_core::game::Game& game, Triangles triangles,
                                                         std::span<const std::string> identities);

// Eight images per identity, "{identity}-{front|angle|wide|context}-{original|pack}.png",
// and views.json, after `ticks` updates of the mission.
morvek_assets::Status render(const morvek_assets::game::GameAssets& assets, const std::filesystem::path& folder,
                             std::span<const std::string> identities, const session::Options& options,
                             uint32_t ticks);
// The same from the mission's game as built: its `ticks` updates, then the
// rest of the run (the identities checked first).
morvek_assets::Status render(morvek_core::game::Game game, const std::filesystem::path& folder,
                             std::span<const std::string> identities, uint32_t ticks);

}  // namespace morvek_pc::capture::materials
