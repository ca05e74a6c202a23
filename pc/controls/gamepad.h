// The gamepads, over SDL2's game controllers: the subsystem started once,
// every controller opened as it arrives, and the joystick and controller
// events of SDL's queue (which the shell's event pump leaves there) turned
// into button and axis events in the bindings' vocabulary. Sticks read
// -1..1 with positive Y up; the analogue triggers are the buttons
// LeftTrigger2 and RightTrigger2, pressed above 0.75 and released below 0.65.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "assets/result.h"
#include "pc/controls/bindings.h"

struct _SDL_GameController;

namespace morvek_pc::controls::gamepad {

// A controller's joystick instance id: unique for the life of the process.
using Id = int32_t;

inline constexpr float kTriggerPress = 0.75f;
inline constexpr float kTriggerRelease = 0.65f;

struct Event {
    enum class Kind : uint8_t { Pressed, Released, Changed, Axis, Disconnected };
    Id id = 0;
    Kind kind = Kind::Pressed;
    bindings::Button button = bindings::Button::Unknown;  // Pressed, Released, Changed
    bindings::StickAxis axis = bindings::StickAxis::LeftX;  // Axis
    float value = 0;  // Changed: 0..1; Axis: -1..1
    bool operator==(const Event&) const = default;
};

// What the controller report tells of one controller.
struct Details {
    std::string name;
    std::string mapping;  // "SdlMappings" or "None"
    std::string power;    // "Unknown", "Empty", "Low", "Medium", "Full", "Wired", "Max"
    std::optional<uint16_t> vendor_id;   // none when SDL reports 0
    std::optional<uint16_t> product_id;  // none when SDL reports 0
    bool vibration_supported = false;
};

class Library {
public:
    // SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER); SDL's text on failure.
    static morvek_assets::Result<Library> create();
    Library(Library&& other) noexcept;
    Library& operator=(Library&& other) noexcept;
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
    ~Library();

    // The next event of SDL's queue, in order; device arrivals are opened
    // on the way and remapping events skipped. Nothing when the queue holds
    // no joystick or controller event.
    std::optional<Event> next();

    // The stick axes LeftX, LeftY, RightX, RightY now; a missing or
    // disconnected controller reads 0.
    std::array<float, 4> axes(Id id) const;
    // A button as the events drained so far left it (so a press and release
    // within one poll are both seen), the triggers by their thresholds.
    bool pressed(Id id, bindings::Button button) const;
    std::string name(Id id) const;
    // The connected controllers, in the order they arrived.
    std::vector<Id> connected() const;
    Details details(Id id) const;
    // Whether a connected controller has motors to drive.
    bool has_rumble(Id id) const;
    // Both motors (the strong, low-frequency one and the weak one) for
    // `ms` milliseconds, replacing what they did; SDL's text on failure.
    morvek_assets::Status rumble(Id id, uint16_t strong, uint16_t weak, uint32_t ms);

private:
    struct Pad {
        _SDL_GameController* controller = nullptr;
        std::array<bool, bindings::kButtons> buttons{};  // by code; the triggers by threshold
    };
    Library() = default;
    void open(int device_index);
    void close_all();

    bool started_ = false;
    std::map<Id, Pad> pads_;
    std::vector<Id> order_;
    std::vector<Event> pending_;  // a trigger's press or release after its change
};

// An SDL stick axis value (-32768..32767) as -1..1, clamped, Y up.
float stick_value(int16_t raw, bool y_axis);
// An SDL trigger axis value (0..32767) as 0..1.
float trigger_value(int16_t raw);

}  // namespace morvek_pc::controls::gamepad
