// The equipment selection's on-screen controls over its picture: a click
// zone per item cell and the button bar.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "pc/morvek2/native/campaign/action.h"
#include "pc/morvek2/native/equipment/selection.h"

struct ImGuiContext;

namespace morvek_pc::morvek2::native::presentation::equipment {

// An item cell's click zone, in canvas units.
inline constexpr float kItemZone = 24;
// The bar: the fitted canvas's width less this, but at least kMinBarWidth.
inline constexpr float kBarInset = 16;
inline constexpr float kMinBarWidth = 240;

// "− Remove · " and the cancel button; "+ Add · " and the confirm one.
std::string remove_label(std::string_view cancel);
std::string add_label(std::string_view confirm);
inline constexpr const char* kReadyLabel = "Ready \u00b7 Start / Enter";
inline constexpr const char* kCancelLabel = "Cancel";

// The action of the frame; `confirm` and `cancel` name the pad buttons.
std::optional<campaign::Action> controls(const native::equipment::Selection& screen, ImGuiContext& context,
                                         std::string_view confirm, std::string_view cancel);

}  // namespace morvek_pc::morvek2::native::presentation::equipment
