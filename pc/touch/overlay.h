// The on-screen touch controls: a virtual gamepad over the game. Laid out
// for the screen, the user's size and handedness and the mode; it tracks the
// fingers on its controls and reports the pad bits and stick deflections
// they make. Coordinates are the GUI's logical points, y down.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "pc/touch/settings.h"

struct ImGuiContext;

namespace morvek_pc::touch {

using Vec2 = std::array<float, 2>;

enum class SystemButton : uint8_t { Settings, Pause, Back, Center, Quick };

// What a control is; equal when tag and payload are.
struct ControlId {
    struct Stick {
        size_t index = 0;  // 0 movement (left stick), 1 camera (right stick)
        bool operator==(const Stick&) const = default;
    };
    struct Button {
        uint32_t bit = 0;  // of the pad mask
        bool operator==(const Button&) const = default;
    };
    struct System {
        SystemButton button = SystemButton::Settings;
        bool operator==(const System&) const = default;
    };
    std::variant<Stick, Button, System> id;

    static ControlId stick(size_t index) { return {Stick{index}}; }
    static ControlId button(uint32_t bit) { return {Button{bit}}; }
    static ControlId system(SystemButton b) { return {System{b}}; }
    bool operator==(const ControlId&) const = default;
};

struct Control {
    ControlId id;
    std::string_view label;  // static text
    Vec2 center{};
    float radius = 0;
    bool operator==(const Control&) const = default;
};

struct Finger {
    ControlId control;  // the control it went down on
    uint64_t touch_id = 0;
    Vec2 position{};  // the latest
    bool operator==(const Finger&) const = default;
};

// What the fingers do now: stick 0 movement, 1 camera (x right, y up,
// length at most 1) and the pad bits held.
struct Sample {
    std::array<Vec2, 2> sticks{};
    uint32_t buttons = 0;
    bool operator==(const Sample&) const = default;
};

struct Rect {
    Vec2 min{};
    Vec2 max{};
};

enum class Phase : uint8_t { Started, Moved, Ended, Cancelled };

struct EventResult {
    bool consumed = false;
    std::optional<SystemButton> tapped;  // a system button released inside itself
    bool operator==(const EventResult&) const = default;
};

// Modes of the layout.
inline constexpr uint8_t kModeFrontEnd = 0;
inline constexpr uint8_t kModePlay = 1;
inline constexpr uint8_t kModePaused = 2;
inline constexpr uint8_t kModeFreeCamera = 3;

struct Overlay {
    std::vector<Control> controls;  // hit-test order
    std::vector<Finger> fingers;    // in the order they went down
    bool touched = false;           // set by the first touch event, never cleared

    // Rebuilds `controls`: nothing before the first touch unless shown
    // always; only the system row when `hide` or hidden; else the movement
    // stick and the mode's controls (the camera stick with `camera` in play,
    // always in free-camera mode), dropping fingers whose control went.
    void layout(const Rect& rect, const Settings& settings, uint8_t mode, bool hide, bool camera);
    // One touch event of the window system, at a point in GUI points.
    EventResult event(uint64_t touch_id, Phase phase, float x, float y);
    Sample sample() const;
    // On the foreground draw list, clipped to the screen; only `opacity` of
    // the settings is used.
    void paint(ImGuiContext& context, const Settings& settings) const;
};

}  // namespace morvek_pc::touch
