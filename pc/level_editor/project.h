// The level-studio project document.
#pragma once

#include "assets/fields.h"

namespace morvek_pc::level_editor::project {

// One event action of a project (a message, a sound, music, stopping
// music), performed in the preview when cued.
struct Action {
    MORVEK_NO_FIELDS()
    bool operator==(const Action&) const = default;
};

}  // namespace morvek_pc::level_editor::project
