// Weapon models to put into a character's hands, as an imported moveset or
// the equipment edit brings them: each model with the attachment it hangs
// from and the weapon slot it fills, and how drawing moves them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "assets/fields.h"
#include "assets/weapon/weapons.h"

namespace morvek_assets::weapon {

struct Equipment {
    struct Entry {
        std::shared_ptr<const ImportedModel> model = std::make_shared<const ImportedModel>();
        size_t attachment = 0;  // into the character's attachment list
        size_t slot = 0;        // weapon slot 0 to 4
        std::array<int16_t, 3> offset{};
        int8_t grip = 0;

        MORVEK_FIELDS(model, attachment, slot, offset, grip)
        // The model compares by content.
        bool operator==(const Entry& other) const;
    };

    std::vector<Entry> entries;
    // Single swaps the first pair of attachment sets when the weapon is
    // drawn, Twin the second pair too; Fixed moves nothing.
    Draw draw = Draw::Fixed;

    MORVEK_FIELDS(entries, draw)
    bool operator==(const Equipment&) const = default;
};

}  // namespace morvek_assets::weapon
