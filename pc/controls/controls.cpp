/*
 * Turns keyboard events, gamepad events and touch samples into bit masks that the game takes once
 * per update. key(), touch() and poll() record what is down and latch new presses; the mask
 * readers, such as walking_buttons() and buttons(), join levels with latches and then clear
 * latches, so a tap shorter than an update is still seen, but a second reader in that update
 * misses it. Gamepad and touch input that is down at a mode change moves into held-over bits and
 * is ignored until released. Rebinding passes through poll() or editor_key() into save_bindings(),
 * which works out the held bits again under the new bindings. Rumble is one running effect that
 * poll() steps along.
 */
#include "pc/controls/controls.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <string_view>

#include "core/game/game.h"
#include "pc/settings/vibration.h"
#include "pc/settings/store.h"
#include "pc/storage/storage.h"

namespace morvek_pc::controls {

using bindings::Bindings;
using bindings::Button;
using bindings::PadInput;
using bindings::StickAxis;
using bindings::Target;
using campaign::Command;
using editor::Device;

namespace {

constexpr uint32_t kUp = bindings::pad_bit(Target::Up);
constexpr uint32_t kRight = bindings::pad_bit(Target::Right);
constexpr uint32_t kDown = bindings::pad_bit(Target::Down);
constexpr uint32_t kLeft = bindings::pad_bit(Target::Left);
constexpr uint32_t kDirections = kUp | kRight | kDown | kLeft;
constexpr uint32_t kCross = bindings::pad_bit(Target::Cross);
constexpr uint32_t kCircle = bindings::pad_bit(Target::Circle);
constexpr uint32_t kSquare = bindings::pad_bit(Target::Square);
constexpr uint32_t kStart = bindings::pad_bit(Target::Start);
constexpr uint32_t kBandage = bindings::pad_bit(Target::Bandage);
// Sticks and touch never make digital directions in the analogue mask.
constexpr uint32_t kNoDirections = 0x0FFF;

// A gamepad stick counts as moved, and as back at rest, at this deflection.
constexpr float kStickRest = 0.05f;
// A touch stick is at rest within length 0.05 (squared), held over until
// back within 0.4.
constexpr float kTouchRestSquared = 0.0025f;
// Compared with squared lengths, which spares a square root: 0.4 * 0.4 = 0.16.
constexpr float kTouchHeldSquared = 0.16f;
// An axis direction turns on at 0.55 and stays on down to 0.4.
constexpr float kDirectionOn = 0.55f;
constexpr float kDirectionOff = 0.4f;
// Compared with one part of a unit vector, so it is an angle and not a deflection: a push within
// about 20 degrees of an axis gives one direction, anything more diagonal gives two.
constexpr float kDigitalDirection = 0.35f;

constexpr const char* kLoadFailure = "Could not load controls; using defaults: ";
constexpr const char* kReservedMessage = "Escape, Enter, Backspace and F1\u2013F12 are reserved for menus/tools";
constexpr const char* kNoStorage = "No controls storage available";
constexpr const char* kSaved = "Saved. Release the new input before continuing.";
constexpr const char* kNotSaved = "Bindings apply for this session, but could not be saved: ";

// The previous state widens the range that keeps a direction on: 0.5 gives 0 when coming from 0
// but 1 when coming from 1, and exactly 0.4 lets go. A swing from 1 straight to -0.6 gives -1 with
// no 0 between.
int8_t direction(float v, int8_t previous) {
    if (v >= kDirectionOn) return 1;
    if (previous == 1 && v > kDirectionOff) return 1;
    if (v <= -kDirectionOn) return -1;
    if (previous == -1 && v < -kDirectionOff) return -1;
    return 0;
}

float squared(const Vec2& v) { return v[0] * v[0] + v[1] * v[1]; }

bool moved(float a, float b) { return std::fabs(a) > kStickRest || std::fabs(b) > kStickRest; }

// The pad bits of the bindings' inputs that are down: pressed buttons, and
// stick directions by their axis direction states.
template <class Pressed>
uint32_t bound_bits(const Bindings& b, size_t targets, const std::array<int8_t, 4>& directions, Pressed&& pressed) {
    uint32_t out = 0;
    // The count cuts the walk short in enum order, which is how the menu layout is read only up to
    // Start.
    for (size_t t = 0; t < targets; ++t)
        for (const auto& slot : b.targets[t].controller) {
            if (!slot) continue;
            bool down = false;
            if (const auto* button = slot->as_button())
                down = pressed(button->code);
            else if (const auto* stick = slot->as_stick())
                down = directions[static_cast<size_t>(stick->axis)] == (stick->positive ? 1 : -1);
            if (down) out |= bindings::pad_bit(static_cast<Target>(t));
        }
    return out;
}

// Leaves stick slots out, so that relative_mask() can tell a real digital direction from a pushed
// stick.
template <class Pressed>
uint32_t button_bits(const Bindings& b, Pressed&& pressed) {
    uint32_t out = 0;
    for (size_t t = 0; t < bindings::kTargets; ++t)
        for (const auto& slot : b.targets[t].controller)
            if (slot && slot->as_button() && pressed(slot->as_button()->code))
                out |= bindings::pad_bit(static_cast<Target>(t));
    return out;
}

// The menus read the default layout of the targets up to start, whatever
// the user bound.
const Bindings& menu_layout() {
    static const Bindings kLayout = Bindings::defaults();
    return kLayout;
}
// Adding one includes Start itself. The menu bits are narrowed to 16 bits by poll().
constexpr size_t kMenuTargets = static_cast<size_t>(Target::Start) + 1;

// The new level of a latched set: held-over bits stay only while down, and
// bits newly down and not held over are latched. Returns those bits.
template <class T>
T advance(Latched<T>& bits, T now) {
    // Must be worked out before current is overwritten. With current 0011, held over 0001 and now
    // 0101, newly is 0100, held over stays 0001, and the latch gains 0100.
    const T newly = T(now & ~bits.current);
    bits.current = now;
    // A held-over bit that is up now leaves the set here, so its next press counts as fresh.
    bits.held_over = T(bits.held_over & now);
    const T fresh = T(newly & ~bits.held_over);
    bits.latch = T(bits.latch | fresh);
    return fresh;
}

template <class T>
void hold_over(Latched<T>& bits) {
    // The level in current is left alone: were it zeroed, the next advance() would take inputs
    // still down for new presses.
    bits.held_over = bits.current;
    bits.latch = 0;
}

// The level as the game may see it, without the held-over bits.
template <class T>
T live(const Latched<T>& bits) {
    return T(bits.current & ~bits.held_over);
}

std::optional<MenuInput> command(Command c) { return MenuInput{c}; }

std::optional<MenuInput> pause() { return MenuInput{Pause{}}; }

// A pad bit's command in the menus outside a game.
std::optional<MenuInput> menu_command(uint32_t bits, uint32_t back, uint32_t confirm) {
    // The order of the tests is the priority, since one call yields one command: back together
    // with up gives Back. Start is tested ahead of confirm, so it gives Start even when the
    // caller's confirm mask contains it.
    if (bits & back) return command(Command::Back);
    if (bits & kSquare) return command(Command::Retry);
    if (bits & kStart) return command(Command::Start);
    if (bits & confirm) return command(Command::Confirm);
    if (bits & kUp) return command(Command::Up);
    if (bits & kDown) return command(Command::Down);
    if (bits & kLeft) return command(Command::Left);
    if (bits & kRight) return command(Command::Right);
    return std::nullopt;
}

// These keys work in the menus whatever is bound; an empty result lets key_command() go on to the
// bindings.
std::optional<MenuInput> fixed_key_command(Key key) {
    switch (key) {
        case Key::ArrowUp: return command(Command::Up);
        case Key::ArrowDown: return command(Command::Down);
        case Key::ArrowLeft: return command(Command::Left);
        case Key::ArrowRight: return command(Command::Right);
        case Key::Enter: return command(Command::Confirm);
        case Key::Space: return command(Command::Start);
        case Key::KeyR: return command(Command::Retry);
        default: return std::nullopt;
    }
}

struct Loaded {
    // Starting from the defaults means each early return of load_bindings() still yields usable
    // bindings.
    Bindings bindings = Bindings::defaults();
    std::optional<std::filesystem::path> path;
    std::string message;
};

Loaded load_bindings() {
    Loaded out;
    auto path = storage::UserFile::path(storage::UserFile::Controls);
    if (!path.ok()) {
        out.message = kLoadFailure + path.error();
        return out;
    }
    // Kept before the file is read, so that a file which fails to read or decode can still be
    // replaced by the next save.
    out.path = *path;
    // The shift turns a byte count into whole mebibytes.
    auto document = storage::read_document(*path, settings::store::kMaxFileBytes >> 20);
    if (!document.ok()) {
        out.message = kLoadFailure + document.error();
        return out;
    }
    // Reading succeeded but there is no document: the defaults apply and no message is shown.
    if (!*document) return out;
    const auto& bytes = **document;
    auto decoded = Bindings::read(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (!decoded.ok()) {
        out.message = kLoadFailure + decoded.error();
        return out;
    }
    out.bindings = std::move(*decoded);
    return out;
}

}  // namespace

Controls Controls::create() {
    Controls c;
    auto library = gamepad::Library::create();
    // A failure here is not fatal. The library stays empty, and keyboard and touch go on without
    // it.
    if (library.ok())
        c.library.emplace(std::move(*library));
    else
        std::cerr << "Controller input unavailable: " << library.error() << "\n";
    Loaded loaded = load_bindings();
    if (!loaded.message.empty()) std::cerr << loaded.message << "\n";
    c.bindings = std::move(loaded.bindings);
    c.path = std::move(loaded.path);
    // Moved last, because the message is printed above.
    c.editor.message = std::move(loaded.message);
    return c;
}

KeyPress Controls::key(Key key, bool down) {
    if (!down) {
        // The latch is not touched, so a key pressed and released between two updates still
        // reaches the next mask.
        held_keys.erase(key);
        return {};
    }
    // The insert fails for a key already in the set, which filters out repeats.
    if (!held_keys.insert(key).second) return {};
    const uint32_t bit = bindings.key(key);
    key_latch |= bit;
    return {true, bit};
}

bool Controls::held(Key key) const { return held_keys.count(key) != 0; }

uint32_t Controls::held_bits() const {
    uint32_t out = 0;
    // Looked up under the present bindings at each call. Two held keys bound to one target keep
    // its bit on until both are up.
    for (Key k : held_keys) out |= bindings.key(k);
    return out;
}

void Controls::activate(gamepad::Id id) {
    // Called for event after event, so the unchanged case must return before the announcement.
    if (active == id) return;
    active = id;
    std::cout << "Controller: " << (library ? library->name(id) : std::string()) << "\n";
}

Polled Controls::poll(bool focused) {
    Polled out;
    // Touch presses count both as game presses and as menu presses, and are handed out once.
    out.pressed = out.menu = touched.menu_latch;
    touched.menu_latch = 0;
    if (!focused) {
        // The mask itself is kept, so the next touch sample does not see fingers still down as new
        // presses.
        touched.held_over |= touched.mask;
        touched.current = 0;
        touched.latch = 0;
        for (size_t i = 0; i < 2; ++i)
            if (squared(touched.sticks[i]) > kTouchRestSquared) touched.stick_held[i] = true;
        hold_over_gamepad();
        stop_rumble();
        // Drops the touch presses taken above, so none made without focus is acted on.
        out.pressed = out.menu = 0;
    }
    if (!library) return out;

    std::optional<PadInput> captured;
    while (auto event = library->next()) {
        const gamepad::Id id = event->id;
        // The first gamepad to give input while focused becomes active, and events from others are
        // then dropped until it disconnects.
        if (active && *active != id) continue;
        if (event->kind == gamepad::Event::Kind::Disconnected) {
            // With no active gamepad, a departing one has no state here to reset.
            if (active != id) continue;
            active.reset();
            pad = PadState{};
            stop_rumble();  // the controller is closed already: nothing more is sent
            out.disconnected = true;
            continue;
        }

        // The state of that gamepad now.
        const auto raw = library->axes(id);
        // Values that are not finite become 0, so a bad reading cannot spread into directions or
        // movement.
        for (size_t a = 0; a < 4; ++a) pad.axes[a] = std::isfinite(raw[a]) ? std::clamp(raw[a], -1.0f, 1.0f) : 0.0f;
        // A stick is freed only when both its axes are at rest; stick 1 uses axes 2 and 3.
        for (size_t s = 0; s < 2; ++s)
            if (!moved(pad.axes[2 * s], pad.axes[2 * s + 1])) pad.stick_held[s] = false;
        const auto pressed = [&](Button b) { return library->pressed(id, b); };

        if (focused) {
            // Slight drift below the rest threshold does not claim the active role.
            if (std::any_of(pad.axes.begin(), pad.axes.end(), [](float v) { return std::fabs(v) > kStickRest; }))
                activate(id);
            if (event->kind == gamepad::Event::Kind::Pressed && event->button == Button::RightThumb &&
                !editor.open) {
                pad.right_stick_click = true;
                activate(id);
            }
        }

        // Unfocused, the bound buttons are held over as the full bits are,
        // so that no press made in another window reaches the game.
        const uint32_t buttons_down = button_bits(bindings, pressed);
        if (focused)
            advance(pad.buttons, buttons_down);
        else if (active == id)
            pad.buttons.current = pad.buttons.held_over = buttons_down;

        // The capture below needs the old states to tell a stick that has just been pushed from
        // one that was already over.
        std::array<int8_t, 4> before = pad.directions;
        for (size_t a = 0; a < 4; ++a) pad.directions[a] = direction(pad.axes[a], before[a]);

        // The first fresh input of the poll wins. It is noted even when no capture waits, and then
        // does no more than activate its gamepad.
        if (editor.open && focused && !captured) {
            if (event->kind == gamepad::Event::Kind::Axis) {
                // The axes are read as they are now, so another axis's change
                // may show at this event, ahead of its own: the event's axis
                // first, then the others in order.
                const auto own = static_cast<size_t>(event->axis);
                // For an event on axis 2 the order is 2, 0, 1, 2, 3; the second visit to 2 changes
                // nothing.
                for (size_t i = 0; i < 5 && !captured; ++i) {
                    const size_t a = i == 0 ? own : i - 1;
                    // A return to the centre is a change too, but must not be captured.
                    if (pad.directions[a] != before[a] && pad.directions[a] != 0)
                        captured = PadInput::stick(static_cast<StickAxis>(a), pad.directions[a] > 0);
                }
            } else if (event->kind == gamepad::Event::Kind::Pressed && event->button != Button::Unknown) {
                captured = PadInput::button(event->button);
            }
            if (captured) activate(id);
        }

        // The game bits follow the user's bindings and the menu bits the default layout, so the
        // menus stay usable after any rebinding.
        const uint32_t full = bound_bits(bindings, bindings::kTargets, pad.directions, pressed);
        const auto menu = uint16_t(bound_bits(menu_layout(), kMenuTargets, pad.directions, pressed));
        if (focused) {
            if (full != 0 || menu != 0) activate(id);
            out.pressed = uint16_t(out.pressed | advance(pad.full, full));
            out.menu = uint16_t(out.menu | advance(pad.menu, menu));
        } else if (active == id) {
            pad.full.current = pad.full.held_over = full;
            pad.menu.current = pad.menu.held_over = menu;
        }
    }

    // Applied after the queue is drained, so that save_bindings() holds over the newest state,
    // including the input just captured.
    if (captured && editor.capture && editor.capture->device == Device::Controller) {
        // The input is taken from whatever slot had it before, so it drives one target. This must
        // come before the assignment, or the new slot would be emptied as well.
        for (auto& binding : bindings.targets)
            for (auto& slot : binding.controller)
                if (slot == captured) slot.reset();
        bindings[editor.capture->target].controller[editor.capture->slot] = *captured;
        editor.capture.reset();
        save_bindings();
    }

    if (editor.open) {
        // Repeated at each poll while the editor is open, so an input still down when it closes
        // does not act in the game.
        hold_over_gamepad();
        out.pressed = out.menu = 0;
    }
    step_rumble();
    return out;
}

void Controls::touch(const touch::Sample& sample) {
    for (size_t i = 0; i < 2; ++i)
        if (squared(sample.sticks[i]) <= kTouchHeldSquared) touched.stick_held[i] = false;
    // Zeroing the directions also resets their hysteresis: after release the stick must reach 0.55
    // again.
    if (touched.stick_held[0]) {
        touched.directions = {0, 0};
    } else {
        for (size_t a = 0; a < 2; ++a) touched.directions[a] = direction(sample.sticks[0][a], touched.directions[a]);
    }
    uint32_t mask = sample.buttons;
    if (touched.directions[0] < 0) mask |= kLeft;
    if (touched.directions[0] > 0) mask |= kRight;
    // A positive Y is up here, as in walking_buttons().
    if (touched.directions[1] < 0) mask |= kDown;
    if (touched.directions[1] > 0) mask |= kUp;

    // Released bits must leave the held-over set before current is formed. With held over 01 and a
    // mask going from 01 to 11, only 10 is new; after a sample without 01, pressing it again
    // counts.
    touched.held_over &= mask;
    const uint32_t current = mask & ~touched.held_over;
    const uint32_t newly = current & ~touched.mask;
    touched.latch |= newly;
    touched.menu_latch = uint16_t(touched.menu_latch | newly);
    touched.mask = mask;
    touched.current = current;
    touched.sticks = sample.sticks;
    // Kept apart from the mask because relative_mask() wants the touch buttons without the stick's
    // directions.
    touched.raw = sample.buttons;
}

void Controls::hold_over_gamepad() {
    hold_over(pad.full);
    hold_over(pad.buttons);
    hold_over(pad.menu);
    pad.right_stick_click = false;
    // A centred stick is not held over, so its next push counts at once.
    for (size_t s = 0; s < 2; ++s)
        if (moved(pad.axes[2 * s], pad.axes[2 * s + 1])) pad.stick_held[s] = true;
}

void Controls::clear() {
    hold_over_gamepad();
    touched.held_over |= touched.mask;
    touched.current = 0;
    touched.latch = 0;
    touched.menu_latch = 0;
    for (size_t i = 0; i < 2; ++i)
        if (squared(touched.sticks[i]) > kTouchRestSquared) touched.stick_held[i] = true;
    // Keys have no held-over set: they are forgotten, and key() takes the next down event as a new
    // press.
    held_keys.clear();
    key_latch = 0;
    stop_rumble();
}

uint32_t Controls::relative_mask() const {
    // The touch latch mixes buttons with stick directions, so its direction bits are removed; the
    // raw sample has no stick directions added to it.
    return live(pad.buttons) | pad.buttons.latch | (touched.raw & ~touched.held_over) |
           (touched.latch & ~kDirections) | key_latch | held_bits();
}

Walking Controls::walking_buttons(uint16_t dead_zone) {
    // Directions are stripped because bound sticks show up in the full mask; digital ones come
    // back through relative_mask().
    const uint32_t a = (live(pad.full) | pad.full.latch | touched.current | touched.latch) & kNoDirections;
    const uint32_t b = relative_mask();
    uint32_t mask = a | b;
    // The menu latch goes too, so that a press used for walking does not turn up later in
    // japanese_menu_buttons().
    pad.full.latch = 0;
    pad.buttons.latch = 0;
    pad.menu.latch = 0;
    touched.latch = 0;
    key_latch = 0;
    // A digital direction beats the stick and means full speed.
    if (b & kDirections) return {mask, 1.0f};

    // The stick gives direction and speed separately: (0.3, 0.4) has length 0.5 and unit vector
    // (0.6, 0.8), so right and up are set with magnitude 0.5. For (0.1, 0.5) the unit X is about
    // 0.2, which leaves up alone.
    const Vec2 v = bindings.movement_stick(sticks(), dead_zone);
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1]);
    Vec2 n{0, 0};
    // A zero or non-finite length leaves the vector at zero, so no direction bit is added and
    // nothing is divided by zero.
    if (length != 0 && std::isfinite(length)) n = {v[0] / length, v[1] / length};
    if (n[0] < -kDigitalDirection) mask |= kLeft;
    if (n[0] > kDigitalDirection) mask |= kRight;
    if (n[1] < -kDigitalDirection) mask |= kDown;
    if (n[1] > kDigitalDirection) mask |= kUp;
    return {mask, std::isnan(length) ? 1.0f : std::min(1.0f, length)};
}

// Unlike walking_buttons(), this keeps directions made by sticks as plain bits and gives no
// magnitude.
uint32_t Controls::buttons() {
    const uint32_t mask =
        touched.latch | touched.current | live(pad.full) | pad.full.latch | key_latch | held_bits();
    pad.menu.latch = 0;
    touched.latch = 0;
    pad.full.latch = 0;
    key_latch = 0;
    return mask;
}

uint32_t Controls::relative_buttons() {
    // Taken before the latches are cleared, since relative_mask() reads them.
    const uint32_t mask = relative_mask();
    pad.menu.latch = 0;
    pad.full.latch = 0;
    touched.latch = 0;
    pad.buttons.latch = 0;
    key_latch = 0;
    return mask;
}

std::array<Vec2, 2> Controls::sticks() const {
    std::array<Vec2, 2> out{};
    // Also stops stick movement in walking_buttons() while bindings are edited.
    if (editor.open) return out;
    for (size_t s = 0; s < 2; ++s) {
        // Chosen for each stick on its own: the left can come from touch while the right comes
        // from the gamepad. A touch stick that is centred or held over gives way to the gamepad.
        if (!touched.stick_held[s] && squared(touched.sticks[s]) != 0)
            out[s] = touched.sticks[s];
        else if (!pad.stick_held[s])
            out[s] = {pad.axes[2 * s], pad.axes[2 * s + 1]};
    }
    return out;
}

bool Controls::bandage() const {
    // Reads the latches without clearing them, so it must run before the mask reader of the same
    // update, or a short tap is missed.
    const uint32_t bits = live(pad.full) | pad.full.latch | key_latch | touched.current | touched.latch;
    return (bits & kBandage) || (held_bits() & kBandage);
}

std::string Controls::bandage_label() const {
    const bindings::Binding& b = bindings[Target::Bandage];
    // Pad inputs are named only while a gamepad is active; if none is bound, the first bound key
    // is named instead.
    if (active)
        for (const auto& slot : b.controller)
            if (slot) return slot->label();
    for (const auto& slot : b.keys)
        if (slot) return editor::key_label(*slot);
    return "F1 \u2192 Bleeding";
}

uint16_t Controls::japanese_menu_buttons(bool circle_confirms) {
    auto mask = uint16_t(live(pad.menu) | pad.menu.latch | touched.current | touched.latch | key_latch |
                         held_bits());
    pad.menu.latch = 0;
    pad.full.latch = 0;
    pad.buttons.latch = 0;
    touched.latch = 0;
    key_latch = 0;
    if (!circle_confirms) {
        // Both states are read before either bit is cleared, so with both down both stay set. With
        // only cross down the result has circle instead.
        const bool circle = mask & kCircle;
        const bool cross = mask & kCross;
        mask = uint16_t(mask & ~(kCircle | kCross));
        if (circle) mask = uint16_t(mask | kCross);
        if (cross) mask = uint16_t(mask | kCircle);
    }
    return mask;
}

std::optional<MenuInput> Controls::key_command(Key key, bool in_game, bool paused) const {
    if (key == Key::Escape) return command(Command::Back);
    if (key == Key::F5) return command(Command::Retry);
    // The fixed keys apply outside a game only; inside one, the arrows and the others mean what
    // they are bound to.
    if (!in_game)
        if (auto fixed = fixed_key_command(key)) return fixed;
    const uint32_t bit = bindings.key(key);
    if (!in_game) return menu_command(bit, kCircle, kCross);
    // Start toggles the pause in either state. While the game runs, the other bound keys are game
    // input and give no command.
    if (bit & kStart) return pause();
    if (!paused) return std::nullopt;
    if (bit & kCircle) return command(Command::Back);
    if (bit & kSquare) return command(Command::Retry);
    if (bit & kCross) return pause();
    return std::nullopt;
}

std::optional<MenuInput> gamepad_command(uint16_t menu, bool in_game, bool paused, bool circle_confirms) {
    // Circle and cross trade places with the confirm setting: paused with circle confirming, cross
    // gives Back and circle resumes.
    const uint32_t back = circle_confirms ? kCross : kCircle;
    const uint32_t confirm = (circle_confirms ? kCircle : kCross) | kStart;
    if (!in_game) return menu_command(menu, back, confirm);
    // Start skips this block and reaches the toggle below, so it wins over back when both arrive
    // in one poll.
    if (paused && !(menu & kStart)) {
        if (menu & back) return command(Command::Back);
        if (menu & kSquare) return command(Command::Retry);
        if (menu & confirm) return pause();
        return std::nullopt;
    }
    if (menu & kStart) return pause();
    return std::nullopt;
}

std::optional<MenuInput> keyboard_command(Key key) {
    if (key == Key::Escape) return command(Command::Back);
    if (key == Key::F5) return command(Command::Retry);
    return fixed_key_command(key);
}

void Controls::editor_key(Key key) {
    if (key == Key::Escape) {
        // With a capture waiting, Escape only cancels it, whichever device it waits for; another
        // Escape closes the editor.
        if (!editor.open || !editor.capture)
            close_editor();
        else
            editor.capture.reset();
        return;
    }
    if (!editor.capture || editor.capture->device != Device::Keyboard) return;
    // The capture stays open after a refusal, so the user can press another key straight away.
    if (bindings::reserved(key)) {
        editor.message = kReservedMessage;
        return;
    }
    // As for gamepad captures, the key leaves its former slots before it is assigned, and so
    // drives one target.
    for (auto& binding : bindings.targets)
        for (auto& slot : binding.keys)
            if (slot == key) slot.reset();
    bindings[editor.capture->target].keys[editor.capture->slot] = key;
    editor.capture.reset();
    save_bindings();
}

void Controls::save_bindings() {
    // The latches hold bits found under the old bindings and must not outlive them.
    clear();
    if (library && active) {
        const auto pressed = [&](Button b) { return library->pressed(*active, b); };
        // An input that is down may now stand for another bit. Without this, the next advance()
        // would report that bit as a fresh press.
        pad.full.current = pad.full.held_over = bound_bits(bindings, bindings::kTargets, pad.directions, pressed);
        pad.buttons.current = pad.buttons.held_over = button_bits(bindings, pressed);
        // The menu layout does not depend on the bindings, so the known level still holds.
        pad.menu.held_over = pad.menu.current;
    }
    // The new bindings are already in force and stay so for the session, even when they cannot be
    // written.
    if (!path) {
        editor.message = kNoStorage;
        return;
    }
    const std::string text = bindings.to_text();
    const auto written = storage::atomic_write(
        *path, morvek_assets::ByteSpan(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    editor.message = written.ok() ? std::string(kSaved) : kNotSaved + written.error();
}

void Controls::show_bindings(ImGuiContext& context) { show_editor(context, false); }

void Controls::show_morvek2_bindings(ImGuiContext& context) { show_editor(context, true); }

void Controls::show_editor(ImGuiContext& context, bool second_game) {
    if (!editor.open) return;
    // Copied first, because showing the editor can start, move or end a capture.
    const auto before = editor.capture;
    if (editor.show(context, bindings, second_game)) save_bindings();
    // Any such change holds over what is down, so that the input that started a capture is not
    // itself captured.
    if (editor.capture != before || !editor.open) clear();
}

void Controls::close_editor() {
    editor.open = false;
    // A capture left waiting would otherwise be there when the editor opens again.
    editor.capture.reset();
    clear();
}

nlohmann::json Controls::diagnostic_settings() const {
    nlohmann::json details = nlohmann::json::array();
    nlohmann::json names = nlohmann::json::array();
    if (library)
        for (gamepad::Id id : library->connected()) {
            const gamepad::Details d = library->details(id);
            nlohmann::json pad_details = {
                {"active", active == id},
                {"mapping", d.mapping},
                {"name", d.name},
                {"power", d.power},
                {"product_id", d.product_id ? nlohmann::json(*d.product_id) : nlohmann::json(nullptr)},
                {"vendor_id", d.vendor_id ? nlohmann::json(*d.vendor_id) : nlohmann::json(nullptr)},
                {"vibration_supported", d.vibration_supported},
            };
            details.push_back(std::move(pad_details));
            names.push_back(d.name);
        }
    // The bindings' text is parsed again so that it nests as an object instead of a quoted string.
    return {
        {"bindings", nlohmann::json::parse(bindings.to_text())},
        {"controller_backend_available", library.has_value()},
        {"controller_details", std::move(details)},
        {"controllers", std::move(names)},
        {"vibration_error", rumble.vibration_error ? nlohmann::json(*rumble.vibration_error) : nlohmann::json()},
    };
}

// Rumble ---------------------------------------------------------------------

void Controls::stop_rumble() {
    // Comes before the early return, so the motor values are forgotten even when no effect runs.
    rumble.native.reset();
    if (!rumble.effect) return;
    // Sent to the gamepad that plays the effect, which need not be the active one. The result is
    // ignored, as that gamepad may be gone.
    if (library) (void)library->rumble(rumble.effect->gamepad, 0, 0, 0);
    rumble.effect.reset();
}

void Controls::feedback(const morvek_core::game::Game& game, bool allowed,
                        const settings::vibration::Vibration& vibration) {
    if (!allowed || vibration.overall == 0 || game.cinematic.active) {
        stop_rumble();
        return;
    }
    const auto& requests = game.effects.rumbles;
    // Searched from the back, so the player's newest request wins and those of other actors are
    // passed over.
    const auto last = std::find_if(requests.rbegin(), requests.rend(),
                                   [&](const morvek_core::effects::Rumble& r) { return r.actor == game.player; });
    if (last == requests.rend()) return;
    // Stops before the gain is known, so a request for an action with no gain still ends the
    // effect before it.
    stop_rumble();
    const float gain = vibration.gain(last->action);
    // Written this way round so that a NaN gain is refused too.
    if (!(gain > 0)) return;
    play_feedback(rumble::request(last->strength, last->pulse, last->fade, gain));
}

void Controls::native_feedback(const std::optional<rumble::MotorState>& motors, bool allowed,
                               const settings::vibration::Vibration& vibration) {
    uint16_t small = 0;
    uint16_t large = 0;
    if (allowed && motors && motors->cause) {
        const double gain = vibration.gain(*motors->cause);
        const auto scaled = [](double value) {
            // Gains that would pass the 16-bit range are capped, and negative or NaN values become
            // 0.
            return value > 0 ? uint16_t(std::min(std::round(value), 65535.0)) : uint16_t{0};
        };
        // The small motor is either off or full before the gain; the large one is a level, spread
        // by 257 so that 255 becomes 65535. A large value of 128 at gain 0.5 gives 16448.
        small = scaled((motors->small != 0 ? 65535.0 : 0.0) * gain);
        large = scaled(double(motors->large) * 257 * gain);
    }
    if (small == 0 && large == 0) {
        stop_rumble();
        return;
    }
    // Restarting the same effect each frame would only send the same values again. A change of
    // gamepad does restart it.
    if (rumble.effect && active && rumble.native == rumble::NativeMotors{*active, small, large}) return;
    stop_rumble();
    play_feedback(rumble::native(small, large));
    // Set after the start, since stop_rumble() clears it, and only if the effect was accepted; a
    // refused one is tried again next frame.
    if (rumble.effect) rumble.native = rumble::NativeMotors{rumble.effect->gamepad, small, large};
}

void Controls::play_feedback(const rumble::Effect& effect) {
    if (!library || !active || !library->has_rumble(*active)) return;
    rumble::Playing playing{effect, *active};
    const uint64_t now = clock();
    playing.started = now;
    // The effect is stored only once its first send succeeds, so step_rumble() never continues a
    // refused one.
    if (const morvek_assets::Status sent = send_rumble(playing, now); !sent.ok()) {
        std::cerr << "Controller vibration: " << sent.error() << "\n";
        rumble.vibration_error = sent.error();
        return;
    }
    rumble.effect = std::move(playing);
    rumble.vibration_error.reset();
}

morvek_assets::Status Controls::send_rumble(rumble::Playing& playing, uint64_t now) {
    // Guards the unsigned subtraction against a clock that reads earlier than the start.
    const uint64_t elapsed = now > playing.started ? now - playing.started : 0;
    const uint64_t tick = elapsed / rumble::kTickMs;
    const auto values = rumble::levels(playing.effect, tick);
    const auto change = rumble::next_change(playing.effect, tick);
    uint64_t ms = rumble::kLongestSend;
    // The time left until the levels next change. If a tick were 10 ms, 25 ms elapsed and a change
    // at tick 4 would give 40 - 25 = 15 ms. The change must lie after the elapsed time, or the
    // subtraction wraps.
    if (change) ms = std::min<uint64_t>(ms, *change * rumble::kTickMs - elapsed);
    // Marks a send that may run out while the levels still hold, which step_rumble() then renews.
    playing.open_ended = !change || ms == rumble::kLongestSend;
    playing.sent = values;
    playing.sent_at = now;
    // Set on the send made at or after the last tick; step_rumble() does nothing for the effect
    // from then on.
    playing.finished = !playing.effect.repeat && tick >= playing.effect.ticks;
    return library->rumble(playing.gamepad, values[0], values[1], uint32_t(ms));
}

void Controls::step_rumble() {
    if (!library || !rumble.effect || rumble.effect->finished) return;
    rumble::Playing& playing = *rumble.effect;
    const uint64_t now = clock();
    const uint64_t elapsed = now > playing.started ? now - playing.started : 0;
    const uint64_t tick = elapsed / rumble::kTickMs;
    const bool ended = !playing.effect.repeat && tick >= playing.effect.ticks;
    const bool renew = playing.open_ended && now - playing.sent_at >= rumble::kRenewMs;
    // Sends only for a change, a due renewal or the end. The end is sent even if the levels are
    // equal, so that the effect gets marked as finished.
    if (!ended && !renew && rumble::levels(playing.effect, tick) == playing.sent) return;
    if (const morvek_assets::Status sent = send_rumble(playing, now); !sent.ok()) {
        std::cerr << "Controller vibration: " << sent.error() << "\n";
        rumble.vibration_error = sent.error();
        // Dropping the effect keeps the refusal from being repeated and printed at each poll.
        rumble.effect.reset();
        rumble.native.reset();
    }
}

}  // namespace morvek_pc::controls
