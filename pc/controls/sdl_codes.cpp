/*
 * Translates SDL2's integer input codes into the bindings' Key and Button values. Keys go through
 * a hand-written list of pairs that is spread at compile time into an array indexed by scancode,
 * so a lookup is one bounds check and one read. Buttons are few and go through a switch. The two
 * directions of failure differ: a scancode without a key gives an empty optional, while a button
 * without a counterpart gives the value Button::Unknown. There is no mutable state and no set-up
 * call, so both functions can be called at any time.
 */
#include "pc/controls/sdl_codes.h"

#include <SDL2/SDL_gamecontroller.h>
#include <SDL2/SDL_scancode.h>

#include <array>
#include <utility>

namespace morvek_pc::controls {

using bindings::Button;
using bindings::Key;

namespace {

// Scancodes that share a key with another (the ISO "#" key, the consumer
// page's mute) are left out: SDL reports those keys through the scancode
// listed here, and a key has one scancode.
constexpr std::pair<SDL_Scancode, Key> kScancodes[] = {
    {SDL_SCANCODE_A, Key::KeyA}, {SDL_SCANCODE_B, Key::KeyB}, {SDL_SCANCODE_C, Key::KeyC},
    {SDL_SCANCODE_D, Key::KeyD}, {SDL_SCANCODE_E, Key::KeyE}, {SDL_SCANCODE_F, Key::KeyF},
    {SDL_SCANCODE_G, Key::KeyG}, {SDL_SCANCODE_H, Key::KeyH}, {SDL_SCANCODE_I, Key::KeyI},
    {SDL_SCANCODE_J, Key::KeyJ}, {SDL_SCANCODE_K, Key::KeyK}, {SDL_SCANCODE_L, Key::KeyL},
    {SDL_SCANCODE_M, Key::KeyM}, {SDL_SCANCODE_N, Key::KeyN}, {SDL_SCANCODE_O, Key::KeyO},
    {SDL_SCANCODE_P, Key::KeyP}, {SDL_SCANCODE_Q, Key::KeyQ}, {SDL_SCANCODE_R, Key::KeyR},
    {SDL_SCANCODE_S, Key::KeyS}, {SDL_SCANCODE_T, Key::KeyT}, {SDL_SCANCODE_U, Key::KeyU},
    {SDL_SCANCODE_V, Key::KeyV}, {SDL_SCANCODE_W, Key::KeyW}, {SDL_SCANCODE_X, Key::KeyX},
    {SDL_SCANCODE_Y, Key::KeyY}, {SDL_SCANCODE_Z, Key::KeyZ},
    {SDL_SCANCODE_1, Key::Digit1}, {SDL_SCANCODE_2, Key::Digit2}, {SDL_SCANCODE_3, Key::Digit3},
    {SDL_SCANCODE_4, Key::Digit4}, {SDL_SCANCODE_5, Key::Digit5}, {SDL_SCANCODE_6, Key::Digit6},
    {SDL_SCANCODE_7, Key::Digit7}, {SDL_SCANCODE_8, Key::Digit8}, {SDL_SCANCODE_9, Key::Digit9},
    {SDL_SCANCODE_0, Key::Digit0},
    {SDL_SCANCODE_RETURN, Key::Enter}, {SDL_SCANCODE_ESCAPE, Key::Escape}, {SDL_SCANCODE_BACKSPACE, Key::Backspace},
    {SDL_SCANCODE_TAB, Key::Tab}, {SDL_SCANCODE_SPACE, Key::Space},
    {SDL_SCANCODE_MINUS, Key::Minus}, {SDL_SCANCODE_EQUALS, Key::Equal},
    {SDL_SCANCODE_LEFTBRACKET, Key::BracketLeft}, {SDL_SCANCODE_RIGHTBRACKET, Key::BracketRight},
    {SDL_SCANCODE_BACKSLASH, Key::Backslash}, {SDL_SCANCODE_SEMICOLON, Key::Semicolon},
    {SDL_SCANCODE_APOSTROPHE, Key::Quote}, {SDL_SCANCODE_GRAVE, Key::Backquote}, {SDL_SCANCODE_COMMA, Key::Comma},
    {SDL_SCANCODE_PERIOD, Key::Period}, {SDL_SCANCODE_SLASH, Key::Slash}, {SDL_SCANCODE_CAPSLOCK, Key::CapsLock},
    {SDL_SCANCODE_F1, Key::F1}, {SDL_SCANCODE_F2, Key::F2}, {SDL_SCANCODE_F3, Key::F3},
    {SDL_SCANCODE_F4, Key::F4}, {SDL_SCANCODE_F5, Key::F5}, {SDL_SCANCODE_F6, Key::F6},
    {SDL_SCANCODE_F7, Key::F7}, {SDL_SCANCODE_F8, Key::F8}, {SDL_SCANCODE_F9, Key::F9},
    {SDL_SCANCODE_F10, Key::F10}, {SDL_SCANCODE_F11, Key::F11}, {SDL_SCANCODE_F12, Key::F12},
    {SDL_SCANCODE_PRINTSCREEN, Key::PrintScreen}, {SDL_SCANCODE_SCROLLLOCK, Key::ScrollLock},
    {SDL_SCANCODE_PAUSE, Key::Pause}, {SDL_SCANCODE_INSERT, Key::Insert}, {SDL_SCANCODE_HOME, Key::Home},
    {SDL_SCANCODE_PAGEUP, Key::PageUp}, {SDL_SCANCODE_DELETE, Key::Delete}, {SDL_SCANCODE_END, Key::End},
    {SDL_SCANCODE_PAGEDOWN, Key::PageDown}, {SDL_SCANCODE_RIGHT, Key::ArrowRight},
    {SDL_SCANCODE_LEFT, Key::ArrowLeft}, {SDL_SCANCODE_DOWN, Key::ArrowDown}, {SDL_SCANCODE_UP, Key::ArrowUp},
    {SDL_SCANCODE_NUMLOCKCLEAR, Key::NumLock}, {SDL_SCANCODE_KP_DIVIDE, Key::NumpadDivide},
    {SDL_SCANCODE_KP_MULTIPLY, Key::NumpadMultiply}, {SDL_SCANCODE_KP_MINUS, Key::NumpadSubtract},
    {SDL_SCANCODE_KP_PLUS, Key::NumpadAdd}, {SDL_SCANCODE_KP_ENTER, Key::NumpadEnter},
    {SDL_SCANCODE_KP_1, Key::Numpad1}, {SDL_SCANCODE_KP_2, Key::Numpad2}, {SDL_SCANCODE_KP_3, Key::Numpad3},
    {SDL_SCANCODE_KP_4, Key::Numpad4}, {SDL_SCANCODE_KP_5, Key::Numpad5}, {SDL_SCANCODE_KP_6, Key::Numpad6},
    {SDL_SCANCODE_KP_7, Key::Numpad7}, {SDL_SCANCODE_KP_8, Key::Numpad8}, {SDL_SCANCODE_KP_9, Key::Numpad9},
    {SDL_SCANCODE_KP_0, Key::Numpad0}, {SDL_SCANCODE_KP_PERIOD, Key::NumpadDecimal},
    {SDL_SCANCODE_NONUSBACKSLASH, Key::IntlBackslash}, {SDL_SCANCODE_APPLICATION, Key::ContextMenu},
    {SDL_SCANCODE_POWER, Key::Power}, {SDL_SCANCODE_KP_EQUALS, Key::NumpadEqual},
    {SDL_SCANCODE_F13, Key::F13}, {SDL_SCANCODE_F14, Key::F14}, {SDL_SCANCODE_F15, Key::F15},
    {SDL_SCANCODE_F16, Key::F16}, {SDL_SCANCODE_F17, Key::F17}, {SDL_SCANCODE_F18, Key::F18},
    {SDL_SCANCODE_F19, Key::F19}, {SDL_SCANCODE_F20, Key::F20}, {SDL_SCANCODE_F21, Key::F21},
    {SDL_SCANCODE_F22, Key::F22}, {SDL_SCANCODE_F23, Key::F23}, {SDL_SCANCODE_F24, Key::F24},
    {SDL_SCANCODE_EXECUTE, Key::Open}, {SDL_SCANCODE_HELP, Key::Help}, {SDL_SCANCODE_MENU, Key::Props},
    {SDL_SCANCODE_SELECT, Key::Select}, {SDL_SCANCODE_AGAIN, Key::Again}, {SDL_SCANCODE_UNDO, Key::Undo},
    {SDL_SCANCODE_CUT, Key::Cut}, {SDL_SCANCODE_COPY, Key::Copy}, {SDL_SCANCODE_PASTE, Key::Paste},
    {SDL_SCANCODE_FIND, Key::Find}, {SDL_SCANCODE_MUTE, Key::AudioVolumeMute},
    {SDL_SCANCODE_VOLUMEUP, Key::AudioVolumeUp}, {SDL_SCANCODE_VOLUMEDOWN, Key::AudioVolumeDown},
    {SDL_SCANCODE_KP_COMMA, Key::NumpadComma},
    {SDL_SCANCODE_INTERNATIONAL1, Key::IntlRo}, {SDL_SCANCODE_INTERNATIONAL2, Key::KanaMode},
    {SDL_SCANCODE_INTERNATIONAL3, Key::IntlYen}, {SDL_SCANCODE_INTERNATIONAL4, Key::Convert},
    {SDL_SCANCODE_INTERNATIONAL5, Key::NonConvert},
    {SDL_SCANCODE_LANG1, Key::Lang1}, {SDL_SCANCODE_LANG2, Key::Lang2}, {SDL_SCANCODE_LANG3, Key::Lang3},
    {SDL_SCANCODE_LANG4, Key::Lang4}, {SDL_SCANCODE_LANG5, Key::Lang5},
    {SDL_SCANCODE_CANCEL, Key::Abort},
    {SDL_SCANCODE_KP_LEFTPAREN, Key::NumpadParenLeft}, {SDL_SCANCODE_KP_RIGHTPAREN, Key::NumpadParenRight},
    {SDL_SCANCODE_KP_BACKSPACE, Key::NumpadBackspace}, {SDL_SCANCODE_KP_HASH, Key::NumpadHash},
    {SDL_SCANCODE_KP_MEMSTORE, Key::NumpadMemoryStore}, {SDL_SCANCODE_KP_MEMRECALL, Key::NumpadMemoryRecall},
    {SDL_SCANCODE_KP_MEMCLEAR, Key::NumpadMemoryClear}, {SDL_SCANCODE_KP_MEMADD, Key::NumpadMemoryAdd},
    {SDL_SCANCODE_KP_MEMSUBTRACT, Key::NumpadMemorySubtract}, {SDL_SCANCODE_KP_CLEAR, Key::NumpadClear},
    {SDL_SCANCODE_KP_CLEARENTRY, Key::NumpadClearEntry},
    {SDL_SCANCODE_LCTRL, Key::ControlLeft}, {SDL_SCANCODE_LSHIFT, Key::ShiftLeft},
    {SDL_SCANCODE_LALT, Key::AltLeft}, {SDL_SCANCODE_LGUI, Key::SuperLeft},
    {SDL_SCANCODE_RCTRL, Key::ControlRight}, {SDL_SCANCODE_RSHIFT, Key::ShiftRight},
    {SDL_SCANCODE_RALT, Key::AltRight}, {SDL_SCANCODE_RGUI, Key::SuperRight},
    {SDL_SCANCODE_AUDIONEXT, Key::MediaTrackNext}, {SDL_SCANCODE_AUDIOPREV, Key::MediaTrackPrevious},
    {SDL_SCANCODE_AUDIOSTOP, Key::MediaStop}, {SDL_SCANCODE_AUDIOPLAY, Key::MediaPlayPause},
    {SDL_SCANCODE_MEDIASELECT, Key::MediaSelect}, {SDL_SCANCODE_MAIL, Key::LaunchMail},
    {SDL_SCANCODE_CALCULATOR, Key::LaunchApp2}, {SDL_SCANCODE_COMPUTER, Key::LaunchApp1},
    {SDL_SCANCODE_AC_SEARCH, Key::BrowserSearch}, {SDL_SCANCODE_AC_HOME, Key::BrowserHome},
    {SDL_SCANCODE_AC_BACK, Key::BrowserBack}, {SDL_SCANCODE_AC_FORWARD, Key::BrowserForward},
    {SDL_SCANCODE_AC_STOP, Key::BrowserStop}, {SDL_SCANCODE_AC_REFRESH, Key::BrowserRefresh},
    {SDL_SCANCODE_AC_BOOKMARKS, Key::BrowserFavorites}, {SDL_SCANCODE_EJECT, Key::Eject},
    {SDL_SCANCODE_SLEEP, Key::Sleep},
};

// Built from kScancodes while compiling, with one slot for each possible scancode. Slots that no
// pair fills stay empty, which is how key_of_scancode() tells an unlisted code from a listed one;
// SDL_SCANCODE_UNKNOWN, for example, is in no pair and so has no key. To support another key, add
// a pair to kScancodes; this array follows by itself.
constexpr std::array<std::optional<Key>, SDL_NUM_SCANCODES> kByScancode = [] {
    std::array<std::optional<Key>, SDL_NUM_SCANCODES> out{};
    // The scancode is the index, so the order of the pairs does not matter. If a scancode were
    // listed twice, the later pair would silently replace the earlier one, as nothing checks for
    // duplicates. A scancode beyond the array would be an invalid access during constant
    // evaluation and so would not compile.
    for (const auto& [scancode, key] : kScancodes) out[scancode] = key;
    return out;
}();

}  // namespace

// Takes a plain int, so a caller may pass a code straight from an event without checking its range
// first. The result depends on the physical position of the key and not on the character that the
// keyboard layout prints there: the key to the right of Tab is KeyQ on an AZERTY keyboard too.
std::optional<Key> key_of_scancode(int scancode) {
    // Both ends are tested while the value is still signed. After the cast below, -1 would become
    // a huge index and read far outside the array. SDL_NUM_SCANCODES is itself a count and not a
    // key, so it is refused as well.
    if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) return std::nullopt;
    // May still be empty: being in range does not mean that the scancode is listed.
    return kByScancode[static_cast<size_t>(scancode)];
}

// Expects SDL's game-controller button numbers, which SDL has already mapped to a common layout,
// and not the raw button indices of a joystick, whose order differs between devices.
Button button_of_sdl(int button) {
    switch (button) {
        // SDL names the face buttons by their letters on an Xbox pad, while the bindings name them
        // by compass position: A is the bottom one, hence South, and Y the top one, hence North.
        case SDL_CONTROLLER_BUTTON_A: return Button::South;
        case SDL_CONTROLLER_BUTTON_B: return Button::East;
        case SDL_CONTROLLER_BUTTON_X: return Button::West;
        case SDL_CONTROLLER_BUTTON_Y: return Button::North;
        // SDL's Back is Select in the bindings and its Guide is Mode; only Start has the same name
        // in both.
        case SDL_CONTROLLER_BUTTON_BACK: return Button::Select;
        case SDL_CONTROLLER_BUTTON_GUIDE: return Button::Mode;
        case SDL_CONTROLLER_BUTTON_START: return Button::Start;
        case SDL_CONTROLLER_BUTTON_LEFTSTICK: return Button::LeftThumb;
        case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return Button::RightThumb;
        // The shoulder buttons take the plain trigger names. The analogue triggers below them are
        // LeftTrigger2 and RightTrigger2 and never come from this switch, so the two pairs must
        // not be mixed up when a binding is changed.
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return Button::LeftTrigger;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return Button::RightTrigger;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return Button::DPadUp;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return Button::DPadDown;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return Button::DPadLeft;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return Button::DPadRight;
        // Catches SDL_CONTROLLER_BUTTON_INVALID (-1) and buttons without a case above, such as
        // paddles or a touchpad click. Callers get a value to test for and not an error.
        default: return Button::Unknown;
    }
}

}  // namespace morvek_pc::controls
