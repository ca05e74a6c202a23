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
#include <optional>
#include <string>

namespace morvek_test {

class VirtualPad {
public:
    // SDL names a controller after the first mapping made for its vendor and
    // product, so each pad gets a product of its own unless one is given.
    // The controls see it at their next poll; input made before that poll
    // sends nothing.
    explicit VirtualPad(std::string name = "Virtual pad", uint16_t vendor = 0x1234,
                        std::optional<uint16_t> product = std::nullopt);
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
