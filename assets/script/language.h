// The caption and voice language: chooses the cutscene, voice and caption
// folders and the text encoding.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "assets/bytes.h"
#include "assets/fields.h"

namespace morvek_assets::script {

enum class Language : uint8_t { English, French, Italian, Japanese };
MORVEK_ENUM_NAMES(Language, "English", "French", "Italian", "Japanese")

inline constexpr std::array<Language, 4> kLanguages = {Language::English, Language::French, Language::Italian,
                                                      Language::Japanese};

constexpr size_t language_index(Language language) { return static_cast<size_t>(language); }

// The data-volume folder of the language's cutscene scripts.
constexpr std::string_view cutscene_folder(Language language) {
    switch (language) {
        case Language::English: return "ANIM/ENGLISH";
        case Language::French: return "ANIM/FRENCH";
        case Language::Italian: return "ANIM/ITALIAN";
        case Language::Japanese: break;
    }
    return "ANIM";
}

// The data-volume folder of the language's voice banks.
constexpr std::string_view sound_folder(Language language) {
    switch (language) {
        case Language::English: return "SOUND/ENGLISH";
        case Language::French: return "SOUND/FRENCH";
        case Language::Italian: return "SOUND/ITALIAN";
        case Language::Japanese: break;
    }
    return "SOUND";
}

// A game text as UTF-8: Shift_JIS for Japanese, windows-1252 otherwise, unless
// the text starts with a UTF-8 or UTF-16 byte-order mark. Never fails;
// malformed bytes become U+FFFD.
std::string decode(Language language, ByteSpan text);

}  // namespace morvek_assets::script
