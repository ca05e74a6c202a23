#include "pc/window/view/view.h"

namespace morvek_pc::window::view {

Result<View> View::create(platform::ActiveEventLoop&, const morvek_assets::game::GameAssets&,
                          const morvek_core::game::Game&, const settings::Settings&) {
    return morvek_assets::fail("The game view is not available in this build");
}

Status View::settings(const settings::Settings&) { return {}; }
Status View::resize(uint32_t, uint32_t) { return {}; }
bool View::supports_samples(uint32_t) const { return true; }
platform::Window* View::window() const { return nullptr; }
Status View::finish() { return {}; }
void View::event(const platform::WindowEvent&) {}
bool View::pointer_over_ui() const { return false; }
bool View::editing() const { return false; }
void View::close_popup() {}

}  // namespace morvek_pc::window::view
