// Thunder is synthesised, never played from recordings; the style picks the
// generator of every clap and is a user setting stored by name.
#pragma once

#include <cstdint>

#include "assets/fields.h"

namespace morvek_audio::thunder {

enum class ThunderStyle : uint8_t { Simple, Rolling, Retro, Natural };
MORVEK_ENUM_NAMES(ThunderStyle, "simple", "rolling", "retro", "natural")

}  // namespace morvek_audio::thunder
