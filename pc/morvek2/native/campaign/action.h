// The user's action queued for the campaign's next update, and how the
// campaign was entered. Tag values are fixed: save states, rewind frames and
// the on-screen controls use them.
#pragma once

#include <cstdint>
#include <string_view>
#include <variant>

#include "assets/fields.h"
#include "core/morvek2/title.h"
#include "pc/morvek2/native/equipment/edit.h"
#include "pc/morvek2/native/selection/edit.h"

namespace morvek_pc::morvek2::native::campaign {

namespace action {
// Confirm: continue after results, release a death hold, dismiss a notice.
struct Continue {
    static constexpr std::string_view variant_name = "Continue";
    MORVEK_NO_FIELDS()
    bool operator==(const Continue&) const = default;
};
struct Retry {
    static constexpr std::string_view variant_name = "Retry";
    MORVEK_NO_FIELDS()
    bool operator==(const Retry&) const = default;
};
// Back to the mission selection, or out of the campaign.
struct Leave {
    static constexpr std::string_view variant_name = "Leave";
    MORVEK_NO_FIELDS()
    bool operator==(const Leave&) const = default;
};
struct SelectionEdit {
    static constexpr std::string_view variant_name = "SelectionEdit";
    selection::Edit edit;
    MORVEK_FIELDS(edit)
    bool operator==(const SelectionEdit&) const = default;
};
struct EquipmentEdit {
    static constexpr std::string_view variant_name = "EquipmentEdit";
    equipment::Edit edit;
    MORVEK_FIELDS(edit)
    bool operator==(const EquipmentEdit&) const = default;
};
// To the mission selection, out of a hosted first-game stage, or the end
// of a randomizer run.
struct ToMissionSelection {
    static constexpr std::string_view variant_name = "ToMissionSelection";
    MORVEK_NO_FIELDS()
    bool operator==(const ToMissionSelection&) const = default;
};
struct TitleChoice {
    static constexpr std::string_view variant_name = "TitleChoice";
    morvek_core::morvek2::title::Choice choice = morvek_core::morvek2::title::Choice::Campaign;
    MORVEK_FIELDS(choice)
    bool operator==(const TitleChoice&) const = default;
};
}  // namespace action
using Action = std::variant<action::Continue, action::Retry, action::Leave, action::SelectionEdit,
                            action::EquipmentEdit, action::ToMissionSelection, action::TitleChoice>;

enum class Origin : uint8_t {
    Sequence,  // entered directly at a sequence
    Menu,      // entered at the mission selection
    Title,
};
MORVEK_ENUM_NAMES(Origin, "Sequence", "Menu", "Title")

}  // namespace morvek_pc::morvek2::native::campaign
