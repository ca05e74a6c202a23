// The guards' alert after a noise an item makes.
#pragma once

#include "core/ai/intelligence.h"

namespace morvek_core::items {

// None while the guards ignore the player, else 600 on Hard and 300 below.
inline void raise_alert(ai::Intelligence& intelligence) {
    const bool hard = intelligence.difficulty == ai::Difficulty::Hard;
    intelligence.alert = intelligence.ignore_player ? 0 : hard ? 600 : 300;
}

}  // namespace morvek_core::items
