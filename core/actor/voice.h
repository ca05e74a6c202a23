// The one builder of voice requests.
#pragma once

#include <cstdint>

#include "assets/result.h"

namespace morvek_core::camera {
struct Camera;
}
namespace morvek_core::ai {
struct Intelligence;
}

namespace morvek_core::actor {

struct Actor;

// Queues the speaker's voice as the listener (the player) hears it; "Actor
// no longer exists" when either is missing.
morvek_assets::Status queue_voice(const Actor* speaker, const Actor* listener, const camera::Camera& camera,
                                  int16_t number, ai::Intelligence& intelligence);

}  // namespace morvek_core::actor
