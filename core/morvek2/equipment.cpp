/*
 * Runs the loadout menu as a small state machine stepped once per update: it fades in, takes
 * cursor and packing input only while timer is 0, then fades out and sets done. step() moves units
 * between stock and slots, with capacity counting the room left, and returns the sound codes of
 * that update. A menu starts from create(), which packs one unit of item 0, and is stepped until
 * done is set. alternate() and inventory() read the slots, and answer false or zeros unless the
 * outcome is confirmed.
 */
#include "core/morvek2/equipment.h"

#include <algorithm>

#include "assets/wrap.h"

namespace morvek_core::morvek2::equipment {

namespace w = morvek_assets::wrap;

namespace {

constexpr uint16_t kLeave = 0x0009;
constexpr uint16_t kConfirm = 0x0008;
constexpr uint16_t kPackOne = 0x2000;
constexpr uint16_t kPutBack = 0x4000;
// Direction buttons and the neighbour slot of a cell each one follows.
constexpr std::array<std::pair<uint16_t, size_t>, 4> kDirections = {
    {{0x0010, 0}, {0x0020, 3}, {0x0040, 1}, {0x0080, 2}}};
constexpr int16_t kFadeStep = 8;
constexpr int16_t kFadedOut = -240;
constexpr size_t kPanels = 3;  // the refusal panels before the descriptions
constexpr uint8_t kArmour = 19;
constexpr uint8_t kMaxRaised = 99;
constexpr uint8_t kAbsent = 255;

// Units given back: an absent entry counts as 255 and the sum wraps at 256;
// a sum of 255 leaves the entry absent.
void add(std::optional<uint8_t>& entry, uint8_t units) {
    // One unit returned to an absent entry gives 255 + 1 = 256, stored as 0, so the entry is then
    // present with no units.
    const uint8_t sum = w::to_u8(int(entry.value_or(kAbsent)) + units);
    entry = sum == kAbsent ? std::nullopt : std::optional<uint8_t>(sum);
}

template <size_t N>
bool recorded(const std::array<uint16_t, kInputs>& inputs, const std::array<uint16_t, N>& sequence) {
    // The sequence is compared newest value first with the front of the history, so N may not
    // exceed kInputs.
    return std::equal(sequence.begin(), sequence.end(), inputs.begin());
}

}  // namespace

Equipment Equipment::create(const Stock& stock, bool large_bag) {
    Equipment e;
    e.slots = {Slot{0, 1}};
    e.stock = stock;
    e.capacity = large_bag ? 24 : 12;
    return e;
}

std::vector<uint8_t> Equipment::step(uint16_t value, const morvek_assets::morvek2::equipment::Rules& rules) {
    std::vector<uint8_t> sounds;
    if (done) return sounds;
    uint16_t v = value;

    // A value equal to previous is not recorded, which keeps a held button from firing its
    // sequence on each update. This part runs during the fades too.
    if (v != previous) {
        // The copy runs from the back because source and destination overlap; the oldest value
        // drops out.
        std::copy_backward(inputs.begin(), inputs.end() - 1, inputs.end());
        inputs[0] = v;
        if (recorded(inputs, rules.first_sequence)) {
            sounds.push_back(sound::kConfirm);
            for (auto& entry : stock)
                if (!entry) entry = 0;
        }
        // This sequence raises only entries that are present, up to 99, while the first turns
        // absent entries into present ones with 0 units.
        if (recorded(inputs, rules.second_sequence)) {
            sounds.push_back(sound::kConfirm);
            for (auto& entry : stock)
                if (entry && *entry < kMaxRaised) *entry = uint8_t(*entry + 1);
        }
    }

    if (timer == 0) {
        // The whole value must match: kLeave contains the kConfirm bit, so a test by bits would
        // confuse the two.
        if (v == kLeave) {
            outcome = kLeft;
            timer = -kFadeStep;
        } else {
            const auto& cells = rules.cells;
            // A move needs an update with no button down before it, so a held direction moves one
            // cell only.
            if (previous == 0)
                for (const auto& [button, side] : kDirections) {
                    if (v != button || cursor >= cells.size()) continue;
                    const auto next = cells[cursor].neighbours[side];
                    if (next && *next != cursor && *next < cells.size()) {
                        cursor = *next;
                        panel = cursor + kPanels;
                        sounds.push_back(sound::kMove);
                    }
                }
            if (previous == 0 && v == kConfirm) {
                sounds.push_back(sound::kConfirm);
                outcome = kConfirmed;
                // The fade at the end of this same call already applies, so timer is -16 after it
                // and reaches -240 on the 29th update, counting this one.
                timer = -kFadeStep;
                v = 0;
            }
            const uint8_t item = cursor < cells.size() ? cells[cursor].item : 0;
            const uint16_t pressed = uint16_t(v & ~previous);
            // The slot is looked up before anything changes; push_back and erase below invalidate
            // the iterator, so it may not be used after them.
            auto slot = std::find_if(slots.begin(), slots.end(), [&](const Slot& s) { return s.item == item; });
            std::optional<uint8_t>* owned = item < stock.size() ? &stock[item] : nullptr;
            if (pressed & kPackOne) {
                if (owned && owned->value_or(0) != 0) {
                    const uint8_t limit = item < kLimits.size() ? kLimits[item] : kUnlimited;
                    // A full loadout is tested first and wins over the other two refusals, which
                    // exclude each other: one needs the item packed, the other needs it not
                    // packed.
                    if (capacity == 0) {
                        panel = 2;
                        sounds.push_back(sound::kRefuse);
                    } else if (slot != slots.end() && slot->count == limit) {
                        panel = 0;
                        sounds.push_back(sound::kRefuse);
                    } else if (slot == slots.end() && slots.size() == kKinds) {
                        panel = 1;
                        sounds.push_back(sound::kRefuse);
                    } else {
                        if (slot != slots.end())
                            slot->count = uint8_t(slot->count + 1);
                        else
                            slots.push_back({item, 1});
                        **owned = uint8_t(**owned - 1);
                        capacity = uint8_t(capacity - 1);
                        sounds.push_back(sound::kPack);
                        // Packing leaves panel as it was, so a refusal panel still showing adds
                        // its sound.
                        if (panel < kPanels) sounds.push_back(sound::kRefuse);
                    }
                } else {
                    panel = cursor + kPanels;
                    sounds.push_back(sound::kRefuse);
                }
            } else if (pressed & kPutBack) {
                if (slot != slots.end()) {
                    if (owned) add(*owned, 1);
                    capacity = w::to_u8(capacity + 1);
                    slot->count = uint8_t(slot->count - 1);
                    // An emptied slot is removed, so it no longer counts towards kKinds.
                    if (slot->count == 0) slots.erase(slot);
                }
                panel = cursor + kPanels;
                sounds.push_back(sound::kRefuse);
            }
        }
    }

    recent = {cursor, recent[0], recent[1]};

    if (timer > 0) {
        timer = int16_t(timer - kFadeStep);
    } else if (timer < 0) {
        timer = int16_t(timer - kFadeStep);
        if (timer <= kFadedOut) {
            done = true;
            // Leaving returns the packed units to stock. This happens once, since later calls
            // return at the top; after a confirmation the units stay deducted.
            if (outcome == kLeft)
                for (const Slot& s : slots)
                    if (s.item < stock.size()) add(stock[s.item], s.count);
        }
    }

    previous = v;
    frame += 1;
    return sounds;
}

bool Equipment::alternate() const {
    if (outcome != kConfirmed) return false;
    return std::any_of(slots.begin(), slots.end(), [](const Slot& s) { return s.item == kArmour; });
}

std::array<uint8_t, kItems> Equipment::inventory() const {
    std::array<uint8_t, kItems> counts{};
    // The outcome is set when the fade-out begins, so the counts can be read before done is set.
    if (outcome != kConfirmed) return counts;
    for (const Slot& s : slots)
        if (s.item != kArmour && s.item < counts.size()) counts[s.item] = s.count;
    return counts;
}

}  // namespace morvek_core::morvek2::equipment
