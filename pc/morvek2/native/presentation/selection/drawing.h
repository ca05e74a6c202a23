// The mission and character selection's picture: its recorded front-end
// canvas, rebuilt when the screen steps or the confirm button changes, and
// the texts of the last build.
#pragma once

#include <cstdint>
#include <vector>

#include "assets/result.h"
#include "pc/fonts/text.h"
#include "pc/frontend/raster.h"
#include "pc/morvek2/native/presentation/canvas.h"
#include "pc/morvek2/native/selection/selection.h"

namespace morvek_pc::settings {
struct Graphics;
}

namespace morvek_pc::morvek2::native::presentation::selection {

// The camera-space depth the name panel stands at among the heroes'
// triangles.
inline constexpr float kPanelDepth = 5040;

struct Drawing {
    std::vector<fonts::Text> texts;
    SharedFrame frame;
    frontend::draw::SharedReplacements artwork;
    int32_t steps = 0;  // the screen's step counter at the last build
    bool circle_confirm = true;

    // The artwork of the screen's pictures (with the pack's, the heroes'
    // model textures too), built once with Circle confirming.
    static morvek_assets::Result<Drawing> create(const native::selection::Selection& selection,
                                                 const settings::Graphics& graphics);
    // Rebuilds when the screen stepped or the confirm button changed; a
    // failed build keeps the last frame.
    morvek_assets::Status update(const native::selection::Selection& selection, bool circle_confirm);
};

struct Built {
    SharedFrame frame;
    std::vector<fonts::Text> texts;
};

// One hero triangle in canvas pixels, before the depth sort.
struct Triangle {
    float depth = 0;
    size_t hero = 0;
    std::array<frontend::raster::Vertex, 3> vertices{};
    std::optional<morvek_assets::model::Texture> texture;
    frontend::raster::Blend blend = frontend::raster::Blend::Opaque;
};

// The triangles of the heroes on screen (the chosen one, and during a turn
// the one turning away), farthest first; a model that cannot be posed
// fails.
morvek_assets::Result<std::vector<Triangle>> triangles(const native::selection::Selection& selection);

// Steps 1 to 10 of a build into `canvas`, recording or painting.
morvek_assets::Status draw(const native::selection::Selection& selection, frontend::raster::Canvas& canvas,
                           bool circle_confirm);
morvek_assets::Result<Built> build(const native::selection::Selection& selection,
                                   const frontend::draw::SharedReplacements& artwork, bool circle_confirm);
// The flat name panel, turned by the carousel's turn counter.
void panel(const native::selection::Selection& selection, frontend::raster::Canvas& canvas);

}  // namespace morvek_pc::morvek2::native::presentation::selection
