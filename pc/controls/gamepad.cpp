/*
 * Opens game controllers through SDL and turns their queued events into the program's own. A
 * Library comes from create, which starts the SDL subsystem, and gives back its handles and that
 * subsystem when destroyed. Callers drain next until it returns nothing; on the way it opens
 * arriving pads, drops removed ones and records button states. The queries look a pad up by
 * instance id: pressed answers from the recorded states, while axes asks SDL directly. The map of
 * pads and the arrival order must always hold the same ids.
 */
#include "pc/controls/gamepad.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <utility>

#include "pc/controls/sdl_codes.h"

namespace morvek_pc::controls::gamepad {

using bindings::Button;
using bindings::StickAxis;

namespace {

// The joystick and game-controller block of SDL's event types; the window
// events never fall in it.
constexpr Uint32 kFirstEvent = SDL_JOYAXISMOTION;
// SDL numbers its event types in blocks, and the touch events begin at SDL_FINGERDOWN, so the
// range stops just short of them.
constexpr Uint32 kLastEvent = SDL_FINGERDOWN - 1;

// The two trigger axes give nothing here; next treats them as buttons.
std::optional<StickAxis> stick_axis(int axis) {
    switch (axis) {
        case SDL_CONTROLLER_AXIS_LEFTX: return StickAxis::LeftX;
        case SDL_CONTROLLER_AXIS_LEFTY: return StickAxis::LeftY;
        case SDL_CONTROLLER_AXIS_RIGHTX: return StickAxis::RightX;
        case SDL_CONTROLLER_AXIS_RIGHTY: return StickAxis::RightY;
        default: return std::nullopt;
    }
}

std::string power_name(SDL_JoystickPowerLevel level) {
    switch (level) {
        case SDL_JOYSTICK_POWER_EMPTY: return "Empty";
        case SDL_JOYSTICK_POWER_LOW: return "Low";
        case SDL_JOYSTICK_POWER_MEDIUM: return "Medium";
        case SDL_JOYSTICK_POWER_FULL: return "Full";
        case SDL_JOYSTICK_POWER_WIRED: return "Wired";
        case SDL_JOYSTICK_POWER_MAX: return "Max";
        default: return "Unknown";
    }
}

std::optional<uint16_t> id_or_none(Uint16 value) {
    if (value == 0) return std::nullopt;
    return value;
}

}  // namespace

float stick_value(int16_t raw, bool y_axis) {
    // The negative side reaches one step further than the positive: -32768 / 32767 is just under
    // -1 and is clamped. SDL counts down as positive, so a Y axis is negated and a stick pushed
    // fully up reads 1.
    const float v = std::clamp(float(raw) / float(SDL_JOYSTICK_AXIS_MAX), -1.0f, 1.0f);
    return y_axis ? -v : v;
}

// Raw 24576 is the first value above the press threshold of 0.75, and 21298 the first below the
// release threshold of 0.65 on the way down.
float trigger_value(int16_t raw) { return std::clamp(float(raw) / float(SDL_JOYSTICK_AXIS_MAX), 0.0f, 1.0f); }

morvek_assets::Result<Library> Library::create() {
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return morvek_assets::Error{SDL_GetError()};
    Library library;
    // Records that a matching SDL_QuitSubSystem is owed. Moving the library out hands this duty
    // on, so it is paid once.
    library.started_ = true;
    return library;
}

// Each member is exchanged for an empty value, so the source's destructor finds no handle to close
// and no subsystem to quit.
Library::Library(Library&& other) noexcept
    : started_(std::exchange(other.started_, false)),
      pads_(std::exchange(other.pads_, {})),
      order_(std::exchange(other.order_, {})),
      pending_(std::exchange(other.pending_, {})) {}

Library& Library::operator=(Library&& other) noexcept {
    if (this != &other) {
        // The pads held so far must be closed before the map is overwritten, or their handles
        // would be lost. SDL counts the starts of a subsystem, so quitting here does not end the
        // one that the other library started.
        close_all();
        started_ = std::exchange(other.started_, false);
        pads_ = std::exchange(other.pads_, {});
        order_ = std::exchange(other.order_, {});
        pending_ = std::exchange(other.pending_, {});
    }
    return *this;
}

Library::~Library() { close_all(); }

// Handles are closed while the subsystem is still running. Everything is left empty, so a second
// call does nothing.
void Library::close_all() {
    for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad.controller);
    pads_.clear();
    order_.clear();
    pending_.clear();
    if (started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    started_ = false;
}

// Takes a device index, which is valid only for opening; the pad is stored under its instance id.
// A controller that fails to open is skipped without an event.
void Library::open(int device_index) {
    SDL_GameController* controller = SDL_GameControllerOpen(device_index);
    if (!controller) return;
    const Id id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
    if (pads_.count(id)) {
        // Announced twice (present at start and added): one handle each time.
        SDL_GameControllerClose(controller);
        return;
    }
    Pad pad{controller, {}};
    // Starts from the buttons' present state, so one already held on arrival reads as pressed
    // though no event announced it. Triggers are axes in SDL and are first judged at their next
    // motion.
    for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b)
        pad.buttons[size_t(button_of_sdl(b))] = SDL_GameControllerGetButton(controller, SDL_GameControllerButton(b));
    // SDL buttons without a counterpart may have written to this entry, and it must never read as
    // pressed.
    pad.buttons[size_t(Button::Unknown)] = false;
    pads_[id] = pad;
    order_.push_back(id);
}

std::optional<Event> Library::next() {
    // Holds at most one event: a trigger's press or release is queued just as its change is
    // returned, and the next call delivers it before reading SDL's queue.
    if (!pending_.empty()) {
        Event e = pending_.front();
        pending_.erase(pending_.begin());
        return e;
    }
    SDL_Event e;
    // Takes one event at a time from the chosen range and leaves other types queued.
    // SDL_PeepEvents does not pump, so new input shows up only once something else has pumped
    // events.
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, kFirstEvent, kLastEvent) > 0) {
        switch (e.type) {
            case SDL_CONTROLLERDEVICEADDED: open(e.cdevice.which); break;
            case SDL_CONTROLLERDEVICEREMOVED: {
                // For a removal SDL gives the instance id here, but for an arrival the device
                // index.
                const Id id = e.cdevice.which;
                const auto pad = pads_.find(id);
                if (pad == pads_.end()) break;
                SDL_GameControllerClose(pad->second.controller);
                pads_.erase(pad);
                order_.erase(std::remove(order_.begin(), order_.end(), id), order_.end());
                // Buttons still held get no Released event, so the receiver has to let go of them
                // itself; pressed now returns false for this id.
                return Event{id, Event::Kind::Disconnected};
            }
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP: {
                const Id id = e.cbutton.which;
                const auto pad = pads_.find(id);
                if (pad == pads_.end()) break;
                const bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
                const Button button = button_of_sdl(e.cbutton.button);
                // An unknown button is still reported, but its state is not stored.
                if (button != Button::Unknown) pad->second.buttons[size_t(button)] = down;
                return Event{id, down ? Event::Kind::Pressed : Event::Kind::Released, button, StickAxis::LeftX,
                             down ? 1.0f : 0.0f};
            }
            case SDL_CONTROLLERAXISMOTION: {
                const Id id = e.caxis.which;
                const auto pad = pads_.find(id);
                if (pad == pads_.end()) break;
                if (const auto axis = stick_axis(e.caxis.axis)) {
                    const bool y = *axis == StickAxis::LeftY || *axis == StickAxis::RightY;
                    return Event{id, Event::Kind::Axis, Button::Unknown, *axis, stick_value(e.caxis.value, y)};
                }
                const bool left = e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT;
                if (!left && e.caxis.axis != SDL_CONTROLLER_AXIS_TRIGGERRIGHT) break;
                const Button button = left ? Button::LeftTrigger2 : Button::RightTrigger2;
                const float value = trigger_value(e.caxis.value);
                // The gap between the thresholds stops a trigger resting near one from flickering.
                // Rising to 0.70 does nothing, 0.76 presses, falling back to 0.70 keeps it held
                // and 0.64 releases it.
                bool& held = pad->second.buttons[size_t(button)];
                if (!held && value > kTriggerPress) {
                    held = true;
                    pending_.push_back(Event{id, Event::Kind::Pressed, button, StickAxis::LeftX, value});
                } else if (held && value < kTriggerRelease) {
                    held = false;
                    pending_.push_back(Event{id, Event::Kind::Released, button, StickAxis::LeftX, value});
                }
                return Event{id, Event::Kind::Changed, button, StickAxis::LeftX, value};
            }
            default: break;  // joystick-level events, remapping, touchpads, sensors
        }
    }
    return std::nullopt;
}

std::array<float, 4> Library::axes(Id id) const {
    const auto pad = pads_.find(id);
    if (pad == pads_.end()) return {};
    SDL_GameController* c = pad->second.controller;
    return {stick_value(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX), false),
            stick_value(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY), true),
            stick_value(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTX), false),
            stick_value(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTY), true)};
}

bool Library::pressed(Id id, Button button) const {
    const auto pad = pads_.find(id);
    // The range check comes before the array access, so an out-of-range code reads as not pressed.
    const auto code = size_t(button);
    return pad != pads_.end() && code < bindings::kButtons && pad->second.buttons[code];
}

std::string Library::name(Id id) const {
    const auto pad = pads_.find(id);
    if (pad == pads_.end()) return {};
    const char* name = SDL_GameControllerName(pad->second.controller);
    // SDL may return null for a controller without a name, and a std::string must not be built
    // from null.
    return name ? name : "";
}

std::vector<Id> Library::connected() const { return order_; }

Details Library::details(Id id) const {
    Details d;
    const auto pad = pads_.find(id);
    if (pad == pads_.end()) return d;
    SDL_GameController* c = pad->second.controller;
    d.name = name(id);
    // SDL allocates this string, so it is freed here; only whether there is one matters.
    char* mapping = SDL_GameControllerMapping(c);
    d.mapping = mapping ? "SdlMappings" : "None";
    SDL_free(mapping);
    d.power = power_name(SDL_JoystickCurrentPowerLevel(SDL_GameControllerGetJoystick(c)));
    d.vendor_id = id_or_none(SDL_GameControllerGetVendor(c));
    d.product_id = id_or_none(SDL_GameControllerGetProduct(c));
    d.vibration_supported = SDL_GameControllerHasRumble(c) == SDL_TRUE;
    return d;
}

bool Library::has_rumble(Id id) const {
    const auto pad = pads_.find(id);
    return pad != pads_.end() && SDL_GameControllerHasRumble(pad->second.controller) == SDL_TRUE;
}

// Strengths run from 0 to 65535, and zero for both stops the motors.
morvek_assets::Status Library::rumble(Id id, uint16_t strong, uint16_t weak, uint32_t ms) {
    const auto pad = pads_.find(id);
    if (pad == pads_.end()) return morvek_assets::fail("Controller disconnected");
    if (SDL_GameControllerRumble(pad->second.controller, strong, weak, ms) != 0)
        return morvek_assets::fail(std::string(SDL_GetError()));
    return {};
}

}  // namespace morvek_pc::controls::gamepad
