#include "pc/morvek2/native/dravel/state.h"

#include <utility>

#include "assets/checkpoint.h"
#include "assets/codec.h"
#include "pc/morvek2/native/dravel.h"
#include "pc/morvek2/native/dravel_source.h"

namespace morvek_pc::morvek2::native::dravel {

using morvek_assets::fail;
using morvek_assets::Result;
using morvek_assets::Status;

namespace codec = morvek_assets::codec;

inline constexpr double kTicksPerSecond = 30.0;

double track_position(uint64_t started, uint64_t tick) {
    if (tick < started) return 0.0;
    return static_cast<double>(tick - started) / kTicksPerSecond;
}

namespace {

template <class D>
Status capture_state(const BasicState<D>& state, morvek_assets::checkpoint::Capture& capture) {
    MORVEK_TRY(state.director.capture(capture));
    MORVEK_TRY(capture.value(state.track));
    MORVEK_TRY(capture.value(state.track_started));
    return capture.value(state.track_tick);
}

// One writer for both forms: the field list, in order.
template <class S>
morvek_assets::Bytes write_state(const S& state) {
    codec::Writer w;
    S::fields(state, [&](const char*, const auto& field) { codec::write(w, field); });
    return std::move(w.bytes);
}

}  // namespace

template <>
Status State::capture(morvek_assets::checkpoint::Capture& capture) const {
    return capture_state(*this, capture);
}
template <>
Status Borrowed::capture(morvek_assets::checkpoint::Capture& capture) const {
    return capture_state(*this, capture);
}

morvek_assets::Bytes serialise(const State& state) { return write_state(state); }
morvek_assets::Bytes serialise(const Borrowed& state) { return write_state(state); }

template <>
Result<Scene> State::create(const Source& source) && {
    // The stage and layout the director's `Game` was loaded for; a source's
    // layout 0 takes any. The hero and language are not kept with the
    // `Game`, so only the source says them.
    const auto& mission = director.game.assets;
    const bool same = mission.stage.index == source.stage &&
                      (source.layout == 0 || source.layout == uint64_t(mission.layout) + 1);
    if (!same || track_tick < track_started)
        return fail("Savestate requires the same M1 stage, character, layout and language");
    Audio audio = MORVEK_TRY(Audio::create(source, director.game));
    return Scene{std::move(director), std::move(audio)};
}

template <>
Result<bool> State::reusable(const Director&) const {
    // One director per stage: any saved director of the live stage can
    // take the live one's place.
    return true;
}

template <>
void State::finish_reuse(Scene&) const {}

Borrowed Scene::snapshot() const {
    // The stage audio keeps no stream yet: nothing is playing.
    return Borrowed{director, std::nullopt, 0, 0};
}

}  // namespace morvek_pc::morvek2::native::dravel
