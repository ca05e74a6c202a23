// What the main game recorded about one update beside its state, kept with
// the update's rewind frame for playback with the recorded camera.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "assets/fields.h"
#include "core/game/navigation.h"
#include "core/game/sheathing.h"
#include "core/game/walking.h"
#include "pc/debug/camera.h"

namespace morvek_pc::rewind::recording {

// The second game's native session keeps its own update record, which comes
// with that session.
struct NativeInput {
    bool flag = false;

    MORVEK_FIELDS(flag)
    bool operator==(const NativeInput&) const = default;
};

struct Input {
    uint16_t pad = 0;
    bool actor_flag = false;  // the player's bandage request
    bool state_flag = false;  // the update started in the death hold
    morvek_core::game::navigation::Navigation navigation;
    std::optional<morvek_core::game::walking::State> walking;
    std::optional<morvek_core::game::sheathing::State> sheathing;
    std::optional<debug::camera::Camera> camera;
    std::optional<debug::camera::Subject> subject;
    std::optional<std::array<float, 3>> light;
    bool view_flag = false;
    std::optional<NativeInput> native;

    MORVEK_FIELDS(pad, actor_flag, state_flag, navigation, walking, sheathing, camera, subject, light, view_flag,
                  native)
    bool operator==(const Input&) const = default;
};

}  // namespace morvek_pc::rewind::recording
