// The campaign-saves dialog of the settings window: the catalog's entries,
// the selection and the name being typed. Declared here, in its home, so the
// settings menu can embed it; its contents arrive with the dialog.
#pragma once

#include "assets/result.h"

namespace morvek_pc::campaign_saves::menu {

struct Manager {
    bool operator==(const Manager&) const = default;

    // Opens the dialog on the catalog of the main game or of the second.
    morvek_assets::Status open(bool second_game);
};

}  // namespace morvek_pc::campaign_saves::menu
