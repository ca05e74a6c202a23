// Connecting a second-game disc to the quick launcher: the path resolved,
// the disc opened and listed, remembered, and the launcher's lists and
// choices made to fit it.
#pragma once

#include "assets/result.h"
#include "pc/morvek2/menu.h"
#include "pc/window/morvek2/entry.h"

namespace morvek_pc::window::morvek2::native {

inline constexpr const char* kNoMaps = "No Morvek 2 maps found";
inline constexpr const char* kNoPath = "Type or browse to the disc's CUE, folder or archive first";

// The disc named by the launcher's path text; every failure is the step's
// own message, and what earlier steps changed stays.
morvek_assets::Status connect(::morvek_pc::morvek2::menu::Menu& launcher, const Openers& open);

// The launcher's layout of `sequence`, made the selected layout with its
// map the selected area; its index in the launcher's layouts.
std::optional<size_t> preselect(::morvek_pc::morvek2::menu::Menu& launcher, size_t sequence);

}  // namespace morvek_pc::window::morvek2::native
