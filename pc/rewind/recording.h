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
#include "core/morvek2/world/controls/walking.h"
#include "pc/debug/camera.h"
#include "pc/navigation/navigation.h"

namespace morvek_pc::rewind::recording {

// The second game's block: what the native session's update was given and
// in which walking and sheathing state it started. Outside gameplay the
// three optional members are absent.
struct NativeInput {
    std::optional<::morvek_pc::navigation::NativeInput> navigation;
    std::optional<morvek_core::morvek2::world::controls::walking::Walking> walking;
    std::optional<morvek_core::game::sheathing::Settings> sheathing;  // the focus actor's
    uint8_t sheathing_state = 0;
    bool flag = false;  // built at the frame because nothing was observed

    MORVEK_FIELDS(navigation, walking, sheathing, sheathing_state, flag)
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
    std::optional<std::array<float, 3>> light;  // the movable light; the second game's tools' focus point
    uint8_t view_mode = 0;  // the tools' view mode, carried as it comes
    std::optional<NativeInput> native;

    MORVEK_FIELDS(pad, actor_flag, state_flag, navigation, walking, sheathing, camera, subject, light, view_mode,
                  native)
    bool operator==(const Input&) const = default;
};

}  // namespace morvek_pc::rewind::recording
