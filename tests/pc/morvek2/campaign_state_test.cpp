/*
 * Tests the saved campaign state: which edits its validation refuses and with what message,
 * whether its bytes survive decoding, and whether a scene swapped with live content can be swapped
 * back. States start as a borrowed form over a live session or story, are serialised, and are
 * decoded into an owned state that a test may edit. Session and story fixtures come with separate
 * campaign tables, and a state has to be validated against its own. The loaded session, tables and
 * story are shared between tests, so a test that steps one works on a copy.
 */
#include "pc/morvek2/native/campaign/state.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "assets/codec.h"
#include "pc/morvek2/native/session.h"
#include "pc/morvek2/native/story.h"
#include "pc/visuals/death/blood.h"
#include "tests/support/capture.h"
#include "tests/support/morvek2_world.h"
#include "tests/support/native_sessions.h"

namespace morvek_pc::morvek2::native::campaign_state_test {
namespace {

namespace codec = morvek_assets::codec;
namespace cs = campaign::state;
using RunState = morvek_core::morvek2::campaign::Run;

// These texts are compared whole with what validate returns, so rewording a message there means
// changing it here too.
constexpr const char* kRequires = "State requires the matching native M2 campaign or imported M1 stage";
constexpr const char* kRun = "Invalid native M2 campaign run, progress or supplies";
constexpr const char* kSettings = "Invalid native M2 gameplay settings in state";
constexpr const char* kStoryRun = "Saved native M2 story belongs to a different campaign run";
constexpr const char* kWorldRun = "Saved native M2 world belongs to a different campaign run";
constexpr const char* kDeath = "Invalid pending native M2 death transition";

const Session& session() { return morvek_test::native_session(morvek_test::kSessionSequences[0]); }
const cs::Campaign& table() { return session().assets.campaign; }

RunState run_at(const cs::Campaign& campaign, size_t sequence, uint8_t difficulty) {
    // The hero is fixed at 0, so the sequence passed in has to be one that hero 0 can run. The
    // rows that set hero 1 below rely on this to produce a mismatch.
    auto run = RunState::create(campaign, 0, sequence, difficulty, 11);
    EXPECT_TRUE(run.ok()) << run.error();
    return std::move(run).value();
}

// A borrowed campaign state of `scene` in `run`, the rest as a new
// playback has it.
cs::Borrowed borrowed_in(const RunState& run, cs::BorrowedScene scene) {
    // The values are matched to members by position, so a member added to Borrowed needs its value
    // at the same place here. Callers keep the run alive until serialise or capture has finished.
    return cs::Borrowed{std::string(cs::kIdentity),
                        run,
                        std::move(scene),
                        std::nullopt,
                        std::nullopt,
                        0,
                        campaign::Origin::Sequence,
                        campaign::death::Hold{},
                        false,
                        morvek_core::input::CircleAction::Moveset,
                        morvek_core::game::bleeding::Settings{},
                        false,
                        0,
                        std::nullopt};
}

// The campaign state of a session in hero 0's run, borrowed.
cs::Borrowed borrowed(const Session& s, const RunState& run) {
    cs::BorrowedScene scene;
    // The type of the pointer picks the scene's alternative: a session snapshot here, which
    // decodes as index 0, and a story snapshot in story_state, which decodes as index 1.
    scene.value = std::make_unique<native::state::Borrowed>(native::state::snapshot(s));
    return borrowed_in(run, std::move(scene));
}

cs::State read(const morvek_assets::Bytes& bytes) {
    // Going through bytes gives a state that owns its contents, so editing it cannot reach the
    // shared session or story behind the snapshot.
    auto owned = codec::decode<cs::State>(bytes);
    EXPECT_TRUE(owned.ok()) << owned.error();
    return std::move(owned).value();
}

cs::State session_state() {
    // The run takes its sequence and difficulty from the session because validate compares them
    // with the world; a fixed number here could make the good state fail.
    const RunState run = run_at(table(), session().assets.sequence, session().world.difficulty);
    return read(cs::serialise(borrowed(session(), run)));
}

const story::Story& loaded_story() {
    // Loaded on first use and then kept for the whole test program. It is const, so the swap test
    // copies it before stepping the playback.
    static const story::Story s = [] {
        auto loaded = story::Story::load(morvek_test::story_disc().input(), morvek_test::kStorySequence,
                                         morvek_test::kStoryEvent, 7);
        EXPECT_TRUE(loaded.ok()) << loaded.error();
        return std::move(loaded).value();
    }();
    return s;
}

const cs::Campaign& story_table() {
    static const auto t = cs::Campaign::load(morvek_test::story_disc().input()).value();
    return t;
}

cs::State story_state() {
    const RunState run = run_at(story_table(), morvek_test::kStorySequence, 2);
    cs::BorrowedScene scene;
    scene.value = std::make_unique<story::state::Borrowed>(story::state::snapshot(loaded_story()));
    return read(cs::serialise(borrowed_in(run, std::move(scene))));
}

// A pending death hold of the state's own run.
void hold(cs::State& s) {
    // The pending run is a copy of the state's run at this moment, and the destination is that
    // run's own sequence. Edits made afterwards to either run make them differ, which the death
    // rows use. For validate to accept the hold in a session scene, kill_player is needed as well.
    s.death_hold.wait_after_death = true;
    s.death_hold.pending =
        campaign::death::Pending{s.run, morvek_core::morvek2::campaign::destination::Sequence{s.run.sequence}};
}

native::state::State& world_of(cs::State& s) {
    // Works for session scenes only: std::get throws if the state holds a story.
    return *std::get<0>(s.scene.value);
}
void kill_player(cs::State& s) {
    auto& world = world_of(s).world;
    // Zero health is what makes the player count as dead for the pending death check; the row with
    // a hold and a living player is refused.
    world.agents[world.player_id].actor.health = 0;
}

using Edit = std::function<void(cs::State&)>;
// An edit changes the state, while first_game_stage is the argument given to validate. Setting one
// without the other gives the two stage mismatch rows; the story row sets both to get past that
// check.
struct Row {
    const char* name;
    Edit edit;
    std::string message;  // empty: accepted
    bool first_game_stage = false;  // the argument
};

void check(const cs::State& good, const cs::Campaign& campaign, const std::vector<Row>& rows) {
    // The unedited state must pass first, otherwise a refusal in a row could not be put down to
    // that row's edit.
    ASSERT_TRUE(good.validate(campaign, false).ok()) << good.validate(campaign, false).error();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh copy is decoded for each row, so edits do not pile up from one row to the next.
        cs::State edited = read(cs::serialise(good));
        row.edit(edited);
        EXPECT_EQ(edited.validate(campaign, row.first_game_stage).error(), row.message);
    }
}

TEST(Morvek2CampaignState, SessionStateRules) {
    using S = cs::State;
    // The return type is auto& so that the rows write into the state itself and not into a copy of
    // its items.
    const auto stock = [](S& s) -> auto& { return s.run.progress.stock[1].items; };
    // Limits are tested on both sides where a message changes: rank 6 passes and 7 fails, a count
    // of 99 passes and 100 fails, 120 bleeding seconds pass and 121 fail. Water depth passes at 0
    // and 16000 but fails at 16010, -10 and also 15, which lies in range but is no multiple of
    // ten.
    check(session_state(), table(),
          {
              {"another identity", [](S& s) { s.identity = "native-morvek2-jp-campaign-1"; }, kRequires},
              {"a main-game stage state in a second-game campaign", [](S& s) { s.first_game_stage = true; }, kRequires},
              {"a second-game state in a main-game stage campaign", [](S&) {}, kRequires, true},
              {"difficulty 0", [](S& s) { s.run.difficulty = 0; }, kRun},
              {"difficulty 4", [](S& s) { s.run.difficulty = 4; }, kRun},
              {"another mission", [](S& s) { s.run.mission = 1; }, kRun},
              {"a carried bleeding state that is not", [](S& s) {
                   s.run.carry.bleeding = morvek_core::game::bleeding::State{};
                   s.run.carry.bleeding->remaining = morvek_core::game::bleeding::kMaxRemaining + 1;
               }, kRun},
              {"rank 6", [](S& s) { s.run.progress.records[2][10].rank = 6; }, ""},
              {"rank 7", [](S& s) { s.run.progress.records[2][10].rank = 7; }, kRun},
              {"a count of 99", [&](S& s) { stock(s)[4] = 99; }, ""},
              {"a count of 100", [&](S& s) { stock(s)[4] = 100; }, kRun},
              {"a count of 100 on the resurrections", [&](S& s) { stock(s)[20] = 100; }, kRun},
              {"a stock of only item 0", [&](S& s) {
                   // Emptying the stock first leaves item 0 as the one item set. The run is
                   // refused although a count of 5 is well under 99.
                   stock(s) = {};
                   stock(s)[0] = 5;
               }, kRun},
              {"a stock of only item 20", [&](S& s) {
                   stock(s) = {};
                   stock(s)[20] = 0;
               }, ""},
              {"water depth 16000", [](S& s) { s.water_depth = 16000; }, ""},
              {"water depth 0", [](S& s) { s.water_depth = 0; }, ""},
              {"water depth 16010", [](S& s) { s.water_depth = 16010; }, kSettings},
              {"water depth 15", [](S& s) { s.water_depth = 15; }, kSettings},
              {"water depth -10", [](S& s) { s.water_depth = -10; }, kSettings},
              {"bleeding seconds 120", [](S& s) { s.bleeding.seconds = 120; }, ""},
              {"bleeding seconds 121", [](S& s) { s.bleeding.seconds = 121; }, kSettings},
              {"bandages 99", [](S& s) { s.bleeding.bandages = 99; }, ""},
              {"bandages 100", [](S& s) { s.bleeding.bandages = 100; }, kSettings},
              {"chance 101", [](S& s) { s.bleeding.chance = 101; }, kSettings},
              {"damage 21", [](S& s) { s.bleeding.damage = 21; }, kSettings},
              {"a session of hero 1", [](S& s) { world_of(s).assets.hero = 1; }, kWorldRun},
              {"a session of another sequence", [](S& s) { world_of(s).assets.sequence += 1; }, kWorldRun},
              {"a world of another difficulty", [](S& s) { world_of(s).world.difficulty ^= 3; }, kWorldRun},
              {"a campaign table differing in one byte",
               [](S& s) { world_of(s).assets.campaign.rewards[0].ranks ^= 1; }, kWorldRun},
              {"a death hold with the player alive", [](S& s) { hold(s); }, kDeath},
              {"a death hold with the player dead", [](S& s) {
                   hold(s);
                   kill_player(s);
               }, ""},
              {"a death hold of an invalid run", [](S& s) {
                   // Difficulty 0 also differs from the state's own run, which by itself would
                   // give kDeath. Getting kRun shows that the pending run is checked for validity
                   // before it is compared.
                   hold(s);
                   kill_player(s);
                   s.death_hold.pending->run.difficulty = 0;
               }, kRun},
              {"a death hold of another hero", [](S& s) {
                   hold(s);
                   kill_player(s);
                   s.death_hold.pending->run.hero = 1;
               }, kRun},
              {"a death hold of another difficulty", [](S& s) {
                   // XOR with 3 turns 1 into 2 and 2 into 1, so the pending run stays valid and
                   // just stops matching. A fixture of difficulty 3 would become 0 and give kRun
                   // instead, so the shared session must be of difficulty 1 or 2.
                   hold(s);
                   kill_player(s);
                   s.death_hold.pending->run.difficulty ^= 3;
               }, kDeath},
              {"a death hold going to another sequence", [](S& s) {
                   hold(s);
                   kill_player(s);
                   s.death_hold.pending->destination =
                       morvek_core::morvek2::campaign::destination::Sequence{morvek_test::kSessionResults};
               }, kDeath},
              {"a death hold ending the mission", [](S& s) {
                   hold(s);
                   kill_player(s);
                   s.death_hold.pending->destination = morvek_core::morvek2::campaign::destination::MissionFailed{};
               }, ""},
          });
}

TEST(Morvek2CampaignState, TheImportedWaterDepthMustMatch) {
    cs::State s = session_state();
    auto& collision = world_of(s).assets.level.collision;
    ASSERT_FALSE(collision->dravel);
    // The collision is copied, given an import and wrapped again, and the new wrapper then takes
    // the place of the old one in the state's level.
    auto edited = *collision;
    morvek_assets::morvek2::collision::dravel::Dravel imported;
    imported.water_depth = 4000;
    edited.dravel = morvek_assets::Frozen<morvek_assets::morvek2::collision::dravel::Dravel>(std::move(imported));
    collision = morvek_assets::Frozen<morvek_assets::morvek2::collision::Collision>(std::move(edited));
    s.water_depth = 4000;
    EXPECT_TRUE(s.validate(table(), false).ok());
    // 4010 is an acceptable setting by itself, being a multiple of ten within range. The refusal
    // therefore comes from comparing it with the imported 4000, and the message is kWorldRun, not
    // kSettings.
    s.water_depth = 4010;
    EXPECT_EQ(s.validate(table(), false).error(), kWorldRun);
}

TEST(Morvek2CampaignState, StoryStateRules) {
    using S = cs::State;
    // With a story scene these mismatches all give the story message, even a death hold, which in
    // a session scene would give kDeath.
    check(story_state(), story_table(),
          {
              {"a death hold", [](S& s) { hold(s); }, kStoryRun},
              {"a main-game stage campaign", [](S& s) { s.first_game_stage = true; }, kStoryRun, true},
              {"another sequence", [](S& s) { std::get<1>(s.scene.value)->sequence += 1; }, kStoryRun},
              {"a run elsewhere", [](S& s) { s.run.sequence = morvek_test::kSessionSequences[0]; s.run.mission = 0; },
               kStoryRun},
          });
}

// Where `member` starts in the state's bytes: the size of what the
// members after it write, counted from the end.
size_t offset_of(const cs::State& s, std::string_view member) {
    codec::Writer after;
    bool seen = false;
    cs::State::fields(s, [&](const char* name, const auto& field) {
        // Writing before the name is compared keeps the member itself out of the count, so this
        // writer ends up with just the fields that follow it.
        if (seen) codec::write(after, field);
        if (std::string_view(name) == member) seen = true;
    });
    codec::Writer at;
    cs::State::fields(s, [&](const char* name, const auto& field) {
        if (std::string_view(name) == member) codec::write(at, field);
    });
    // With 100 bytes in total, 30 after the member and 5 for the member itself, it starts at 65.
    // This needs fields to visit members in the order serialise writes them. A name that matches
    // no member gives the total size, which is past the last byte.
    return cs::serialise(s).size() - after.bytes.size() - at.bytes.size();
}

TEST(Morvek2CampaignState, BadVariantIndicesAreReadErrors) {
    cs::State s = session_state();
    // Action and origin are set so that their bytes are known in advance: 5 for
    // ToMissionSelection, its place in the action list of the next test, and 2 for Title.
    s.action = campaign::Action{campaign::action::ToMissionSelection{}};
    s.origin = campaign::Origin::Title;
    const morvek_assets::Bytes good = cs::serialise(s);
    ASSERT_TRUE(codec::decode<cs::State>(good).ok());
    struct Case {
        const char* name;
        size_t at;
        uint8_t stored;
        uint8_t bad;
    };
    const size_t action = offset_of(s, "action") + 1;  // after its presence byte
    // Each bad index is one above a value that still decodes, so the cases sit right at the edge
    // of what the reader takes.
    for (const Case& c : {Case{"scene index 2", offset_of(s, "scene"), 0, 2}, Case{"action index 7", action, 5, 7},
                          Case{"origin index 3", offset_of(s, "origin"), 2, 3}}) {
        SCOPED_TRACE(c.name);
        // Confirms that the offset points at the intended byte. Damage to some other byte could
        // also make decoding fail and hide a wrong offset.
        ASSERT_EQ(good[c.at], c.stored);
        morvek_assets::Bytes bad = good;
        bad[c.at] = c.bad;
        EXPECT_FALSE(codec::decode<cs::State>(bad).ok());
    }
}

TEST(Morvek2CampaignState, ABusyStateRoundTripsWithEveryAction) {
    namespace a = campaign::action;
    // The list runs in index order from 0 to 6. An action type added later is covered once it has
    // an entry here.
    const std::vector<campaign::Action> actions{
        a::Continue{},
        a::Retry{},
        a::Leave{},
        a::SelectionEdit{selection::Edit{selection::edit::Mission{4}}},
        a::EquipmentEdit{},
        a::ToMissionSelection{},
        a::TitleChoice{morvek_core::morvek2::title::Choice::PcSettings},
    };
    for (size_t i = 0; i < actions.size(); ++i) {
        SCOPED_TRACE(i);
        cs::State s = session_state();
        s.action = actions[i];
        s.loadout = campaign::Loadout{};
        (*s.loadout)[19] = 1;
        s.previous_pad = 0x2010;
        s.origin = campaign::Origin::Title;
        // The hold and the kill belong together: without a dead player the validate call at the
        // end of the loop would refuse the state.
        hold(s);
        kill_player(s);
        s.keep_enemies_active = true;
        s.circle_action = morvek_core::input::CircleAction::Guard;
        s.bleeding.enabled = true;
        s.bleeding.seconds = 0;
        s.water_depth = 3990;
        s.randomizer = randomizer::Active{};
        s.randomizer->player_health = 77;
        const morvek_assets::Bytes bytes = cs::serialise(s);
        cs::State back = read(bytes);
        EXPECT_EQ(back.action, s.action);
        EXPECT_EQ(back.loadout, s.loadout);
        EXPECT_EQ(back.origin, campaign::Origin::Title);
        EXPECT_EQ(back.death_hold, s.death_hold);
        EXPECT_EQ(back.randomizer, s.randomizer);
        EXPECT_EQ(back.bleeding, s.bleeding);
        // Comparing the bytes again also covers fields without an expectation of their own, such
        // as previous_pad, water_depth and keep_enemies_active.
        EXPECT_EQ(cs::serialise(back), bytes);
        EXPECT_TRUE(back.validate(table(), false).ok()) << back.validate(table(), false).error();
        morvek_test::FlatCapture flat;
        ASSERT_TRUE(back.capture(flat).ok());
        // Capture and serialise are separate ways to write the state and have to agree byte for
        // byte.
        EXPECT_EQ(flat.bytes(), bytes);
    }
}

TEST(Morvek2CampaignState, TheBorrowedFormWritesAndCapturesTheSameBytes) {
    const RunState run = run_at(table(), session().assets.sequence, session().world.difficulty);
    const cs::Borrowed b = borrowed(session(), run);
    const morvek_assets::Bytes bytes = cs::serialise(b);
    morvek_test::FlatCapture flat;
    ASSERT_TRUE(b.capture(flat).ok());
    EXPECT_EQ(flat.bytes(), bytes);
    EXPECT_EQ(cs::serialise(read(bytes)), bytes);
    // A story scene too.
    cs::BorrowedScene scene;
    scene.value = std::make_unique<story::state::Borrowed>(story::state::snapshot(loaded_story()));
    // The story is put in the session's run, which validate would refuse. That does not matter
    // here, as the bytes are compared without validating.
    const cs::Borrowed story = borrowed_in(run, std::move(scene));
    morvek_test::FlatCapture story_flat;
    ASSERT_TRUE(story.capture(story_flat).ok());
    EXPECT_EQ(story_flat.bytes(), cs::serialise(story));
}

TEST(Morvek2CampaignState, SwappingASessionTwiceGivesBothSidesBack) {
    Session live = session();
    // The saved scene: the same area some updates on.
    Session later = session();
    // Ten updates with a button value held and ten without move the copy away from the live
    // session; the two fields below are then changed by hand.
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(later.step(i < 10 ? 0x0010 : 0).ok());
    later.reported_events.insert("Footstep");
    later.circle_action = morvek_core::input::CircleAction::Crouch;
    cs::State saved = read(cs::serialise(borrowed(later, run_at(table(), 100, later.world.difficulty))));
    // Both lambdas serialise afresh when called. live_bytes reads the local session, so it must
    // not be called once that session has been moved into the content.
    const auto live_bytes = [&] { return native::state::serialise(native::state::snapshot(live)); };
    const auto saved_bytes = [&] { return native::state::serialise(world_of(saved)); };
    const morvek_assets::Bytes live_before = live_bytes();
    const morvek_assets::Bytes saved_before = saved_bytes();
    // If both sides were equal, a swap that did nothing would pass the checks below.
    ASSERT_NE(live_before, saved_before);

    campaign::Content content;
    content.value = campaign::content::Gameplay{std::move(live)};
    Session& running = std::get<campaign::content::Gameplay>(content.value).session;
    // The address is taken after the move, when the session is in its final place. Finding it
    // unchanged after two swaps shows that references into the content stay good.
    const Session* address = &running;
    saved.scene.swap(content);
    EXPECT_EQ(native::state::serialise(native::state::snapshot(running)), saved_before);
    EXPECT_EQ(saved_bytes(), live_before);
    EXPECT_EQ(world_of(saved).identity, "native-morvek2-jp-session-6");
    saved.scene.swap(content);
    EXPECT_EQ(&std::get<campaign::content::Gameplay>(content.value).session, address);
    EXPECT_EQ(native::state::serialise(native::state::snapshot(running)), live_before);
    EXPECT_EQ(saved_bytes(), saved_before);
}

TEST(Morvek2CampaignState, SwappingAStoryGoesThroughTheStoryState) {
    campaign::Content content;
    content.value = campaign::content::Story{nullptr, loaded_story()};
    // This reference is kept across both swaps, so the checks through it also need the story to
    // stay where it is inside the content.
    story::Story& host = std::get<campaign::content::Story>(content.value).host;
    story::Story later = loaded_story();
    for (int i = 0; i < 15; ++i)
        ASSERT_TRUE(later.playback.step(later.resources, later.basis, later.math, later.rules, later.stage, true).ok());
    cs::BorrowedScene scene;
    scene.value = std::make_unique<story::state::Borrowed>(story::state::snapshot(later));
    cs::State saved =
        read(cs::serialise(borrowed_in(run_at(story_table(), morvek_test::kStorySequence, 2), std::move(scene))));
    saved.scene.swap(content);
    EXPECT_EQ(host.playback, later.playback);
    // After one swap the saved side holds the playback the host started with, which is what lets
    // the second swap restore it.
    EXPECT_EQ(std::get<1>(saved.scene.value)->playback, loaded_story().playback);
    saved.scene.swap(content);
    EXPECT_EQ(host.playback, loaded_story().playback);
}

}  // namespace
}  // namespace morvek_pc::morvek2::native::campaign_state_test
