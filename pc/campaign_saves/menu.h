// The campaign-saves dialog of the settings window: the catalog's entries,
// the selection and the name being typed. Declared here, in its home, so the
// settings menu can embed it; its contents arrive with the dialog.
#pragma once

namespace morvek_pc::campaign_saves::menu {

struct Manager {
    bool operator==(const Manager&) const = default;
};

}  // namespace morvek_pc::campaign_saves::menu
