// The items a second-game actor carries: a count of each of items 0 to 19,
// the resurrection leaves (item 20) apart, the item chosen for use and the
// one taken last, which a refund gives back.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json_fwd.hpp>

#include "assets/fields.h"
#include "assets/morvek2/loot.h"
#include "assets/result.h"
#include "core/random.h"

namespace morvek_core::morvek2::inventory {

inline constexpr size_t kCounted = 20;
inline constexpr uint8_t kResurrection = 20;
// Every count, item 20's last: the list the equipment screen and the
// campaign hand over.
inline constexpr size_t kAmounts = kCounted + 1;
using Amounts = std::array<uint8_t, kAmounts>;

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
    // What the user interface calls it; empty past item 20.
    std::string_view name() const;
};

// Why `take` gave nothing; the item bodies test the values.
enum class Refusal : uint8_t { Unselected = 0, Empty = 1 };
MORVEK_ENUM_NAMES(Refusal, "Unselected", "Empty")

// The item taken, or why none was.
using Taken = std::variant<Item, Refusal>;

struct Inventory {
    std::array<uint8_t, kCounted> counts{};
    std::optional<Item> selected = Item{};  // none when the actor holds nothing at all
    Item active;                            // taken last
    uint8_t resurrections = 0;              // the count of item 20

    MORVEK_FIELDS(counts, selected, active, resurrections)
    bool operator==(const Inventory&) const = default;

    // An enemy's starting stock: the class-1 rice balls, then its loot row.
    static Inventory for_actor(uint16_t definition, const morvek_assets::morvek2::loot::Loot& loot,
                               random::Random& random);
    // Item 0 selected.
    static Inventory from_amounts(const Amounts& amounts);
    Amounts amounts() const;

    // Item 20 is `resurrections`; past it there is no count.
    uint8_t count(Item item) const;
    // Keeps a selection that is still held, else picks the lowest item held.
    void set_amount(Item item, uint8_t amount);
    // Cycles the selection to the next item held (backward or forward).
    void select(bool backward);

    // One of the selected item; the grappling hook is never used up, though
    // a count of 0 still refuses it.
    Taken take();
    // Gives back one of `active`; a full counter stays full.
    Item refund();
};

}  // namespace morvek_core::morvek2::inventory
