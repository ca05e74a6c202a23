// One frame's result of an AI program step: a motion to start, a forced
// input to begin and the pad buttons to press.
#pragma once

#include <concepts>
#include <cstdint>
#include <optional>

#include "assets/result.h"
#include "core/morvek2/actor.h"
#include "core/morvek2/ai/steering.h"

namespace morvek_core::morvek2::ai::behavior {

struct Decision {
    std::optional<uint16_t> motion;
    std::optional<steering::ForcedInput> forced;
    uint16_t buttons = 0;

    bool operator==(const Decision&) const = default;
};

// Where the AI decision reports an actor's spoken cues and the motions it
// starts at once: `voice` queues an 8-bit voice identifier; `action` starts
// a motion code and answers whether it took effect.
template <class S>
concept Events = requires(S& sink, actor::Actor& actor, uint8_t voice, uint16_t motion) {
    { sink.voice(actor, voice) } -> std::same_as<void>;
    { sink.action(actor, motion) } -> std::same_as<morvek_assets::Result<bool>>;
};

}  // namespace morvek_core::morvek2::ai::behavior
