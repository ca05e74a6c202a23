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

// Any `Events` sink, borrowed for one call.
class EventSink {
public:
    template <Events S>
        requires(!std::same_as<S, EventSink>)
    EventSink(S& sink)
        : sink_(&sink),
          voice_([](void* s, actor::Actor& a, uint8_t v) { static_cast<S*>(s)->voice(a, v); }),
          action_([](void* s, actor::Actor& a, uint16_t m) { return static_cast<S*>(s)->action(a, m); }) {}

    void voice(actor::Actor& actor, uint8_t voice) const { voice_(sink_, actor, voice); }
    morvek_assets::Result<bool> action(actor::Actor& actor, uint16_t motion) const {
        return action_(sink_, actor, motion);
    }

private:
    void* sink_;
    void (*voice_)(void*, actor::Actor&, uint8_t);
    morvek_assets::Result<bool> (*action_)(void*, actor::Actor&, uint16_t);
};

}  // namespace morvek_core::morvek2::ai::behavior
