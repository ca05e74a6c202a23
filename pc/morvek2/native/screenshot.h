// The second game's screenshot, shared by its own window and the main window
// hosting it: the content and the frame's GUI drawn again at the surface's
// size into "morvek2-{sequence}-{tick}-{time}.png".
#pragma once

#include <cstdint>
#include <filesystem>

#include "assets/result.h"
#include "pc/gpu/gpu.h"
#include "pc/morvek2/native/campaign/playback.h"
#include "pc/morvek2/native/presentation.h"
#include "pc/renderer/renderer.h"

namespace morvek_pc::host::overlay {
class Overlay;
}

namespace morvek_pc::morvek2::native {

// The saved file's path, or the failure of the path, the drawing or the
// read-back.
morvek_assets::Result<std::filesystem::path> save_screenshot(renderer::Renderer& renderer, uint32_t width,
                                                             uint32_t height, gpu::TextureFormat format,
                                                             uint64_t sequence, const campaign::Content& content,
                                                             presentation::ContentDrawing& drawing,
                                                             ::morvek_pc::host::overlay::Overlay* overlay);

}  // namespace morvek_pc::morvek2::native
