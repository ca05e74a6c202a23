// The on-screen touch controls: the user's choices for the virtual gamepad
// drawn over the game ("touch" in settings.json).
#pragma once

#include <cstdint>
#include <string_view>

#include "assets/fields.h"

namespace morvek_pc::touch {

enum class Visibility : uint8_t { Auto, Always, Hidden };
MORVEK_ENUM_NAMES(Visibility, "Auto", "Always", "Hidden")

// The percentages are clamped where they are used (70-140 and 15-90), not
// when read.
struct Settings {
    static constexpr bool json_defaults = true;
    static constexpr std::string_view json_name = "Settings";

    Visibility visibility = Visibility::Auto;
    uint16_t size = 100;    // percent
    uint16_t opacity = 55;  // percent
    bool left_handed = false;  // mirror the gameplay controls

    MORVEK_FIELDS(visibility, size, opacity, left_handed)
    bool operator==(const Settings&) const = default;
};

}  // namespace morvek_pc::touch
