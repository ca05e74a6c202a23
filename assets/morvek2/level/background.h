// The sky behind a second-game stage: up to two sky layers turned by fixed
// yaws, one of them optionally turning over time, and a backdrop model, as
// the map's background flags in GAME.EXE select them.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "assets/fields.h"
#include "assets/model/model.h"
#include "assets/result.h"
#include "assets/texture/vram.h"

namespace morvek_assets::morvek2::volume {
class Volume;
}

namespace morvek_assets::morvek2::level::background {

// Background flag bits of the map record.
inline constexpr uint32_t kSkyLayers = 1u << 1;  // a texture archive and two layers
inline constexpr uint32_t kBackdrop = 1u << 2;   // mapBGW.mdl
inline constexpr uint32_t kSpinning = 1u << 3;   // layer 1 turns
// Layer 1 hangs this far below layer 2.
inline constexpr int16_t kLayerOneHeight = 300;

struct Sky {
    morvek_assets::model::Part part;
    int16_t yaw = 0;  // 4096ths of a turn
    bool spins = false;

    MORVEK_FIELDS(part, yaw, spins)
    bool operator==(const Sky&) const = default;
};

struct Background {
    std::vector<Sky> layers;  // none, or layer 2 then layer 1
    std::optional<morvek_assets::model::Part> backdrop;

    MORVEK_FIELDS(layers, backdrop)
    bool operator==(const Background&) const = default;

    // Uploads the background textures into the stage's Vram; textures
    // uploaded before a failure stay there.
    static Result<Background> load(const volume::Volume& volume, uint32_t map, std::optional<uint32_t> sequence,
                                   uint32_t flags, morvek_assets::texture::Vram& vram);
};

}  // namespace morvek_assets::morvek2::level::background
