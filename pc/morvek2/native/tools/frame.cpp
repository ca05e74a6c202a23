// The practice tools' per-frame half: the pad, the synchronisation with the
// running content, window events and the follow and free cameras.
#include "pc/morvek2/native/campaign/playback.h"
#include "pc/morvek2/native/tools.h"

namespace morvek_pc::morvek2::native::tools {

void Tools::event(const ::morvek_pc::window::platform::WindowEvent&, bool, const settings::navigation::Navigation&) {}

// The controls hold the pad with its two bytes exchanged.
uint16_t Tools::input(campaign::Content&, ::morvek_pc::controls::Controls& controls, const settings::Settings&,
                      bool game) {
    const auto mask = uint16_t(controls.buttons());
    if (!game) return 0;
    return uint16_t((mask >> 8) | (mask << 8));
}

void Tools::sync(const campaign::Content&, uint64_t) {}

void Tools::advance(::morvek_pc::controls::Controls&, float, bool, const settings::navigation::Navigation&) {}

void Tools::update_camera(const campaign::Content&, presentation::ContentDrawing&, const settings::Settings&, float,
                          renderer::Renderer*) {}

}  // namespace morvek_pc::morvek2::native::tools
