// The games a randomizer document can be for, with their item tables and
// hero model keys.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/fields.h"

namespace morvek_pc::randomizer {

struct Source {
    static constexpr uint8_t kMain = 0;     // the main game
    static constexpr uint8_t kMorvek2 = 1;  // the second game's Japanese edition, played natively

    uint8_t value = kMain;

    MORVEK_FIELDS(value)
    bool operator==(const Source&) const = default;

    static constexpr Source main_game() { return Source{kMain}; }
    static constexpr Source morvek2() { return Source{kMorvek2}; }
    bool is_morvek2() const { return value == kMorvek2; }

    // The document format name of the source.
    std::string_view format() const;
    // The source of a format name, compared exactly.
    static std::optional<Source> of_format(std::string_view format);

    // The item table as (index, name) in index order; the second game's
    // empty index 3 left out.
    std::vector<std::pair<uint64_t, std::string_view>> items() const;
    // Whether the item is in the table.
    bool has_item(uint64_t item) const;
    // An item a pickup may hold: in the table, not the grappling hook (0),
    // not the armour (19).
    bool consumable(uint64_t item) const;
    // The number of heroes: 2 in the main game, 3 in the second.
    uint16_t heroes() const { return is_morvek2() ? 3 : 2; }
    // The library key of a hero's own body.
    std::string hero_model(uint16_t hero) const;
};

}  // namespace morvek_pc::randomizer
