// The hosted main-game stage's own audio and its director state: the music
// follows the director's ticks through silence, rewinds and save states.
#include "pc/morvek2/native/dravel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "pc/audio/output.h"
#include "pc/morvek2/native/dravel_source.h"
#include "tests/support/audio_capture.h"
#include "tests/support/mission_kit.h"
#include "tests/support/morvek2_world.h"

namespace morvek_pc::morvek2::native::dravel::hosted_audio {
namespace {

namespace output = ::morvek_pc::audio::output;
using namespace std::chrono_literals;
using Commands = std::vector<morvek_test::Sent>;

// One text answers every mismatch, including a music start later than its tick, so the tests below
// name the case with SCOPED_TRACE to tell failures apart.
constexpr const char* kMismatch = "Savestate requires the same M1 stage, character, layout and language";

// Sets only the game and leaves the director's other members at their defaults. Each call returns
// a separate Director that a test may edit.
Director kit_director() {
    Director director;
    director.game = morvek_test::MissionKit::shared();
    return director;
}

// The check is EXPECT because gtest's ASSERT macros need a function returning void, and this one
// returns the Audio.
Audio kit_audio(const Director& director) {
    auto audio = Audio::create(morvek_test::kit_stage_source(), director.game);
    EXPECT_TRUE(audio.ok()) << audio.error();
    return std::move(audio).value();
}

// A music event of the kit's catalog that plays `track` (music 12 has its
// stream on the kit's disc), and one the catalog does not know.
int16_t event_of(const Catalog& catalog, const Track& track) {
    // An event without a track gives an empty optional, which never equals `track`, so gaps in the
    // numbering are passed over and the lowest matching event wins.
    for (int16_t e = 100; e < 1000; ++e)
        if (catalog.event(e) == track) return e;
    ADD_FAILURE() << "no event plays " << track.path;
    return 0;
}
// Searches downwards from 1000 to 101. The result stands for a request that is present but has no
// track behind it.
int16_t unknown_event(const Catalog& catalog) {
    for (int16_t e = 1000; e > 100; --e)
        if (!catalog.event(e)) return e;
    ADD_FAILURE() << "every event is known";
    return 0;
}

// Returns the command itself or null, so one call both tests the kind and reaches the fields. The
// pointer refers into the caller's list, so that list must be kept in a variable while it is used.
const morvek_test::Sent* music(const morvek_test::Sent& c) {
    return c.kind == morvek_test::command::kSetMusic ? &c : nullptr;
}
const morvek_test::Sent* seek(const morvek_test::Sent& c) {
    return c.kind == morvek_test::command::kSeekMusic ? &c : nullptr;
}

// A clip of `frames` silent stereo frames.
std::shared_ptr<const Clip> silent_clip(size_t frames) {
    Clip clip;
    // At this rate 64 frames last under 2 ms. The 2-second seeks expected below therefore come
    // from the ticks alone and are not limited by the clip's length.
    clip.rate = 37'800;
    clip.frames.assign(frames, {0, 0});
    return std::make_shared<const Clip>(std::move(clip));
}

TEST(Morvek2DravelAudio, SilenceStopsTheMusicButKeepsTheClipForALaterRestart) {
    const Director director = kit_director();
    Audio audio = kit_audio(director);
    morvek_test::RecordingOutput out;
    audio.track = Track{.path = "MORVEK/XA/STAGE2.XA", .channel = 1, .start = 0, .end = 150, .repeat = true};
    audio.clip = silent_clip(64);
    audio.started = 30;
    audio.tick = 90;
    audio.dirty = true;

    // The second argument asks for silence, the third forces a resend. Silence sends an empty clip
    // while `audio.clip` stays loaded, so a later restart needs no new load.
    audio.synchronize(&out.output(), true, false);
    Commands sent = out.sent();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_TRUE(music(sent[0]));
    EXPECT_EQ(music(sent[0])->clip, nullptr);
    // Looping still follows the track's repeat flag, since silence leaves the track in place.
    // Without a track it is false, as the unknown event test shows.
    EXPECT_TRUE(music(sent[0])->looping);
    EXPECT_TRUE(audio.clip);
    EXPECT_FALSE(audio.dirty);

    // Nothing changed: nothing is sent; forced: the clip again, sought to
    // (90 - 30) / 30 seconds.
    audio.synchronize(&out.output(), false, false);
    // Leaving silence does not count as a change, so a plain call does not bring the music back.
    // This also shows that `sent()` returns only the commands since its last call.
    EXPECT_TRUE(out.sent().empty());
    audio.synchronize(&out.output(), false, true);
    sent = out.sent();
    // The order matters: the clip is set first, and the seek then applies to it.
    ASSERT_EQ(sent.size(), 2u);
    ASSERT_TRUE(music(sent[0]) && seek(sent[1]));
    EXPECT_EQ(music(sent[0])->clip, audio.clip.get());
    EXPECT_TRUE(music(sent[0])->looping);
    EXPECT_DOUBLE_EQ(seek(sent[1])->seconds, 2.0);

    // Without an output only the flag is cleared.
    audio.dirty = true;
    // The change is not kept for later: once the flag is cleared, an output attached afterwards
    // needs a forced call to get the music.
    audio.synchronize(nullptr, false, false);
    EXPECT_FALSE(audio.dirty);
}

TEST(Morvek2DravelAudio, AMusicEventStartsItsTrackAtTheDirectorsTick) {
    Director director = kit_director();
    Audio audio = kit_audio(director);
    const Track theme = *audio.catalog.music(12);
    director.game.tick = 40;
    director.game.stream_requests = {event_of(audio.catalog, theme)};
    audio.clip = silent_clip(8);  // the earlier track's
    // The step takes the request, drops the old clip at once and sets both ticks to 40. The clip
    // stays null until the loader has the new one. The empty second argument means there is no
    // listener.
    ASSERT_TRUE(audio.step(director, std::nullopt).ok());
    EXPECT_EQ(audio.track, theme);
    EXPECT_EQ(audio.clip, nullptr);
    EXPECT_EQ(audio.started, 40u);
    EXPECT_EQ(audio.tick, 40u);
    EXPECT_TRUE(audio.dirty);

    // The loader delivers it: played from the start, looping as its track
    // says, at the position of the latest tick.
    director.game.stream_requests.clear();
    // With no request in the list, a step moves only `tick`. `started` stays at 40, and the
    // distance between them is the playing position.
    director.game.tick = 100;
    ASSERT_TRUE(audio.step(director, std::nullopt).ok());
    EXPECT_EQ(audio.started, 40u);
    morvek_test::RecordingOutput out;
    // Clearing the flag by hand proves that the arrival of the clip is enough to make synchronize
    // send.
    audio.dirty = false;
    const auto until = std::chrono::steady_clock::now() + 10s;
    // Loading runs in the background and synchronize is what collects the result, so the loop must
    // keep calling it, not just wait. The steady clock keeps the limit independent of changes to
    // the system time.
    while (!audio.clip && std::chrono::steady_clock::now() < until) {
        audio.synchronize(&out.output(), false, false);
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(audio.clip);
    const Commands sent = out.sent();
    // Two commands for the whole loop: the rounds before the clip arrived sent nothing.
    ASSERT_EQ(sent.size(), 2u);
    ASSERT_TRUE(music(sent[0]) && seek(sent[1]));
    EXPECT_EQ(music(sent[0])->clip, audio.clip.get());
    EXPECT_EQ(music(sent[0])->looping, theme.repeat);
    // (100 - 40) / 30 = 2 seconds, so the time spent loading is skipped and the music stays in
    // step with the director.
    EXPECT_DOUBLE_EQ(seek(sent[1])->seconds, 2.0);
}

TEST(Morvek2DravelAudio, AnUnknownOrInactiveEventClearsTheTrackAndStopsTheMusic) {
    Director director = kit_director();
    const Audio base = kit_audio(director);
    const Track theme = *base.catalog.music(12);
    // The second case is a list holding one empty request, which stops the music. That differs
    // from an empty list, which leaves the track playing.
    for (const std::optional<int16_t> event : {std::optional<int16_t>(unknown_event(base.catalog)),
                                               std::optional<int16_t>()}) {
        SCOPED_TRACE(event ? std::to_string(*event) : "inactive");
        // A fresh copy each round, so the second case also starts with a track and a clip to lose.
        Audio audio = base;
        audio.track = theme;
        audio.clip = silent_clip(8);
        director.game.tick = 7;
        director.game.stream_requests = {event};
        ASSERT_TRUE(audio.step(director, std::nullopt).ok());
        EXPECT_EQ(audio.track, std::nullopt);
        EXPECT_EQ(audio.clip, nullptr);
        EXPECT_EQ(audio.started, 7u);
        morvek_test::RecordingOutput out;
        audio.synchronize(&out.output(), false, false);
        const Commands sent = out.sent();
        // Only the stop is sent; without a clip there is no position to seek to.
        ASSERT_EQ(sent.size(), 1u);
        ASSERT_TRUE(music(sent[0]));
        EXPECT_EQ(music(sent[0])->clip, nullptr);
        EXPECT_FALSE(music(sent[0])->looping);
    }
}

TEST(Morvek2DravelAudio, ATrackThatFailsToLoadIsReportedAndChangesNothing) {
    const Director director = kit_director();
    Audio audio = kit_audio(director);
    const Track missing{.path = "MORVEK/XA/NOWHERE.XA", .channel = 0, .start = 0, .end = 150, .repeat = true};
    audio.track = missing;
    // The request goes straight to the loader, bypassing step, so the dirty flag stays clear and
    // any command sent would come from the failed load.
    audio.loader->request(missing);
    morvek_test::RecordingOutput out;
    std::string printed;
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (printed.empty() && std::chrono::steady_clock::now() < until) {
        // The failure is printed from inside synchronize, so stderr is captured around each call.
        // Every capture must be ended before the next one begins.
        testing::internal::CaptureStderr();
        audio.synchronize(&out.output(), false, false);
        printed = testing::internal::GetCapturedStderr();
        std::this_thread::sleep_for(1ms);
    }
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(printed.rfind("Dravel audio: ", 0), 0u) << printed;
    EXPECT_EQ(printed.back(), '\n');
    // Longer than the bare prefix and newline, so a reason stands between them.
    EXPECT_GT(printed.size(), std::string("Dravel audio: \n").size());
    EXPECT_EQ(audio.track, missing);
    EXPECT_EQ(audio.clip, nullptr);
    EXPECT_TRUE(out.sent().empty());
}

TEST(Morvek2DravelAudio, AStepsSoundsReplaceThePendingOnesWithTheStageBank) {
    Director director = kit_director();
    Audio audio = kit_audio(director);
    const auto& player = director.game.player_actor();
    // Two sounds at the player; the second update has none.
    director.game.effects.sounds = {{player.position, 1}, {player.position, 2}};
    // The listener stands exactly where the sounds are. Step turns the game's sounds into pending
    // ones, each paired with the stage's bank.
    ASSERT_TRUE(audio.step(director, Hearing{player.position, 0}).ok());
    ASSERT_EQ(audio.pending.size(), 2u);
    for (const Sourced& s : audio.pending) EXPECT_EQ(s.bank, audio.bank);
    // The same sounds and listener are given to the game directly, so the test compares step with
    // the game's own result and needs no fixed sound numbers.
    const auto expected = director.game.audio(
        morvek_core::audio::Listener{player.position, 0, std::nullopt}, director.game.effects.sounds, std::nullopt);
    ASSERT_TRUE(expected.ok());
    ASSERT_EQ(expected->size(), 2u);
    EXPECT_EQ(audio.pending[0].sound, (*expected)[0].sound);
    EXPECT_EQ(audio.pending[1].sound, (*expected)[1].sound);
    // The flag concerns music only; new sounds do not cause the track to be sent again.
    EXPECT_FALSE(audio.dirty);
    director.game.effects.sounds.clear();
    ASSERT_TRUE(audio.step(director, std::nullopt).ok());
    // Pending sounds belong to one step: they are replaced, not added to, so a step without sounds
    // empties the list.
    EXPECT_TRUE(audio.pending.empty());
}

// ---- The director state --------------------------------------------------------

TEST(Morvek2DravelState, CreateNeedsTheSourcesStageHeroLayoutAndLanguage) {
    const Source& kit = morvek_test::kit_stage_source();
    struct Case {
        const char* name;
        uint32_t game_layout;
        uint64_t source_layout;
        bool ok;
    };
    // Layout 0 takes every layout; any other only its own.
    const std::vector<Case> layouts = {
        {"any takes 0", 0, 0, true}, {"any takes 1", 1, 0, true}, {"any takes 2", 2, 0, true},
        {"own", 1, 2, true},         {"another", 0, 2, false},   {"past the stage's", 3, 0, false},
    };
    for (const Case& c : layouts) {
        SCOPED_TRACE(c.name);
        State state{kit_director(), std::nullopt, 0, 0};
        // The two layout fields are not numbered alike: game layout 1 belongs to source layout 2,
        // while game layout 0 does not. Game layout 3 is refused even by a source that takes any.
        state.director.game.assets.layout = c.game_layout;
        Source source = kit;
        source.layout = c.source_layout;
        auto scene = std::move(state).create(source);
        if (c.ok) {
            EXPECT_TRUE(scene.ok()) << scene.error();
        } else {
            ASSERT_FALSE(scene.ok());
            EXPECT_EQ(scene.error(), kMismatch);
        }
    }
    struct Mismatch {
        const char* name;
        // The edit gets both sides, because a mismatch can come from the source or from the
        // state's own ticks.
        void (*edit)(Source&, State&);
    };
    // In the last case the music starts at tick 5 but the state stands at 4, which would put the
    // position before the start of the track.
    const std::vector<Mismatch> mismatches = {
        {"stage", [](Source& s, State&) { s.stage += 1; }},
        {"character", [](Source& s, State&) { s.character = 1; }},
        {"language", [](Source& s, State&) { s.language = morvek_assets::script::Language::French; }},
        {"music started after the tick", [](Source&, State& t) { t.track_started = 5, t.track_tick = 4; }},
    };
    for (const Mismatch& m : mismatches) {
        SCOPED_TRACE(m.name);
        Source source = kit;
        State state{kit_director(), std::nullopt, 0, 0};
        m.edit(source, state);
        // create consumes the state, so every case builds its own.
        auto scene = std::move(state).create(source);
        ASSERT_FALSE(scene.ok());
        EXPECT_EQ(scene.error(), kMismatch);
    }
    // A director whose game is broken: the save state check's message.
    State broken{kit_director(), std::nullopt, 0, 0};
    // Source and state agree here, so the error comes from checking the game itself and is passed
    // on unchanged.
    broken.director.game.player = 10'000;
    EXPECT_EQ(std::move(broken).create(kit).error(), "Invalid mission or player in savestate");
}

TEST(Morvek2DravelState, CreatedAudioTakesTheStatesTrackAndTicks) {
    const Track track{.path = "MORVEK/XA/STAGE2.XA", .channel = 1, .start = 0, .end = 150, .repeat = true};
    State state{kit_director(), track, 30, 75};
    auto scene = std::move(state).create(morvek_test::kit_stage_source());
    ASSERT_TRUE(scene.ok()) << scene.error();
    const Audio& audio = scene->audio;
    EXPECT_EQ(audio.track, track);
    EXPECT_EQ(audio.started, 30u);
    EXPECT_EQ(audio.tick, 75u);
    // A created scene starts dirty and without a clip, so the first synchronize has music to
    // report even though the track is still to be loaded.
    EXPECT_TRUE(audio.dirty);
    EXPECT_EQ(audio.clip, nullptr);
    EXPECT_TRUE(audio.pending.empty());
    ASSERT_TRUE(audio.bank);
    // The snapshot borrows the director and copies the stream's place.
    const Borrowed saved = scene->snapshot();
    // Comparing addresses proves that no copy is made, so a snapshot must not outlive its scene.
    EXPECT_EQ(&saved.director, &scene->director);
    EXPECT_EQ(saved.track, track);
    EXPECT_EQ(saved.track_started, 30u);
    EXPECT_EQ(saved.track_tick, 75u);
}

// reusable has three answers: an error for another mission, false for the same mission whose scene
// must be built anew, and true when the live scene can be kept.
TEST(Morvek2DravelState, ReuseNeedsTheSameMissionAndAnswersWhetherTheSceneIsTheSame) {
    const Director live = kit_director();
    EXPECT_TRUE((State{kit_director(), std::nullopt, 0, 0}).reusable(live).value());
    // The same mission on other placements: no error, but a new scene.
    State moved{kit_director(), std::nullopt, 0, 0};
    ASSERT_FALSE(moved.director.game.assets.placements.empty());
    // Moving one placement by 100 on one axis is enough to need a new scene. `live` keeps its own
    // placements, or the two would still be equal.
    moved.director.game.assets.placements.edit()[0].position[0] += 100;
    EXPECT_FALSE(moved.reusable(live).value());

    struct Mismatch {
        const char* name;
        void (*edit)(State&);
    };
    // Here both sides are directors, so stage and character are changed inside the game: a
    // different title, or another kind for the player's actor, already counts as another mission.
    const std::vector<Mismatch> mismatches = {
        {"stage", [](State& t) { t.director.game.assets.stage.title += "!"; }},
        {"layout", [](State& t) { t.director.game.assets.layout += 1; }},
        {"language",
         [](State& t) { t.director.game.assets.scripts.edit().language = morvek_assets::script::Language::Italian; }},
        {"character", [](State& t) { t.director.game.roster.get_mut(t.director.game.player)->kind = 1; }},
        {"music started after the tick", [](State& t) { t.track_started = 9, t.track_tick = 8; }},
    };
    for (const Mismatch& m : mismatches) {
        SCOPED_TRACE(m.name);
        State state{kit_director(), std::nullopt, 0, 0};
        m.edit(state);
        const auto reusable = state.reusable(live);
        ASSERT_FALSE(reusable.ok());
        EXPECT_EQ(reusable.error(), kMismatch);
    }
}

TEST(Morvek2DravelState, FinishingAReuseRestartsTheMusicWhereTheStateStood) {
    const Director director = kit_director();
    const Track playing{.path = "MORVEK/XA/STAGE2.XA", .channel = 1, .start = 0, .end = 150, .repeat = true};
    const Track other{.path = "MORVEK/XA/STAGE3.XA", .channel = 2, .start = 0, .end = 150, .repeat = false};
    for (const bool same : {true, false}) {
        SCOPED_TRACE(same ? "same track" : "another track");
        Scene live{director, kit_audio(director)};
        live.audio.track = playing;
        live.audio.clip = silent_clip(8);
        // A sound left over from before the load; it must not be played after the state is
        // restored.
        live.audio.pending = {Sourced{{3, 127, 64}, live.audio.bank}};
        const State saved{kit_director(), same ? playing : other, 12, 48};
        saved.finish_reuse(live);
        EXPECT_EQ(live.audio.track, saved.track);
        // For the same track the loaded clip is kept and only its position changes. Another track
        // drops it, since the old clip would be the wrong music.
        EXPECT_EQ(live.audio.clip != nullptr, same);
        EXPECT_EQ(live.audio.started, 12u);
        EXPECT_EQ(live.audio.tick, 48u);
        // Dirty even for the same track: the output is still at the old position and must be
        // sought to (48 - 12) / 30 = 1.2 seconds.
        EXPECT_TRUE(live.audio.dirty);
        EXPECT_TRUE(live.audio.pending.empty());
    }
}

}  // namespace
}  // namespace morvek_pc::morvek2::native::dravel::hosted_audio
