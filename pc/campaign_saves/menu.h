// The campaign-saves dialog of the settings window: the catalog's entries,
// the selection and the name being typed. Declared here, in its home, so the
// settings menu can embed it; its contents arrive with the dialog.
#pragma once

#include <cstdint>
#include <optional>

#include "assets/result.h"
#include "pc/campaign_saves.h"

namespace morvek_pc::campaign_saves::menu {

struct Manager {
    std::optional<Catalog> catalog;  // read when the dialog first opens

    bool operator==(const Manager&) const = default;

    // Opens the dialog on the catalog of the main game or of the second.
    morvek_assets::Status open(bool second_game);
    // Makes the slot the active one and stores the catalog.
    morvek_assets::Status activate(uint64_t slot);
};

}  // namespace morvek_pc::campaign_saves::menu
