#include "pc/morvek2/native/preferences.h"

namespace morvek_pc::morvek2::native::preferences {

// The second game's randomizer comes with its hosted session's menu.
morvek_assets::Status Menu::toggle_randomizer(window::morvek2::native::Native&, const std::filesystem::path&) {
    return morvek_assets::fail("The Morvek 2 randomizer is not available in this build");
}

}  // namespace morvek_pc::morvek2::native::preferences
