// A main-game stage hosted in a native second-game session: the director
// that runs its cinematics and the stage's own audio (the main game's bank,
// its music catalog and the streamed music the director asks for).
//
// The music follows the director's ticks, never the wall clock: a track
// plays from the tick it was asked for, so after silence, a rewind or a
// save state it is sought to (current tick - start tick) / 30 seconds.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "assets/audio/bank.h"
#include "assets/audio/catalog.h"
#include "assets/audio/stream.h"
#include "assets/fields.h"
#include "assets/result.h"
#include "core/audio.h"
#include "core/math/vector.h"
#include "core/morvek2/world/dravel.h"
#include "pc/audio/loader.h"
#include "pc/morvek2/native/dravel/state.h"

namespace morvek_core::game {
struct Game;
}
namespace morvek_pc::audio::output {
class Output;
}

namespace morvek_pc::morvek2::native::dravel {

struct Source;

using Bank = morvek_assets::audio::bank::Bank;
using Catalog = morvek_assets::audio::catalog::Catalog;
using Clip = morvek_assets::audio::stream::Clip;

// Where the cinematic sounds are heard from: a position and a facing.
struct Hearing {
    morvek_core::math::Vector3<int32_t> position{};
    uint16_t angle = 0;

    bool operator==(const Hearing&) const = default;
};

// One main-game sound of an update with the bank that plays it.
struct Sourced {
    morvek_core::audio::Sound sound;
    std::shared_ptr<const Bank> bank;

    bool operator==(const Sourced&) const = default;
};
using Sounds = std::vector<Sourced>;

struct Audio {
    Catalog catalog{{}, {}, {}, {}, {}, {}};
    // Shared by the copies of a session: one worker per opened stage.
    std::shared_ptr<::morvek_pc::audio::loader::Loader> loader;
    std::shared_ptr<const Bank> bank;
    Sounds pending;  // of the latest update, taken by the campaign step
    std::optional<Track> track;  // what the director asked for last
    std::shared_ptr<const Clip> clip;  // `track` decoded, once the loader delivered it
    uint64_t started = 0;  // director tick at which `track` started
    uint64_t tick = 0;     // director tick of the latest step
    bool dirty = false;    // the output must be told about the music again

    // Not state of its own: the director state keeps the track and ticks.
    MORVEK_NO_FIELDS()
    // By what plays; the catalog and loader follow from the source.
    bool operator==(const Audio& other) const;

    // The stage's bank, music catalog and music loader for `game`.
    static morvek_assets::Result<Audio> create(const Source& source, const morvek_core::game::Game& game);
    // The cinematic sounds and music of one director update.
    morvek_assets::Status step(const morvek_core::morvek2::world::dravel::Director& director,
                               const std::optional<Hearing>& listener);
    // The loader's answer taken; the output (when there is one) told about
    // the music when `force` or something changed, silenced with `silence`.
    // Never blocks.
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
