// What the hosts ask of the current content and of one step's update: its
// bank and music started or resumed, its sounds played, its frame counter,
// interpolation, feedback and player model, and actors placed into it.
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <variant>

#include "pc/audio/output.h"
#include "pc/morvek2/native/campaign/playback.h"
#include "pc/settings/settings.h"

namespace morvek_pc::morvek2::native::campaign {

using morvek_assets::fail;
namespace output = ::morvek_pc::audio::output;

namespace {

// The prologue and the introduction count 15 frames a second, everything
// else 30.
inline constexpr double kFramesPerSecond = 30.0;
// Used only to turn the prologue's and introduction's frame counts into seconds for a seek: 45
// frames are 3.0 s here but 1.5 s at the general rate.
inline constexpr double kFilmTextFramesPerSecond = 15.0;

void set_music(output::Output& out, std::shared_ptr<const Clip> clip) {
    out.send(output::SetMusic{std::move(clip), false});
}
void set_bank(output::Output& out, std::shared_ptr<const morvek_assets::audio::bank::Bank> bank) {
    out.send(output::SetBank{std::move(bank)});
}

// The training's narration when it is playing with its clip loaded.
const std::shared_ptr<const Clip>* narration(const Session& session) {
    // The clip slot can be empty or hold a null pointer, so both are tested. The result points
    // into the session itself: it is valid only while the session keeps that clip, and a non-null
    // result also guarantees that `training` and its `request` are set.
    const auto& training = session.training;
    if (!training || !training->request || !training->clip || !*training->clip) return nullptr;
    return &*training->clip;
}

// The cutscene's 16-bit tick.
int16_t story_tick(const native::story::Story& story) { return story.playback.frame; }

// Playback state 2: the scene plays, no exit has begun.
bool story_playing(const native::story::Story& story) { return !story.playback.ending; }

bool story_model_current(const native::story::Story& story, size_t variant, const settings::Settings& selection) {
    return story.player_model.current(variant, selection);
}

}  // namespace

// Clears what the previous content left before starting its own: effects first, then the music, so
// content without a branch below ends up with no clip set. Such content sends no bank either,
// which leaves the earlier bank in place. Apart from a training narration, everything is started
// without a seek; resume_audio adds the position.
void Content::start_audio(output::Output& out) const {
    out.send(output::ClearEffects{});
    set_music(out, nullptr);
    std::visit(
        [&](const auto& c) {
            using C = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<C, content::Title> || std::is_same_v<C, content::Equipment> ||
                          std::is_same_v<C, content::Results>) {
                set_bank(out, c.screen.bank);
            } else if constexpr (std::is_same_v<C, content::TitleMovie> || std::is_same_v<C, content::Movie>) {
                // A movie without a clip needs nothing more, as the null clip has already been
                // sent above.
                if (c.movie.clip) set_music(out, c.movie.clip);
            } else if constexpr (std::is_same_v<C, content::MissionSelection>) {
                set_bank(out, c.screen.bank);
                set_music(out, c.screen.music);
            } else if constexpr (std::is_same_v<C, content::Prologue>) {
                set_music(out, c.prologue.narration);
            } else if constexpr (std::is_same_v<C, content::Gameplay>) {
                const Session& session = c.session;
                set_bank(out, session.bank);
                if (const auto* clip = narration(session)) {
                    set_music(out, *clip);
                    // The narration began at the request's start tick, not with the session, so it
                    // joins in at the time passed since: tick 450 with start 300 gives 150 / 30 =
                    // 5.0 s. Both ticks become signed before the subtraction, so a start later
                    // than the tick gives a negative number instead of wrapping round.
                    const int64_t since = int64_t(session.world.tick) - int64_t(session.training->request->start);
                    out.send(output::SeekMusic{double(since) / kFramesPerSecond});
                }
            } else if constexpr (std::is_same_v<C, content::Introduction>) {
                // In the other phases the music stays cleared.
                if (c.introduction.state.phase == morvek_core::morvek2::introduction::Phase::Narration)
                    set_music(out, c.introduction.narration);
            } else if constexpr (std::is_same_v<C, content::Story>) {
                // Once an exit has begun the dialogue is not started again.
                if (story_playing(c.host)) set_music(out, c.dialogue);
            }
        },
        value);
}

void Content::resume_audio(output::Output& out) const {
    // The clip has to be set before a seek can place it, so this comes first. Gameplay has no
    // branch below because start_audio already seeks its narration, and the mission selection's
    // music is sent without a position.
    start_audio(out);
    const auto seek = [&](double seconds) { out.send(output::SeekMusic{seconds}); };
    std::visit(
        [&](const auto& c) {
            using C = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<C, content::TitleMovie> || std::is_same_v<C, content::Movie>) {
                // The double divisor keeps the fraction: counter 45 gives 1.5 s.
                seek(c.movie.counter / kFramesPerSecond);
            } else if constexpr (std::is_same_v<C, content::Prologue>) {
                seek(c.prologue.state.frames / kFilmTextFramesPerSecond);
            } else if constexpr (std::is_same_v<C, content::Introduction>) {
                seek(c.introduction.state.frames / kFilmTextFramesPerSecond);
            } else if constexpr (std::is_same_v<C, content::Story>) {
                // The tick is signed and can be below zero, which would be a position before the
                // clip's start; such ticks seek to 0. Tick 75 gives 2.5 s.
                const int16_t t = story_tick(c.host);
                seek((t < 0 ? 0 : t) / kFramesPerSecond);
            }
        },
        value);
}

void Update::play_audio(output::Output& out) const {
    // The order matters when a step has both: the transition clears the old clip first, then the
    // new music is set and stays. The other way round the new clip would be lost at once.
    if (transition) set_music(out, nullptr);
    if (music) set_music(out, music);
    for (const Sourced& s : sounds)
        out.send(output::PlayAt{s.bank, s.sound.voice, s.sound.sound, s.sound.left, s.sound.right, s.sound.note});
    // These sounds carry one volume and a pan instead of separate left and right levels and a
    // note, so they go out as a different message.
    for (const native::dravel::Sourced& s : dravel_sounds)
        out.send(output::Play{s.bank, s.sound.number, s.sound.volume, s.sound.pan});
}

// The number's meaning depends on the content: a title gives its revision, others a frame or tick
// count. Compare values only within the same content, since a change of content can make the
// number jump or fall. Content without a counter, such as the results, stays at 0.
uint64_t Content::tick() const {
    return std::visit(
        [](const auto& c) -> uint64_t {
            using C = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<C, content::Title>) {
                return c.screen.state.revision;
            } else if constexpr (std::is_same_v<C, content::TitleMovie> || std::is_same_v<C, content::Movie>) {
                return c.movie.counter;
            } else if constexpr (std::is_same_v<C, content::MissionSelection>) {
                return uint64_t(int64_t(c.screen.state.frames));
            } else if constexpr (std::is_same_v<C, content::Prologue>) {
                return c.prologue.state.frames;
            } else if constexpr (std::is_same_v<C, content::Equipment>) {
                return c.screen.state.frame;
            } else if constexpr (std::is_same_v<C, content::Gameplay>) {
                const Session& s = c.session;
                // With a director present its own game tick counts, not the session world's.
                return s.director ? s.director->director.game.tick : s.world.tick;
            } else if constexpr (std::is_same_v<C, content::Introduction>) {
                return uint64_t(int64_t(c.introduction.state.frames));
            } else if constexpr (std::is_same_v<C, content::Story>) {
                // Unlike in resume_audio a negative tick is not limited to 0: it is sign-extended,
                // so -1 becomes the largest 64-bit value.
                return uint64_t(int64_t(story_tick(c.host)));
            } else {
                return 0;
            }
        },
        value);
}

// Only gameplay and story scenes pass the switch on and can return an error; for other content the
// call does nothing and succeeds.
Status Content::interpolate(bool enabled) {
    if (auto* gameplay = std::get_if<content::Gameplay>(&value)) return gameplay->session.interpolate(enabled);
    if (auto* story = std::get_if<content::Story>(&value)) return story->host.interpolate(enabled);
    return {};
}

void Content::clear_feedback() {
    if (auto* gameplay = std::get_if<content::Gameplay>(&value)) gameplay->session.feedback.clear();
}

// Tells whether the loaded player model still fits the settings. `variant` matters only to a story
// scene; gameplay checks the selection alone. Content without a player model answers true, so it
// never asks for a reload.
bool Content::current_model(size_t variant, const settings::Settings& selection) const {
    if (const auto* gameplay = std::get_if<content::Gameplay>(&value))
        return gameplay->session.player_model.current(selection);
    if (const auto* story = std::get_if<content::Story>(&value))
        return story_model_current(story->host, variant, selection);
    return true;
}

// Works only while gameplay is the current content; otherwise the caller gets the message as an
// error and nothing changes. The session places the actor, with the playback's disc at hand for
// its data.
Result<size_t> Playback::spawn_actor(const spawning::Request& request, const spawning::Library* body) {
    auto* gameplay = std::get_if<content::Gameplay>(&content.value);
    if (!gameplay) return fail("Start a mission before placing actors");
    return gameplay->session.spawn_actor(disc, request, body);
}

}  // namespace morvek_pc::morvek2::native::campaign
