// The hosted second game's preferences menu.
#pragma once

#include <filesystem>

#include "assets/result.h"

namespace morvek_pc::window::morvek2::native {
struct Native;
}

namespace morvek_pc::morvek2::native::preferences {

struct Menu {
    bool operator==(const Menu&) const = default;

    // Turns the hosted game's randomizer on or off.
    morvek_assets::Status toggle_randomizer(window::morvek2::native::Native& native,
                                            const std::filesystem::path& disc_path);
};

}  // namespace morvek_pc::morvek2::native::preferences
