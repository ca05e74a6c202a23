/*
 * Runs the sound of a hosted stage in two halves. After create has loaded the bank, catalog and
 * loader, step follows the director, gathering sounds and noting music requests, and synchronize
 * later collects the decoded clip and tells the output. The dirty flag links them: a request or an
 * arriving clip sets it, and synchronize clears it.
 */
#include "pc/morvek2/native/dravel.h"

#include <cstdio>
#include <utility>

#include "assets/executable.h"
#include "core/game/game.h"
#include "pc/audio/audio.h"
#include "pc/audio/output.h"
#include "pc/morvek2/native/dravel_source.h"
#include "pc/startup/select.h"

namespace morvek_pc::morvek2::native::dravel {

using morvek_assets::Result;
using morvek_assets::Status;
namespace output = ::morvek_pc::audio::output;

bool Audio::operator==(const Audio& other) const {
    // The bank and clip are shared pointers and compare by address, so separately loaded copies of
    // the same data count as different.
    return bank == other.bank && pending == other.pending && track == other.track && clip == other.clip &&
           started == other.started && tick == other.tick && dirty == other.dirty;
}

Result<Audio> Audio::create(const Source& source, const morvek_core::game::Game& game) {
    const uint8_t sound_stage = uint8_t(source.language);
    Bank bank = MORVEK_TRY(::morvek_pc::audio::game_bank(source.assets, game, source.character, sound_stage));
    const auto main = MORVEK_TRY(morvek_assets::executable::Executable::create(source.assets.main_executable()));
    Catalog catalog = MORVEK_TRY(Catalog::load(main, sound_stage));
    auto loader = MORVEK_TRY(::morvek_pc::audio::loader::Loader::create(source.path));
    Audio audio;
    audio.catalog = std::move(catalog);
    audio.loader = std::make_shared<::morvek_pc::audio::loader::Loader>(std::move(loader));
    audio.bank = std::make_shared<const Bank>(std::move(bank));
    return audio;
}

Status Audio::step(const morvek_core::morvek2::world::dravel::Director& director,
                   const std::optional<Hearing>& listener) {
    const morvek_core::game::Game& game = director.game;
    tick = game.tick;
    std::optional<morvek_core::audio::Listener> ears;
    if (listener) ears = morvek_core::audio::Listener{listener->position, int16_t(listener->angle), std::nullopt};
    const auto sounds = MORVEK_TRY(game.audio(ears, game.effects.sounds, std::nullopt));
    // Sounds are replaced at each step, so they must be taken before the next one.
    pending.clear();
    pending.reserve(sounds.size());
    for (const morvek_core::audio::SourcedSound& s : sounds)
        pending.push_back({s.sound, s.voice ? s.voice->bank : bank});
    // With several requests in one update the last one wins. An empty request clears the track,
    // and the dirty flag then makes synchronize send an empty clip.
    for (const std::optional<int16_t>& event : game.stream_requests) {
        track = event ? catalog.event(*event) : std::nullopt;
        if (loader) loader->request(track);
        clip.reset();
        started = tick;
        dirty = true;
    }
    return {};
}

void Audio::synchronize(output::Output* out, bool silence, bool force) {
    if (loader)
        if (std::optional<Result<::morvek_pc::audio::loader::Loaded>> answer = loader->poll()) {
            if (answer->ok()) {
                clip = std::move(answer->value().clip);
                dirty = true;
            } else {
                // A failed load leaves the clip empty, so the track stays silent.
                startup::print_line(stderr, "Dravel audio: " + answer->error());
            }
        }
    if (out && (force || dirty)) {
        const bool loop = track && track->repeat;
        if (silence) {
            out->send(output::SetMusic{nullptr, loop});
        } else {
            out->send(output::SetMusic{clip, loop});
            // Loading time counts as played: asked for at tick 300 and delivered at 360, a track
            // starts 60 / 30 = 2 seconds in.
            if (clip) out->send(output::SeekMusic{track_position(started, tick)});
        }
    }
    // Cleared even without an output, so one attached later needs force to hear the current music.
    dirty = false;
}

}  // namespace morvek_pc::morvek2::native::dravel
