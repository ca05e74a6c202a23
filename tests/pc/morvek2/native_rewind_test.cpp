/*
 * Drives the rewinder on a session built from test fixtures and checks its history, cursor,
 * messages and world bytes while it records, reviews, resumes and trades files. An update observes
 * the session, steps it, hands the observation to the rewinder and records, so each counted tick
 * can become one history entry. Review commands go through seek, apply, advance and resume with a
 * context that points back at the same playback, drawing and menu, so a test sees their effect on
 * the rig itself. Comparisons are made on encoded bytes, which must match what was live at that
 * tick. The last test repeats the cycle with a real renderer and reads the drawn pixels.
 */
#include "pc/morvek2/native/rewind.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "assets/codec.h"
#include "pc/morvek2/native/campaign/playback.h"
#include "pc/morvek2/native/presentation.h"
#include "pc/morvek2/native/savestate.h"
#include "pc/cli.h"
#include "pc/rewind/capture.h"
#include "pc/renderer/renderer.h"
#include "pc/settings/settings.h"
#include "pc/startup/dialogs.h"
#include "core/morvek2/input.h"
#include "tests/support/fake_zenity.h"
#include "tests/support/files.h"
#include "tests/support/gpu_device.h"
#include "tests/support/gpu_target.h"
#include "tests/support/lit_frame.h"
#include "tests/support/morvek2_kit.h"
#include "tests/support/morvek2_world.h"
#include "tests/support/native_sessions.h"
#include "tests/support/test_paths.h"

namespace morvek_pc::morvek2::native::rewind {
namespace {

using namespace std::chrono_literals;
using morvek_assets::Bytes;
using morvek_test::SessionDisc;

// A campaign playing a gameplay area of the session fixture, and a small
// driver that runs one update as the transport does: the observation before
// the step, the step, `observed`, then `record`.
struct Rig {
    campaign::Playback playback;
    presentation::ContentDrawing drawing{render::Drawing{}};
    // Handed over at every update, so a change made by a test counts from the next one. The
    // rewinder also writes here: a failed capture sets rewind_seconds to 0.
    settings::Settings settings;
    // Carries data both ways: the tools' view goes from here into the recorded frames, and the
    // state of the rewind timeline comes back after a seek or a command.
    preferences::Menu menu;
    // Never drawn with: a seek with unchanged graphics keeps the drawing.
    renderer::Renderer renderer;
    Rewind rewinder;
    // The messages that record returned, in order. An ordinary run leaves this empty.
    std::vector<std::string> notices;

    Rig()
        : playback(morvek_test::session_playback(morvek_test::kSessionSequences[0])) {
        // A history of one second keeps 31 frames, so by the same rule ten seconds keep 301,
        // enough for the longest run here of 300 updates to lose none to the time limit.
        settings.rewind_seconds = 10;
        settings.rewind_speed = 100;
        // Must follow the settings above, since it is derived from them; otherwise a seek would
        // find the renderer's graphics different from the wanted ones.
        renderer.graphics = preferences::graphics(settings);
    }
    // Looks the session up at each call, so the result stays right after the content is replaced.
    // std::get throws when the content is not gameplay, so a test that puts Results in place must
    // not call this or update afterwards.
    Session& session() { return std::get<campaign::content::Gameplay>(playback.content.value).session; }
    // Refers to the rig's members, so it must not outlive the rig. The renderer is passed although
    // nothing is drawn, because a seek without one is refused.
    Context context() { return Context{playback, drawing, settings, menu, startup::native_dialogs(), &renderer}; }

    // The observation pairs the pad with the state the step starts from; taken after the step it
    // would describe a state the pad had already changed. A failed ASSERT returns from this
    // function only, so the frame is not recorded but the calling test goes on.
    void update(uint16_t pad = 0) {
        Observation observation{observe(session()), pad, false, false};
        ASSERT_TRUE(session().step(pad).ok());
        rewinder.observed(playback.content.kind(), observation, menu);
        // An empty result covers both a stored frame and nothing to store; text comes back only
        // when there is something to tell the player.
        if (auto message = rewinder.record(playback, drawing, settings, menu)) notices.push_back(*message);
    }
    void updates(size_t n) {
        for (size_t i = 0; i < n; ++i) update();
    }
    // The ticks of the held frames, oldest first, so one comparison checks their number, their
    // order and the gaps between them.
    std::vector<uint64_t> ticks() const {
        std::vector<uint64_t> out;
        for (const auto& e : rewinder.history.entries) out.push_back(e.tick);
        return out;
    }
};

// Covers the world alone, not the rest of the session, such as its navigation input.
Bytes world_bytes(const Session& session) { return morvek_assets::codec::encode(session.world); }

TEST(NativeRewindRecording, OneFramePerGameplayUpdate) {
    Rig rig;
    // Set before the updates because the view is read while they run; the 3 must come back as
    // view_mode in the newest frame.
    rig.menu.tools.set_view(tools::View{std::nullopt, std::nullopt, std::nullopt, 3});
    rig.updates(3);
    EXPECT_EQ(rig.ticks(), (std::vector<uint64_t>{1, 2, 3}));
    EXPECT_EQ(rig.rewinder.tick, 3u);
    // record uses up the waiting observation. One left behind could end up on a later frame, which
    // belongs to another step.
    EXPECT_FALSE(rig.rewinder.pending);
    // Each frame carries the observed record: the view block and the
    // second-game block, flag false.
    const auto& input = rig.rewinder.history.entries.back().input;
    ASSERT_TRUE(input && input->native);
    EXPECT_EQ(input->view_mode, 3);
    EXPECT_FALSE(input->native->flag);
    EXPECT_GT(rig.rewinder.history.used, 0u);
    EXPECT_GT(rig.rewinder.busy.count(), 0);
    EXPECT_TRUE(rig.notices.empty());
}

TEST(NativeRewindRecording, AFrameHoldsTheWorldOfItsTick) {
    Rig rig;
    std::vector<Bytes> live;
    for (uint16_t i = 0; i < 4; ++i) {
        // Updates 0 and 2 run with no button and 1 and 3 with 0x1000. The world is encoded after
        // the update, so live[i] is the state that the frame at position i has to hold.
        rig.update(i % 2 ? 0x1000 : 0);
        live.push_back(world_bytes(rig.session()));
    }
    for (size_t i = 0; i < 4; ++i) {
        const auto state = rig.rewinder.history.snapshot(i).value()->decode<savestate::State>();
        ASSERT_TRUE(state.ok()) << state.error();
        EXPECT_EQ(state.value().format, "native-morvek2-jp-state-1");
        const auto* session = state.value().campaign.scene.session();
        ASSERT_NE(session, nullptr);
        EXPECT_EQ(morvek_assets::codec::encode(session->world), live[i]) << i;
    }
}

// Frames after the first copy the forms of unchanged values from the one
// before: each must rebuild to what a recorder that follows no frame
// writes of the same state, through walks, turns and stops.
TEST(NativeRewindRecording, EveryFrameCopiedFromTheLastEqualsAFreshCapture) {
    Rig rig;
    std::map<uint64_t, std::vector<uint8_t>> wanted_at;
    for (uint16_t i = 0; i < 90; ++i) {
        // In each round of 30 updates, 0 to 11 send 0x1000, 12 to 17 send 0x3000, 18 to 23 send
        // 0x9000 and 24 to 29 send nothing, so 90 updates go through three rounds.
        const uint16_t pad = i % 30 < 12 ? 0x1000 : i % 30 < 18 ? 0x3000 : i % 30 < 24 ? 0x9000 : 0;
        rig.update(pad);
        morvek_pc::rewind::capture::Recorder fresh;
        // Runs after update has returned and before the next step, so both captures see the same
        // playback, drawing, settings and menu.
        ASSERT_TRUE(savestate::capture_rewind(rig.playback, rig.drawing, rig.settings, rig.menu, fresh).ok());
        const auto expected = fresh.finish();
        ASSERT_TRUE(expected.ok()) << expected.error();
        const auto kept = rig.rewinder.history.snapshot(rig.rewinder.history.entries.size() - 1);
        ASSERT_TRUE(kept.ok()) << kept.error();
        const auto rebuilt = kept.value()->bytes();
        const auto wanted = expected.value().bytes();
        ASSERT_TRUE(rebuilt.ok() && wanted.ok());
        ASSERT_EQ(rebuilt.value(), wanted.value()) << "update " << i;
        // Keyed by tick and not by position, because positions shift whenever the history drops
        // its oldest frame.
        wanted_at[rig.rewinder.history.entries.back().tick] = wanted.value();
    }
    EXPECT_TRUE(rig.notices.empty());
    // The older frames, rebuilt through the deltas that skipped what the
    // memo copied, as well.
    auto& history = rig.rewinder.history;
    // The test comes before the decrement, so the body sees size - 1 down to 0 and is never
    // entered for an empty history, although the index is unsigned.
    for (size_t i = history.entries.size(); i-- > 0;) {
        const auto kept = history.snapshot(i);
        ASSERT_TRUE(kept.ok()) << kept.error();
        EXPECT_EQ(kept.value()->bytes().value(), wanted_at.at(history.entries[i].tick)) << "position " << i;
    }
}

TEST(NativeRewindRecording, WithoutAnObservationTheFrameBuildsItsOwnRecord) {
    Rig rig;
    // observed is not called in this test, so no observation supplies a pad and it ends as 0,
    // while the navigation has to come from the session itself.
    rig.session().navigation = ::morvek_pc::navigation::NativeInput{0.5f, 12, {}, 20, true};
    // Set by hand because observed, which otherwise counts the tick on, does not run here.
    rig.rewinder.tick = 4;
    ASSERT_FALSE(rig.rewinder.record(rig.playback, rig.drawing, rig.settings, rig.menu));
    const auto& input = rig.rewinder.history.entries.at(0).input;
    ASSERT_TRUE(input && input->native);
    EXPECT_TRUE(input->native->flag);
    EXPECT_EQ(input->native->navigation, rig.session().navigation);
    EXPECT_EQ(input->pad, 0);
}

TEST(NativeRewindRecording, RewindSecondsZeroEmptiesTheHistory) {
    Rig rig;
    rig.updates(2);
    // Writing the setting drops nothing by itself; the two frames held go at the next update.
    rig.settings.rewind_seconds = 0;
    rig.update();
    EXPECT_TRUE(rig.rewinder.history.entries.empty());
    EXPECT_FALSE(rig.rewinder.pending);
    EXPECT_EQ(rig.rewinder.tick, 3u);  // the updates still count
}

TEST(NativeRewindRecording, TheHistoryKeepsRewindSecondsOfFrames) {
    Rig rig;
    rig.settings.rewind_seconds = 1;
    rig.updates(35);
    // A second back from the newest update: 31 frames.
    EXPECT_EQ(rig.rewinder.history.entries.size(), 31u);
    // At 30 ticks per second the oldest tick kept is 35 - 30 = 5, and 5 to 35 with both ends
    // counted makes 31 frames.
    EXPECT_EQ(rig.rewinder.history.entries.front().tick, 5u);
    EXPECT_EQ(rig.rewinder.history.entries.back().tick, 35u);
}

// A load empties the history; what is recorded next carries the loaded
// game's ticks, as the panel shows them, not a count from 0.
TEST(NativeRewindRecording, AfterAClearTheFramesCarryTheGamesTicks) {
    Rig rig;
    rig.updates(3);
    // The loaded state lies further on than the rewinder counted.
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(rig.session().step(0).ok());
    const uint64_t loaded = rig.session().world.tick;
    ASSERT_GT(loaded, rig.rewinder.tick);
    // Takes the playback because the new count is read from its world.
    rig.rewinder.clear(rig.playback);
    EXPECT_TRUE(rig.rewinder.history.entries.empty());
    EXPECT_EQ(rig.rewinder.tick, loaded);
    rig.updates(2);
    EXPECT_EQ(rig.ticks(), (std::vector<uint64_t>{loaded + 1, loaded + 2}));
    EXPECT_EQ(rig.rewinder.tick, rig.session().world.tick);
    // Where nothing is recorded (a results screen, the title) it counts from 0.
    rig.playback.content.value = campaign::content::Results{};
    rig.rewinder.clear(rig.playback);
    EXPECT_EQ(rig.rewinder.tick, 0u);
}

TEST(NativeRewindRecording, ATickAlreadyRecordedRecordsNothing) {
    Rig rig;
    rig.updates(2);
    const uint64_t bytes = rig.rewinder.history.used;
    ASSERT_FALSE(rig.rewinder.record(rig.playback, rig.drawing, rig.settings, rig.menu));
    EXPECT_EQ(rig.ticks(), (std::vector<uint64_t>{1, 2}));
    // The list of ticks would not show extra data kept for tick 2, so the stored size is compared
    // as well.
    EXPECT_EQ(rig.rewinder.history.used, bytes);
}

TEST(NativeRewindRecording, OtherContentRecordsNothing) {
    Rig rig;
    rig.playback.content.value = campaign::content::Results{};
    // Neither call may act on content that has no session: observed leaves the count at 0, and
    // record returns no message and stores nothing.
    rig.rewinder.observed(Content::Results, Observation{}, rig.menu);
    EXPECT_EQ(rig.rewinder.tick, 0u);
    EXPECT_FALSE(rig.rewinder.record(rig.playback, rig.drawing, rig.settings, rig.menu));
    EXPECT_TRUE(rig.rewinder.history.entries.empty());
}

TEST(NativeRewindRecording, ACaptureFailureSwitchesRewindOff) {
    Rig rig;
    rig.updates(2);
    // Makes the history's own recorder fail at the next capture. The two frames already held must
    // go as well, and with the setting at 0 the updates that follow record nothing.
    rig.rewinder.history.recorder.fail_after = 0;
    rig.update();
    EXPECT_EQ(rig.notices, (std::vector<std::string>{"Rewind disabled: Rewind capture failed"}));
    EXPECT_EQ(rig.settings.rewind_seconds, 0);
    EXPECT_TRUE(rig.rewinder.history.entries.empty());
    EXPECT_EQ(rig.rewinder.history.used, 0u);
}

TEST(NativeRewindReview, SeekingFindsTheNewestFrameAtOrBelow) {
    Rig rig;
    rig.updates(5);
    // Moves the blend away from 1 first, so the check below shows that the seek sets it and not
    // that it was 1 all along.
    rig.drawing.gameplay()->blend = 0.25f;
    auto context = rig.context();
    const auto sought = rig.rewinder.seek(3, context);
    ASSERT_TRUE(sought.ok()) << sought.error();
    EXPECT_EQ(rig.rewinder.tick, 3u);
    EXPECT_TRUE(rig.rewinder.reviewing);
    EXPECT_EQ(rig.drawing.gameplay()->blend, 1.0f);
    EXPECT_TRUE(rig.menu.tools.debug.rewind_view.present());
    EXPECT_EQ(rig.menu.tools.debug.rewind_view.current, 3u);
    // In review nothing is observed or recorded.
    rig.update();
    // The session itself did step just now; only the rewinder stands still. Its cursor stays at 3
    // and frames 4 and 5, which lie after the cursor, are kept.
    EXPECT_EQ(rig.rewinder.tick, 3u);
    EXPECT_EQ(rig.ticks().size(), 5u);
}

TEST(NativeRewindReview, BelowTheOldestFrameThereIsNone) {
    Rig rig;
    rig.settings.rewind_seconds = 1;
    rig.updates(35);
    auto context = rig.context();
    // Tick 4 is one below the oldest frame, 35 - 30 = 5. A seek settles for an earlier frame but
    // not for a later one, so it finds none and leaves the cursor at 35.
    const auto sought = rig.rewinder.seek(4, context);
    EXPECT_EQ(sought.error(), "No rewind history available");
    EXPECT_FALSE(sought.rebuild());
    EXPECT_FALSE(rig.rewinder.reviewing);
    EXPECT_EQ(rig.rewinder.tick, 35u);
    // With no frame at all even tick 0 gives the same error.
    Rig empty;
    auto none = empty.context();
    EXPECT_EQ(empty.rewinder.seek(0, none).error(), "No rewind history available");
}

TEST(NativeRewindReview, ASeekNeedsTheWindowsRenderer) {
    Rig rig;
    rig.updates(3);
    auto context = rig.context();
    // The history does hold tick 2, so the refusal can come only from the null renderer, and
    // review must not begin.
    context.renderer = nullptr;
    EXPECT_EQ(rig.rewinder.seek(2, context).error(), kNoRenderer);
    EXPECT_FALSE(rig.rewinder.reviewing);
}

TEST(NativeRewindReview, AFailedSeekChangesNothingButTheTimeSpent) {
    Rig rig;
    rig.updates(3);
    // Puts three bytes that cannot be rebuilt in place of each delta, so the seek finds its frame
    // and fails while rebuilding it. Entries without a delta stay as they are.
    for (auto& entry : rig.rewinder.history.entries)
        if (entry.delta) entry.delta->block = Bytes{1, 2, 3};
    // Copied after the damage, so the entries compared below hold the broken deltas too.
    const Rewind before = rig.rewinder;
    auto context = rig.context();
    const auto sought = rig.rewinder.seek(2, context);
    ASSERT_FALSE(sought.ok());
    EXPECT_FALSE(sought.rebuild());
    // Time spent on the failed attempt still counts, so this may grow but not shrink.
    EXPECT_GE(rig.rewinder.busy, before.busy);
    EXPECT_EQ(rig.rewinder.tick, before.tick);
    EXPECT_FALSE(rig.rewinder.reviewing);
    EXPECT_EQ(rig.rewinder.history.entries, before.history.entries);
    EXPECT_EQ(rig.rewinder.pending, before.pending);
}

TEST(NativeRewindReview, PlayingPastEitherEndFails) {
    Rig rig;
    rig.updates(4);
    auto context = rig.context();
    const std::string message = "No recorded frame in that direction";
    // After four updates the cursor is on tick 4, the newest, so there is nothing ahead; the seek
    // to 1 sets up the same case at the other end. A refusal must leave playing false, since
    // PlayBackward stops a running playback instead of starting one.
    EXPECT_EQ(rig.rewinder.apply(PlayForward{}, context, std::nullopt).error(), message);
    ASSERT_TRUE(rig.rewinder.apply(Seek{1}, context, std::nullopt).ok());
    EXPECT_EQ(rig.rewinder.apply(PlayBackward{}, context, std::nullopt).error(), message);
    EXPECT_FALSE(rig.rewinder.playing);
    // Forward from the oldest plays; PlayBackward while playing stops.
    ASSERT_TRUE(rig.rewinder.apply(PlayForward{}, context, std::nullopt).ok());
    EXPECT_TRUE(rig.rewinder.playing);
    EXPECT_TRUE(rig.rewinder.forward);
    EXPECT_EQ(rig.menu.tools.debug.rewind_view.direction, debug::RewindView::kForward);
    ASSERT_TRUE(rig.rewinder.apply(PlayBackward{}, context, std::nullopt).ok());
    EXPECT_FALSE(rig.rewinder.playing);
}

// Only a player whose history is off is told to switch it on; with it on
// and nothing recorded yet (right after a load) the message says so.
TEST(NativeRewindReview, NoFrameToPlayIsToldByWhyThereIsNone) {
    // Each row arrives at the refusal in its own way. At 0 seconds three updates are counted but
    // leave no frame, at 10 seconds without an update the history is on but empty, and after one
    // update the only frame is the one under the cursor.
    const struct {
        const char* name;
        uint16_t seconds;
        size_t updates;
        std::string message;
    } cases[] = {
        {"history off", 0, 3, "No recorded frame in that direction. Enable rewind history under F1 \u2192 Simulation."},
        {"history on, nothing recorded", 10, 0, "No rewind state recorded yet"},
        {"history on, one frame only", 10, 1, "No recorded frame in that direction"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.settings.rewind_seconds = c.seconds;
        rig.updates(c.updates);
        auto context = rig.context();
        EXPECT_EQ(rig.rewinder.apply(PlayBackward{}, context, std::nullopt).error(), c.message);
        EXPECT_FALSE(rig.rewinder.playing);
    }
}

TEST(NativeRewindReview, PlaybackMovesAtTheRewindSpeed) {
    struct Case {
        uint16_t speed;
        std::chrono::nanoseconds elapsed;
        size_t redraws;
        uint64_t moved;
    };
    // The distance is 30 ticks times speed / 100 times the elapsed seconds, at most 0.1 per
    // redraw. At 200 that is 60 * 0.1 = 6 per redraw and 12 after two. At 50 it is 1.5, so three
    // redraws give 4.5 and move 4 ticks; dropping the fraction at each redraw would give only 3.
    const Case cases[] = {
        {100, 100ms, 10, 30},  // 30 ticks per second
        {100, 500ms, 1, 3},    // a long redraw counts as 0.1 s
        {200, 500ms, 2, 12},
        {50, 100ms, 3, 4},     // fractions carry: 1.5 per redraw
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.speed << " " << c.elapsed.count());
        Rig rig;
        // Sixty frames are more than the longest move of 30, so no row reaches the oldest frame,
        // where playback could not go on and playing would not stay true.
        rig.updates(60);
        rig.settings.rewind_speed = c.speed;
        auto context = rig.context();
        ASSERT_TRUE(rig.rewinder.apply(Seek{60}, context, std::nullopt).ok());
        ASSERT_TRUE(rig.rewinder.apply(PlayBackward{}, context, std::nullopt).ok());
        for (size_t i = 0; i < c.redraws; ++i) ASSERT_TRUE(rig.rewinder.advance(c.elapsed, context).ok());
        EXPECT_EQ(rig.rewinder.tick, 60 - c.moved);
        EXPECT_TRUE(rig.rewinder.playing);
    }
}

TEST(NativeRewindReview, PlaybackStopsAtTheNewestFrame) {
    Rig rig;
    rig.updates(5);
    auto context = rig.context();
    ASSERT_TRUE(rig.rewinder.apply(Seek{2}, context, std::nullopt).ok());
    ASSERT_TRUE(rig.rewinder.apply(PlayForward{}, context, std::nullopt).ok());
    // From tick 2, 0.1 s at 30 ticks per second is 3 ticks and lands exactly on 5. The result is
    // true when the cursor moved and false once playback has ended, as the second call shows.
    EXPECT_EQ(rig.rewinder.advance(100ms, context).value(), true);
    EXPECT_EQ(rig.rewinder.tick, 5u);
    EXPECT_FALSE(rig.rewinder.playing);
    EXPECT_EQ(rig.rewinder.advance(100ms, context).value(), false);
}

TEST(NativeRewindReview, SelectOrdersTheIntervalAndTheTimelineClampsIt) {
    Rig rig;
    rig.updates(5);
    auto context = rig.context();
    ASSERT_TRUE(rig.rewinder.apply(Select{9, 2}, context, std::nullopt).ok());
    EXPECT_EQ(rig.rewinder.selection, (std::pair<uint64_t, uint64_t>{2, 9}));
    EXPECT_EQ(rig.menu.tools.debug.rewind_view.first, 2u);
    // Only the timeline is cut to the frames held; the selection above keeps its 9.
    EXPECT_EQ(rig.menu.tools.debug.rewind_view.last, 5u);
    EXPECT_EQ(rig.menu.tools.debug.rewind_view.oldest, 1u);
    EXPECT_EQ(rig.menu.tools.debug.rewind_view.newest, 5u);
    rig.rewinder.clear(rig.playback);
    // clear is not given the menu, so the timeline shown there learns of the empty history only
    // through this call.
    rig.rewinder.sync(rig.menu);
    EXPECT_FALSE(rig.menu.tools.debug.rewind_view.present());
}

TEST(NativeRewindReview, RecordedViewTakesTheFramesViewBlock) {
    Rig rig;
    rig.menu.tools.set_view(tools::View{std::nullopt, std::array<float, 3>{1, 2, 3}, std::nullopt, 1});
    rig.updates(2);
    // Differs from the mode 1 in the frames, so the mode read below tells whether the view came
    // from the tools or from the recording.
    rig.menu.tools.set_view(tools::View{std::nullopt, std::nullopt, std::nullopt, 7});
    auto context = rig.context();
    ASSERT_TRUE(rig.rewinder.apply(Seek{1}, context, std::nullopt).ok());
    EXPECT_EQ(rig.menu.tools.view().mode, 7);  // the tools' own, with the switch unset
    ASSERT_TRUE(rig.rewinder.apply(RecordedView{true}, context, std::nullopt).ok());
    EXPECT_EQ(rig.rewinder.recorded_view, kViewOn);
    EXPECT_EQ(rig.menu.tools.view().mode, 1);
    EXPECT_EQ(rig.menu.tools.view().focus, (std::array<float, 3>{1, 2, 3}));
    // A failing seek puts the previous value back.
    rig.rewinder.history.clear();
    // The frames were cleared on the history itself, not through the rewinder, so this command
    // meets an empty timeline while recorded_view is still on. The new value must not outlast the
    // failed seek.
    EXPECT_EQ(rig.rewinder.apply(RecordedView{false}, context, std::nullopt).error(),
              "No rewind history available");
    EXPECT_EQ(rig.rewinder.recorded_view, kViewOn);
}

TEST(NativeRewindReview, ResumeDropsTheLaterFramesAndCountsOn) {
    Rig rig;
    rig.updates(6);
    auto context = rig.context();
    ASSERT_TRUE(rig.rewinder.apply(RecordedView{true}, context, std::nullopt).ok());
    ASSERT_TRUE(rig.rewinder.apply(Seek{4}, context, std::nullopt).ok());
    // Frames 5 and 6 have to go because play continues from 4: the next update is tick 5 again,
    // and a tick that is already recorded stores nothing.
    ASSERT_TRUE(rig.rewinder.apply(Resume{}, context, std::nullopt).ok());
    EXPECT_EQ(rig.ticks(), (std::vector<uint64_t>{1, 2, 3, 4}));
    EXPECT_FALSE(rig.rewinder.reviewing);
    EXPECT_EQ(rig.rewinder.recorded_view, kViewUnset);
    rig.update();
    EXPECT_EQ(rig.ticks(), (std::vector<uint64_t>{1, 2, 3, 4, 5}));
    // A cursor whose frame is gone cannot resume.
    ASSERT_TRUE(rig.rewinder.apply(Seek{5}, context, std::nullopt).ok());
    // The newest frame is 5, so no frame has tick 9. A seek to 9 would settle for 5, but resuming
    // needs the exact frame under the cursor, and the refusal leaves review on.
    rig.rewinder.tick = 9;
    EXPECT_EQ(rig.rewinder.resume().error(), "The selected rewind state is no longer available");
    EXPECT_TRUE(rig.rewinder.reviewing);
}

// 300 updates, a seek to 150 and 150 more from there give the World of a
// run that never rewound, tick by tick from the restored one on.
TEST(NativeRewindDeterminism, SeekAndResumeContinueAsThoughNeverRewound) {
    // Depends on i alone, so the same input can be given again after the rewind. Of every 45
    // updates the first 30 send 0x1000; in the rest, multiples of 7 send 0x4000, as at i = 35 and
    // 42, and the others send nothing.
    const auto pad = [](size_t i) { return uint16_t(i % 45 < 30 ? 0x1000 : (i % 7 == 0 ? 0x4000 : 0)); };
    Rig straight;
    std::vector<Bytes> expected;
    for (size_t i = 0; i < 300; ++i) {
        straight.update(pad(i));
        expected.push_back(world_bytes(straight.session()));
    }
    Rig rewound;
    for (size_t i = 0; i < 300; ++i) rewound.update(pad(i));
    auto context = rewound.context();
    ASSERT_TRUE(rewound.rewinder.apply(Seek{150}, context, std::nullopt).ok());
    // expected[i] is the world after update i, which is tick i + 1, so tick 150 is found at 149.
    EXPECT_EQ(world_bytes(rewound.session()), expected[149]);
    ASSERT_TRUE(rewound.rewinder.apply(Resume{}, context, std::nullopt).ok());
    // Goes on with pad(150), the input that led from tick 150 to 151 in the straight run; starting
    // one off would pair each world with the wrong input.
    for (size_t i = 150; i < 300; ++i) {
        rewound.update(pad(i));
        ASSERT_EQ(world_bytes(rewound.session()), expected[i]) << i;
    }
    EXPECT_EQ(rewound.rewinder.history.entries.back().tick, 300u);
    // Position 200 is tick 201, recorded anew after the resume, so this compares what was observed
    // and not only the world.
    EXPECT_EQ(rewound.rewinder.history.entries.at(200).input, straight.rewinder.history.entries.at(200).input);
}

TEST(NativeRewindFiles, ExportProposesTheClampedInterval) {
    // The text is the script that runs in place of the dialog program. Ending with status 1 and
    // printing no path counts as a cancel, which export reports as a message and not as an error.
    morvek_test::FakeZenity zenity("exit 1");
    Rig rig;
    rig.updates(5);
    auto context = rig.context();
    ASSERT_TRUE(rig.rewinder.apply(Select{0, 99}, context, std::nullopt).ok());
    const auto cancelled = rig.rewinder.apply(Export{}, context, std::nullopt);
    ASSERT_TRUE(cancelled.ok()) << cancelled.error();
    EXPECT_EQ(cancelled.value(), "Export cancelled");
    const std::string args = zenity.args();
    EXPECT_NE(args.find("Export rewind recording (contains game data; share privately)"), std::string::npos);
    // The proposed name says 1-5 and not the selected 0-99, because only ticks 1 to 5 are held.
    EXPECT_NE(args.find(std::string("morvek2-jp-rewind-") + morvek_pc::program_version() + "-1-5.mreplay"), std::string::npos)
        << args;
    EXPECT_NE(args.find("Morvek rewind recording"), std::string::npos);
}

// The identity the rewinder writes: the disc profile's Japanese digest.
std::string variant_of(const campaign::Playback& playback) {
    const auto& digest =
        playback.disc.profile.proof(morvek_assets::morvek2::edition::Edition::Japan).executable_digest;
    return digest ? *digest : std::string();
}

// A small report that import accepts: it needs the supported format name, and the revision returns
// in the import message as "build abc123".
constexpr const char* kReport = R"({"format":"morvek-diagnostic-report","build":{"revision":"abc123"}})";

TEST(NativeRewindFiles, AnExportedStretchImportsAtItsOldestFrame) {
    morvek_test::TempDir dir;
    const std::filesystem::path path = dir / "take.mreplay";
    // Answers each dialog with the same path, so the import below reads the file that the export
    // wrote.
    morvek_test::FakeZenity zenity("printf '%s\\n' '" + path.string() + "'");
    Rig rig;
    auto context = rig.context();
    // Nothing recorded: nothing to export, and no dialog.
    EXPECT_EQ(rig.rewinder.apply(Export{}, context, std::nullopt).error(), "No rewind history available");
    EXPECT_EQ(zenity.args(), "");
    rig.updates(6);
    ASSERT_TRUE(rig.rewinder.apply(Select{5, 2}, context, std::nullopt).ok());
    // Set directly, without a play command, to show that an export stops playback.
    rig.rewinder.playing = true;
    const auto exported = rig.rewinder.apply(Export{}, context, std::string(kReport));
    ASSERT_TRUE(exported.ok()) << exported.error();
    EXPECT_FALSE(rig.rewinder.playing);
    // Measured on the written file, so the message must agree with what is on disk; 1 << 20 bytes
    // are one MiB.
    const double mib = double(std::filesystem::file_size(path)) / double(1 << 20);
    EXPECT_EQ(exported.value(), morvek_assets::format(
                                    "Exported ticks 2\u20135 \u00b7 {:.1} MiB \u00b7 contains game data; share privately",
                                    mib));
    std::vector<Bytes> kept;
    // Position 0 is tick 1, so positions 1 to 4 are the exported ticks 2 to 5. The bytes are taken
    // now because the import replaces this history.
    for (size_t i = 1; i <= 4; ++i) kept.push_back(rig.rewinder.history.snapshot(i).value()->bytes().value());
    // Imported, the stretch replaces the history and shows its oldest frame
    // with the recorded view.
    rig.updates(2);
    const auto imported = rig.rewinder.apply(Import{}, context, std::nullopt);
    ASSERT_TRUE(imported.ok()) << imported.error();
    EXPECT_EQ(imported.value(), "Loaded 4 recorded frames \u00b7 build abc123 \u00b7 inspect timeline or F3 to resume");
    EXPECT_NE(zenity.args().find("Import native M2 rewind recording"), std::string::npos);
    EXPECT_EQ(rig.ticks(), (std::vector<uint64_t>{2, 3, 4, 5}));
    EXPECT_EQ(rig.rewinder.tick, 2u);
    EXPECT_EQ(rig.rewinder.recorded_view, kViewOn);
    // Tick 2 was the second frame before and is the first now, so equal bytes show that the
    // stretch rebuilds without tick 1.
    for (size_t i = 0; i < kept.size(); ++i)
        EXPECT_EQ(rig.rewinder.history.snapshot(i).value()->bytes().value(), kept[i]) << i;
}

TEST(NativeRewindFiles, RefusedFilesLeaveTheRewinderAsItWas) {
    morvek_test::TempDir dir;
    const std::filesystem::path path = dir / "take.mreplay";
    morvek_test::FakeZenity zenity("printf '%s\\n' '" + path.string() + "'");
    Rig rig;
    rig.updates(3);
    auto context = rig.context();
    // Each row overwrites the one file that the fake dialog names.
    const auto write = [&](const Bytes& bytes) { morvek_test::write_bytes(path, bytes); };
    morvek_pc::rewind::History other = rig.rewinder.history;
    struct Case {
        const char* name;
        Bytes file;
        std::string message;
    };
    // Each row fails at a different check. The second has a good report but another identity; the
    // third has the right identity, so that import gets as far as the report and refuses the empty
    // object.
    const std::vector<Case> cases = {
        {"not a recording", Bytes{'n', 'o', 't'}, "Not a Morvek rewind recording"},
        {"another game", other.export_for({1, 3}, kReport, "another-game").value(),
         "Recording requires a different format or game disc"},
        {"no report", rig.rewinder.history.export_for({1, 3}, "{}", variant_of(rig.playback)).value(),
         "Recording has no supported diagnostic report"},
    };
    for (const Case& c : cases) {
        write(c.file);
        const auto imported = rig.rewinder.apply(Import{}, context, std::nullopt);
        // error() is read only on failure, so a file accepted by mistake shows up as "imported" in
        // the test output. The expected text starts with the path of the refused file.
        EXPECT_EQ(imported.ok() ? std::string("imported") : imported.error(), path.string() + ": " + c.message)
            << c.name;
        EXPECT_EQ(rig.ticks(), (std::vector<uint64_t>{1, 2, 3})) << c.name;
        EXPECT_EQ(rig.rewinder.tick, 3u) << c.name;
    }
}

// A native frame's record comes back whole from a file, the sheathing
// state's latched request with it.
TEST(NativeRewindFiles, TheNativeRecordRoundTrips) {
    Rig rig;
    rig.updates(2);
    auto& history = rig.rewinder.history;
    morvek_core::morvek2::sheathing::State sheathing;
    sheathing.carried = true;
    sheathing.requested = true;
    // Written straight into the second frame's record, so the test does not depend on play that
    // would set these flags.
    history.entries[1].input->native->sheathing = sheathing;
    // Import asks only that the identity equals the one given at export, so a short text does for
    // both here.
    const auto file = history.export_for({1, 2}, kReport, "m2");
    ASSERT_TRUE(file.ok()) << file.error();
    const auto imported = morvek_pc::rewind::History::import_for(*file, "m2");
    ASSERT_TRUE(imported.ok()) << imported.error();
    EXPECT_EQ(imported->first.entries[1].input, history.entries[1].input);
    EXPECT_EQ(imported->first.entries[0].input, history.entries[0].input);
}

TEST(NativeRewindFiles, ADismissedImportIsNoError) {
    morvek_test::FakeZenity zenity("exit 1");
    Rig rig;
    rig.updates(2);
    auto context = rig.context();
    const auto imported = rig.rewinder.apply(Import{}, context, std::nullopt);
    ASSERT_TRUE(imported.ok());
    // Success with no message, unlike a dismissed export, which returns one.
    EXPECT_FALSE(imported.value());
    EXPECT_EQ(rig.ticks(), (std::vector<uint64_t>{1, 2}));
}


}  // namespace
}  // namespace morvek_pc::morvek2::native::rewind

namespace morvek_pc::morvek2::native::rewind {
namespace {

// Gives the drawing test a suite of its own on GlTest, whose adapter() it builds its frame with.
class GlNativeRewind : public morvek_test::GlTest {};

// The kit's patrolled area as the window plays it: a campaign run of that
// sequence, its area prepared.
campaign::Playback kit_playback() {
    // Each stage needs the one before: the table is read from the disc, the run is created from
    // the table, the area is prepared on the run, and the session is built from the prepared run.
    // EXPECT is used because a failed ASSERT returns without a value, which a function that
    // returns a Playback cannot do.
    campaign::Playback playback = morvek_test::session_playback(morvek_test::Morvek2Kit::shared().input(),
                                                                morvek_test::kit_corner_session());
    auto table = morvek_assets::morvek2::campaign::Campaign::load(playback.disc);
    EXPECT_TRUE(table.ok()) << table.error();
    auto run = morvek_core::morvek2::campaign::Run::create(*table, 0, morvek_test::kKitPatrolSequence, 2, 1);
    EXPECT_TRUE(run.ok()) << run.error();
    // Moved only here, since creating the run above still reads the table.
    playback.campaign = std::move(table).value();
    playback.run = std::move(run).value();
    // Works on the run and campaign already placed in the playback, and must come before for_run,
    // which takes its session from that run.
    EXPECT_TRUE(playback.run.prepare_area(playback.campaign).ok());
    auto session = Session::for_run(playback.disc, playback.run);
    EXPECT_TRUE(session.ok()) << session.error();
    playback.content.value = campaign::content::Gameplay{std::move(session).value()};
    playback.generation = 1;
    return playback;
}

// A sought frame is drawn as the window draws it: the kit's floor still
// fills the bottom of the frame after a seek and after resuming there.
TEST_F(GlNativeRewind, TheStageIsDrawnAtASoughtFrameAndAfterResuming) {
    campaign::Playback playback = kit_playback();
    auto session = [&]() -> Session& { return std::get<campaign::content::Gameplay>(playback.content.value).session; };
    morvek_test::LitFrame frame(adapter(), {320, 180}, *session().assets.level.vram);
    settings::Settings settings;
    settings.rewind_seconds = 10;
    settings.graphics.weather.mode = settings::weather::WeatherMode::Original;
    settings.graphics.lighting.shadows = false;
    // Derived once, after the last change to the settings, and then used for the renderer, the
    // drawing and its ticks, so that they all agree when the seek compares graphics.
    const settings::Graphics graphics = preferences::graphics(settings);
    frame.renderer.configure(graphics);
    auto made = presentation::ContentDrawing::create(playback.content, graphics, frame.renderer);
    ASSERT_TRUE(made.ok()) << made.error();
    presentation::ContentDrawing drawing = std::move(made).value();
    preferences::Menu menu;
    Rewind rewinder;
    Context context{playback, drawing, settings, menu, startup::native_dialogs(), &frame.renderer};

    auto floor_is_green = [&](const char* when) {
        // Brings the drawing to the playback's present content before it is drawn; after a seek
        // that content is the sought state. A failed ASSERT leaves only this lambda.
        ASSERT_TRUE(drawing.update(playback.content, frame.renderer, menu.tools, settings).ok()) << when;
        ASSERT_TRUE(drawing.draw(frame.view, playback.content, frame.renderer).ok()) << when;
        const morvek_test::Pixels pixels = morvek_test::read_texture(frame.renderer.device, frame.capture);
        pixels.write_png(std::string("native_rewind_") + when);
        // x = 160 is the middle of the 320 wide frame and y = 175 lies just above the lower edge
        // of 180, where the floor is. Green must exceed red by more than 40, so a red of 60 needs
        // a green of at least 101.
        const auto near = pixels.rgba(160, 175);
        EXPECT_GT(near[1], near[0] + 40) << when << ": " << int(near[0]) << " " << int(near[1]) << " " << int(near[2]);
    };
    auto update = [&](uint16_t pad) {
        Observation observation{observe(session()), pad, false, false};
        ASSERT_TRUE(session().step(pad).ok());
        // record captures the drawing along with the playback, so the drawing has to follow the
        // step before the frame is recorded.
        ASSERT_TRUE(drawing.tick(playback.content, graphics).ok());
        rewinder.observed(playback.content.kind(), observation, menu);
        // The window prepares the frame, then records it.
        ASSERT_TRUE(drawing.update(playback.content, frame.renderer, menu.tools, settings).ok());
        // A message here would mean that recording failed and rewind had been switched off,
        // leaving the seek below without its frames.
        EXPECT_EQ(rewinder.record(playback, drawing, settings, menu), std::nullopt);
    };
    // Twenty updates put the cursor at tick 20, so the seek to 5 goes back over fifteen recorded
    // frames.
    for (int i = 0; i < 20; ++i) update(morvek_core::morvek2::input::kUp);
    floor_is_green("live");
    const auto sought = rewinder.seek(5, context);
    ASSERT_TRUE(sought.ok()) << sought.error();
    floor_is_green("sought");
    // Must come before the next updates, because nothing is observed or recorded while in review.
    ASSERT_TRUE(rewinder.resume().ok());
    for (int i = 0; i < 3; ++i) update(0);
    floor_is_green("resumed");
}

}  // namespace
}  // namespace morvek_pc::morvek2::native::rewind
