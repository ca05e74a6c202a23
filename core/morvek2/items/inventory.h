// The items a second-game actor carries: a count of each of items 0 to 19,
// the resurrection leaves (item 20) apart, the item chosen for use and the
// one taken last, which a refund gives back.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "assets/fields.h"
#include "assets/result.h"

namespace morvek_assets::morvek2::loot {
struct Loot;
}
namespace morvek_core::random {
struct Random;
}

namespace morvek_core::morvek2::inventory {

inline constexpr size_t kCounted = 20;
inline constexpr uint8_t kResurrection = 20;

// An item number, 0 to 20; one byte, which a reader refuses above 20.
struct Item {
    uint8_t number = 0;

    MORVEK_FIELDS(number)
    bool operator==(const Item&) const = default;
    morvek_assets::Status validate() const;
    // A number, as the inventory's JSON form has it.
    nlohmann::ordered_json json_write() const;
    // "Item(3)".
    std::string text() const;
};

struct Inventory {
    std::array<uint8_t, kCounted> counts{};
    std::optional<Item> selected = Item{};  // none when the actor holds nothing at all
    Item active;                            // taken last
    uint8_t resurrections = 0;              // the count of item 20

    MORVEK_FIELDS(counts, selected, active, resurrections)
    bool operator==(const Inventory&) const = default;

    // Cycles the selection to the next item held (backward or forward).
    void select(bool backward);

    // The starting stock of an actor of definition `code`, drawn from the
    // loot table.
    static Inventory for_actor(uint16_t code, const morvek_assets::morvek2::loot::Loot& loot,
                               random::Random& random);
};

}  // namespace morvek_core::morvek2::inventory
