// The one input object of the application: keyboard events, the gamepads and
// the touch controls' samples in, the pad mask of each update, the menu
// buttons and commands, the sticks and the bandage request out. It picks the
// gamepad in use, and inputs that were down when the program changed mode
// are held over: ignored until released. It owns the bindings, their editor's
// captures and saving, and rumble.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json_fwd.hpp>

#include "pc/controls/bindings.h"
#include "pc/controls/editor.h"
#include "pc/controls/gamepad.h"
#include "pc/controls/menu_command.h"
#include "pc/controls/rumble.h"
#include "pc/touch/overlay.h"

struct ImGuiContext;

namespace morvek_core::game {
struct Game;
}
namespace morvek_pc::settings::vibration {
struct Vibration;
}

namespace morvek_pc::controls {

using bindings::Key;
using bindings::Vec2;

// The pause toggle: routed like a menu command, but none of them.
struct Pause {
    static constexpr std::string_view variant_name = "Pause";
    MORVEK_NO_FIELDS()
    bool operator==(const Pause&) const = default;
};
// What a key or the menu buttons ask of the shell; "nothing" is an empty
// optional.
using MenuInput = std::variant<campaign::Command, Pause>;

struct KeyPress {
    bool newly = false;  // false for a repeat and a release
    uint32_t bit = 0;    // the bound pad bit, 0 when unbound
    MORVEK_FIELDS(newly, bit)
    bool operator==(const KeyPress&) const = default;
};

struct Polled {
    uint16_t pressed = 0;  // pad bits newly pressed during the poll
    uint16_t menu = 0;     // menu buttons newly pressed
    bool disconnected = false;  // the active gamepad went away
    MORVEK_FIELDS(pressed, menu, disconnected)
    bool operator==(const Polled&) const = default;
};

struct Walking {
    uint32_t mask = 0;
    float magnitude = 0;  // 0..1
    MORVEK_FIELDS(mask, magnitude)
    bool operator==(const Walking&) const = default;
};

// Bits that are down now, those held over from the last clear (ignored
// until released) and the presses since the last update took them.
template <class T>
struct Latched {
    T current = 0;
    T held_over = 0;
    T latch = 0;
    MORVEK_FIELDS(current, held_over, latch)
    bool operator==(const Latched&) const = default;
};

// The active gamepad's state (every gamepad-derived value belongs to it).
struct PadState {
    std::array<float, 4> axes{};      // LeftX, LeftY, RightX, RightY, -1..1
    std::array<bool, 2> stick_held{};  // left, right: held over until centred
    std::array<int8_t, 4> directions{};  // per axis -1, 0, +1
    Latched<uint32_t> full;     // every bound input
    Latched<uint32_t> buttons;  // bound buttons only
    Latched<uint16_t> menu;     // the default layout's menu buttons
    bool right_stick_click = false;  // read and cleared by the shell
    MORVEK_FIELDS(axes, stick_held, directions, full, buttons, menu, right_stick_click)
    bool operator==(const PadState&) const = default;
};

// From the last touch sample.
struct TouchState {
    std::array<Vec2, 2> sticks{};
    uint32_t raw = 0;        // the sample's pad bits
    uint32_t mask = 0;       // with the left stick's direction bits
    uint32_t held_over = 0;
    uint32_t current = 0;    // the mask without held-over bits
    uint32_t latch = 0;
    uint16_t menu_latch = 0;
    std::array<int8_t, 2> directions{};  // left stick X, Y
    std::array<bool, 2> stick_held{};
    MORVEK_FIELDS(sticks, raw, mask, held_over, current, latch, menu_latch, directions, stick_held)
    bool operator==(const TouchState&) const = default;
};

class Controls {
public:
    // Starts the gamepads ("Controller input unavailable: " on standard
    // error when SDL cannot) and loads controls.json; a file that cannot be
    // used gives the defaults with "Could not load controls; using
    // defaults: " and the reason, on standard error and in the editor.
    static Controls create();

    // A key event; a repeat is no new press.
    KeyPress key(Key key, bool down);
    bool held(Key key) const;
    // Once per redraw: drains the gamepad events.
    Polled poll(bool focused);
    void touch(const touch::Sample& sample);
    // Forgets and holds over everything that is down; stops rumble.
    void clear();

    // The pad mask of one update with analogue movement, and its magnitude.
    Walking walking_buttons(uint16_t dead_zone);
    uint32_t buttons();
    uint32_t relative_buttons();
    // Left and right, touch before gamepad, without dead zone.
    std::array<Vec2, 2> sticks() const;
    bool bandage() const;
    // How to bandage: the bound pad input, key, or "F1 → Bleeding".
    std::string bandage_label() const;
    // A level, with circle and cross exchanged unless circle confirms.
    uint16_t japanese_menu_buttons(bool circle_confirms);
    std::optional<MenuInput> key_command(Key key, bool in_game, bool paused) const;

    // A key pressed while a key capture runs.
    void editor_key(Key key);
    // Writes controls.json and says how in the editor's message.
    void save_bindings();
    void show_bindings(ImGuiContext& context);
    void show_morvek2_bindings(ImGuiContext& context);
    void close_editor();
    // The diagnostic report's "controls" section.
    nlohmann::json diagnostic_settings() const;

    // Stops and releases the effect, (0, 0) sent; forgets the second game's
    // motors.
    void stop_rumble();
    // Once per update: the last rumble request of the update for the
    // player; none leaves a running effect alone.
    void feedback(const morvek_core::game::Game& game, bool allowed,
                  const settings::vibration::Vibration& vibration);
    // Once per second-game frame: its motors as one looping effect, kept
    // while they stay the same.
    void native_feedback(const std::optional<rumble::MotorState>& motors, bool allowed,
                         const settings::vibration::Vibration& vibration);
    // Starts the effect on the active gamepad when it vibrates; a refusal
    // is printed once and kept for the controller report.
    void play_feedback(const rumble::Effect& effect);

    std::optional<gamepad::Library> library;  // absent when SDL could not start it
    std::optional<gamepad::Id> active;
    std::set<Key> held_keys;
    uint32_t key_latch = 0;
    bindings::Bindings bindings;
    std::optional<std::filesystem::path> path;  // of controls.json
    PadState pad;
    TouchState touched;
    editor::Editor editor;
    rumble::State rumble;
    rumble::Clock clock = rumble::steady_milliseconds;  // the effect's ticks

private:
    void show_editor(ImGuiContext& context, bool second_game);
    void hold_over_gamepad();
    // Makes the gamepad the active one, announcing a change.
    void activate(gamepad::Id id);
    // The bits of every held key.
    uint32_t held_bits() const;
    // The mask of bound buttons, touch buttons and keys, without sticks.
    uint32_t relative_mask() const;
    // The running effect's values of this tick, sent when they changed.
    void step_rumble();
    // One send to the effect's gamepad; the refusal's text.
    morvek_assets::Status send_rumble(rumble::Playing& playing, uint64_t now);
};

// The menu command of a poll's menu buttons.
std::optional<MenuInput> gamepad_command(uint16_t menu, bool in_game, bool paused, bool circle_confirms);
// Where no bindings apply.
std::optional<MenuInput> keyboard_command(Key key);

}  // namespace morvek_pc::controls
