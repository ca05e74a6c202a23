// The thirteen built-in looks, numbered 0-12 wherever they appear, each a
// complete graphics group: from the retail look ("Original", the default
// group) through enhanced classic looks to the modern tiers. Plain values
// built on demand, without allocation; nothing is cached.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "pc/settings/graphics.h"

namespace morvek_pc::settings::presets {

inline constexpr uint16_t kBuiltins = 13;
// The number and name shown for graphics that equal no preset.
inline constexpr uint16_t kCustom = 13;

inline constexpr std::array<std::string_view, kBuiltins + 1> builtin_names = {
    "Original",     "Enhanced",       "Cinematic",   "Crisp classic", "Soft classic",
    "Lantern night", "Moonlit",       "Surface relief", "Modern High", "Modern Ultra",
    "Showcase",     "Modern Low",     "Modern Medium",  "Custom",
};

// Preset `number`; any number but 0-12 gives "Enhanced" (1).
Graphics preset(uint16_t number);

// "Modern Ultra" (9) when `ultra`, else "Modern High" (8).
Graphics modern(bool ultra);

// Whether applying the preset turns the document's sharp text on: the
// modern presets 8-12 only.
bool sharp_text(uint16_t number);

}  // namespace morvek_pc::settings::presets
