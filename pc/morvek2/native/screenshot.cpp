/*
 * Draws the given content once more into a capture target of the requested size, writes it as a
 * PNG and returns the file's path. The path is settled first, so a failure there costs no drawing.
 */
#include "pc/morvek2/native/screenshot.h"

#include "assets/format.h"
#include "pc/capture/readback.h"
#include "pc/host/overlay.h"

namespace morvek_pc::morvek2::native {

morvek_assets::Result<std::filesystem::path> save_screenshot(renderer::Renderer& renderer, uint32_t width,
                                                             uint32_t height, gpu::TextureFormat format,
                                                             uint64_t sequence, const campaign::Content& content,
                                                             presentation::ContentDrawing& drawing,
                                                             ::morvek_pc::host::overlay::Overlay* overlay) {
    // Two shots of one tick differ by the time they were taken.
    const std::string stem = morvek_assets::format("morvek2-{}-{}", sequence, content.tick());
    const std::filesystem::path path = MORVEK_TRY(capture::screenshot_path(stem));
    MORVEK_TRY(capture::render_to_png(renderer, width, height, format, path,
                                      [&](renderer::Renderer& r, const gpu::TextureView& shot) -> morvek_assets::Status {
                                          // The content goes down first and the overlay is drawn
                                          // over it; the other order would cover the overlay. A
                                          // null overlay gives a picture of the content alone, and
                                          // a failed content draw ends the shot.
                                          MORVEK_TRY(drawing.draw(shot, content, r));
                                          if (overlay) overlay->draw(r, shot);
                                          return {};
                                      }));
    return path;
}

}  // namespace morvek_pc::morvek2::native
