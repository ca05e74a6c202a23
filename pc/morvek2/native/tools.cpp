// The practice tools' per-frame half, in its smallest form until the tools
// come: the pad passes through, no camera of their own, rows answer that
// they are not available.
#include <algorithm>

#include "assets/format.h"
#include "pc/morvek2/native/preferences.h"

namespace morvek_pc::morvek2::native::preferences {

void Tools::event(const ::morvek_pc::window::platform::WindowEvent&, bool, const settings::navigation::Navigation&) {}

// The controls hold the pad with its two bytes exchanged.
uint16_t Tools::input(const campaign::Content&, ::morvek_pc::controls::Controls& controls, const settings::Settings&, bool game) {
    const auto mask = uint16_t(controls.buttons());
    if (!game) return 0;
    return uint16_t((mask >> 8) | (mask << 8));
}

void Tools::sync(const campaign::Content&, uint64_t) {}

void Tools::advance(::morvek_pc::controls::Controls&, float, bool, const settings::navigation::Navigation&) {}

void Tools::update_camera(const campaign::Content&, presentation::ContentDrawing&, const settings::Settings&, float,
                          const renderer::configuration::Context*) {}

Status Tools::change(const settings::menu::Item& item, int32_t) {
    using Kind = settings::menu::Item::Kind;
    const char* what = item == settings::menu::Item(Kind::FreeCamera)       ? "The free camera"
                       : item == settings::menu::Item(Kind::CleanPhotoView) ? "The clean photo view"
                                                                            : "This practice tool";
    return morvek_assets::fail(morvek_assets::format("{} is not available in this build", what));
}

bool Tools::armed() const { return false; }

void Tools::disarm() {}

bool Tools::own_camera() const { return view.camera.has_value() || view.subject.has_value(); }

void Tools::release_camera() {
    view.camera.reset();
    view.subject.reset();
}

bool Tools::clean() const { return false; }

uint16_t Tools::speed() const { return 100; }

}  // namespace morvek_pc::morvek2::native::preferences
