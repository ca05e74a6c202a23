#include "pc/fonts/capture.h"

namespace morvek_pc::fonts {

// The program font is not in this build: nothing is drawn.
morvek_assets::Status capture(renderer::Renderer&, const gpu::Texture&, std::span<const Text>) { return {}; }

}  // namespace morvek_pc::fonts
