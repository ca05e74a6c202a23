// An SDL virtual game controller: the real SDL library with a device of
// our own, opened by the controls as any game controller would be (name,
// mapping, axes, buttons). SDL sees no real device beside it: HIDAPI is off.
//
//     morvek_test::VirtualPad pad("Virtual pad");
//     pad.press(SDL_CONTROLLER_BUTTON_A);
//     pad.move(SDL_CONTROLLER_AXIS_LEFTX, 0.8f);
//     controls.poll(true);
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace morvek_test {

// The motors of a pad made with it: every (low, high) SDL hands the
// controller, at the time `clock` reads. SDL passes on changes only.
struct RumbleRecorder {
    struct Sent {
        uint64_t ms = 0;
        uint16_t low = 0;   // the strong motor
        uint16_t high = 0;  // the weak motor
        bool operator==(const Sent&) const = default;
    };
    std::function<uint64_t()> clock = [] { return uint64_t{0}; };
    std::vector<Sent> sent;
    bool fail = false;  // refuse with "Motor refused"
};

class VirtualPad {
public:
    // SDL names a controller after the first mapping made for its vendor and
    // product, so each pad gets a product of its own unless one is given.
    // The controls see it at their next poll; input made before that poll
    // sends nothing. A pad without a recorder has no rumble.
    explicit VirtualPad(std::string name = "Virtual pad", uint16_t vendor = 0x1234,
                        std::optional<uint16_t> product = std::nullopt, RumbleRecorder* rumble = nullptr);
    ~VirtualPad();
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;

    bool attached() const { return joystick_ != nullptr; }
    SDL_JoystickID instance_id() const { return id_; }

    // Each change is sent at once (SDL_GameControllerUpdate), so that the
    // next poll finds its events in SDL's queue.
    void press(SDL_GameControllerButton button);
    void release(SDL_GameControllerButton button);
    // A stick axis in -1..1 as the player reads it (Y positive up), a
    // trigger in 0..1.
    void move(SDL_GameControllerAxis axis, float value);
    // The raw joystick value of an axis (-32768..32767), unconverted.
    void move_raw(SDL_GameControllerAxis axis, int16_t raw);
    void detach();

private:
    std::string name_;
    SDL_Joystick* joystick_ = nullptr;
    SDL_JoystickID id_ = -1;
};

}  // namespace morvek_test
