// An actor's item use as the item body hands it on: what a press that
// used nothing tells the player, the motion each item's use plays, the
// actions the body asks of its item handler and the record it builds for
// them each frame.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include "assets/fields.h"
#include "core/math/vector.h"

namespace morvek_core::morvek2::control::item {

enum class ItemSound : uint8_t {
    EmptyInventory = 0,  // the selected item's count is 0
    Unavailable = 1,     // the item cannot be used now
};
MORVEK_ENUM_NAMES(ItemSound, "EmptyInventory", "Unavailable")

// The use motion of items 0 to 20, none for the items a press only makes
// active (3, 19 and 20).
inline constexpr std::array<std::optional<uint16_t>, 21> kUseMotions = {
    0x0802, 0x0809, 0x0809, std::nullopt, 0x0802, 0x0806, 0x0805, 0x0808, 0x080B, 0x080C, 0x0805,
    0x0807, 0x0808, 0x080A, 0x080B, 0x0809, 0x080D, 0x080E, 0x0805, std::nullopt, std::nullopt};

namespace action {
// Code 1 with a direction, 0 without.
struct Use {
    static constexpr std::string_view variant_name = "Use";
    std::optional<math::vector::Vector3<int32_t>> direction;
    uint8_t item = 0;
    MORVEK_FIELDS(direction, item)
    bool operator==(const Use&) const = default;
};
struct Recover {
    static constexpr std::string_view variant_name = "Recover";
    MORVEK_NO_FIELDS()
    bool operator==(const Recover&) const = default;
};
struct Voice {
    static constexpr std::string_view variant_name = "Voice";
    static constexpr bool debug_tuple = true;
    uint8_t voice = 0;
    MORVEK_FIELDS(voice)
    bool operator==(const Voice&) const = default;
};
struct Sound {
    static constexpr std::string_view variant_name = "Sound";
    uint8_t positional = 0;
    uint8_t sound = 0;
    MORVEK_FIELDS(positional, sound)
    bool operator==(const Sound&) const = default;
};
// The actor's scene node placed at its body.
struct PlaceRoot {
    static constexpr std::string_view variant_name = "PlaceRoot";
    MORVEK_NO_FIELDS()
    bool operator==(const PlaceRoot&) const = default;
};
struct Held {
    static constexpr std::string_view variant_name = "Held";
    static constexpr bool debug_tuple = true;
    std::optional<uint8_t> item;
    MORVEK_FIELDS(item)
    bool operator==(const Held&) const = default;
};
struct LaunchGrapple {
    static constexpr std::string_view variant_name = "LaunchGrapple";
    static constexpr bool debug_tuple = true;
    math::vector::Vector3<int32_t> direction{};
    MORVEK_FIELDS(direction)
    bool operator==(const LaunchGrapple&) const = default;
};
// The hook's state into the record's `grapple`.
struct GrappleState {
    static constexpr std::string_view variant_name = "GrappleState";
    MORVEK_NO_FIELDS()
    bool operator==(const GrappleState&) const = default;
};
struct ReleaseGrapple {
    static constexpr std::string_view variant_name = "ReleaseGrapple";
    MORVEK_NO_FIELDS()
    bool operator==(const ReleaseGrapple&) const = default;
};
// The hook's pull point into the record's `point`.
struct GrapplePoint {
    static constexpr std::string_view variant_name = "GrapplePoint";
    MORVEK_NO_FIELDS()
    bool operator==(const GrapplePoint&) const = default;
};
struct Medicine {
    static constexpr std::string_view variant_name = "Medicine";
    static constexpr bool debug_tuple = true;
    uint8_t variant = 0;
    MORVEK_FIELDS(variant)
    bool operator==(const Medicine&) const = default;
};
struct ShowHealth {
    static constexpr std::string_view variant_name = "ShowHealth";
    MORVEK_NO_FIELDS()
    bool operator==(const ShowHealth&) const = default;
};
}  // namespace action

using ItemAction = std::variant<action::Recover, action::Voice, action::Sound, action::PlaceRoot, action::Held,
                                action::LaunchGrapple, action::GrappleState, action::ReleaseGrapple,
                                action::GrapplePoint, action::Use, action::Medicine, action::ShowHealth>;

// The value the body writes for an action.
constexpr uint8_t code(const ItemAction& action) {
    if (const auto* use = std::get_if<action::Use>(&action)) return use->direction ? 1 : 0;
    constexpr uint8_t kCodes[] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 12, 13};
    return kCodes[action.index()];
}

// What the item body knows of one frame and hands to its handler, which may
// change it; written back to the input, the controls, the camera and the aim
// after a body that succeeded.
struct ItemRecord {
    bool has_target = false;           // the actor's target resolved
    math::vector::Vector3<int32_t> target{};  // that target's position
    math::vector::Vector3<int32_t> aim{};     // the item table's aim direction
    math::vector::Vector3<int32_t> point{};   // the hook's pull point, once asked for
    uint16_t held = 0;
    uint16_t mode = 0;  // the camera's mode
    uint16_t saved_mode = 0;
    uint16_t camera = 0;  // the camera's first-person yaw offset
    uint8_t difficulty = 1;
    int16_t area = 0;
    bool is_player = false;
    bool is_focus = false;
    bool story_triggered = false;
    uint8_t grapple = 0;  // 0 no hook, 1 flying, 2 attached, 3 released
    // The body began with the focus actor aiming in first person.
    bool aiming_at_start = false;

    MORVEK_FIELDS(has_target, target, aim, point, held, mode, saved_mode, camera, difficulty, area, is_player,
                  is_focus, story_triggered, grapple, aiming_at_start)
    bool operator==(const ItemRecord&) const = default;
};

}  // namespace morvek_core::morvek2::control::item
