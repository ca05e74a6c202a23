// Game text drawn onto a GPU texture without a window, for captures: the
// target's size and format are read from it.
#pragma once

#include <span>

#include "assets/result.h"
#include "pc/fonts/text.h"
#include "pc/gpu/gpu.h"

namespace morvek_pc::renderer {
struct Renderer;
}

namespace morvek_pc::fonts {

morvek_assets::Status capture(renderer::Renderer& renderer, const gpu::Texture& target, std::span<const Text> texts);

}  // namespace morvek_pc::fonts
