#include "pc/frontend/frontend.h"

namespace morvek_pc::frontend {

morvek_assets::Result<Frontend> Frontend::create(const morvek_assets::game::GameAssets&, const std::filesystem::path&,
                                                 const campaign::Campaign&, const Preferences& preferences) {
    Frontend out;
    out.preferences = preferences;
    return out;
}

void Frontend::quick_launcher() {
    leave();
    events.push_back(Event{Event::Kind::QuickLauncher});
}

morvek_assets::Status Frontend::play_movie() { return {}; }
void Frontend::leave() {}
void Frontend::narration_ready(const audio::Audio*) {}
morvek_assets::Status Frontend::advance(double, bool, window::Application&, const morvek_assets::game::GameAssets&) {
    return {};
}
std::optional<uint8_t> Frontend::show(ImGuiContext&, const campaign::Campaign&, bool, bool, const settings::Settings&) {
    return std::nullopt;
}

}  // namespace morvek_pc::frontend
