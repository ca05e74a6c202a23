// The 2-D layer of a 3-D cutscene over the scene, in the console's 320 × 240
// screen around its centre (y down): full-screen pictures, coloured fades
// and flashes, portraits, the letterbox bars and the caption.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "assets/morvek2/story/resources.h"
#include "core/morvek2/story/presentation.h"
#include "pc/fonts/text.h"
#include "pc/render_effects/geometry.h"

namespace morvek_pc::renderer {
struct Renderer;
}

namespace morvek_pc::morvek2::native::render::story::overlay {

// One rectangle by its centre and size; `depth` orders it among the
// screen's surfaces (larger: further back).
render_effects::Surface& rectangle(std::vector<render_effects::Surface>& surfaces, std::array<float, 2> centre,
                                   std::array<float, 2> size, float depth, std::array<float, 3> colour,
                                   uint8_t blend, bool wide);

// The picture bound under `key` as a rectangle `scale` times its size;
// `brightness` 128 shows it as it is.
render_effects::Surface& image(std::vector<render_effects::Surface>& surfaces, renderer::Renderer& renderer,
                               const morvek_assets::morvek2::story::resources::Picture& picture,
                               const std::string& key, std::array<float, 2> centre, float scale, int16_t brightness,
                               float depth);

// The frame's picture, screen rectangles, portraits and letterbox, drawn
// back to front; the caption's text when one shows.
std::vector<fonts::Text> append(std::vector<render_effects::Surface>& surfaces,
                                const morvek_assets::morvek2::story::resources::Resources& resources,
                                const morvek_core::morvek2::story::presentation::PresentationFrame& frame,
                                renderer::Renderer& renderer, uint16_t event);

}  // namespace morvek_pc::morvek2::native::render::story::overlay
