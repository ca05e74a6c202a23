// One drawn frame of the second game as renderer geometry: everything that is
// not a GPU-skinned character mesh (stage scenery, loose models and parts,
// shadows, and later effects, sprites and the HUD). It keeps the console
// renderer's look where the game depends on it: the 4.12 camera, the
// projection distance of 300 screen units, the semi-transparency rates, and
// the depth cue that darkens or tints far polygons through the stage's
// shading ramp and drops those past its far end.
//
// Screen space is the console's 320 × 240 screen around its centre, y down;
// camera depth is in world units, and a depth unit is 16 of them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "assets/model/model.h"
#include "assets/morvek2/level/shading.h"
#include "assets/result.h"
#include "assets/texture/vram.h"
#include "core/math/math.h"
#include "pc/render_effects/geometry.h"
#include "pc/render_mesh/vertex.h"
#include "pc/visuals/mesh/indexed.h"
#include "pc/visuals/models/meshes.h"

namespace morvek_core::morvek2::effects::shadow {
struct Shadow;
}
namespace morvek_core::morvek2::effects::sprites {
struct Drawing;
}
namespace morvek_core::morvek2::effects::blood {
struct Particle;
}
namespace morvek_pc::settings {
struct Graphics;
}
namespace morvek_pc::settings::blood {
enum class Style : uint8_t;
}

namespace morvek_pc::morvek2::native::render {

using morvek_assets::Status;
using morvek_assets::morvek2::level::shading::Shading;
using morvek_core::math::Matrix;
using morvek_core::math::Vector3;

// The game's own camera; a debug or free camera brings 120 ÷ tan(fov / 2).
inline constexpr float kGameProjection = 300.0f;

// Blend modes of surfaces: the renderer's batch kinds.
inline constexpr uint8_t kOpaque = 0;
inline constexpr uint8_t kHalf = 1;      // console rate 0: half background, half foreground
inline constexpr uint8_t kAdd = 2;       // rate 1
inline constexpr uint8_t kSubtract = 3;  // rate 2
inline constexpr uint8_t kQuarter = 4;   // rate 3: background plus a quarter of foreground
inline constexpr uint8_t kBlood = 5;

// Draw styles, the byte every drawn model comes with: 0 plain, 1 forced
// translucent (rate 3, blending everything), 2 stage scenery, 3 scenery
// standing for an object, 4 through the shading ramp (posed parts), 5
// translucent through the ramp, 6 through the ramp without the indexed
// path; 7 and above as 4.
inline constexpr uint8_t kPlainStyle = 0;
inline constexpr uint8_t kTranslucentStyle = 1;
inline constexpr uint8_t kSceneryStyle = 2;
inline constexpr uint8_t kSceneryObjectStyle = 3;
inline constexpr uint8_t kRampStyle = 4;
inline constexpr uint8_t kTranslucentRampStyle = 5;

// The semi-transparency rate in a vertex's texture-page word.
inline constexpr uint32_t kRateShift = 5;
inline constexpr uint32_t kRateMask = 3u << kRateShift;

// What the graphics settings make of a stage's fog: the depth-cue start in
// depth units (only with the `fog` setting on) and whether the post
// processing fogs the frame.
struct FogSettings {
    std::optional<int32_t> depth_cue;
    bool fog = false;
};
// `fog_distance` is the stage's distance that the setting is a percentage
// of; the arithmetic is the console's 32-bit one, wrapping.
FogSettings fog_settings(const settings::Graphics& graphics, int32_t fog_distance);

// The models a scenery placement picks from: by index in the list, or by
// key in the map.
struct SceneryModels {
    std::span<const morvek_assets::model::Part> list;
    const std::map<uint32_t, morvek_assets::model::Part>* keyed = nullptr;
};

struct SceneryPlacement {
    bool by_key = false;
    uint32_t model = 0;  // the key when `by_key`, else the index
    Vector3<int32_t> translation{};
    Vector3<int16_t> angles{};  // x, y, z; rotated in the order Y, X, Z
    uint8_t object = 0;         // 1 exactly when it stands for an environment object
};

struct ParticleInputs;

struct Builder {
    std::vector<render_effects::Surface> surfaces;  // translucent and screen-space pieces
    std::vector<render_mesh::Vertex> scenery;          // opaque triangles of style 2
    std::vector<render_mesh::Vertex> scenery_objects;  // opaque triangles of style 3
    render_mesh::Indexed mesh;                         // opaque model triangles
    std::optional<int32_t> depth_cue;                  // its start, in depth units
    Matrix camera;                                     // world to camera
    Shading shading;                                   // the stage's ramp; the identity without one
    float projection = kGameProjection;
    bool imported_stage = false;  // a stage converted from the first game
    bool fog = false;

    // (screen x, screen y, camera depth); the depth is not tested here.
    std::array<float, 3> project(const Vector3<int32_t>& point) const;
    // Appends one surface at the mean camera depth of its vertices, which
    // gain FOG when the frame is fogged, unless in screen space.
    void surface(std::vector<render_mesh::Vertex> vertices, uint8_t blend);

    // Draws the part's model at the matrix.
    void model(const visuals::models::Meshes& meshes, const morvek_assets::model::Part& part, const Matrix& matrix,
               uint8_t style);
    // Draws one model of the mesh set, deformed by secondary motion when
    // given. Opaque faces of the styles that allow it go to `mesh` as
    // indexed vertices while the depth cue is off; everything else is
    // rebuilt here triangle by triangle.
    void deformed_model(const visuals::models::Meshes& meshes, visuals::models::Identity identity,
                        const Matrix& matrix, uint8_t style, const visuals::motion::Deformation* deformation);
    // Draws the first `count` parts posed at rest under `root`, with style
    // 4; `grounded` sets the lowest vertex on the root's height. The pose's
    // and the scene's messages are returned.
    Status parts(const visuals::models::Meshes& meshes, std::span<const morvek_assets::model::Part> parts,
                 size_t count, const Matrix& root, const morvek_core::math::Math& math, bool grounded);
    // Draws one scenery placement with style 2 plus its object flag:
    // "Missing native scenery model" when it names no model.
    Status scenery_placement(const visuals::models::Meshes& meshes, const SceneryModels& models,
                             const morvek_core::math::Math& math, const SceneryPlacement& placement);
    // A blob shadow one unit above its corners, subtracted from what lies
    // below; its corners take the texture's top-left, top-right,
    // bottom-left and bottom-right texels.
    void shadow(const morvek_core::morvek2::effects::shadow::Shadow& shadow,
                const render_effects::QuadTexture& texture);

    // One sprite in screen space at (x, y, camera depth), nothing at a
    // depth of 0 or less; rotated by `rotation` ÷ 4096 degrees and never
    // fogged.
    void screen_sprite(const std::array<float, 3>& point, std::array<float, 2> size, std::array<float, 2> scale,
                       int32_t rotation, const std::array<float, 3>& colour,
                       const std::optional<morvek_assets::texture::Image>& image, uint8_t blend);
    // One effect sprite at its world point; with `reproject` its size,
    // scaled by the game camera's distance, is rescaled to this camera's.
    void particle_sprite(const morvek_core::morvek2::effects::sprites::Drawing& sprite,
                         const morvek_assets::texture::Image& image, const Matrix& game_camera, bool reproject);
    // Whether the sprite's blood particle was drawn (or hidden) here by the
    // `hit` style; when not, the caller draws the console sprite.
    bool blood_particle(const Vector3<int32_t>& position,
                        const std::optional<morvek_core::morvek2::effects::blood::Particle>& particle,
                        settings::blood::Style hit, float blend);
    // The frame's sprites, points, ribbons and quads; `blend` is the
    // interpolation factor, `reproject` moves what the game projected to
    // this camera.
    Status particles(const ParticleInputs& inputs, const settings::Graphics& graphics, float blend, bool reproject);

    // A billboard's screen extent.
    static std::array<float, 2> billboard(std::array<float, 2> size, float factor, float depth);
};

}  // namespace morvek_pc::morvek2::native::render
