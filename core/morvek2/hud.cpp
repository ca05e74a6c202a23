/*
 * Builds the list of drawing primitives for the head-up display. step() clears frame and fills it
 * anew with the item strip, pickup notices, hero health, breath, radar and enemy bars; aim() adds
 * the reticle and has to follow step(), which would otherwise wipe it. Between steps, select()
 * moves the selection and the offset by which inventory() lays out the strip, while pickup() and
 * show_health() fill slots that are counted down as they are drawn. One pulse counter is shared by
 * the radar glow and the low-health colours of the hero and the enemies.
 */
#include "core/morvek2/hud.h"

#include <algorithm>
#include <cstdlib>

#include "assets/wrap.h"
#include "core/morvek2/ai/runtime.h"
#include "core/morvek2/items/aim.h"
#include "core/morvek2/items/inventory.h"

namespace morvek_core::morvek2::hud {

namespace {

inline constexpr int16_t kPickupFrames = 60;
inline constexpr uint16_t kHealthFrames = 300;
inline constexpr uint8_t kPassedColor = 96;
inline constexpr size_t kLastItem = 20;
inline constexpr uint16_t kMostBandages = 99;
inline constexpr int32_t kQuarterTurn = 0x4000;
inline constexpr size_t kStripShown = 5;
inline constexpr int16_t kDigitSpacing = 5;
inline constexpr uint8_t kPulseWrap = 30;
inline constexpr int16_t kFullScale = 4096;

constexpr std::array<uint8_t, 3> grey(uint8_t c) { return {c, c, c}; }
constexpr std::array<uint8_t, 3> kShadow{0, 0, 0};

Sprite sprite(Image image, std::array<int16_t, 2> position, std::array<uint8_t, 3> color = grey(kNeutralColor)) {
    return Sprite{std::move(image), position, std::nullopt, kFullScale, 0, color};
}

// sprite() made where it lies in `frame`: one built aside is written in parts
// and then copied whole into the list.
void add(std::vector<Primitive>& frame, const Image& image, std::array<int16_t, 2> position,
         std::array<uint8_t, 3> color = grey(kNeutralColor)) {
    Sprite& s = std::get<Sprite>(frame.emplace_back(std::in_place_type<Sprite>));
    s.image = image;
    s.position = position;
    s.width = std::nullopt;
    s.scale = kFullScale;
    s.rotation = 0;
    s.color = color;
}

// Bandages and resurrections have their own counters; any other entry is used directly as an index
// into counts.
bool available(const Hud& hud, const inventory::Inventory& selection, size_t entry) {
    if (entry == kBandageEntry) return (hud.bandages & 0xFF) != 0;
    if (entry == inventory::kResurrection) return selection.resurrections != 0;
    return selection.counts[entry] != 0;
}

// The count byte drawn under a strip entry.
uint8_t count_of(const Hud& hud, const inventory::Inventory& selection, size_t entry) {
    if (entry == kBandageEntry) return uint8_t(hud.bandages & 0xFF);
    if (entry == inventory::kResurrection) return selection.resurrections;
    return selection.counts[entry];
}

}  // namespace

// Multiplies before dividing, so precision is lost only in the final truncation: full 57 with 50
// of 200 health gives 2850 / 200 = 14. The result is not clamped, so health above the maximum
// gives a bar wider than base + full.
morvek_assets::Result<int32_t> Health::width(int32_t full, int32_t base) const {
    if (maximum == 0) return morvek_assets::fail("Zero maximum health in Morvek 2 HUD");
    return base + full * current / maximum;
}

// Reduces the reticle to the two values aim() takes; without a reticle the answer is a default
// AimState.
AimState aim_state(const std::optional<items::aim::Reticle>& reticle) {
    if (!reticle) return AimState{};
    return AimState{reticle->scale, uint8_t(reticle->locked ? 1 : 0)};
}

morvek_assets::Status Hud::step(Health health, uint32_t flags, uint8_t breath, const inventory::Inventory& selection,
                                uint8_t awareness, uint8_t awareness_value,
                                const std::vector<ai::runtime::Agent>& actors) {
    // The strip and the notices.
    frame.clear();
    // The strip comes first because the list was just cleared and inventory() appends to it.
    inventory(selection);

    // The hero's health number.
    number(health.current, {-64, 96});

    // The hero's bar, blinking while low.
    const int32_t hero_width = MORVEK_TRY(health.width(57, 0));
    // The bar counts as low below 14 of its 57 units, and an odd pulse then picks 224. With 200
    // maximum health, 49 gives width 13 and is low, while 50 gives 14 and is not.
    const uint8_t hero_c = uint16_t(hero_width) < 14 && (pulse & 1) ? 224 : kNeutralColor;
    Sprite fill = sprite(image::PlayerFill{}, {-87, 88},
                         flags & kTintedBar ? std::array<uint8_t, 3>{0, uint8_t(hero_c + 31), 0} : grey(hero_c));
    fill.width = uint16_t(hero_width);
    frame.push_back(std::move(fill));

    // The breath gauge, about half the percentage.
    if (breath != 100) frame.push_back(Breath{uint16_t((int32_t(breath) * 267393) >> 19)});

    // The radar, glowing with the pulse.
    if (awareness != kAwarenessClear) {
        // The glow climbs from 32 at pulse 0 to 152 at pulse 15, then falls: at pulse 16, 31 - 128
        // = -97 wraps to 159, and at pulse 30 it is down to 47. The fall depends on that wrap to a
        // byte.
        const uint8_t g = pulse < 16 ? uint8_t(8 * pulse + 32) : morvek_assets::wrap::to_u8(31 - 8 * int32_t(pulse));
        std::optional<Sprite> ki;
        uint8_t advance = 0;
        switch (awareness) {
        case kAwarenessSpotted:
            ki = sprite(image::Ki{1}, {-130, 85}, grey(g));
            advance = 2;
            break;
        case kAwarenessSearching:
            ki = sprite(image::Ki{3}, {-130, 85}, grey(g));
            advance = 4;
            break;
        case kAwarenessSuspicious:
            ki = sprite(image::Ki{2}, {-130, 85}, grey(g));
            advance = 4;
            break;
        case kAwarenessNearby:
            number(awareness_value, {-110, 97});
            ki = sprite(image::Ki{0}, {-130, 85}, grey(g));
            // The nearer image grows with the value, from a quarter of full scale at 0 (1024)
            // through 2560 at 50 to full scale at 100 (4096).
            ki->scale = int16_t(1024 + int32_t(awareness_value) * 3072 / 100);
            advance = 1;
            break;
        default:
            break;
        }
        if (ki) frame.push_back(std::move(*ki));
        // The step sets the speed of the glow: from 0, a step of 4 repeats after 8 updates, 2
        // after 16 and 1 after 31. While awareness is clear the pulse stands still.
        pulse = uint8_t(pulse + advance);
    }

    // The bar's frame.
    add(frame, image::PlayerFrame{}, {-100, 82});

    // Wrapping here keeps pulse within 0 to 30 for the next glow. The hero's bar above used the
    // value before this update's advance, the enemy bars below use the one after it.
    if (pulse > kPulseWrap) pulse = 0;

    // The enemy bars; a slot whose actor is gone is emptied.
    for (size_t k = 0; k < kEnemySlots; ++k) {
        std::optional<Enemy>& slot = enemies[k];
        if (!slot) continue;
        // Slots hold indices, not actors, so the index is checked against the current list before
        // it is used.
        if (slot->actor >= actors.size()) {
            slot.reset();
            continue;
        }
        const int16_t x = int16_t(-120 + 60 * int32_t(k));
        const actor::Actor& enemy = actors[slot->actor].actor;
        number(enemy.health, {int16_t(x + 24), -87});
        const Health enemy_health{enemy.health, enemy.max_health};
        // The base of 3 keeps a sliver of bar at zero health; the width runs from 3 to 53 at full
        // health.
        const int32_t enemy_width = MORVEK_TRY(enemy_health.width(50, 3));
        const uint8_t c = uint16_t(enemy_width) < 15 && (pulse & 1) ? 32 : kNeutralColor;
        Sprite bar = sprite(image::EnemyFill{}, {x, -92},
                            enemy.flags & kTintedBar ? std::array<uint8_t, 3>{32, uint8_t(c + 63), 32} : grey(c));
        bar.width = uint16_t(enemy_width);
        frame.push_back(std::move(bar));
        add(frame, image::EnemyFrame{}, {x, -92});
        // A bar without a count stays until its actor is gone. A counted one is drawn before the
        // decrement, so a count of 300 shows it in 300 updates.
        if (slot->remaining) {
            slot->remaining = uint16_t(*slot->remaining - 1);
            if (*slot->remaining == 0) slot.reset();
        }
    }
    return {};
}

void Hud::aim(int16_t scale, uint8_t state) {
    // Only 0 (free) and 1 (locked) draw a reticle; another state adds nothing and leaves the
    // rotation alone.
    if (state != 0 && state != 1) return;
    uint8_t b = 64;
    if (state == 1) {
        // The angle is kept between calls, so a locked reticle turns a quarter each time and a
        // free one rests at the last angle. The addition wraps instead of overflowing.
        reticle_rotation = morvek_assets::wrap::add32(reticle_rotation, kQuarterTurn);
        b = 255;
    }
    Sprite reticle = sprite(image::Aim{}, {0, 0}, grey(b));
    reticle.scale = scale;
    reticle.rotation = reticle_rotation;
    // The reticle goes to the head of the list, before what step() added.
    frame.insert(frame.begin(), std::move(reticle));
}

void Hud::number(int32_t value, std::array<int16_t, 2> position) {
    // The sign is dropped. Widening to 64 bits first lets the lowest int32_t be negated without
    // overflow.
    uint32_t v = uint32_t(std::abs(int64_t(value)));
    int16_t x = position[0];
    const int16_t y = position[1];
    // Digits are laid from right to left, with the given position holding the units: 120 at x =
    // -64 puts 0 at -64, 2 at -69 and 1 at -74. The test comes after drawing, so a value of 0
    // still shows one digit.
    while (true) {
        const uint8_t d = uint8_t(v % 10);
        add(frame, image::Digit{d}, {x, y});
        add(frame, image::Digit{d}, {int16_t(x + 1), int16_t(y + 1)}, kShadow);
        if (v < 10) break;
        x = int16_t(x - kDigitSpacing);
        v /= 10;
    }
}

void Hud::inventory(const inventory::Inventory& selection) {
    size_t current = kBandageEntry;
    if (!bandage_selected) {
        // Returning here, or below when no start is found, also skips the pickup notices, which
        // are then neither drawn nor aged.
        if (!selection.selected) return;
        current = selection.selected->number;
    }
    const size_t entries = kStripEntries;

    // The entry `offset` available entries before the selection.
    size_t start = current;
    // Walks backward from the selection, counting available entries only, so the selection lands
    // in place `offset` of the strip. With entry 5 selected, 3 and 4 available and offset 2, the
    // strip starts at 3.
    if (offset != 0) {
        size_t passed = 0;
        std::optional<size_t> found;
        for (size_t step = 1; step < entries && !found; ++step) {
            const size_t entry = (current + entries - step) % entries;
            if (available(*this, selection, entry) && ++passed == offset) found = entry;
        }
        if (!found) return;
        start = *found;
    }

    // Up to five available entries forward from there.
    size_t k = 0;
    // Places run leftward in steps of 24: x is 128, 104, 80, 56 and 32. Entries that are not
    // available take no place, and one full turn over the entries ends the walk.
    for (size_t step = 0; step < entries && k < kStripShown; ++step) {
        const size_t e = (start + step) % entries;
        if (!available(*this, selection, e)) continue;
        const int16_t shift = int16_t(24 * k);
        // Entry 0 is drawn without a count.
        if (e != 0) number(count_of(*this, selection, e), {int16_t(136 - shift), 94});
        const Image picture = e == kBandageEntry ? Image(image::Bandage{}) : Image(image::Item{e});
        add(frame, picture, {int16_t(128 - shift), 86}, grey(item_colors[e]));
        if (e == current) {
            // Storing the place actually drawn keeps offset in line with the strip for the next
            // update and for select().
            offset = k;
            rotation = morvek_assets::wrap::sub32(rotation, kQuarterTurn);
            Sprite frame_sprite = sprite(image::Selection{}, {int16_t(128 - shift), 86});
            frame_sprite.rotation = rotation;
            frame.push_back(std::move(frame_sprite));
        }
        ++k;
    }

    // The pickup notices, blinking, aged, the finished ones rotated out.
    int16_t x = 128;
    for (auto& slot : pickups) {
        if (!slot) continue;
        // Bit 1 of the count gives two updates shown and two hidden: 59 and 58 show, 57 and 56 do
        // not. x moves on either way, so a hidden notice keeps its place.
        if (slot->remaining & 2) add(frame, image::Item{slot->item}, {x, 58}, grey(item_colors[slot->item]));
        slot->remaining = morvek_assets::wrap::sub16(slot->remaining, 1);
        x = int16_t(x - 24);
    }
    // Notices start with the same count and are added behind older ones, so the front one finishes
    // first. Rotating it out keeps the filled slots together at the front, and the bound stops the
    // loop after one pass.
    for (size_t n = 0; n < kPickupSlots && pickups.front() && pickups.front()->remaining == 0; ++n) {
        std::rotate(pickups.begin(), pickups.begin() + 1, pickups.end());
        pickups.back().reset();
    }
}

void Hud::set_bandages(uint16_t count, const inventory::Inventory& selection) {
    // The cap of 99 also means the low byte read by available() and count_of() is the whole count.
    bandages = std::min(count, kMostBandages);
    if (count == 0) {
        bandage_selected = false;
        return;
    }
    const bool nothing_held = selection.resurrections == 0 &&
                              std::all_of(selection.counts.begin(), selection.counts.end(),
                                          [](uint8_t c) { return c == 0; });
    // With nothing else held, the bandages become the selection; otherwise the present selection
    // stays.
    if (nothing_held) bandage_selected = true;
}

morvek_assets::Status Hud::validate() const {
    // inventory() uses a notice's item as an index into item_colors, so one above 20 is refused.
    for (const auto& slot : pickups)
        if (slot && slot->item > kLastItem) return morvek_assets::fail("Invalid Morvek 2 HUD");
    return {};
}

// Moves the selection to the next available entry in the given direction, wrapping round, and
// returns the entry that was selected before. The search leaves out the current entry, so it falls
// back to that one when it alone is left, and clears the selection when nothing is.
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
    // The chosen entry is available at this point, so count is at least 1 and n, the number of
    // other available entries, cannot go below 0.
    const size_t n = count - 1;
    if (backward) {
        // With up to five entries the strip stands still and the mark wraps from place 0 to the
        // far end, n. With more, the mark stays at 0 and the strip scrolls.
        offset = offset == 0 && n < 5 ? n : (offset == 0 ? 0 : offset - 1);
    } else if (current_available) {
        if (n >= 5)
            offset = std::min<size_t>(offset + 1, 4);
        else
            offset = offset >= n ? 0 : offset + 1;
    }
    offset = std::min(offset, n);

    // The order matters when the chosen entry is the current one: it must end in the neutral
    // colour.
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
    // With every slot taken, the oldest notice is rotated to the back and overwritten. The same
    // item picked up twice gets two notices.
    std::rotate(pickups.begin(), pickups.begin() + 1, pickups.end());
    pickups.back() = notice;
}

void Hud::show_health(size_t actor, int16_t kind) {
    // An actor that already has a bar keeps it, and its countdown is not restarted. With every
    // slot taken the request is dropped.
    for (const auto& slot : enemies)
        if (slot && slot->actor == actor) return;
    // All three top bits of the low byte must be set for a lasting bar: 0xF0 qualifies, 0xC0 does
    // not.
    const bool lasting = (kind & 0xE0) == 0xE0;
    for (auto& slot : enemies) {
        if (slot) continue;
        slot = Enemy{actor, lasting ? std::nullopt : std::optional<uint16_t>(kHealthFrames)};
        return;
    }
}

}  // namespace morvek_core::morvek2::hud
