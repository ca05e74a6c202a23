// Loading a saved campaign state into the running playback: the randomizer
// agreement, reuse of the live session or cutscene against new content,
// the finishing step and its failures (the playback as it was), the commit,
// the cutscene's dialogue clip, and the two small content operations.
#include "pc/morvek2/native/campaign/restore.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "assets/codec.h"
#include "assets/game/game_assets.h"
#include "assets/morvek2/tutorial.h"
#include "pc/morvek2/native/campaign/state.h"
#include "pc/settings/settings.h"
#include "pc/visuals/pack/pack.h"
#include "tests/support/dravel_disc.h"
#include "tests/support/morvek2_world.h"

namespace morvek_pc::morvek2::native::campaign {
namespace {

namespace codec = morvek_assets::codec;
namespace cs = campaign::state;
namespace m2 = morvek_core::morvek2;

// Both directions of disagreement give this one message, so the tests for them share it.
constexpr const char* kAgreement =
    "Start a native randomizer run before loading its state; end the run before loading a normal campaign state";

// The campaign state of the playback as a save state holds it: borrowed
// from the live content and the playback's fields.
cs::Borrowed borrowed(const Playback& p) {
    // The scene borrows from the live session or cutscene, so the result must be used while the
    // playback is there and unchanged. Content of another kind has no scene to save, and std::get
    // would throw for it.
    cs::BorrowedScene scene;
    if (const auto* gameplay = std::get_if<content::Gameplay>(&p.content.value))
        scene.value = std::make_unique<native::state::Borrowed>(native::state::snapshot(gameplay->session));
    else
        scene.value = std::make_unique<story::state::Borrowed>(
            story::state::snapshot(std::get<content::Story>(p.content.value).host));
    return cs::Borrowed{std::string(cs::kIdentity),
                        p.run,
                        std::move(scene),
                        p.action,
                        p.loadout,
                        p.previous_pad,
                        p.origin,
                        p.hold,
                        p.keep_enemies_active,
                        p.circle_action,
                        p.bleeding,
                        p.dravel.has_value(),
                        p.water_depth,
                        p.runtime.randomizer};
}

// Much of the file compares playbacks through these bytes. They leave out the generation and, of a
// hosted stage, tell only whether there is one.
morvek_assets::Bytes bytes_of(const Playback& p) { return cs::serialise(borrowed(p)); }

// Written, then read back as the owned form.
cs::State saved(const Playback& p) {
    // The bytes are written from the borrowed form and read as the owned one, so the two must keep
    // the same layout.
    auto owned = codec::decode<cs::State>(bytes_of(p));
    EXPECT_TRUE(owned.ok()) << owned.error();
    return std::move(owned).value();
}

// What a restore must leave alone when it fails.
struct Fingerprint {
    // The saved bytes hold neither the generation nor the content's tag, so both are kept beside
    // them. A failed restore that still counted a transition would otherwise go unnoticed.
    morvek_assets::Bytes bytes;
    uint64_t generation = 0;
    uint8_t tag = 0;
    bool operator==(const Fingerprint&) const = default;
};
Fingerprint fingerprint(const Playback& p) { return {bytes_of(p), p.generation, p.content.tag()}; }

// A finishing step that records its call and fails when told to.
struct Finisher {
    std::string fail_with;  // empty: succeeds
    // Zero calls means the restore was refused before the finishing step. One call with an error
    // means the step itself failed.
    size_t calls = 0;
    bool reused = false;
    // The two pointers are kept to compare addresses and are not followed, since the content they
    // point to may have moved or gone by then.
    const Content* content = nullptr;
    const Session* session = nullptr;

    Playback::Finish step() {
        // The function captures this object, so the Finisher must stay in place until the restore
        // returns.
        return [this](Content& c, bool kept) -> Status {
            ++calls;
            reused = kept;
            content = &c;
            if (const auto* gameplay = std::get_if<content::Gameplay>(&c.value)) session = &gameplay->session;
            // The failure comes after the recording, so a failing step still tells which content
            // it was given and whether that was reused.
            if (!fail_with.empty()) return morvek_assets::fail(fail_with);
            return {};
        };
    }
};

Session& session_of(Playback& p) { return std::get<content::Gameplay>(p.content.value).session; }

void play(Playback& p, size_t updates) {
    // The pad follows a cycle of 50 updates: 0x0010 for the first 25, nothing for the rest. Thirty
    // updates therefore press it in 0 to 24 and release it in 25 to 29. Different lengths give
    // sessions that can be told apart.
    for (size_t i = 0; i < updates; ++i) ASSERT_TRUE(session_of(p).step(i % 50 < 25 ? 0x0010 : 0).ok());
}

// Enough for a run to count as present. The rest keeps its defaults, which the planner refuses, as
// ARandomizerStatePlansItsRunAgain relies on.
randomizer::Active active_run() {
    randomizer::Active active;
    active.run.round = 3;
    return active;
}

// Whether there is a run must agree between the state and the playback. The check comes before the
// finishing step, as the zero calls show.
TEST(CampaignRestore, ARandomizerStateNeedsARunAndANormalOneNone) {
    struct Case {
        const char* name;
        bool playback_run, state_run;
    };
    for (const Case& c : {Case{"a randomizer state into a normal campaign", false, true},
                          Case{"a normal state during a randomizer run", true, false}}) {
        SCOPED_TRACE(c.name);
        Playback playback = morvek_test::session_playback(morvek_test::kSessionSequences[0]);
        // Copied before either side is given a run, so the run is the one difference between the
        // state and the playback.
        Playback other = playback;
        if (c.state_run) other.runtime.randomizer = active_run();
        if (c.playback_run) playback.runtime.randomizer = active_run();
        cs::State state = saved(other);
        const Fingerprint before = fingerprint(playback);
        Finisher finisher;
        const Status restored = playback.restore_with(std::move(state), finisher.step());
        EXPECT_EQ(restored.error(), kAgreement);
        EXPECT_EQ(fingerprint(playback), before);
        EXPECT_EQ(finisher.calls, 0u);
    }
}

// Both sides have a run here, so the agreement holds and the restore gets as far as asking for the
// catalog, which this playback does not have.
TEST(CampaignRestore, ARandomizerStateNeedsTheCatalog) {
    Playback playback = morvek_test::session_playback(morvek_test::kSessionSequences[0]);
    playback.runtime.randomizer = active_run();
    cs::State state = saved(playback);
    const Fingerprint before = fingerprint(playback);
    Finisher finisher;
    EXPECT_EQ(playback.restore_with(std::move(state), finisher.step()).error(), "Missing native randomizer catalog");
    EXPECT_EQ(fingerprint(playback), before);
}

// Checks the rule directly through restore::agrees, with a saved plan, a freshly worked out one
// and the campaign run, so no catalog or content is needed.
TEST(CampaignRestore, ASavedRunMustPlanToItsOwnStop) {
    namespace generate = morvek_pc::randomizer::generate;
    Playback playback = morvek_test::session_playback(morvek_test::kSessionSequences[0]);
    morvek_core::morvek2::campaign::Run run = playback.run;  // hero 0, mission 0
    generate::Plan plan;
    plan.inventory.assign(21, 1);
    // The value itself does not matter. The case with a differing plan changes it to 71.
    plan.sight = 70;
    struct Case {
        const char* name;
        uint32_t stop;
        size_t hero, mission;
        int16_t character;
        bool same;  // the fresh plan equals the saved one
        bool valid;
    };
    // Below 100 the stop must be hero * 11 + mission: hero 1 at mission 2 gives 13, while hero 2
    // at mission 10 gives 32 and not 99. From 100 on it is a first-game stage and the run's
    // mission is not compared, so 104 holds although hero 1 at mission 3 would be 14.
    const Case cases[] = {
        {"the run's own mission", 0, 0, 0, 0, true, true},
        {"hero 1's mission 2 is stop 13", 13, 1, 2, 1, true, true},
        {"a second-game stop of another mission", 5, 0, 0, 0, true, false},
        {"one below the first-game stops", 99, 2, 10, 2, true, false},
        {"a first-game stage whatever the run", 104, 1, 3, 1, true, true},
        {"a plan the run no longer gives", 0, 0, 0, 0, false, false},
        {"a negative hero", 0, 0, 0, -1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        randomizer::Active saved;
        saved.plan = plan;
        saved.plan.mission = c.stop;
        saved.plan.character = c.character;
        // The fresh plan starts as a copy after stop and character are set, so it differs from the
        // saved one by the sight alone, and only when the case asks for it.
        generate::Plan fresh = saved.plan;
        if (!c.same) fresh.sight = 71;
        run.hero = c.hero;
        run.mission = c.mission;
        const Status agreed = restore::agrees(saved, fresh, run);
        // An agreed result has an empty error, so one comparison covers accepted and refused cases
        // alike.
        EXPECT_EQ(agreed.error(), c.valid ? "" : "Invalid native randomizer state");
    }
}

TEST(CampaignRestore, ARandomizerStatePlansItsRunAgain) {
    Playback playback = morvek_test::session_playback(morvek_test::kSessionSequences[0]);
    playback.runtime.randomizer = active_run();
    // An empty catalog is enough to pass the check for a missing one, which lets the restore reach
    // the planner.
    playback.runtime.resources.emplace();
    cs::State state = saved(playback);
    const Fingerprint before = fingerprint(playback);
    Finisher finisher;
    // The planner's own message, passed on.
    EXPECT_EQ(playback.restore_with(std::move(state), finisher.step()).error(),
              "Invalid mission, layout, protagonist or difficulty");
    EXPECT_EQ(fingerprint(playback), before);
    EXPECT_EQ(finisher.calls, 0u);
}

TEST(CampaignRestore, AFirstGameStopStartsFromItsPlan) {
    morvek_pc::randomizer::generate::Plan plan;
    plan.character = 1;
    plan.seed = 99;
    plan.difficulty = 2;
    // Each entry holds its own index, so the checks can tell where it went: entries 0 to 19 become
    // the counts and entry 20 the resurrections.
    for (uint8_t i = 0; i < 21; ++i) plan.inventory.push_back(i);
    const auto start = restore::stage_start(plan);
    EXPECT_EQ(start.hero, 1u);
    EXPECT_EQ(start.seed, 99u);
    // The plan counts difficulty from 0 and the start from 1, so 2 becomes 3.
    EXPECT_EQ(start.difficulty, 3);
    EXPECT_EQ(start.inventory.counts[19], 19);
    EXPECT_EQ(start.inventory.resurrections, 20);
}

// Saves at update 30, plays on to 50 and restores. The session must go back to the save while
// remaining the same object.
TEST(CampaignRestore, TheSameAreaKeepsTheLiveSessionAndCommitsTheState) {
    Playback playback = morvek_test::session_playback(morvek_test::kSessionSequences[0]);
    play(playback, 30);
    // The state's small members off the playback's, to see each committed.
    Playback at_save = playback;
    at_save.action = action::Retry{};
    at_save.loadout = Loadout{};
    at_save.loadout->at(4) = 9;
    at_save.previous_pad = 0x0020;
    at_save.origin = Origin::Menu;
    at_save.hold.wait_after_death = true;
    at_save.keep_enemies_active = true;
    at_save.circle_action = morvek_core::input::CircleAction::Crouch;
    at_save.bleeding.enabled = true;
    at_save.water_depth = 1230;
    at_save.run.played_seconds = 77;
    // Serialised now, before the playback moves on, as a fixed record of the session to compare
    // with afterwards.
    const morvek_assets::Bytes saved_session = native::state::serialise(native::state::snapshot(session_of(at_save)));
    cs::State state = saved(at_save);
    const morvek_assets::Bytes expected = bytes_of(at_save);
    // Without these updates the live session would already equal the saved one, and a restore that
    // did nothing would pass.
    play(playback, 20);
    const Session* live = &session_of(playback);
    // A reuse reads nothing from the disc.
    auto reads = std::make_shared<morvek_test::ReadList>();
    // The input notes every read. An empty list at the end shows that reuse took its assets from
    // the live session.
    playback.disc = morvek_test::story_disc().logged_input(reads);
    reads->clear();  // the volume's own reads on opening

    Finisher finisher;
    ASSERT_TRUE(playback.restore_with(std::move(state), finisher.step()).ok());
    EXPECT_EQ(finisher.calls, 1u);
    EXPECT_TRUE(finisher.reused);
    // On reuse the finishing step is given the playback's own content, with the saved state
    // already exchanged into it.
    EXPECT_EQ(finisher.content, &playback.content);
    EXPECT_EQ(finisher.session, live);
    EXPECT_EQ(&session_of(playback), live);
    // Back at the save, every listed member taken from the state.
    EXPECT_EQ(native::state::serialise(native::state::snapshot(session_of(playback))), saved_session);
    EXPECT_EQ(bytes_of(playback), expected);
    // One committed restore adds one step. The check after a success and a refusal further down
    // expects 2 as well, so a refusal adds none.
    EXPECT_EQ(playback.generation, 2u);
    EXPECT_TRUE(reads->empty());
}

// The saved sequence is of another area, so the live session's assets do not fit and new content
// is built next to it.
TEST(CampaignRestore, AnotherAreaBuildsANewSession) {
    Playback playback = morvek_test::session_playback(morvek_test::kSessionSequences[0]);
    const Playback other = morvek_test::session_playback(morvek_test::kSessionOtherArea);
    const Session* live = &session_of(playback);
    Finisher finisher;
    ASSERT_TRUE(playback.restore_with(saved(other), finisher.step()).ok());
    EXPECT_EQ(finisher.calls, 1u);
    EXPECT_FALSE(finisher.reused);
    // The finishing step saw the new content before it took the place of the old.
    EXPECT_NE(finisher.content, &playback.content);
    // The old session still exists while the step runs, so the new one must have a different
    // address.
    EXPECT_NE(finisher.session, live);
    EXPECT_EQ(session_of(playback).world.sequence, morvek_test::kSessionOtherArea);
    EXPECT_EQ(playback.run.sequence, morvek_test::kSessionOtherArea);
    EXPECT_EQ(bytes_of(playback), bytes_of(other));
    EXPECT_EQ(playback.generation, 2u);
}

// A failure in the last step is undone in two ways: after a reuse the old state is exchanged back
// into the session, and with new content the old was not yet replaced.
TEST(CampaignRestore, AFailingFinishLeavesThePlaybackAsItWas) {
    struct Case {
        const char* name;
        size_t saved_at;  // the sequence of the saved area
        bool reused;
    };
    for (const Case& c : {Case{"after a reuse, exchanged back", morvek_test::kSessionSequences[0], true},
                          Case{"on new content, the old kept", morvek_test::kSessionOtherArea, false}}) {
        SCOPED_TRACE(c.name);
        Playback playback = morvek_test::session_playback(morvek_test::kSessionSequences[0]);
        Playback other = morvek_test::session_playback(c.saved_at);
        // Saved after 10 updates and live after 25, so in the reuse case a session left at the
        // saved state would change the fingerprint.
        play(other, 10);
        play(playback, 25);
        cs::State state = saved(other);
        const Fingerprint before = fingerprint(playback);
        Finisher finisher{.fail_with = "Savestate presentation does not match"};
        EXPECT_EQ(playback.restore_with(std::move(state), finisher.step()).error(),
                  "Savestate presentation does not match");
        EXPECT_EQ(finisher.calls, 1u);
        EXPECT_EQ(finisher.reused, c.reused);
        EXPECT_EQ(fingerprint(playback), before);
    }
}

// The state is spoiled after it was decoded, so it reads back well and is refused by the restore's
// own validation before the finishing step.
TEST(CampaignRestore, AnInvalidStateChangesNothing) {
    Playback playback = morvek_test::session_playback(morvek_test::kSessionSequences[0]);
    cs::State state = saved(playback);
    state.water_depth = 15;
    const Fingerprint before = fingerprint(playback);
    Finisher finisher;
    EXPECT_EQ(playback.restore_with(std::move(state), finisher.step()).error(),
              "Invalid native M2 gameplay settings in state");
    EXPECT_EQ(fingerprint(playback), before);
    EXPECT_EQ(finisher.calls, 0u);
}

// restore_snapshot_with hands back whatever result type its step returns, here a pair and then an
// int, while restore_with deals in a plain Status.
TEST(CampaignRestore, TheAnswerIsTheFinishingStepsResult) {
    Playback playback = morvek_test::session_playback(morvek_test::kSessionSequences[0]);
    const auto kept = playback.restore_snapshot_with(saved(playback), [](Content& c, bool reused) {
        return Result<std::pair<uint8_t, bool>>(std::pair{c.tag(), reused});
    });
    ASSERT_TRUE(kept.ok()) << kept.error();
    // The 5 is the tag of gameplay content, and true says that the live session was reused.
    EXPECT_EQ(*kept, (std::pair<uint8_t, bool>{5, true}));
    const auto refused = playback.restore_snapshot_with(
        saved(playback), [](Content&, bool) { return Result<int>(morvek_assets::fail("no drawing")); });
    EXPECT_EQ(refused.error(), "no drawing");
    EXPECT_EQ(playback.generation, 2u);
}

TEST(CampaignRestore, TheCutsceneIsKeptWhenLiveAndLoadedOtherwise) {
    auto loaded = morvek_test::story_playback();
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    Playback playback = std::move(loaded).value();
    // One step takes the cutscene off its start, so a cutscene merely loaded afresh would not
    // match the saved state.
    ASSERT_TRUE(std::get<content::Story>(playback.content.value).host.step(true).ok());
    cs::State state = saved(playback);
    Finisher finisher;
    ASSERT_TRUE(playback.restore_with(std::move(state), finisher.step()).ok());
    EXPECT_TRUE(finisher.reused);
    EXPECT_EQ(finisher.content, &playback.content);

    // From a gameplay area the cutscene is loaded again; it names no track.
    Playback area = morvek_test::session_playback(morvek_test::kSessionSequences[0]);
    // The same Finisher is used again and its reused flag is overwritten, so the false below
    // belongs to this second restore.
    ASSERT_TRUE(area.restore_with(saved(playback), finisher.step()).ok());
    EXPECT_FALSE(finisher.reused);
    ASSERT_EQ(area.content.kind(), morvek_pc::morvek2::native::Content::Story);
    const auto& restored = std::get<content::Story>(area.content.value);
    EXPECT_EQ(restored.dialogue, nullptr);
    // The host was built anew, so it is compared through its serialised state with the cutscene it
    // was saved from.
    EXPECT_EQ(story::state::serialise(story::state::snapshot(restored.host)),
              story::state::serialise(story::state::snapshot(std::get<content::Story>(playback.content.value).host)));
    EXPECT_EQ(area.run.sequence, morvek_test::kStorySequence);
}

// Uses a load that is bound to fail as the sign that one was attempted. A kept clip gives success
// with the same handle, a load gives the loader's message.
TEST(CampaignRestore, TheDialogueClipIsKeptForTheSameTrackAndLoadedForAnother) {
    const DiscInput disc = morvek_test::story_disc().input();
    // The start is what makes two of these tracks differ; path and channel are the same.
    const auto track = [](uint32_t start) {
        return morvek_assets::audio::stream::Track{.path = std::string(morvek_assets::morvek2::tutorial::kNarrationPath), .channel = 1, .start = start,
                                                   .end = start + 1, .repeat = false};
    };
    // The narration stream of the session disc.
    const auto first = track(0);
    const auto other = track(1);
    // The session disc is an ISO image: a load reaches the loader, whose
    // message comes back.
    const auto loaded = Clip::load(disc.disc, other);
    ASSERT_FALSE(loaded.ok());
    // An empty clip will do, because the checks compare the handle and not the sound.
    const auto playing_clip = std::make_shared<const Clip>(Clip{});

    const auto story_content = [&](std::optional<morvek_assets::audio::stream::Track> audio,
                                   std::shared_ptr<const Clip> clip) {
        content::Story s;
        s.host.resources.audio = std::move(audio);
        s.dialogue = std::move(clip);
        Content c;
        c.value = std::move(s);
        return c;
    };
    const auto restored_with = [](std::optional<morvek_assets::audio::stream::Track> audio) {
        story::Story s;
        s.resources.audio = std::move(audio);
        return s;
    };
    const Content playing = story_content(first, playing_clip);
    Content title;
    title.value = content::Title{};

    auto same = restore::dialogue(playing, restored_with(first), disc);
    ASSERT_TRUE(same.ok());
    // The same pointer comes back. Had the clip been loaded again, the call would have failed with
    // the loader's message.
    EXPECT_EQ(*same, playing_clip);
    EXPECT_EQ(restore::dialogue(playing, restored_with(other), disc).error(), loaded.error());
    // The title has no cutscene and so no clip to keep, and the track must be loaded although it
    // is the one used above.
    EXPECT_EQ(restore::dialogue(title, restored_with(first), disc).error(), loaded.error());
    auto silent = restore::dialogue(playing, restored_with(std::nullopt), disc);
    ASSERT_TRUE(silent.ok());
    // A restored cutscene without a track must not go on with the live clip, so the handle is
    // emptied, and nothing is loaded.
    EXPECT_EQ(*silent, nullptr);
    // Neither with a track: the live handle stays, whatever it holds.
    auto neither = restore::dialogue(story_content(std::nullopt, playing_clip), restored_with(std::nullopt), disc);
    EXPECT_EQ(*neither, playing_clip);
}

TEST(CampaignRestore, TheBossMovesetLeavesOtherContentsAlone) {
    Playback playback = morvek_test::session_playback(morvek_test::kSessionSequences[0]);
    // The title has no session to give a boss moveset to. The call must still succeed and leave
    // the content's kind as it was.
    playback.content.value = content::Title{};
    const morvek_test::DravelDisc game;
    const auto assets = game.open(game.files());
    ASSERT_TRUE(assets.ok()) << assets.error();
    EXPECT_TRUE(playback.configure_murreth(*assets, settings::Settings{}).ok());
    EXPECT_EQ(playback.content.kind(), morvek_pc::morvek2::native::Content::Title);
}

TEST(CampaignRestore, EmbeddedBodiesAreTheCustomBodysPack) {
    // An empty pack is enough: the checks ask whether this very pack comes back, not what it
    // contains.
    const auto pack = std::make_shared<const visuals::pack::Pack>();
    Playback playback = morvek_test::session_playback(morvek_test::kSessionSequences[0]);
    // Without a custom body the answer is an empty optional, which differs from one holding a
    // pack.
    EXPECT_FALSE(playback.content.embedded_bodies().has_value());
    session_of(playback).player_model.custom = models::Custom{.name = "ronin", .pack = pack};
    EXPECT_EQ(playback.content.embedded_bodies(), std::optional(pack));

    Content story;
    story.value = content::Story{};
    EXPECT_FALSE(story.embedded_bodies().has_value());
    // A cutscene keeps its player model in the host, gameplay keeps it in the session, and the
    // same question must find both.
    std::get<content::Story>(story.value).host.player_model.custom = models::Custom{.name = "ronin", .pack = pack};
    EXPECT_EQ(story.embedded_bodies(), std::optional(pack));

    Content title;
    title.value = content::Title{};
    // A title has no player model at all and gives the same empty answer as a scene without a
    // custom body.
    EXPECT_FALSE(title.embedded_bodies().has_value());
}

}  // namespace
}  // namespace morvek_pc::morvek2::native::campaign
