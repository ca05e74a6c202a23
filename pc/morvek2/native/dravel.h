// A main-game stage hosted in a native second-game session: the director
// that runs its cinematics and the cinematic audio of the stage (the main
// game's bank and music).
//
// Not built yet: the cinematic audio holds nothing; it is made empty and
// its step does nothing.
#pragma once

#include <cstdint>
#include <optional>

#include "assets/fields.h"
#include "assets/result.h"
#include "core/math/vector.h"
#include "core/morvek2/world/dravel.h"
#include "pc/morvek2/native/dravel/state.h"

namespace morvek_core::game {
struct Game;
}
namespace morvek_pc::audio::output {
class Output;
}

namespace morvek_pc::morvek2::native::dravel {

struct Source;

// Where the cinematic sounds are heard from: a position and a facing.
struct Hearing {
    morvek_core::math::Vector3<int32_t> position{};
    uint16_t angle = 0;

    bool operator==(const Hearing&) const = default;
};

struct Audio {
    MORVEK_NO_FIELDS()
    bool operator==(const Audio&) const = default;

    // The stage's bank, music catalog and music loader for `game`.
    static morvek_assets::Result<Audio> create(const Source& source, const morvek_core::game::Game& game);
    // The cinematic sounds and music of one director update.
    morvek_assets::Status step(const morvek_core::morvek2::world::dravel::Director& director,
                               const std::optional<Hearing>& listener);
    // Brings the stage's music in step with the output: silenced, or
    // restarted when forced.
    void synchronize(::morvek_pc::audio::output::Output* output, bool silence, bool force);
};

struct Scene {
    morvek_core::morvek2::world::dravel::Director director;
    Audio audio;

    MORVEK_FIELDS(director, audio)
    bool operator==(const Scene&) const = default;

    // The borrowed director state: the director by reference, the stream's
    // track and ticks copied (dravel/state.cpp).
    Borrowed snapshot() const;
};

}  // namespace morvek_pc::morvek2::native::dravel
