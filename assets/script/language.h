// The caption and voice language: chooses the cutscene, voice and caption
// folders and the text encoding.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "assets/codec.h"

namespace morvek_assets::script {

enum class Language : uint8_t { English, French, Italian, Japanese };
MORVEK_ENUM_NAMES(Language, "English", "French", "Italian", "Japanese")

}  // namespace morvek_assets::script
