// The second game's equipment menu: before a mission the player packs a
// loadout from the items they own, one update at a time, and the menu hands
// the confirmed loadout to the mission as its starting counts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "assets/fields.h"
#include "assets/morvek2/equipment.h"

namespace morvek_core::morvek2::equipment {

inline constexpr size_t kItems = 21;  // items 0 to 20
inline constexpr size_t kKinds = 6;   // different items a loadout holds
inline constexpr size_t kInputs = morvek_assets::morvek2::equipment::kFirstSequenceLength;
inline constexpr uint8_t kUnlimited = 255;
// The most units of one item a slot holds, for items 0 to 20.
inline constexpr std::array<uint8_t, kItems> kLimits = {255, 255, 255, 255, 255, 255, 255, 255, 5, 3, 255,
                                                        255, 5,   3,   255, 255, 2,   1,   3,   1, 1};

namespace sound {
inline constexpr uint8_t kConfirm = 2;  // also a recognised button sequence
inline constexpr uint8_t kMove = 5;
inline constexpr uint8_t kRefuse = 6;  // also an item put back
inline constexpr uint8_t kPack = 7;
}  // namespace sound

enum Outcome : uint8_t { kConfirmed = 0, kLeft = 1, kChoosing = 2 };  // the `outcome` byte

// Per item: absent when not owned, else the units left to pack.
using Stock = std::array<std::optional<uint8_t>, kItems>;

struct Slot {
    uint8_t item = 0;  // 0 to 20
    uint8_t count = 0;

    MORVEK_FIELDS(item, count)
    bool operator==(const Slot&) const = default;
};

// The menu's state; it is never saved.
struct Equipment {
    std::vector<Slot> slots;  // at most kKinds, in the order packed
    size_t cursor = 0;        // a cell of the rules' grid
    // 0 an item at its limit, 1 six kinds packed, 2 the loadout full, else
    // cell + 3: that cell's item description.
    size_t panel = 3;
    std::array<size_t, 3> recent{};       // the cursor of the last three updates, newest first
    uint32_t frame = 0;                   // updates since the menu opened
    std::array<uint16_t, kInputs> inputs{};  // the last distinct button values, newest first
    Stock stock{};
    int16_t timer = 240;  // fading in down to 0; negative once left, down to -240
    uint16_t previous = 0;
    bool done = false;
    uint8_t outcome = kChoosing;
    uint8_t capacity = 12;  // units that can still be packed

    MORVEK_FIELDS(slots, cursor, panel, recent, frame, inputs, stock, timer, previous, done, outcome, capacity)
    bool operator==(const Equipment&) const = default;

    // One grappling hook packed already, taken from neither the stock nor
    // the capacity (24 with the large bag, else 12).
    static Equipment create(const Stock& stock, bool large_bag);

    // One update with the pad's button value; the sound codes to play.
    std::vector<uint8_t> step(uint16_t value, const morvek_assets::morvek2::equipment::Rules& rules);

    // Confirmed with the armour (item 19) packed.
    bool alternate() const;
    // The mission's starting counts by item: zeros unless confirmed; the
    // armour is carried as the alternate outfit instead.
    std::array<uint8_t, kItems> inventory() const;
};

}  // namespace morvek_core::morvek2::equipment
