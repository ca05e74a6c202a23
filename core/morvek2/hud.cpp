#include "core/morvek2/hud.h"

#include <algorithm>

#include "core/morvek2/items/inventory.h"

namespace morvek_core::morvek2::hud {

namespace {

inline constexpr int16_t kPickupFrames = 60;
inline constexpr uint16_t kHealthFrames = 300;
inline constexpr uint8_t kPassedColor = 96;
inline constexpr size_t kLastItem = 20;

bool available(const Hud& hud, const inventory::Inventory& selection, size_t entry) {
    if (entry == kBandageEntry) return (hud.bandages & 0xFF) != 0;
    if (entry == inventory::kResurrection) return selection.resurrections != 0;
    return selection.counts[entry] != 0;
}

}  // namespace

size_t Hud::select(inventory::Inventory& selection, bool backward) {
    size_t current = kBandageEntry;
    if (!bandage_selected) {
        if (!selection.selected) return kBandageEntry;
        current = selection.selected->number;
    }
    const size_t entries = kStripEntries;
    std::optional<size_t> chosen;
    for (size_t step = 1; step < entries && !chosen; ++step) {
        const size_t entry = backward ? (current + entries - step) % entries : (current + step) % entries;
        if (available(*this, selection, entry)) chosen = entry;
    }
    const bool current_available = available(*this, selection, current);
    if (!chosen) {
        if (!current_available) {
            bandage_selected = false;
            selection.selected.reset();
            return current;
        }
        chosen = current;
    }
    bandage_selected = *chosen == kBandageEntry;
    if (*chosen != kBandageEntry) selection.selected = inventory::Item{uint8_t(*chosen)};

    size_t count = 0;
    for (size_t entry = 0; entry < entries; ++entry) count += available(*this, selection, entry);
    const size_t n = count - 1;
    if (backward) {
        offset = offset == 0 && n < 5 ? n : (offset == 0 ? 0 : offset - 1);
    } else if (current_available) {
        if (n >= 5)
            offset = std::min<size_t>(offset + 1, 4);
        else
            offset = offset >= n ? 0 : offset + 1;
    }
    offset = std::min(offset, n);

    item_colors[current] = kPassedColor;
    item_colors[*chosen] = kNeutralColor;
    return current;
}

void Hud::pickup(size_t item) {
    if (item > kLastItem) return;
    const Pickup notice{item, kPickupFrames};
    for (auto& slot : pickups) {
        if (!slot) {
            slot = notice;
            return;
        }
    }
    std::rotate(pickups.begin(), pickups.begin() + 1, pickups.end());
    pickups.back() = notice;
}

void Hud::show_health(size_t actor, int16_t kind) {
    for (const auto& slot : enemies)
        if (slot && slot->actor == actor) return;
    const bool lasting = (kind & 0xE0) == 0xE0;
    for (auto& slot : enemies) {
        if (slot) continue;
        slot = Enemy{actor, lasting ? std::nullopt : std::optional<uint16_t>(kHealthFrames)};
        return;
    }
}

}  // namespace morvek_core::morvek2::hud
