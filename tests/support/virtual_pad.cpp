/*
 * Plugs a virtual game controller into SDL and plays a test's input through it. The constructor
 * attaches and opens the device; press, release and the moves then set its state through that
 * handle and update SDL at once, so the new state can be read on return. A null handle, after a
 * failed set-up or a detach, turns them into no-ops.
 */
#include "tests/support/virtual_pad.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace morvek_test {

namespace {

bool trigger(SDL_GameControllerAxis axis) {
    return axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT || axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
}

// Device indices shift as devices come and go, so the current one is looked up by the lasting
// instance id; -1 once it is gone.
int device_index(SDL_JoystickID id) {
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_JoystickGetDeviceInstanceID(i) == id) return i;
    return -1;
}

// Records the request before the refusal, so `sent` holds failed attempts too. SDL_SetError
// returns -1, which SDL takes as failure.
int SDLCALL record_rumble(void* user, Uint16 low, Uint16 high) {
    auto* recorder = static_cast<RumbleRecorder*>(user);
    recorder->sent.push_back({recorder->clock(), low, high});
    if (recorder->fail) return SDL_SetError("Motor refused");
    return 0;
}

}  // namespace

VirtualPad::VirtualPad(std::string name, uint16_t vendor, std::optional<uint16_t> product, RumbleRecorder* rumble)
    : name_(std::move(name)) {
    static uint16_t next_product = 0x7000;
    SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI, "0");
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
        ADD_FAILURE() << "SDL joystick subsystem: " << SDL_GetError();
        return;
    }
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.vendor_id = vendor;
    // Pads without a given product get successive ids: 0x7000, then 0x7001.
    desc.product_id = product ? *product : next_product++;
    desc.name = name_.c_str();
    if (rumble) {
        // SDL keeps this bare pointer, so the recorder must outlive the attached pad.
        desc.userdata = rumble;
        desc.Rumble = record_rumble;
    }
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index < 0) {
        ADD_FAILURE() << "SDL_JoystickAttachVirtualEx: " << SDL_GetError();
        return;
    }
    joystick_ = SDL_JoystickOpen(index);
    if (!joystick_) {
        ADD_FAILURE() << "SDL_JoystickOpen: " << SDL_GetError();
        SDL_JoystickDetachVirtual(index);
        return;
    }
    id_ = SDL_JoystickInstanceID(joystick_);
    // A virtual axis starts at 0, which SDL maps to a half-pressed trigger.
    move(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0);
    move(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0);
}

VirtualPad::~VirtualPad() {
    detach();
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

void VirtualPad::press(SDL_GameControllerButton button) {
    if (!joystick_) return;
    SDL_JoystickSetVirtualButton(joystick_, button, SDL_PRESSED);
    SDL_GameControllerUpdate();
}

void VirtualPad::release(SDL_GameControllerButton button) {
    if (!joystick_) return;
    SDL_JoystickSetVirtualButton(joystick_, button, SDL_RELEASED);
    SDL_GameControllerUpdate();
}

// Triggers take 0 to 1, sticks -1 to 1 with up positive, the reverse of SDL's y axes. Trigger 0
// gives -32768 and 1 gives 32767; LEFTY at 1 gives -32767.
void VirtualPad::move(SDL_GameControllerAxis axis, float value) {
    double raw = 0;
    if (trigger(axis)) {
        // The mapping spreads the whole joystick range over the trigger.
        raw = -32768.0 + std::clamp(double(value), 0.0, 1.0) * 65535.0;
    } else {
        raw = std::clamp(double(value), -1.0, 1.0) * 32767.0;
        if (axis == SDL_CONTROLLER_AXIS_LEFTY || axis == SDL_CONTROLLER_AXIS_RIGHTY) raw = -raw;
    }
    move_raw(axis, int16_t(std::lround(raw)));
}

void VirtualPad::move_raw(SDL_GameControllerAxis axis, int16_t raw) {
    if (!joystick_) return;
    SDL_JoystickSetVirtualAxis(joystick_, axis, raw);
    SDL_GameControllerUpdate();
}

// Clearing the handle makes a second call harmless, as when the destructor follows an explicit
// detach.
void VirtualPad::detach() {
    if (!joystick_) return;
    SDL_JoystickClose(joystick_);
    joystick_ = nullptr;
    const int index = device_index(id_);
    if (index >= 0) SDL_JoystickDetachVirtual(index);
}

}  // namespace morvek_test
