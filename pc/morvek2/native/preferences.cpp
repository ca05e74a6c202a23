#include "pc/morvek2/native/preferences.h"

namespace morvek_pc::morvek2::native::preferences {

// The second game's randomizer comes with its hosted session's menu.
morvek_assets::Status Menu::toggle_randomizer(::morvek_pc::window::morvek2::native::Native&, const std::filesystem::path&) {
    return morvek_assets::fail("The Morvek 2 randomizer is not available in this build");
}

}  // namespace morvek_pc::morvek2::native::preferences

namespace morvek_pc::morvek2::native::preferences {

void Menu::notice(const std::string& text) {
    message = text;
    tools.notice = debug::Notice{text, std::chrono::steady_clock::now()};
}

}  // namespace morvek_pc::morvek2::native::preferences

#include "pc/settings/settings.h"

namespace morvek_pc::morvek2::native::preferences {

void Tools::restore_checkpoint(const campaign::Content&, uint64_t, const ::morvek_pc::navigation::Orbit& saved_camera,
                               bool saved_edited) {
    *this = Tools{};
    camera = saved_camera;
    edited = saved_edited;
}

settings::Graphics graphics(const settings::Settings& settings) { return settings.rendering()->graphics; }

}  // namespace morvek_pc::morvek2::native::preferences
