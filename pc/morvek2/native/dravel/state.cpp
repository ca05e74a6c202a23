/*
 * Turns a hosted stage's director and music position into bytes, and brings a saved state back to
 * life. Saving starts at Scene::snapshot, whose borrowed state goes through capture or serialise.
 * Loading has two ways: create builds a new scene out of the saved state, while reusable decides
 * whether the live scene can stay, after which finish_reuse hands it the saved music position.
 * Both ways validate the saved game before they look up its player.
 */
#include "pc/morvek2/native/dravel/state.h"

#include <utility>

#include "assets/checkpoint.h"
#include "assets/codec.h"
#include "core/game/game.h"
#include "pc/morvek2/native/dravel.h"
#include "pc/morvek2/native/dravel_source.h"
#include "pc/savestate/validate.h"
#include "core/clock.h"

namespace morvek_pc::morvek2::native::dravel {

using morvek_assets::fail;
using morvek_assets::Result;
using morvek_assets::Status;

namespace codec = morvek_assets::codec;

// The early return keeps the unsigned subtraction from wrapping to a huge position. At 30 updates
// a second, a start of 60 and a tick of 105 give 45 / 30 = 1.5 seconds; a tick of 59 gives 0.
double track_position(uint64_t started, uint64_t tick) {
    if (tick < started) return 0.0;
    return static_cast<double>(tick - started) / double(morvek_core::clock::kUpdatesPerSecond);
}

namespace {

template <class D>
Status capture_state(const BasicState<D>& state, morvek_assets::checkpoint::Capture& capture) {
    // The order follows the field list of BasicState; moving a line would make these bytes differ
    // from those of serialise.
    MORVEK_TRY(state.director.capture(capture));
    MORVEK_TRY(capture.value(state.track));
    MORVEK_TRY(capture.value(state.track_started));
    return capture.value(state.track_tick);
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

morvek_assets::Bytes serialise(const State& state) { return codec::encode(state); }
morvek_assets::Bytes serialise(const Borrowed& state) { return codec::encode(state); }

namespace {

inline constexpr const char* kMismatch = "Savestate requires the same M1 stage, character, layout and language";
// A stage has this many layouts.
inline constexpr uint64_t kLayouts = 3;

// The player of a game that passed its validation.
const morvek_core::actor::Actor* player(const morvek_core::game::Game& game) {
    // Can yield null, so both callers test the pointer before they read its kind.
    return game.roster.get(game.player);
}

}  // namespace

template <>
Result<Scene> State::create(const Source& source) && {
    const morvek_core::game::Game& game = director.game;
    MORVEK_TRY(::morvek_pc::savestate::validate_game(game));
    // A source's layout 0 takes any of the stage's layouts.
    const auto& mission = game.assets;
    const morvek_core::actor::Actor* hero = player(game);
    // The source counts layouts from 1 and the mission from 0: source layout 2 accepts only
    // mission layout 1. A mission layout of 3 or more is refused even when the source takes any.
    const bool layout = mission.layout < kLayouts && (source.layout == 0 || source.layout == uint64_t(mission.layout) + 1);
    const bool same = mission.stage.index == source.stage && layout && mission.scripts->language == source.language &&
                      hero != nullptr && hero->kind == source.character;
    if (!same || track_started > track_tick) return fail(kMismatch);
    // Reads the game while the director still owns it, so it has to come before the move into the
    // Scene.
    Audio audio = MORVEK_TRY(Audio::create(source, game));
    audio.track = track;
    audio.started = track_started;
    audio.tick = track_tick;
    audio.dirty = true;
    audio.loader->request(track);
    return Scene{std::move(director), std::move(audio)};
}

template <>
Result<bool> State::reusable(const Director& live) const {
    const morvek_core::game::Game& saved = director.game;
    const morvek_core::game::Game& running = live.game;
    MORVEK_TRY(::morvek_pc::savestate::validate_game(saved));
    const auto& a = saved.assets;
    const auto& b = running.assets;
    const morvek_core::actor::Actor* hero = player(saved);
    const morvek_core::actor::Actor* other = running.roster.get(running.player);
    // The stage record carries the mission's names and numbers.
    const bool same = a.stage == b.stage && a.layout == b.layout && a.scripts->language == b.scripts->language &&
                      hero != nullptr && other != nullptr && hero->kind == other->kind;
    // Another mission is an error here, whereas two games of the same mission that differ as
    // scenes come back as a plain false.
    if (!same || track_started > track_tick) return fail(kMismatch);
    return morvek_core::game::Game::same_scene(saved, running);
}

template <>
void State::finish_reuse(Scene& live) const {
    Audio& audio = live.audio;
    // An unchanged track keeps its loaded clip; only a different one drops it and asks the loader,
    // if there is one, for the new track.
    if (audio.track != track) {
        audio.clip.reset();
        if (audio.loader) audio.loader->request(track);
    }
    audio.track = track;
    audio.started = track_started;
    audio.tick = track_tick;
    // The next synchronisation restarts the music where the state stood.
    audio.dirty = true;
    audio.pending.clear();
}

// The result refers to this scene's director instead of copying it, so it must not outlive the
// scene.
Borrowed Scene::snapshot() const { return Borrowed{director, audio.track, audio.started, audio.tick}; }

}  // namespace morvek_pc::morvek2::native::dravel
