// The choice made on the second game's title menu. Stored as its index; a
// stored index the menu does not offer is refused.
#pragma once

#include <cstdint>
#include <string_view>

#include "assets/fields.h"

namespace morvek_core::morvek2::title {

enum class Choice : uint8_t { Campaign, MissionEditor, PcSettings };
MORVEK_ENUM_NAMES(Choice, "Campaign", "MissionEditor", "PcSettings")

// What the menu shows for the choice.
constexpr std::string_view label(Choice choice) {
    switch (choice) {
        case Choice::Campaign: return "Campaign";
        case Choice::MissionEditor: return "Mission editor";
        case Choice::PcSettings: return "PC settings";
    }
    return "";
}

}  // namespace morvek_core::morvek2::title
