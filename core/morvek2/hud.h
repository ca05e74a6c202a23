// The second game's HUD: the draw items of the current frame and what the
// HUD keeps between frames (enemy health bars, pickup notices, the item
// strip's position, spins and brightness, the bandage count).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "assets/fields.h"
#include "assets/result.h"

namespace morvek_core::morvek2::inventory {
struct Inventory;
}

namespace morvek_core::morvek2::ai::runtime {
struct Agent;
}

namespace morvek_core::morvek2::items::aim {
struct Reticle;
}

namespace morvek_core::morvek2::hud {

inline constexpr size_t kEnemySlots = 5;
inline constexpr size_t kPickupSlots = 4;
// Items 0 to 20 and the bandage.
inline constexpr size_t kStripEntries = 22;
inline constexpr uint8_t kNeutralColor = 128;
inline constexpr size_t kBandageEntry = 21;

namespace image {
struct Item {
    static constexpr std::string_view variant_name = "Item";
    size_t item = 0;
    MORVEK_FIELDS(item)
    bool operator==(const Item&) const = default;
};
struct Selection {
    static constexpr std::string_view variant_name = "Selection";
    MORVEK_NO_FIELDS()
    bool operator==(const Selection&) const = default;
};
struct PlayerFrame {
    static constexpr std::string_view variant_name = "PlayerFrame";
    MORVEK_NO_FIELDS()
    bool operator==(const PlayerFrame&) const = default;
};
struct PlayerFill {
    static constexpr std::string_view variant_name = "PlayerFill";
    MORVEK_NO_FIELDS()
    bool operator==(const PlayerFill&) const = default;
};
struct EnemyFrame {
    static constexpr std::string_view variant_name = "EnemyFrame";
    MORVEK_NO_FIELDS()
    bool operator==(const EnemyFrame&) const = default;
};
struct EnemyFill {
    static constexpr std::string_view variant_name = "EnemyFill";
    MORVEK_NO_FIELDS()
    bool operator==(const EnemyFill&) const = default;
};
struct Ki {
    static constexpr std::string_view variant_name = "Ki";
    size_t level = 0;  // indicator variant 0 to 3
    MORVEK_FIELDS(level)
    bool operator==(const Ki&) const = default;
};
struct Digit {
    static constexpr std::string_view variant_name = "Digit";
    uint8_t digit = 0;
    MORVEK_FIELDS(digit)
    bool operator==(const Digit&) const = default;
};
struct Aim {
    static constexpr std::string_view variant_name = "Aim";
    MORVEK_NO_FIELDS()
    bool operator==(const Aim&) const = default;
};
struct Bandage {
    static constexpr std::string_view variant_name = "Bandage";
    MORVEK_NO_FIELDS()
    bool operator==(const Bandage&) const = default;
};
}  // namespace image

using Image = std::variant<image::Item, image::Selection, image::PlayerFrame, image::PlayerFill, image::EnemyFrame,
                           image::EnemyFill, image::Ki, image::Digit, image::Aim, image::Bandage>;

struct Sprite {
    static constexpr std::string_view variant_name = "Sprite";
    Image image;
    std::array<int16_t, 2> position{};  // x, y; the reticle at (0, 0), y downward
    std::optional<uint16_t> width;      // drawn width of a bar; none for a whole image
    int16_t scale = 4096;
    int32_t rotation = 0;
    std::array<uint8_t, 3> color{kNeutralColor, kNeutralColor, kNeutralColor};

    MORVEK_FIELDS(image, position, width, scale, rotation, color)
    bool operator==(const Sprite&) const = default;
};

struct Breath {
    static constexpr std::string_view variant_name = "Breath";
    uint16_t gauge = 0;
    MORVEK_FIELDS(gauge)
    bool operator==(const Breath&) const = default;
};

using Primitive = std::variant<Sprite, Breath>;

// An enemy health bar.
struct Enemy {
    size_t actor = 0;
    std::optional<uint16_t> remaining;  // frames left; none for a bar that does not time out

    MORVEK_FIELDS(actor, remaining)
    bool operator==(const Enemy&) const = default;
};

// A pickup notice.
struct Pickup {
    size_t item = 0;  // 0 to 20
    int16_t remaining = 0;

    MORVEK_FIELDS(item, remaining)
    bool operator==(const Pickup&) const = default;
};

// A health pair as the bars read it.
struct Health {
    int16_t current = 0;
    int16_t maximum = 0;

    // base + full × current ÷ maximum, toward zero; "Zero maximum health in
    // Morvek 2 HUD" for a maximum of 0.
    morvek_assets::Result<int32_t> width(int32_t full, int32_t base) const;
};

// The reticle drawing a frame asks for.
struct AimState {
    int16_t scale = 0;
    uint8_t state = 2;  // 0 not locked, 1 locked, 2 no reticle

    bool operator==(const AimState&) const = default;
};
AimState aim_state(const std::optional<items::aim::Reticle>& reticle);

// Variants of the radar level `Hud::step` is given (those of the AI's Ki).
inline constexpr uint8_t kAwarenessClear = 0;
inline constexpr uint8_t kAwarenessSpotted = 1;
inline constexpr uint8_t kAwarenessSearching = 2;
inline constexpr uint8_t kAwarenessSuspicious = 3;
inline constexpr uint8_t kAwarenessNearby = 4;

// The flag of the hero or of an enemy that tints its bar green.
inline constexpr uint32_t kTintedBar = 0x100;

struct Hud {
    std::vector<Primitive> frame;  // this frame's draw items in drawing order
    uint8_t pulse = 0;             // blink and glow phase, 0 to 30
    std::array<std::optional<Enemy>, kEnemySlots> enemies{};
    std::array<std::optional<Pickup>, kPickupSlots> pickups{};  // oldest first
    size_t offset = 0;             // the selection's place in the visible strip, 0 to 4
    int32_t rotation = 0;          // spin of the strip's selection frame
    int32_t reticle_rotation = 0;
    std::array<uint8_t, kStripEntries> item_colors = neutral_colors();
    uint16_t bandages = 0;  // shown, at most 99
    bool bandage_selected = false;

    MORVEK_FIELDS(frame, pulse, enemies, pickups, offset, rotation, reticle_rotation, item_colors, bandages,
                  bandage_selected)
    bool operator==(const Hud&) const = default;

    // Moves the selection to the next available strip entry; the entry
    // current before.
    size_t select(inventory::Inventory& selection, bool backward);
    // Posts a pickup notice; the oldest goes when all four show.
    void pickup(size_t item);
    // Gives an enemy a health bar unless it has one or all five are used.
    void show_health(size_t actor, int16_t kind);

    // Rebuilds `frame`: the strip and notices, the hero's health, breath and
    // radar, and the enemy bars, advancing the blink and the time-outs.
    // `flags` is the hero's flag word, `awareness` the variant of the
    // world's Ki and `awareness_value` the level of `Nearby`. A zero maximum
    // health fails; the frame built so far is kept.
    morvek_assets::Status step(Health health, uint32_t flags, uint8_t breath, const inventory::Inventory& selection,
                               uint8_t awareness, uint8_t awareness_value,
                               const std::vector<ai::runtime::Agent>& actors);
    // Puts the reticle first in `frame`; state 2 draws none.
    void aim(int16_t scale, uint8_t state);
    // Appends a right-aligned number, each digit with its shadow; the sign
    // is dropped.
    void number(int32_t value, std::array<int16_t, 2> position);
    // Draws the item strip around the selection and the pickup notices,
    // ageing them; nothing while nothing is selected.
    void inventory(const inventory::Inventory& selection);
    // The bandage count shown, and the bandage entry selected when nothing
    // else is held.
    void set_bandages(uint16_t count, const inventory::Inventory& selection);

    // A decoded record indexes what it may: "Invalid Morvek 2 HUD" for a
    // pickup notice of an item past 20.
    morvek_assets::Status validate() const;

private:
    static constexpr std::array<uint8_t, kStripEntries> neutral_colors() {
        std::array<uint8_t, kStripEntries> c{};
        c.fill(kNeutralColor);
        return c;
    }
};

}  // namespace morvek_core::morvek2::hud
