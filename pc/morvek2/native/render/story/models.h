// Everything of one loaded 3-D cutscene turned into renderer resources: the
// stage's scenery with its lamps, one mesh set per cutscene model, the
// weapons, the player-body overrides, the actors' equipment, the sprite
// bindings and the materials whose textures the cutscene animates by writing
// into video memory. Built once per cutscene drawing; afterwards only the
// animated materials change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "assets/model/model.h"
#include "assets/result.h"
#include "core/math/math.h"
#include "pc/morvek2/native/render/custom.h"
#include "pc/morvek2/native/render/geometry.h"
#include "pc/morvek2/native/render/sprites.h"
#include "pc/visuals/catalog.h"
#include "pc/visuals/lights.h"
#include "pc/visuals/models/material.h"
#include "pc/visuals/models/meshes.h"
#include "pc/visuals/motion.h"
#include "pc/visuals/pixels.h"

namespace morvek_pc::renderer {
struct Renderer;
}
namespace morvek_pc::settings {
struct Graphics;
}
namespace morvek_pc::settings::motion {
struct Motion;
}
namespace morvek_pc::morvek2::native::story {
struct Story;
}
namespace morvek_pc::visuals::interpolation {
struct Frame;
}

namespace morvek_pc::morvek2::native::render::story::models {

// Model-id ranges of a cutscene's model table.
inline constexpr int16_t kLastActor = 105;
inline constexpr int16_t kFirstWeapon = 106;
inline constexpr int16_t kLastWeapon = 231;
inline constexpr int16_t kFirstExtraActor = 290;
inline constexpr int16_t kFirstProxy = 291;
inline constexpr int16_t kLastExtraActor = 293;
// The one actor model that never casts a blob shadow.
inline constexpr int16_t kShadowless = 75;

struct AnimatedMaterial {
    visuals::models::Material material;  // its key the cutscene's own
    std::vector<uint32_t> baseline;      // the region's RGBA8 texels at build time
    std::vector<uint32_t> last;          // the same region at the latest refresh
    visuals::pixels::SharedImage image;  // the texture drawn now
    visuals::catalog::Region region;
};

struct AnimatedTextures {
    int16_t model = 0;                // whose image the region lies in
    std::optional<uint64_t> revision; // of that image at the latest refresh
    std::vector<AnimatedMaterial> materials;
};

struct Equipment {
    std::vector<morvek_assets::model::Geometry> geometries;
    visuals::models::Meshes meshes;
    std::array<int16_t, 3> offset{};  // from the joint
    size_t joint = 0;
    uint8_t model_class = 0;  // the draw style
};

// One posed actor.
struct Actor {
    std::vector<morvek_core::math::Matrix> matrices;  // to draw, one per joint
    // The cutscene's own joint matrices, kept only under an override body.
    std::optional<std::vector<morvek_core::math::Matrix>> source;
    std::span<const morvek_assets::model::Part> parts;
    const visuals::models::Meshes* meshes = nullptr;
    int16_t model = 0;
    uint8_t model_class = 0;  // the draw style: 0 override body, 4 own model
};

class Models {
public:
    visuals::models::Meshes scenery;
    visuals::lights::Emitters emitters;
    std::map<int16_t, visuals::models::Meshes> models;
    std::map<int16_t, int16_t> shadow_sizes;  // absent: no shadow
    std::map<std::string, visuals::models::Meshes> weapons;
    std::vector<AnimatedTextures> animated;
    std::map<int16_t, custom::Player> players;  // bodies drawn in place of cutscene models
    std::map<size_t, std::vector<Equipment>> equipment;  // by actor index
    std::map<int16_t, sprites::Sprites> sprites;

    // The set of `story`'s scene bound to `renderer`, whose materials,
    // video-memory texture and colour tables it writes. The first failing
    // step's message; nothing of a failed build is kept.
    static morvek_assets::Result<Models> create(const native::story::Story& story, const settings::Graphics& graphics,
                                                renderer::Renderer& renderer);

    // The actor at `index` as the story poses it, joints replaced by
    // `interpolated`'s where it holds them; none when its model is not in
    // the scene or the story has no matrices for it.
    morvek_assets::Result<std::optional<Actor>> actor(const native::story::Story& story, size_t index,
                                                      const visuals::interpolation::Frame* interpolated) const;
    // The secondary-motion inputs of every actor's bound parts; none while
    // the settings move nothing.
    morvek_assets::Result<std::vector<visuals::motion::Input>> motion_inputs(
        const native::story::Story& story, const settings::motion::Motion& settings) const;
    // One cutscene frame; refreshes the animated textures first.
    morvek_assets::Result<Geometry> geometry(const native::story::Story& story, renderer::Renderer& renderer,
                                             Inputs inputs);
};

// The lowest point (greatest y) of the model posed at `matrices`; minus
// infinity when nothing is posed.
float pose_bottom(const visuals::models::Meshes& meshes, std::span<const morvek_assets::model::Part> parts,
                  std::span<const morvek_core::math::Matrix> matrices);

// The interpolation key of a cutscene joint.
visuals::interpolation::Part joint_key(size_t actor, size_t joint, int16_t model);

}  // namespace morvek_pc::morvek2::native::render::story::models
