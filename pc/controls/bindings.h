// The bindings: which keyboard keys and gamepad inputs press which bit of
// the pad mask, kept per user in controls.json. Every table here is in the
// order of its codes, which is also the order that decides every tie.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json_fwd.hpp>

#include "assets/fields.h"
#include "assets/result.h"

namespace morvek_assets::codec {
class JsonPull;
}

namespace morvek_pc::controls::bindings {

// One bindable pad button or program action, in iteration order.
enum class Target : uint8_t {
    Up, Down, Left, Right, Cross, Square, Circle, Triangle, L1, R1, L2, R2, Select, Start, Walk, Sheathe, Bandage,
};
MORVEK_ENUM_NAMES(Target, "up", "down", "left", "right", "cross", "square", "circle", "triangle", "l1", "r1", "l2",
                  "r2", "select", "start", "walk", "sheathe", "bandage")
inline constexpr size_t kTargets = 17;

// The target's bit of the pad mask: the console pad's active-high layout in
// the low 16 bits (walk and sheathe in its stick-button bits), bandage above.
constexpr uint32_t pad_bit(Target t) {
    constexpr std::array<uint32_t, kTargets> kBits = {0x1000, 0x4000, 0x8000, 0x2000, 0x0040, 0x0080,
                                                      0x0020, 0x0010, 0x0004, 0x0008, 0x0001, 0x0002,
                                                      0x0100, 0x0800, 0x0200, 0x0400, 0x10000};
    return kBits[static_cast<size_t>(t)];
}

// Positive X is right, positive Y is up.
enum class StickAxis : uint8_t { LeftX, LeftY, RightX, RightY };
MORVEK_ENUM_NAMES(StickAxis, "LeftX", "LeftY", "RightX", "RightY")

// Gamepad button codes.
enum class Button : uint16_t {
    Unknown, South, East, C, North, West, Z, LeftTrigger, RightTrigger, LeftTrigger2, RightTrigger2,
    Select, Start, Mode, LeftThumb, RightThumb, DPadUp, DPadDown, DPadLeft, DPadRight,
};
MORVEK_ENUM_NAMES(Button, "Unknown", "South", "East", "C", "North", "West", "Z", "LeftTrigger", "RightTrigger",
                  "LeftTrigger2", "RightTrigger2", "Select", "Start", "Mode", "LeftThumb", "RightThumb", "DPadUp",
                  "DPadDown", "DPadLeft", "DPadRight")
inline constexpr size_t kButtons = 20;

// Physical keys (by position, whatever the layout), one byte each; the
// enumerator is the key's name in the file and in messages.
// clang-format off
#define MORVEK_KEY_CODES(X) \
    X(Backquote) X(Backslash) X(BracketLeft) X(BracketRight) X(Comma) X(Digit0) X(Digit1) X(Digit2) X(Digit3) \
    X(Digit4) X(Digit5) X(Digit6) X(Digit7) X(Digit8) X(Digit9) X(Equal) X(IntlBackslash) X(IntlRo) X(IntlYen) \
    X(KeyA) X(KeyB) X(KeyC) X(KeyD) X(KeyE) X(KeyF) X(KeyG) X(KeyH) X(KeyI) X(KeyJ) X(KeyK) X(KeyL) X(KeyM) \
    X(KeyN) X(KeyO) X(KeyP) X(KeyQ) X(KeyR) X(KeyS) X(KeyT) X(KeyU) X(KeyV) X(KeyW) X(KeyX) X(KeyY) X(KeyZ) \
    X(Minus) X(Period) X(Quote) X(Semicolon) X(Slash) X(AltLeft) X(AltRight) X(Backspace) X(CapsLock) \
    X(ContextMenu) X(ControlLeft) X(ControlRight) X(Enter) X(SuperLeft) X(SuperRight) X(ShiftLeft) \
    X(ShiftRight) X(Space) X(Tab) X(Convert) X(KanaMode) X(Lang1) X(Lang2) X(Lang3) X(Lang4) X(Lang5) \
    X(NonConvert) X(Delete) X(End) X(Help) X(Home) X(Insert) X(PageDown) X(PageUp) X(ArrowDown) X(ArrowLeft) \
    X(ArrowRight) X(ArrowUp) X(NumLock) X(Numpad0) X(Numpad1) X(Numpad2) X(Numpad3) X(Numpad4) X(Numpad5) \
    X(Numpad6) X(Numpad7) X(Numpad8) X(Numpad9) X(NumpadAdd) X(NumpadBackspace) X(NumpadClear) \
    X(NumpadClearEntry) X(NumpadComma) X(NumpadDecimal) X(NumpadDivide) X(NumpadEnter) X(NumpadEqual) \
    X(NumpadHash) X(NumpadMemoryAdd) X(NumpadMemoryClear) X(NumpadMemoryRecall) X(NumpadMemoryStore) \
    X(NumpadMemorySubtract) X(NumpadMultiply) X(NumpadParenLeft) X(NumpadParenRight) X(NumpadStar) \
    X(NumpadSubtract) X(Escape) X(Fn) X(FnLock) X(PrintScreen) X(ScrollLock) X(Pause) X(BrowserBack) \
    X(BrowserFavorites) X(BrowserForward) X(BrowserHome) X(BrowserRefresh) X(BrowserSearch) X(BrowserStop) \
    X(Eject) X(LaunchApp1) X(LaunchApp2) X(LaunchMail) X(MediaPlayPause) X(MediaSelect) X(MediaStop) \
    X(MediaTrackNext) X(MediaTrackPrevious) X(Power) X(Sleep) X(AudioVolumeDown) X(AudioVolumeMute) \
    X(AudioVolumeUp) X(WakeUp) X(Meta) X(Hyper) X(Turbo) X(Abort) X(Resume) X(Suspend) X(Again) X(Copy) X(Cut) \
    X(Find) X(Open) X(Paste) X(Props) X(Select) X(Undo) X(Hiragana) X(Katakana) X(F1) X(F2) X(F3) X(F4) X(F5) \
    X(F6) X(F7) X(F8) X(F9) X(F10) X(F11) X(F12) X(F13) X(F14) X(F15) X(F16) X(F17) X(F18) X(F19) X(F20) \
    X(F21) X(F22) X(F23) X(F24) X(F25) X(F26) X(F27) X(F28) X(F29) X(F30) X(F31) X(F32) X(F33) X(F34) X(F35)
// clang-format on
#define MORVEK_KEY_ENUMERATOR(name) name,
enum class Key : uint8_t { MORVEK_KEY_CODES(MORVEK_KEY_ENUMERATOR) };
#undef MORVEK_KEY_ENUMERATOR
#define MORVEK_KEY_NAME(name) #name,
[[maybe_unused]] constexpr auto enum_names(Key) {
    return std::to_array<std::string_view>({MORVEK_KEY_CODES(MORVEK_KEY_NAME)});
}
#undef MORVEK_KEY_NAME
inline constexpr size_t kKeys = 194;
static_assert(enum_names(Key{}).size() == kKeys);

constexpr std::string_view name(Key k) { return enum_names(k)[static_cast<size_t>(k)]; }
constexpr std::string_view name(Button b) { return enum_names(b)[static_cast<size_t>(b)]; }
constexpr std::string_view name(Target t) { return enum_names(t)[static_cast<size_t>(t)]; }
constexpr std::string_view name(StickAxis a) { return enum_names(a)[static_cast<size_t>(a)]; }

// The menus' and tools' keys, never bound: Escape, Enter, Backspace, F1-F12.
bool reserved(Key k);
// Shift, Control and Alt, left or right: the keys that begin shortcut chords.
bool chord_modifier(Key k);

// A gamepad button, written as its name: {"Button": "South"}.
struct PadButton {
    static constexpr std::string_view variant_name = "Button";
    Button code = Button::Unknown;
    MORVEK_FIELDS(code)
    bool operator==(const PadButton&) const = default;

    nlohmann::ordered_json json_write() const;
    morvek_assets::Status json_pull(morvek_assets::codec::JsonPull& in);
};

// A stick direction: {"Stick": {"axis": "LeftY", "positive": true}}.
struct PadStick {
    static constexpr std::string_view variant_name = "Stick";
    static constexpr std::string_view json_name = "Stick";
    StickAxis axis = StickAxis::LeftX;
    bool positive = false;  // toward the positive end of the axis
    MORVEK_FIELDS(axis, positive)
    bool operator==(const PadStick&) const = default;
};

// One gamepad input; equal when tag and payload are.
struct PadInput {
    std::variant<PadButton, PadStick> input;
    MORVEK_FIELDS(input)

    static PadInput button(Button code) { return {PadButton{code}}; }
    static PadInput stick(StickAxis axis, bool positive) { return {PadStick{axis, positive}}; }
    const PadButton* as_button() const { return std::get_if<PadButton>(&input); }
    const PadStick* as_stick() const { return std::get_if<PadStick>(&input); }

    // The text that names the input to the user: "South (A / Cross)",
    // "Left stick up".
    std::string label() const;
    // As messages name it: "Button(South)", "Stick { axis: LeftY, positive: true }".
    std::string debug_text() const;
    // Tag and payload in one number, distinct per input.
    uint32_t packed() const;

    bool operator==(const PadInput&) const = default;

    nlohmann::ordered_json json_write() const;
    morvek_assets::Status json_pull(morvek_assets::codec::JsonPull& in);
};

// What presses one target: two keys and two gamepad inputs (primary,
// alternate). In the file also as [keys, controller]; a missing member is
// two empty slots.
struct Binding {
    static constexpr bool json_defaults = true;
    static constexpr std::string_view json_name = "Binding";

    std::array<std::optional<Key>, 2> keys;
    std::array<std::optional<PadInput>, 2> controller;
    MORVEK_FIELDS(keys, controller)
    bool operator==(const Binding&) const = default;
};

// controls.json as read: the targets it names (a target given twice keeps
// the later member).
using File = std::map<Target, Binding>;

using Vec2 = std::array<float, 2>;

// One binding per target, in target order: always all seventeen.
struct Bindings {
    std::array<Binding, kTargets> targets;
    MORVEK_FIELDS(targets)

    Binding& operator[](Target t) { return targets[static_cast<size_t>(t)]; }
    const Binding& operator[](Target t) const { return targets[static_cast<size_t>(t)]; }
    bool operator==(const Bindings&) const = default;

    static Bindings defaults();
    // Completes a file's map with the defaults its inputs leave free, then
    // checks that no key or pad input is reserved, unknown or used twice;
    // the message names the first that is.
    static morvek_assets::Result<Bindings> decode(const File& file);
    // controls.json's text read and decoded; a JSON error keeps the reader's
    // position.
    static morvek_assets::Result<Bindings> read(std::string_view text);
    File to_file() const;
    // Pretty with two spaces, targets and members in order.
    std::string to_text() const;

    // The pad bit of the first target holding the key, or 0.
    uint32_t key(Key k) const;
    // The movement (x right, y up) that the four direction targets' stick
    // bindings make of the two sticks after a radial dead zone of
    // clamp(dead_zone, 5, 40) percent.
    Vec2 movement_stick(const std::array<Vec2, 2>& sticks, uint16_t dead_zone) const;
};

}  // namespace morvek_pc::controls::bindings

template <>
struct std::hash<morvek_pc::controls::bindings::PadInput> {
    size_t operator()(const morvek_pc::controls::bindings::PadInput& p) const noexcept { return p.packed(); }
};
