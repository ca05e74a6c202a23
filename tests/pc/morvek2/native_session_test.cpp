/*
 * Checks a native Morvek 2 session from outside: the tests take a loaded session, change its World
 * or feedback by hand, call step, observe_death or one of the sound functions, and compare what
 * comes out. Tests that change a session work on a copy, so one test's edits do not reach the
 * next. Where nothing at all may change, the whole World is encoded before and after and the bytes
 * are compared. The sound tests build requests and pass them through play_requests, whose throttle
 * lives in the World, so calls that should affect one another must use the same session. The last
 * test replays one scripted run twice and expects equal results.
 */
#include "pc/morvek2/native/session.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "assets/codec.h"
#include "assets/morvek2/audio.h"
#include "assets/morvek2/campaign.h"
#include "assets/morvek2/characters.h"
#include "core/morvek2/ai/status.h"
#include "core/morvek2/mission.h"
#include "tests/support/mission_kit.h"
#include "tests/support/morvek2_world.h"
#include "tests/support/native_sessions.h"
#include "tests/support/script_builder.h"

namespace morvek_pc::morvek2::native {
namespace {

namespace codec = morvek_assets::codec;
namespace m2 = morvek_core::morvek2;
namespace mission = m2::mission;
using morvek_assets::audio::voice::Dialect;
using morvek_core::effects::RumbleAction;
using morvek_core::input::CircleAction;
using morvek_test::SessionDisc;

constexpr uint32_t kSeed = morvek_test::kNativeSessionSeed;

// Hands out a const reference. A test that wants to change the session has to copy it first, as
// `Session s = loaded(...)` does.
const Session& loaded(size_t sequence) { return morvek_test::native_session(sequence); }

// Returns by value, so the caller owns the session it gets. Objects held through shared pointers
// are still shared between copies.
Session area() { return loaded(morvek_test::kSessionSequences[0]); }

// Builds a run up to the point where Session::for_run can take it. The check on prepare_area is an
// EXPECT because the ASSERT macros return without a value and so cannot be used in a function that
// returns one.
m2::campaign::Run prepared_run(size_t hero, size_t sequence) {
    const auto campaign = morvek_assets::morvek2::campaign::Campaign::load(SessionDisc::shared().input()).value();
    auto run = m2::campaign::Run::create(campaign, hero, sequence, 2, kSeed).value();
    EXPECT_TRUE(run.prepare_area(campaign).ok());
    return run;
}

Vector3<int32_t> east_of(const Vector3<int32_t>& at, int32_t dx) { return {at.x + dx, at.y, at.z}; }

// The bank is empty but has its own address. The tests recognise the set and its bank by pointer,
// so its contents do not matter.
std::shared_ptr<const VoiceSet> speaker_set(Dialect dialect) {
    VoiceSet set;
    set.bank = std::make_shared<const Bank>();
    set.dialect = dialect;
    return std::make_shared<const VoiceSet>(set);
}

TEST(Morvek2NativeSession, LoadChoosesTheHeroBySequenceAndCarriesAFullFirstCount) {
    // The sequences sit on the edges of the heroes' ranges: 100 still belongs to hero 0, 101 and
    // 184 both to hero 1, and 185 to hero 2.
    const std::vector<std::pair<size_t, size_t>> cases = {{100, 0}, {101, 1}, {184, 1}, {185, 2}};
    for (const auto& [sequence, hero] : cases) {
        SCOPED_TRACE(sequence);
        const Session& s = loaded(sequence);
        EXPECT_EQ(s.assets.hero, hero);
        EXPECT_EQ(s.assets.sequence, sequence);
        EXPECT_EQ(s.world.difficulty, 2);
        ASSERT_NE(s.world.player(), nullptr);
        EXPECT_EQ(s.world.player()->inventory.counts[0], 255);
        // The initial values.
        EXPECT_EQ(s.feedback, m2::feedback::Feedback{});
        EXPECT_FALSE(s.navigation);
        EXPECT_EQ(s.circle_action, CircleAction::Moveset);
        EXPECT_EQ(s.contacts, contact::History{});
        EXPECT_TRUE(s.voices.empty());
        EXPECT_TRUE(s.reported_events.empty());
        EXPECT_FALSE(s.training);
        EXPECT_FALSE(s.interpolation);
        EXPECT_FALSE(s.director);
        EXPECT_EQ(s.player_model, models::Override{});
        EXPECT_EQ(s.frame, m2::world::frame::Frame{});
        // The area's bank, as the disc holds it.
        const auto audio = morvek_assets::morvek2::audio::Audio::load(SessionDisc::shared().input(),
                                                                     uint32_t(hero), 3);
        ASSERT_TRUE(audio.ok()) << audio.error();
        // Both sides are dereferenced because the banks are loaded separately: their contents must
        // match, not their addresses.
        EXPECT_EQ(*s.bank, audio.value().bank);
    }
}

TEST(Morvek2NativeSession, ASequenceWithoutLayoutFailsBeforeAnyAssetIsRead) {
    // The run is prepared through the plain input before the log exists, so the log holds only
    // what for_run itself reads.
    const auto run = prepared_run(0, morvek_test::kSessionNoLayout);
    auto log = std::make_shared<morvek_test::ReadList>();
    const auto input = SessionDisc::shared().logged_input(log);
    const auto session = Session::for_run(input, run);
    ASSERT_FALSE(session.ok());
    EXPECT_EQ(session.error(), "No Japanese Morvek 2 layout with that sequence");
    EXPECT_FALSE(log->empty());  // the layouts were read
    EXPECT_EQ(morvek_test::resource_reads(input, *log, morvek_assets::morvek2::audio::kStageFolder, "V_E_03.vab"),
              0u);
    EXPECT_EQ(morvek_test::resource_reads(input, *log, morvek_assets::morvek2::characters::kActorFolder, "vend.mdl"),
              0u);
}

TEST(Morvek2NativeSession, OnlyTheTrainingAreaHasATrainingState) {
    const Session& training = loaded(morvek_test::kSessionTraining);
    EXPECT_EQ(training.world.area, 0u);
    ASSERT_TRUE(training.training);
    EXPECT_EQ(*training.training, tutorial::Training{});
    ASSERT_TRUE(training.world.training);
    EXPECT_FALSE(training.world.training->playing);
    // The counterpart to the checks above: an ordinary area must come without the training state.
    EXPECT_FALSE(loaded(morvek_test::kSessionSequences[0]).training);
}

TEST(Morvek2NativeSession, AFinishedMissionOnlyClearsTheVibration) {
    Session s = area();
    // The phase is written straight into the World, which spares the test from playing the mission
    // to its end.
    s.world.mission.phase = mission::phase::Finished{mission::Outcome::Arrived, 40};
    s.feedback = {1, 200, 3, RumbleAction::Hit};
    const auto before = codec::encode(s.world);
    // The pad is not zero, so the unchanged bytes below also show that input is ignored once the
    // mission has finished.
    const auto sounds = s.step(0x0040);
    ASSERT_TRUE(sounds.ok()) << sounds.error();
    EXPECT_TRUE(sounds.value().empty());
    EXPECT_EQ(codec::encode(s.world), before);
    EXPECT_EQ(s.feedback, m2::feedback::Feedback{});
}

TEST(Morvek2NativeSession, ObservingDeathHoldsTheMissionWhileTheWorldGoesOn) {
    Session s = area();
    // A freshly loaded area is not in a death phase, so the call must be refused with this exact
    // message.
    const auto refused = s.observe_death();
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "The native player has not finished dying");
    // Being finished is not enough: the outcome has to be Dead. Detected is refused just like a
    // mission that still runs.
    s.world.mission.phase = mission::phase::Finished{mission::Outcome::Detected, 9};
    EXPECT_FALSE(s.observe_death().ok());

    // Both phases that carry the outcome Dead are accepted, the one still ending and the one
    // already finished.
    for (const mission::Phase& phase : std::vector<mission::Phase>{mission::phase::Ending{mission::Outcome::Dead, 3, 77},
                                                                   mission::phase::Finished{mission::Outcome::Dead, 77}}) {
        Session held = area();
        held.world.mission.phase = phase;
        held.world.mission.fade = 40;
        // Set beforehand so that the check after the loop can see observe_death drop it.
        held.navigation = ::morvek_pc::navigation::NativeInput{};
        const uint32_t tick = held.world.tick;
        const auto world_before = codec::encode(held.world);
        // Five calls move the tick on by five, while the phase and the fade of 40 must stay
        // exactly as they were set. A step would instead carry an Ending phase forward.
        for (int update = 0; update < 5; ++update) ASSERT_TRUE(held.observe_death().ok());
        EXPECT_EQ(held.world.mission.phase, phase);
        EXPECT_EQ(held.world.mission.fade, std::optional<uint8_t>(40));
        EXPECT_FALSE(held.navigation);
        EXPECT_EQ(held.world.tick, tick + 5);
        EXPECT_NE(codec::encode(held.world), world_before);
    }
}

TEST(Morvek2NativeSession, AStepAdvancesTheMissionAndHandsOnItsFade) {
    Session s = area();
    // The phase must differ after the first step already and be Finished by the fourth, so the
    // countdown can neither stall on the first update nor run longer than four.
    const mission::Phase ending = mission::phase::Ending{mission::Outcome::Arrived, 3, 5};
    s.world.mission.phase = ending;
    std::vector<mission::Phase> phases;
    for (int update = 0; update < 4; ++update) {
        ASSERT_TRUE(s.step(0).ok());
        phases.push_back(s.world.mission.phase);
        // Compared after each step, since the frame has to carry the fade of the same update and
        // not that of the one before.
        EXPECT_EQ(s.frame.fade, s.world.mission.fade) << update;
    }
    EXPECT_NE(phases.front(), ending);
    EXPECT_TRUE(std::holds_alternative<mission::phase::Finished>(phases.back()));
}

TEST(Morvek2NativeSession, AVibrationRunsItsFramesFromTheNextUpdate) {
    Session s = area();
    // Unseen, so that no heartbeat takes over the vibration.
    s.world.ai.ignore_player = true;
    // Set during update n.
    s.feedback = {1, 200, 5, RumbleAction::Hit};
    // The third value falls by one per update: 5 becomes 4 after the first step and 1 after the
    // fourth. The fifth step clears the numbers to zero but leaves the action at Hit, so the end
    // state is not a default Feedback.
    for (int16_t update = 1; update <= 4; ++update) {
        ASSERT_TRUE(s.step(0).ok());
        EXPECT_EQ(s.feedback, (m2::feedback::Feedback{1, 200, int16_t(5 - update), RumbleAction::Hit})) << update;
    }
    ASSERT_TRUE(s.step(0).ok());
    EXPECT_EQ(s.feedback, (m2::feedback::Feedback{0, 0, 0, RumbleAction::Hit}));
}

TEST(Morvek2NativeSession, CrouchExchangesR1AndCircle) {
    // Crouch swaps the bits 0x0800 and 0x2000 and leaves the others alone: 0x0841 becomes 0x2041,
    // with 0x0041 untouched. With both bits set the swap changes nothing, and under the other
    // actions listed the pad passes through as it is.
    const std::vector<std::tuple<CircleAction, uint16_t, uint16_t>> cases = {
        {CircleAction::Crouch, 0x0800, 0x2000}, {CircleAction::Crouch, 0x2000, 0x0800},
        {CircleAction::Crouch, 0x2800, 0x2800}, {CircleAction::Crouch, 0x0841, 0x2041},
        {CircleAction::Moveset, 0x0800, 0x0800}, {CircleAction::Guard, 0x2000, 0x2000},
    };
    for (const auto& [action, pad, expected] : cases) EXPECT_EQ(circle_pad(action, pad), expected) << pad;
}

TEST(Morvek2NativeSession, TheHeartbeatBeatsOnEveryThirtiethTickWhileSpotted) {
    struct Case {
        uint32_t tick;
        bool spotted;
        bool beats;
    };
    // Ticks 0, 30 and 60 beat, their neighbours do not. The last row has a fitting tick but no
    // spotted player, so both conditions are needed.
    for (const Case& c : std::vector<Case>{{0, true, true},
                                           {29, true, false},
                                           {30, true, true},
                                           {31, true, false},
                                           {60, true, true},
                                           {30, false, false}}) {
        SCOPED_TRACE(c.tick);
        Session s = area();
        // The area's guard, turned to face the player, recognises them at
        // tick 0, when it looks, unless told to ignore them; from the next
        // update it fights them and the radar shows them spotted.
        const auto& player = s.world.agents[s.world.player_id].actor;
        // Takes the first agent that is not the player: index 1 if the player is agent 0,
        // otherwise index 0.
        auto& guard = s.world.agents[s.world.player_id == 0 ? 1 : 0].actor;
        const int16_t bearing = s.assets.resources.math
                                    .atan2(player.position.x - guard.position.x, player.position.z - guard.position.z)
                                    .value();
        // Adds half a turn to the bearing from guard to player and wraps the sum into 0 to 4095. A
        // bearing of 3000 gives 5048, which wraps to 952; a bearing of -3000 gives -952, which
        // wraps to 3144.
        guard.rotation.y = int16_t((bearing + 2048) & 4095);
        s.world.ai.ignore_player = !c.spotted;
        s.world.tick = 0;
        ASSERT_TRUE(s.step(0).ok());
        ASSERT_FALSE(std::holds_alternative<m2::ai::status::ki::Spotted>(s.world.ai.global.radar));
        // The tick is set only after the first update, which had to run at tick 0 for the guard to
        // look. The heartbeat goes by the tick an update starts with: the row for 29 ends its
        // update at 30 and still must not beat.
        s.world.tick = c.tick;
        // Cleared so that only the second update can account for the vibration checked below.
        s.feedback = {};
        ASSERT_TRUE(s.step(0).ok());
        ASSERT_EQ(std::holds_alternative<m2::ai::status::ki::Spotted>(s.world.ai.global.radar), c.spotted);
        EXPECT_EQ(s.feedback, c.beats ? kHeartbeat : m2::feedback::Feedback{});
    }
}

// A voice request of a registered speaker, heard by the player.
SoundRequest voice_request(const Session& s, uint16_t code, uint8_t voice) {
    SoundRequest r;
    r.listener = focus_listener(s.world);
    r.actor_voice = true;
    r.actor_code = code;
    // The voice is the offset within a group of sixteen: voice 6 gives 2 * 16 + 6 = 38. It has to
    // stay below 16, or the sum would land in the next group.
    r.sound = uint8_t(2 * 16 + voice);
    return r;
}

TEST(Morvek2NativeSession, SpeakersOfOneCodeWaitThirtyTicksBetweenLines) {
    struct Case {
        std::string name;
        uint16_t code;
        uint8_t voice;
        uint32_t apart;
        bool second_plays;
    };
    // Voice 6 is held back when repeated too soon, for code 40 at 29 ticks and for code 3 at 10.
    // Thirty ticks are enough. Voice 5 of code 40 and the lines of codes 2 and 0 play again within
    // a tick, the last even on the same tick.
    const std::vector<Case> cases = {
        {"29 ticks apart", 40, 6, 29, false}, {"30 ticks apart", 40, 9, 30, true},
        {"another voice", 40, 5, 1, true},    {"code 2", 2, 7, 1, true},
        {"code 0", 0, 8, 0, true},            {"code 3", 3, 6, 10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s = area();
        const auto& math = s.assets.resources.math;
        const std::vector<SoundRequest> one{voice_request(s, c.code, c.voice)};
        const uint32_t t0 = 1000;
        Sounds first, second;
        ASSERT_TRUE(play_requests(s.world, math, one, t0, first).ok());
        EXPECT_EQ(first.size(), 1u);
        // The same request goes through the same World again, which is where the first call left
        // its mark. With a fresh session the second line would have nothing to wait for.
        ASSERT_TRUE(play_requests(s.world, math, one, t0 + c.apart, second).ok());
        EXPECT_EQ(second.size(), c.second_plays ? 1u : 0u);
    }
}

TEST(Morvek2NativeSession, AnInaudibleRequestLeavesTheThrottleAlone) {
    Session s = area();
    const auto& math = s.assets.resources.math;
    // Code 40 with voice 6 is a pair that the throttle does hold back. Had the inaudible request
    // at tick 500 been recorded, the audible one at 501 would be refused.
    SoundRequest far = voice_request(s, 40, 6);
    far.positional = true;
    far.position = east_of(far.listener.position, 40000);
    const auto throttle = s.world.audio.extra_voices;
    Sounds sounds;
    ASSERT_TRUE(play_requests(s.world, math, {far}, 500, sounds).ok());
    EXPECT_TRUE(sounds.empty());
    EXPECT_EQ(s.world.audio.extra_voices, throttle);
    // Heard, the same line plays at once.
    ASSERT_TRUE(play_requests(s.world, math, {voice_request(s, 40, 6)}, 501, sounds).ok());
    EXPECT_EQ(sounds.size(), 1u);
}

TEST(Morvek2NativeSession, AVoiceLinePlaysItsProgramFromItsBankAtTheRequestsVolume) {
    Session s = area();
    const auto& math = s.assets.resources.math;
    SoundRequest line = voice_request(s, 40, 7);
    const auto set = speaker_set(Dialect::Dravel);
    // With a bank and a program given, the program replaces the request's own sound number: voice
    // 7 would be sound 39, but 10 is what must come out.
    line.bank = set->bank;
    line.program = 10;
    // A plain request with a volume of its own and no bank. Its sound must keep its number, carry
    // a null bank and play at 42 on both sides.
    SoundRequest loud;
    loud.listener = line.listener;
    loud.sound = 12;
    loud.has_volume = true;
    loud.volume = 42;
    Sounds sounds;
    ASSERT_TRUE(play_requests(s.world, math, {line, loud}, 77, sounds).ok());
    ASSERT_EQ(sounds.size(), 2u);
    EXPECT_EQ(sounds[0].bank, set->bank);
    EXPECT_EQ(sounds[0].sound.sound, 10);
    EXPECT_EQ(sounds[1].bank, nullptr);
    EXPECT_EQ(sounds[1].sound.sound, 12);
    // Not positional: centred, the line at the listener's full volume.
    EXPECT_EQ(sounds[0].sound.right, 127);
    EXPECT_EQ(sounds[1].sound.left, 42);
    EXPECT_EQ(sounds[1].sound.right, 42);
}

TEST(Morvek2NativeSession, ABloodDropLandingSoundsWhereItLanded) {
    Session s = area();
    m2::effects::Frame effects;
    const Listener listener = focus_listener(s.world);
    // Moved 300 units along x so that the landing differs from the listener's position, and a
    // request that took the wrong one of the two would be noticed.
    effects.landings = {east_of(listener.position, 300)};
    std::vector<SoundRequest> requests;
    add_landings(effects, listener, requests);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].sound, kLandingSound);
    EXPECT_TRUE(requests[0].positional);
    EXPECT_EQ(requests[0].position, effects.landings[0]);
    EXPECT_EQ(requests[0].listener, listener);
    Sounds sounds;
    ASSERT_TRUE(play_requests(s.world, s.assets.resources.math, requests, 5, sounds).ok());
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].sound.sound, kLandingSound);
}

TEST(Morvek2NativeSession, ARecruitSpeaksWithItsCallersVoice) {
    Session s = area();
    ASSERT_GE(s.world.agents.size(), 2u);
    const size_t caller = 1;
    const auto set = speaker_set(Dialect::Morvek2);
    // Only the caller gets an entry. Agent 0 has none, which the third recruit below relies on.
    s.voices[caller] = set;
    const size_t first = s.world.agents.size();
    for (std::optional<uint64_t> called_by : {std::optional<uint64_t>(caller), std::optional<uint64_t>(),
                                              std::optional<uint64_t>(0)}) {
        // Agents and instances grow together, because one index serves for both and for the
        // voices: the three recruits are first, first + 1 and first + 2.
        s.world.agents.push_back(s.world.agents[caller]);
        s.world.agents.back().behavior.profile.recruited_by = called_by;
        s.world.instances.push_back(s.world.instances[caller]);
        // A known starting value, so that the checks can tell a recruit that was given the voice
        // group from one that was left alone.
        s.world.instances.back().cast_slot = 1;
    }
    inherit_voices(s.world, s.voices, first);
    EXPECT_EQ(s.voices.at(first), std::optional(set));
    EXPECT_EQ(s.world.instances[first].cast_slot, kRegisteredVoiceGroup);
    // No caller, or a caller without an entry: nothing.
    EXPECT_FALSE(s.voices.contains(first + 1));
    EXPECT_FALSE(s.voices.contains(first + 2));
    EXPECT_EQ(s.world.instances[first + 1].cast_slot, 1);
    EXPECT_EQ(s.world.instances[first + 2].cast_slot, 1);
}

TEST(Morvek2NativeSession, RegisteringAVoice) {
    Session s = area();
    // The second index lies past the last instance, so there is no cast slot to write for it.
    const size_t inside = 1, outside = s.world.instances.size() + 3;
    const auto set = speaker_set(Dialect::Morvek2);
    // The argument has two layers. An outer optional without a value removes the entry, an outer
    // one holding an empty inner one mutes the actor, and a set in both registers the voice.
    s.actor_voice(inside, std::optional(std::optional(set)));
    EXPECT_EQ(s.voices.at(inside), std::optional(set));
    EXPECT_EQ(s.world.instances[inside].cast_slot, kRegisteredVoiceGroup);
    // std::in_place makes an outer optional that holds an empty inner one. A bare std::nullopt
    // would empty the outer one instead and mean removal, as in the next call.
    s.actor_voice(inside, std::optional<std::optional<std::shared_ptr<const VoiceSet>>>(std::in_place));
    EXPECT_EQ(s.voices.at(inside), std::nullopt);  // mute
    s.actor_voice(inside, std::nullopt);
    EXPECT_FALSE(s.voices.contains(inside));
    const auto world = codec::encode(s.world);
    // The voice is kept under an index without an instance, but the World must not change by a
    // single byte.
    s.actor_voice(outside, std::optional(std::optional(set)));
    EXPECT_EQ(s.voices.at(outside), std::optional(set));
    EXPECT_EQ(codec::encode(s.world), world);
}

TEST(Morvek2NativeSession, TheTrainingNarrationRequestsItsClipAndPlaysTheLessonSound) {
    Session s = loaded(morvek_test::kSessionTraining);
    ASSERT_TRUE(s.training && s.world.training);
    // An old clip is put in place so that the comparison below can show that a new request drops
    // it.
    s.training->clip = std::make_shared<const tutorial::Clip>();
    // The narration started at 345 while the World stands at 400. The two differ so that the tick
    // recorded for the lesson sound tells which of them was used.
    s.world.training->playing = m2::tutorial::Playing{8, 345};
    s.world.tick = 400;
    m2::world::frame::Frame frame;
    frame.lesson_cue = 8;
    frame.new_lesson = true;
    Sounds sounds;
    narrate(*s.training, s.world, frame, s.assets.resources.math, sounds);
    EXPECT_EQ(*s.training, (tutorial::Training{tutorial::Request{8, 345}, true, std::nullopt}));
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].sound.sound, kTrainingSound);
    EXPECT_EQ(s.world.audio.last_played[0], 345);  // at the narration's start

    // Without a narration under way the sound plays at the World's tick.
    Session t = loaded(morvek_test::kSessionTraining);
    t.world.tick = 400;
    // Only the cue goes away; new_lesson is still true, so the lesson sound must play although
    // there is nothing to request.
    frame.lesson_cue.reset();
    Sounds more;
    narrate(*t.training, t.world, frame, t.assets.resources.math, more);
    EXPECT_EQ(*t.training, tutorial::Training{});
    ASSERT_EQ(more.size(), 1u);
    EXPECT_EQ(t.world.audio.last_played[0], 400);
}

TEST(Morvek2NativeSession, ACinematicFreezesTheWorldAndItsEndStartsTheHistoriesAfresh) {
    Session s = area();
    ASSERT_TRUE(s.interpolate(true).ok());
    // Two updates run first, so that the session has histories to discard when the cinematic ends.
    ASSERT_TRUE(s.step(0).ok());
    ASSERT_TRUE(s.step(0).ok());
    s.director = dravel::Scene{};
    // The main game's own mission, in a short cinematic of its own.
    auto& game = s.director->director.game;
    game = morvek_test::MissionKit::shared();
    ASSERT_TRUE(morvek_test::MissionKit::use_cutscene(game, morvek_test::CadBuilder().sequence(1).wait(2).wait(0).bytes())
                    .ok());
    ASSERT_TRUE(game.start_cinematic(1).value());
    s.director->director.cinematic = true;
    // A gunshot planted by hand; it must be gone after the first update that follows the
    // cinematic. The feedback and the navigation are set for the same reason, to be seen cleared
    // during it.
    s.contacts.gunshots.push_back({s.world.tick, contact::Gunshot{}});
    s.feedback = {1, 50, 9, RumbleAction::Hit};
    s.navigation = ::morvek_pc::navigation::NativeInput{};
    const auto world = codec::encode(s.world);
    const auto frame = s.frame;
    size_t frozen = 0;
    for (;;) {
        const auto sounds = s.step(0x0040);
        ASSERT_TRUE(sounds.ok()) << sounds.error();
        EXPECT_TRUE(sounds.value().empty());
        EXPECT_EQ(s.frame, frame);
        EXPECT_EQ(s.feedback, m2::feedback::Feedback{});
        EXPECT_FALSE(s.navigation);
        if (!game.cinematic.active) break;  // its last update writes the cast back into the World
        EXPECT_EQ(codec::encode(s.world), world);
        ++frozen;
        // A bound on the loop, so that a cinematic that does not end fails the test instead of
        // hanging it.
        ASSERT_LT(frozen, 300u);
    }
    EXPECT_GT(frozen, 0u);
    // The end of the cinematic does not end the director: it stays active while the World starts
    // moving again.
    EXPECT_TRUE(s.director->director.active());
    // Taken after the loop, because the cinematic's last update may have written to the World.
    const uint32_t t0 = s.world.tick;
    ASSERT_TRUE(s.step(0).ok());
    EXPECT_EQ(s.world.tick, t0 + 1);
    EXPECT_TRUE(s.contacts.gunshots.empty());
    // A single entry, dated with the new tick, shows that the contacts from the two updates before
    // the cinematic were dropped.
    ASSERT_EQ(s.contacts.contacts.size(), 1u);
    EXPECT_EQ(s.contacts.contacts[0].first, t0 + 1);
    // The fresh snapshot of the update's start, then the update's own.
    ASSERT_TRUE(s.interpolation && s.interpolation->previous && s.interpolation->current);
    EXPECT_EQ(s.interpolation->previous->tick, t0);
    EXPECT_EQ(s.interpolation->current->tick, t0 + 1);
}

// A pad that walks, turns and stops in turn.
uint16_t scripted_pad(size_t update) {
    constexpr std::array<uint16_t, 6> kPads = {0x0000, 0x0010, 0x0030, 0x0020, 0x0080, 0x0040};
    // Holds each pad for 25 updates: 0 to 24 give 0x0000, 25 to 49 give 0x0010, and update 150
    // starts over. The 900 updates of a run make six full rounds.
    return kPads[(update / 25) % kPads.size()];
}

// What two runs are compared by: the sounds of each update, and the World, frame and contacts
// encoded once after the last one.
struct Replay {
    std::vector<Sounds> sounds;
    std::vector<uint8_t> world, frame, contacts;
};

Replay run_session() {
    Session s = area();
    EXPECT_TRUE(s.interpolate(true).ok());
    Replay run;
    for (size_t update = 0; update < 900; ++update) {
        auto sounds = s.step(scripted_pad(update));
        EXPECT_TRUE(sounds.ok()) << update << ": " << sounds.error();
        // Stops at the first failed step, which leaves fewer than 900 entries; the length check in
        // the test then ends it before the runs are compared.
        if (!sounds.ok()) break;
        run.sounds.push_back(std::move(sounds).value());
    }
    run.world = codec::encode(s.world);
    run.frame = s.frame.encode();
    run.contacts = codec::encode(s.contacts);
    return run;
}

TEST(Morvek2NativeSession, NineHundredUpdatesReplayExactly) {
    const Replay first = run_session();
    const Replay second = run_session();
    ASSERT_EQ(first.sounds.size(), 900u);
    EXPECT_EQ(first.world, second.world);
    EXPECT_EQ(first.frame, second.frame);
    EXPECT_EQ(first.contacts, second.contacts);
    EXPECT_EQ(first.sounds, second.sounds);
    // Two silent runs would also compare equal, so at least one sound has to have been played.
    size_t heard = 0;
    for (const Sounds& sounds : first.sounds) heard += sounds.size();
    EXPECT_GT(heard, 0u);
}

}  // namespace
}  // namespace morvek_pc::morvek2::native
