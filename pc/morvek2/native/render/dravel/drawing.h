// What the gameplay drawing keeps to draw the main-game side of a hosted
// main-game stage during its cinematics: the main game's model set with the
// player's body, equipment and the cinematic cast applied and bound to the
// renderer, its stage mesh, and the sprite bindings of both games' images.
#pragma once

#include <cstdint>
#include <optional>

#include "assets/result.h"
#include "pc/morvek2/native/render/sprites.h"
#include "pc/renderer/mesh.h"
#include "pc/visuals/models/models.h"

namespace morvek_assets::stage {
struct MissionAssets;
}
namespace morvek_pc::renderer {
struct Renderer;
}
namespace morvek_pc::settings {
struct Graphics;
}
namespace morvek_pc::visuals::pack {
struct Pack;
}
namespace morvek_pc::morvek2::native {
struct Session;
}

namespace morvek_pc::morvek2::native::render::dravel {

struct Drawing {
    visuals::models::Models models;
    renderer::Mesh stage;
    sprites::Sprites effect_sprites;  // the session's own sprite images against its image
    sprites::Sprites model_sprites;   // the main-game scene's images of non-zero size against its image

    // Plain value: the version of the main-game image last uploaded; none
    // at creation.
    std::optional<uint64_t> vram_version;

    // Leaves the renderer's materials and texture memory on the main game's
    // image; the caller puts its own back. `pack` none draws without one.
    static morvek_assets::Result<Drawing> create(const morvek_assets::stage::MissionAssets& mission,
                                                 const visuals::pack::Pack* pack, const Session& session,
                                                 const settings::Graphics& graphics, renderer::Renderer& renderer);
};

}  // namespace morvek_pc::morvek2::native::render::dravel
