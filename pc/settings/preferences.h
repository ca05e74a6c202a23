// The front end's option pages: the controller layout, the sound levels and
// switches, the automatic save.
#pragma once

#include <cstdint>
#include <string_view>

#include "assets/fields.h"

namespace morvek_pc::frontend {

// Kept in settings.json under "frontend". When that member is present every
// key must be given; the defaults hold only when it is absent. The option
// pages keep the values in the ranges they use.
struct Preferences {
    static constexpr std::string_view json_name = "Preferences";

    uint64_t control_scheme = 0;  // controller layout 0-3
    bool stereo = true;
    bool rumble = true;
    bool auto_save = true;
    uint8_t music = 96;    // volume 0-127
    uint8_t effects = 96;  // volume 0-127

    MORVEK_FIELDS(control_scheme, stereo, rumble, auto_save, music, effects)
    bool operator==(const Preferences&) const = default;
};

}  // namespace morvek_pc::frontend
