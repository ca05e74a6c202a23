/*
 * Moves items one at a time between a working stock and a carried set, refusing steps that break
 * the limits. An accepted step updates both sides and the running totals together. finish() works
 * on a copy, so the loadout itself stays as chosen.
 */
#include "core/progress/inventory.h"

namespace morvek_core::progress::inventory {

namespace {
constexpr size_t kFirstItem = 1;  // slot 0, the sword, is always carried
constexpr size_t kLastItem = 19;
constexpr size_t kOnceItem = 19;
constexpr size_t kWholeItem = 18;
constexpr size_t kLastCommonItem = 8;
constexpr uint8_t kTrainingSupply = 5;  // of slot 1, in a fixed loadout

bool choosable(size_t slot) { return slot >= kFirstItem && slot <= kLastItem; }
}  // namespace

Loadout Loadout::make(const Stock& stock, const Stock& limits, bool fixed) {
    Loadout l;
    l.stock = stock;
    l.fixed = fixed;
    // kUnavailable is 0xFE and must skip the clamp: compared as a number, it would turn a missing
    // item into, say, 3 real ones under a limit of 3.
    if (!fixed)
        for (size_t slot = 0; slot < kItemSlots; ++slot)
            if (l.stock[slot] != kUnavailable && l.stock[slot] > limits[slot]) l.stock[slot] = limits[slot];
    l.carried[0] = kKeptWhole;
    if (fixed) l.carried[1] = kTrainingSupply;
    return l;
}

bool Loadout::take(size_t slot) {
    if (!choosable(slot) || fixed || stock[slot] == 0 || stock[slot] == kUnavailable || count >= capacity)
        return false;
    if (slot == kOnceItem && carried[slot] != 0) return false;
    if (carried[slot] == 0) {
        // kinds starts at 1 for the sword, so at most four other slots fit.
        if (kinds + 1 > kMaxKinds) return false;
        ++kinds;
    }
    ++carried[slot];
    --stock[slot];
    ++count;
    return true;
}

bool Loadout::put_back(size_t slot) {
    if (!choosable(slot) || fixed || carried[slot] == 0) return false;
    // 0xFF is a mark, not a count: decrementing it would leave 0xFE, the unavailable mark.
    if (carried[slot] == kKeptWhole) {
        carried[slot] = 0;
        stock[slot] = 1;
    } else {
        --carried[slot];
        ++stock[slot];
    }
    --count;
    if (carried[slot] == 0) --kinds;
    return true;
}

Loadout Loadout::finish() const {
    Loadout l = *this;
    if (fixed) return l;
    if (l.carried[kWholeItem] != 0) l.carried[kWholeItem] = kKeptWhole;
    for (size_t slot = 0; slot <= kLastCommonItem; ++slot)
        if (l.stock[slot] == 0) l.stock[slot] = kUnavailable;
    return l;
}

}  // namespace morvek_core::progress::inventory
