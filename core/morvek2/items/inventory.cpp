#include "core/morvek2/items/inventory.h"

#include <algorithm>

#include "assets/codec_json.h"
#include "assets/format.h"

namespace morvek_core::morvek2::inventory {

using morvek_assets::fail;
using morvek_assets::format;

namespace {

constexpr std::array<std::string_view, kAmounts> kNames{
    "Grappling hook", "Healing potion", "Antidote",      "Unused",        "Shuriken",         "Caltrops",
    "Grenade",        "Mine",           "Poison dart",   "Fire arrow",    "Smoke bomb",       "Poisoned rice",
    "Coloured rice",  "Invisibility",   "Confusion powder", "Rice ball",  "Teleport",         "Fire breath",
    "Sleeping bomb",  "Ninja armour",   "Resurrection leaf"};

constexpr uint8_t kRiceBall = 15;
constexpr uint16_t kClassMask = 0xE0;
constexpr uint16_t kClassOne = 0x20;
constexpr uint8_t kFixed = 0x80;
constexpr uint8_t kHook = 0;

// The counter of an item; none past item 20.
uint8_t* counter(Inventory& inventory, uint8_t item) {
    if (item < kCounted) return &inventory.counts[item];
    if (item == kResurrection) return &inventory.resurrections;
    return nullptr;
}

}  // namespace

morvek_assets::Status Item::validate() const {
    if (number > kResurrection) return fail(format("Invalid Morvek 2 item byte {}", number));
    return {};
}

nlohmann::ordered_json Item::json_write() const { return morvek_assets::codec::Json(number); }

std::string Item::text() const { return format("Item({})", number); }

std::string_view Item::name() const { return number < kNames.size() ? kNames[number] : std::string_view{}; }

Inventory Inventory::for_actor(uint16_t definition, const morvek_assets::morvek2::loot::Loot& loot,
                               random::Random& random) {
    Inventory inventory;
    if ((definition & kClassMask) == kClassOne) {
        const int32_t rice = random.next();
        inventory.counts[kRiceBall] = uint8_t(rice % 3);
    }
    const morvek_assets::morvek2::loot::Row* row = nullptr;
    for (const auto& r : loot.rows) {
        if (uint16_t(r.code) == definition) {
            row = &r;
            break;
        }
    }
    if (row == nullptr) return inventory;
    for (size_t column = 0; column < row->amounts.size(); ++column) {
        const uint8_t b = row->amounts[column];
        if (b == 0) continue;
        uint8_t amount = 0;
        if (b & kFixed) {
            amount = uint8_t(0u - b);
        } else {
            const int32_t roll = random.next();
            amount = uint8_t(roll % (2 * b + 1));
        }
        // A column past the counters (refused by the table's checks) fills nothing.
        const size_t item = loot.columns[column];
        if (uint8_t* c = item <= kResurrection ? counter(inventory, uint8_t(item)) : nullptr) *c = amount;
    }
    return inventory;
}

Inventory Inventory::from_amounts(const Amounts& amounts) {
    Inventory inventory;
    std::copy_n(amounts.begin(), kCounted, inventory.counts.begin());
    inventory.resurrections = amounts[kResurrection];
    return inventory;
}

Amounts Inventory::amounts() const {
    Amounts out{};
    std::copy(counts.begin(), counts.end(), out.begin());
    out[kResurrection] = resurrections;
    return out;
}

uint8_t Inventory::count(Item item) const {
    if (item.number < kCounted) return counts[item.number];
    return item.number == kResurrection ? resurrections : 0;
}

void Inventory::set_amount(Item item, uint8_t amount) {
    if (uint8_t* c = counter(*this, item.number)) *c = amount;
    if (selected && count(*selected) != 0) return;
    selected.reset();
    for (uint8_t n = 0; n < kAmounts; ++n) {
        if (count(Item{n}) != 0) {
            selected = Item{n};
            return;
        }
    }
}

void Inventory::select(bool backward) {
    if (!selected) return;
    const uint8_t s = selected->number % kAmounts;
    for (uint8_t step = 1; step < kAmounts; ++step) {
        const uint8_t n = uint8_t(backward ? (s + kAmounts - step) % kAmounts : (s + step) % kAmounts);
        if (count(Item{n}) != 0) {
            selected = Item{n};
            return;
        }
    }
    if (count(*selected) == 0) selected.reset();
}

Taken Inventory::take() {
    if (!selected) return Refusal::Unselected;
    const Item item = *selected;
    uint8_t* c = counter(*this, item.number);
    if (c == nullptr || *c == 0) return Refusal::Empty;
    if (item.number != kHook) --*c;
    active = item;
    return item;
}

Item Inventory::refund() {
    if (uint8_t* c = counter(*this, active.number); c != nullptr && *c != UINT8_MAX) ++*c;
    return active;
}

}  // namespace morvek_core::morvek2::inventory
