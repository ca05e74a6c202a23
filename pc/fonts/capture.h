// Game text drawn onto a GPU texture without a window, for captures: the
// target's size and format are read from it, and the runs are drawn over
// what it holds.
#pragma once

#include <span>

#include "assets/result.h"
#include "pc/fonts/text.h"
#include "pc/gpu/gpu.h"

namespace morvek_pc::renderer {
struct Renderer;
}

namespace morvek_pc::fonts {

// One GUI frame over the whole target, 1 pixel per point. Its context uses
// one font atlas and painter kept for the program's life (behind a lock),
// since building the atlas takes far longer than drawing a frame.
morvek_assets::Status capture(renderer::Renderer& renderer, const gpu::Texture& target, std::span<const Text> texts);

// The same with a context, atlas and painter made for this call alone.
morvek_assets::Status capture_fresh(renderer::Renderer& renderer, const gpu::Texture& target,
                                    std::span<const Text> texts);

}  // namespace morvek_pc::fonts
