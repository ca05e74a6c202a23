// The persistent form of a hosted main-game stage: its director and where
// the stage's music or ambience stream had got to. Saving borrows the live
// director; reading owns one. Both forms share one field list, so both
// write the same bytes.
#pragma once

#include <cstdint>
#include <optional>

#include "assets/audio/stream.h"
#include "assets/bytes.h"
#include "assets/fields.h"
#include "assets/result.h"
#include "core/morvek2/world/dravel.h"

namespace morvek_assets::checkpoint {
class Capture;
}

namespace morvek_pc::morvek2::native::dravel {

using Director = morvek_core::morvek2::world::dravel::Director;
using Track = morvek_assets::audio::stream::Track;

struct Scene;
struct Source;

// The stream's playback position in seconds: (tick - started) / 30, 0 while
// the tick is still below its start.
double track_position(uint64_t started, uint64_t tick);

// `D` is the director itself (owned) or a reference to the live one
// (borrowed).
template <class D>
struct BasicState {
    D director;
    std::optional<Track> track;  // the stage music or ambience playing
    uint64_t track_started = 0;  // the main game's tick `track` started at
    uint64_t track_tick = 0;     // the main game's tick at the last audio update

    MORVEK_FIELDS(director, track, track_started, track_tick)
    bool operator==(const BasicState&) const = default;  // owned form

    double position() const { return track_position(track_started, track_tick); }
    // The director's own capture, then the rest as values: the bytes of the
    // serialisation.
    morvek_assets::Status capture(morvek_assets::checkpoint::Capture& capture) const;

    // Owned form only. The running director and stage audio for the open
    // stage `source`: "Savestate requires the same M1 stage, character,
    // layout and language" when the state's stage, hero, layout or language
    // differ from the source's or its current tick is below its start.
    morvek_assets::Result<Scene> create(const Source& source) &&;
    // Whether the saved director can be given to the live one instead of
    // rebuilding the stage; false is no error.
    morvek_assets::Result<bool> reusable(const Director& live) const;
    // After the saved director was exchanged into `live`: the live stage
    // audio takes over the saved stream position.
    void finish_reuse(Scene& live) const;
};

using State = BasicState<Director>;
using Borrowed = BasicState<const Director&>;

// The binary form of either; the owned form reads it (`codec::decode<State>`).
morvek_assets::Bytes serialise(const State& state);
morvek_assets::Bytes serialise(const Borrowed& state);

}  // namespace morvek_pc::morvek2::native::dravel
