// The AI's frame for one actor of the World (core/morvek2/world/decide.h),
// over the caller's event sink.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/morvek2/ai/decision.h"
#include "core/morvek2/world/decide.h"
#include "core/morvek2/world/world.h"

namespace morvek_core::morvek2::world {

template <class Voices>
Result<uint16_t> World::decide_actor(size_t index, uint32_t input, const assets::Assets& assets, Voices& voices) {
    static_assert(ai::behavior::Events<Voices>);
    return decide::run(*this, index, input, assets, ai::behavior::EventSink(voices));
}

}  // namespace morvek_core::morvek2::world
