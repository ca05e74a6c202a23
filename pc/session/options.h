// The launch options of a main-game mission: which mission, which hero,
// which enemy layout, the difficulty and the caption language.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "assets/fields.h"
#include "assets/script/language.h"
#include "core/ai/difficulty.h"

namespace morvek_pc::session {

struct Options {
    uint64_t mission = 1;  // 1 to 10; 0 the training
    int16_t character = 0;  // 0 Vendaryo, 1 Quira
    uint64_t layout = 1;  // 1 to 3; 0 a random layout
    morvek_core::ai::Difficulty difficulty = morvek_core::ai::Difficulty::Normal;
    std::optional<morvek_assets::script::Language> language;  // none keeps the language chosen elsewhere
    MORVEK_FIELDS(mission, character, layout, difficulty, language)

    // Reads (name, value) pairs over the defaults; a later pair of one name
    // replaces the earlier value. The first bad pair ends the parse.
    static morvek_assets::Result<Options> parse(std::span<const std::string> arguments);

    friend bool operator==(const Options&, const Options&) = default;
};

}  // namespace morvek_pc::session
