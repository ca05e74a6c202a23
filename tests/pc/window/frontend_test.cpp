// The front end's events carried out on the application, menu commands
// handed on to the pages, the title and the end of the campaign: the kit's
// application with its title front end, events queued by hand, and the audio
// over a manual device whose command log is read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "pc/window/application.h"
#include "tests/support/application_builder.h"
#include "tests/support/files.h"

namespace morvek_pc::window {
namespace {

using frontend::Event;
using frontend::Page;
using morvek_assets::frontend::Movie;
using morvek_test::ApplicationBuilder;
using morvek_test::count;
using morvek_test::Heard;
using morvek_test::kinds;
using namespace morvek_test::command;
using Tag = Page::Tag;


// Builds the application from the kit and hands it over with an empty event queue, so the indices
// and sizes tested later count just what a test queues itself. A failed build is recorded and
// gives null, which is why each caller asserts the pointer before using it.
std::unique_ptr<Application> glued(ApplicationBuilder& b) {
    testing::internal::CaptureStderr();  // the audio line
    auto app = b.build();
    testing::internal::GetCapturedStderr();
    // EXPECT and an early return, because googletest's ASSERT macros return without a value and so
    // do not compile in a function that returns one.
    EXPECT_TRUE(app.ok()) << app.error();
    if (!app.ok()) return nullptr;
    // What creation queued is not under test.
    app.value()->frontend->events.clear();
    // Moving the result first lets value() give up the unique pointer, which cannot be copied.
    return std::move(app).value();
}

// Counts matches that do not overlap, since the search goes on behind the last match: "aa" is
// found twice in "aaaa", not three times. The part must not be empty, or the search would stay at
// one place and not end.
size_t count_of(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

// Appends in the given order and drains nothing; a test calls frontend_events() itself when the
// events are to take effect. The list is taken by value so that its events can be moved out.
void queue(Application& app, std::vector<Event::Value> events) {
    for (Event::Value& e : events) app.frontend->events.push_back(Event{std::move(e)});
}

// The chosen mission prepared: the briefing before the shop, the
// checkpoint's "Saved {path}" kept off the output.
void prepare_mission(Application& app) {
    // Drains once, so events that the briefing raises meanwhile stay queued for the caller. Only
    // standard output is captured here; a caller that expects the save to fail has to capture
    // standard error around this call.
    queue(app, {Event::PrepareMission{}});
    testing::internal::CaptureStdout();
    app.play.frontend_events();
    testing::internal::GetCapturedStdout();
}


// --- Draining -----------------------------------------------------------------------------

TEST(FrontendGlueDrain, AnEmptyQueueChangesNothing) {
    ApplicationBuilder b;
    auto app = glued(b);
    ASSERT_TRUE(app);
    // A copy of the whole campaign, compared as one value after the drain, so a change in any
    // field that its equality covers fails the test without naming the field.
    const campaign::Campaign before = app->campaign;
    const Page page = app->frontend->page;
    const std::string notice = app->frontend->notice;
    app->play.frontend_events();
    EXPECT_EQ(app->campaign, before);
    EXPECT_EQ(app->frontend->page, page);
    EXPECT_EQ(app->frontend->notice, notice);
    EXPECT_FALSE(app->paused || app->halted || app->exit_requested || app->menu.open || app->launcher.menu.connecting);
}

// One drain handles what was queued when it began. Two drains are therefore needed: the first
// prepares the mission and leaves the bank and music events behind, the second takes those two.
TEST(FrontendGlueDrain, TheChosenMissionOpensItsBriefingAndWhatItRaisesWaitsForTheNextDrain) {
    ApplicationBuilder b;
    auto app = glued(b);
    ASSERT_TRUE(app);
    // Set beforehand so that the drain has something to clear.
    app->campaign.use_launcher = true;
    queue(*app, {Event::PrepareMission{}});
    testing::internal::CaptureStdout();  // "Saved {path}"
    app->play.frontend_events();
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(app->campaign.use_launcher);
    ASSERT_TRUE(std::holds_alternative<campaign::screen::Inventory>(app->campaign.screen));
    EXPECT_EQ(app->campaign.cursor, 0u);
    EXPECT_EQ(app->frontend->page.tag, Tag::Briefing);
    EXPECT_TRUE(app->frontend->briefing);
    // The checkpoint of the shop went to the progress file.
    EXPECT_FALSE(app->campaign.pending);
    ASSERT_TRUE(app->campaign.saved);
    // Read back through the storage, so the file itself is compared with the record in memory and
    // not just the flag that a save took place.
    const auto stored = app->storage.load();
    ASSERT_TRUE(stored.ok()) << stored.error();
    EXPECT_EQ(stored.value(), app->campaign.saved);
    // The menu bank and the briefing's music-off, raised during the drain,
    // are still queued.
    ASSERT_EQ(app->frontend->events.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<Event::Bank>(app->frontend->events[0].value));
    EXPECT_EQ(app->frontend->events[1], (Event{Event::Music{std::nullopt}}));
    // This application has no audio, so the two sound events are dropped here; what counts is that
    // they leave the queue and raise nothing further.
    app->play.frontend_events();
    EXPECT_TRUE(app->frontend->events.empty());
    EXPECT_FALSE(app->halted);
}

// The briefing before the shop takes the menu commands: confirm skips it,
// the campaign's item selection stays, and the fade out ends in the shop.
TEST(FrontendGlueDrain, TheBriefingTakesTheCommandsBeforeTheShop) {
    ApplicationBuilder b;
    auto app = glued(b);
    ASSERT_TRUE(app);
    prepare_mission(*app);
    ASSERT_EQ(app->frontend->page.tag, Tag::Briefing);
    // The campaign's screen is already the item selection, whose own Confirm would start the
    // mission. The screen must still be Inventory afterwards, which shows that the briefing took
    // the key.
    app->play.frontend_action(campaign::Command::Confirm);
    EXPECT_TRUE(std::holds_alternative<campaign::screen::Inventory>(app->campaign.screen));
    ASSERT_TRUE(app->frontend->briefing);
    EXPECT_EQ(app->frontend->briefing->phase, frontend::preparation::kFadeOut);
    // The limit of 40 steps turns a fade that does not end into a failed check of the page below
    // instead of a test that hangs.
    for (int t = 0; t < 40 && app->frontend->briefing; ++t) app->frontend->advance_briefing();
    EXPECT_EQ(app->frontend->page.tag, Tag::Shop);
    EXPECT_TRUE(std::holds_alternative<campaign::screen::Inventory>(app->campaign.screen));
    EXPECT_FALSE(app->halted || app->paused);
}

// One of each sound event on an application without a device: all must leave the queue, and none
// may touch the campaign on the way.
TEST(FrontendGlueDrain, SoundEventsWithoutAudioAreDropped) {
    ApplicationBuilder b;
    auto app = glued(b);
    ASSERT_TRUE(app);
    // The builder's application starts silent. Tests that need sound attach a Heard first, so this
    // precondition is what separates the two kinds.
    ASSERT_FALSE(app->audio);
    queue(*app, {Event::Bank{}, Event::Music{14}, Event::MovieAudio{}, Event::Track{}, Event::Effect{3}, Event::Cue{2}});
    const campaign::Campaign before = app->campaign;
    app->play.frontend_events();
    EXPECT_TRUE(app->frontend->events.empty());
    EXPECT_EQ(app->campaign, before);
}

TEST(FrontendGlueDrain, EachSoundEventSendsItsCommands) {
    ApplicationBuilder b;
    auto app = glued(b);
    ASSERT_TRUE(app);
    Heard heard;
    ASSERT_TRUE(heard.attach(b, *app));
    audio::Audio& audio = *app->audio;
    // Tracks up to number 14 are looked up and dereferenced below without a check of their own, so
    // the catalog must be long enough first.
    ASSERT_GT(audio.catalog.music().size(), 14u);
    // Queues a single event, drains it and returns the commands logged since the last reading. The
    // lists compared below are complete, so an extra command or a changed order fails as well as a
    // lacking one.
    const auto once = [&](Event::Value e) {
        queue(*app, {std::move(e)});
        app->play.frontend_events();
        return heard.entries();
    };

    // A bank replaces the effects and makes the next screen play its music.
    audio.applied_screen = 2;
    // The applied screen was 2 before this drain, so the empty value checked next must come from
    // the bank event.
    EXPECT_EQ(kinds(once(Event::Bank{})), std::vector<size_t>{kSetBank});
    EXPECT_FALSE(audio.applied_screen);

    // Music 14 plays once, others loop; each clears the effect voices after.
    for (const uint32_t n : {14u, 3u}) {
        SCOPED_TRACE(n);
        const auto k = kinds(once(Event::Music{n}));
        ASSERT_TRUE(audio.requested);
        // A copy of the catalog's entry with its repeat flag overwritten: the flag depends on the
        // number asked for, not on the entry. For 14 it becomes false, for 3 true, and the other
        // fields must match the catalog.
        auto expected = audio.catalog.music(int32_t(n));
        expected->repeat = n != 14;
        EXPECT_EQ(*audio.requested, *expected);
        EXPECT_EQ(k, (std::vector<size_t>{kSetMusic, kClearEffects}));
    }
    // Numbers no list resolves start and stop nothing.
    const auto playing = audio.requested;
    // At this point number 3 is playing, left by the loop above, and has to go on. 4000000000 does
    // not fit an int32_t, whose largest value is 2147483647; converted as above it would become
    // -294967296, and it too must resolve to nothing. The effect voices are cleared all the same.
    for (const uint32_t n : {61u, 99u, 4000000000u}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(kinds(once(Event::Music{n})), std::vector<size_t>{kClearEffects});
        EXPECT_EQ(audio.requested, playing);
    }
    // No number at all is a request for silence, unlike a number that resolves to nothing: here a
    // music command is sent and the requested track becomes empty.
    EXPECT_EQ(kinds(once(Event::Music{std::nullopt})), (std::vector<size_t>{kSetMusic, kClearEffects}));
    EXPECT_FALSE(audio.requested);

    // Effects at volume 126, 62 for effect 18, centred; cues at key 48.
    for (const auto& [n, volume] : {std::pair<int16_t, int64_t>{18, 62}, {17, 126}, {19, 126}, {0, 126}}) {
        SCOPED_TRACE(n);
        // 17 and 19 stand on either side of 18 to show that the lower volume belongs to that one
        // number, and 0 shows that zero is an effect like the others, not a sign for none.
        const auto got = once(Event::Effect{n});
        ASSERT_EQ(kinds(got), std::vector<size_t>{kPlay});
        EXPECT_EQ(got[0].detail, (std::array<int64_t, 3>{n, volume, 64}));
    }
    const auto cue = once(Event::Cue{9});
    ASSERT_EQ(kinds(cue), std::vector<size_t>{kPlayNote});
    // Just the cue's number is compared; the rest of the detail is left open.
    EXPECT_EQ(cue[0].detail[0], 9);

    // A soundtrack streams once, at full volume, centred.
    auto clip = std::make_shared<const audio::Clip>();
    // An empty clip is enough, because the log tells how the clip was started and not what it
    // holds. The detail begins with the volume, 127, where that of an effect begins with the
    // effect's number.
    const auto streamed = once(Event::MovieAudio{clip});
    ASSERT_EQ(kinds(streamed), std::vector<size_t>{kPlayClip});
    EXPECT_EQ(streamed[0].detail, (std::array<int64_t, 3>{127, 64, 0}));

    // A narration track is started as it is.
    audio::Track narration = *audio.catalog.music(5);
    // As Event::Music, number 5 would be set to loop. As a track it must keep the false given
    // here, and no clearing of the effect voices follows.
    narration.repeat = false;
    EXPECT_EQ(kinds(once(Event::Track{narration})), std::vector<size_t>{kSetMusic});
    EXPECT_EQ(audio.requested, narration);
}

// Saving and the end of the ending are drained during fast-forward and must leave it on; one
// effect turns it off. A new kind of event that makes no sound belongs with the first group.
TEST(FrontendGlueDrain, OnlySoundEventsLeaveFastForward) {
    ApplicationBuilder b;
    auto app = glued(b);
    ASSERT_TRUE(app);
    Heard heard;
    ASSERT_TRUE(heard.attach(b, *app));
    app->audio->fast_forward(true);
    queue(*app, {Event::EndingFinished{}, Event::Save{}});
    app->play.frontend_events();
    EXPECT_TRUE(app->audio->fast_forwarding);
    queue(*app, {Event::Effect{4}});
    app->play.frontend_events();
    EXPECT_FALSE(app->audio->fast_forwarding);
    // Left first: the effect is not silenced by fast-forward.
    const auto k = kinds(heard.entries());
    // Nothing has read the log since the audio was attached, so it may begin with other commands.
    // Just the last one is checked: the effect has to come after whatever leaving fast-forward
    // sends.
    ASSERT_FALSE(k.empty());
    EXPECT_EQ(k.back(), kPlay);
}

// --- Saving, loading and the preferences --------------------------------------------------

TEST(FrontendGlueSaves, SavingWritesAFreshCheckpoint) {
    ApplicationBuilder b;
    auto app = glued(b);
    ASSERT_TRUE(app);
    app->campaign.options.difficulty = morvek_core::ai::Difficulty::Hard;
    app->campaign.starting_seed = 4242;
    queue(*app, {Event::Save{}});
    testing::internal::CaptureStdout();
    app->play.frontend_events();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(app->frontend->notice, "Campaign saved");
    ASSERT_TRUE(app->campaign.saved);
    // The record holds the difficulty as a number: Hard is 2 here, and the loading test turns 0
    // back into Easy. The starting seed goes into the record's rng field.
    EXPECT_EQ(app->campaign.saved->difficulty, 2);
    EXPECT_EQ(app->campaign.saved->rng, 4242u);
    // A checkpoint that was written moves from pending to saved; a pending one left here would
    // count as still unwritten.
    EXPECT_FALSE(app->campaign.pending);
    const auto stored = app->storage.load();
    ASSERT_TRUE(stored.ok()) << stored.error();
    EXPECT_EQ(stored.value(), app->campaign.saved);
}

TEST(FrontendGlueSaves, ARandomizerRunWithoutACheckpointSavesNothing) {
    ApplicationBuilder b;
    auto app = glued(b);
    ASSERT_TRUE(app);
    // With a randomizer run and no pending checkpoint, an explicit save has nothing to write. It
    // must not take a fresh checkpoint, as it does for an ordinary campaign in the test above, and
    // it gives no notice either.
    app->campaign.randomized = campaign::Randomized{};
    app->campaign.pending.reset();
    app->frontend->notice.clear();
    const campaign::Campaign before = app->campaign;
    queue(*app, {Event::Save{}});
    app->play.frontend_events();
    EXPECT_EQ(app->campaign, before);
    EXPECT_EQ(app->frontend->notice, "");
    EXPECT_FALSE(std::filesystem::exists(app->storage.path));
}

TEST(FrontendGlueSaves, AFailedSaveIsTheNoticeAndKeepsTheCheckpoint) {
    ApplicationBuilder b;
    auto app = glued(b);
    ASSERT_TRUE(app);
    // A folder where the progress file would go: the rename onto it fails.
    std::filesystem::create_directories(app->storage.path);
    queue(*app, {Event::Save{}});
    app->play.frontend_events();
    EXPECT_FALSE(app->frontend->notice.empty());
    EXPECT_NE(app->frontend->notice, "Campaign saved");
    // The checkpoint stays pending after the failure, so a later save can still write it, and
    // saved is not set because nothing reached the file.
    EXPECT_TRUE(app->campaign.pending);
    EXPECT_FALSE(app->campaign.saved);
    EXPECT_FALSE(app->halted);  // an explicit save only tells
}

// The auto-save of the chosen mission fails on a folder where the file
// goes: the halt leaves the briefing running under a notice naming the
// file and two keys, Confirm does nothing, and each key does what the
// notice says.
TEST(FrontendGlueSaves, AFailedAutoSaveHaltsOnAPageThatRunsAndItsKeysDoWhatTheySay) {
    using campaign::Command;
    // Each key gets its own application and its own failure, because either answer ends the halt
    // and could not be followed by the other.
    for (const Command key : {Command::Retry, Command::Back}) {
        SCOPED_TRACE(key == Command::Retry ? "retry" : "go on");
        ApplicationBuilder b;
        auto app = glued(b);
        ASSERT_TRUE(app);
        const std::filesystem::path file = app->storage.path;
        std::filesystem::create_directories(file);
        // This capture stays open across the failed save and the keys. Each branch below has to
        // end it exactly once, since googletest allows one capture of standard error at a time and
        // glued() starts another.
        testing::internal::CaptureStderr();
        prepare_mission(*app);
        ASSERT_TRUE(app->halted);
        ASSERT_TRUE(app->play.save_failed());
        ASSERT_TRUE(app->campaign.pending);
        // Copied before a key is pressed: a retry that succeeds empties pending, and the record
        // written must be this one and not a newer checkpoint.
        const morvek_core::progress::save::Save kept = *app->campaign.pending;
        EXPECT_NE(app->frontend->notice.find(file.string()), std::string::npos) << app->frontend->notice;
        EXPECT_NE(app->frontend->notice.find("F5: retry the save"), std::string::npos) << app->frontend->notice;
        EXPECT_NE(app->frontend->notice.find("Esc: go on without saving"), std::string::npos) << app->frontend->notice;
        // The page is not held: its fade runs, so it does not stay black.
        EXPECT_FALSE(app->is_suspended());
        const uint64_t ticks = app->frontend->page_ticks;
        // The application's own suspended state is passed in, so a halt that also held the page
        // would keep the ticks where they are and fail the next line.
        ASSERT_TRUE(app->frontend->advance(1.0, app->is_suspended(), app->campaign, app->assets).ok());
        EXPECT_GT(app->frontend->page_ticks, ticks);
        // Other keys wait for the answer.
        app->command(controls::MenuInput{Command::Confirm});
        // Confirm is the key that fades a running briefing out. While the question is open it must
        // not count as an answer either, so the failed save still stands.
        EXPECT_EQ(app->frontend->page.tag, Tag::Briefing);
        EXPECT_TRUE(app->play.save_failed());
        if (key == Command::Retry) {
            // Still a folder: the retry fails as the save did and says so again.
            app->command(controls::MenuInput{Command::Retry});
            // A failed retry leaves the question open, which is what allows the second Retry below
            // to be answered.
            EXPECT_TRUE(app->play.save_failed());
            EXPECT_NE(app->frontend->notice.find("F5: retry the save"), std::string::npos);
            // remove() deletes a directory only when it is empty and throws otherwise, so this
            // also fails if a failed save left something inside the folder.
            std::filesystem::remove(file);
            testing::internal::CaptureStdout();
            app->command(controls::MenuInput{Command::Retry});
            testing::internal::GetCapturedStdout();
            const std::string err = testing::internal::GetCapturedStderr();
            // Two messages for three attempts: one from the auto-save of the prepared mission, one
            // from the retry onto the folder. The last retry succeeds and adds none.
            EXPECT_EQ(count_of(err, "Press F5 to retry."), 2u) << err;
            EXPECT_EQ(app->frontend->notice, "Progress saved to " + file.string());
            EXPECT_FALSE(app->campaign.pending);
            EXPECT_EQ(app->campaign.saved, kept);
            // Written whole.
            EXPECT_EQ(std::filesystem::file_size(file), 791u);
            const auto stored = app->storage.load();
            ASSERT_TRUE(stored.ok()) << stored.error();
            EXPECT_EQ(stored.value(), kept);
        } else {
            // Going on drops the question but not the checkpoint: it stays pending for the next
            // save point, and the folder is left as it was.
            app->command(controls::MenuInput{Command::Back});
            // Ends the capture opened before the mission was prepared; the text is not needed in
            // this branch, but the next capture could not start without this.
            testing::internal::GetCapturedStderr();
            EXPECT_EQ(app->frontend->notice, "Progress not saved; the next save point tries again");
            EXPECT_EQ(app->campaign.pending, kept);
            EXPECT_FALSE(app->campaign.saved);
            EXPECT_TRUE(std::filesystem::is_directory(file));
            // The briefing takes its keys again.
            app->command(controls::MenuInput{Command::Confirm});
            ASSERT_TRUE(app->frontend->briefing);
            EXPECT_EQ(app->frontend->briefing->phase, frontend::preparation::kFadeOut);
        }
        // Both answers must end in the same state: no halt, no pause and no open question.
        EXPECT_FALSE(app->halted || app->paused || app->play.save_failed());
    }
}

// On the quick launcher, which has no front-end page, the failure and its
// keys are the launcher's notice, and F5 writes the file there too.
TEST(FrontendGlueSaves, AFailedSaveOnTheQuickLauncherIsItsNoticeAndF5WritesIt) {
    ApplicationBuilder b;
    auto app = glued(b);
    ASSERT_TRUE(app);
    const std::filesystem::path file = app->storage.path;
    std::filesystem::create_directories(file);
    // The screen is set by hand and the checkpoint taken directly, since no mission is prepared
    // here that would do either. save() is then called without an event, so the failure is that of
    // the save alone.
    app->campaign.screen = campaign::screen::Launcher{};
    app->campaign.checkpoint(app->campaign.options);
    ASSERT_TRUE(app->campaign.pending);
    testing::internal::CaptureStderr();
    app->play.save();
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(app->play.save_failed());
    // The text is looked for in the launcher's menu and not in the front end's notice, which is
    // not shown on this screen.
    EXPECT_NE(app->launcher.menu.notice.find(file.string()), std::string::npos) << app->launcher.menu.notice;
    EXPECT_NE(app->launcher.menu.notice.find("F5: retry the save"), std::string::npos) << app->launcher.menu.notice;
    std::filesystem::remove(file);
    testing::internal::CaptureStdout();
    app->command(controls::MenuInput{campaign::Command::Retry});
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(app->launcher.menu.notice, "Progress saved to " + file.string());
    EXPECT_FALSE(app->halted || app->paused || app->campaign.pending);
    // The same size as the file written by the retry on the briefing, so both ways write a whole
    // record.
    EXPECT_EQ(std::filesystem::file_size(file), 791u);
}

// Three loads on one application: no file, a good record, then a broken file. The order matters,
// because the last step shows that values taken from the good record are not disturbed by a
// failure.
TEST(FrontendGlueSaves, LoadingTakesTheRecordAndItsLanguage) {
    ApplicationBuilder b;
    auto app = glued(b);
    ASSERT_TRUE(app);
    {
        // No progress file.
        queue(*app, {Event::Load{}});
        app->play.frontend_events();
        EXPECT_EQ(app->frontend->notice, "No saved campaign yet");
        EXPECT_FALSE(app->campaign.saved);
    }
    morvek_core::progress::save::Save record;
    record.rng = 77;
    record.difficulty = 0;
    record.language = frontend::kFrench;
    record.progress.mission_progress[0] = 4;
    testing::internal::CaptureStdout();
    // Written straight through the storage, past the campaign, so that what the campaign holds
    // afterwards can come from the load event alone.
    ASSERT_TRUE(app->storage.write(record).ok());
    testing::internal::GetCapturedStdout();
    queue(*app, {Event::Load{}});
    app->play.frontend_events();
    EXPECT_EQ(app->frontend->notice, "Campaign loaded");
    EXPECT_EQ(app->campaign.saved, record);
    EXPECT_EQ(app->campaign.progress, record.progress);
    EXPECT_EQ(app->campaign.starting_seed, 77u);
    EXPECT_EQ(app->campaign.options.difficulty, morvek_core::ai::Difficulty::Easy);
    // The language has to arrive twice, in the campaign's options and as the front end's own
    // index; with one of them left behind the two would disagree.
    EXPECT_EQ(app->campaign.options.language, morvek_assets::script::Language::French);
    EXPECT_EQ(app->frontend->language_index, frontend::kFrench);
    {
        // A file that is no save: its error is the notice, nothing is taken.
        ASSERT_TRUE(morvek_test::write_text(app->storage.path, "not a save"));
        // Neither the 77 of the record loaded above nor a value from the broken file: a load that
        // took over anything before failing would show here.
        app->campaign.starting_seed = 5;
        queue(*app, {Event::Load{}});
        app->play.frontend_events();
        EXPECT_FALSE(app->frontend->notice.empty());
        EXPECT_NE(app->frontend->notice, "Campaign loaded");
        EXPECT_EQ(app->campaign.starting_seed, 5u);
        EXPECT_FALSE(app->halted);
    }
}

TEST(FrontendGlueSaves, ChangedPreferencesReachSettingsAudioAndTheSettingsFile) {
    ApplicationBuilder b;
    auto app = glued(b);
    ASSERT_TRUE(app);
    Heard heard;
    ASSERT_TRUE(heard.attach(b, *app));
    // The event carries no values. The drain has to take them from the front end's preferences,
    // and from there they must reach the settings, the audio and the file.
    app->frontend->preferences.music = 40;
    app->frontend->preferences.effects = 110;
    app->frontend->preferences.stereo = false;
    app->frontend->preferences.rumble = false;
    app->frontend->notice.clear();
    queue(*app, {Event::PreferencesChanged{}});
    testing::internal::CaptureStdout();
    app->play.frontend_events();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(app->settings.frontend, app->frontend->preferences);
    const auto got = heard.entries();
    // Attaching the audio and the drain may log other commands, so the mix is searched for instead
    // of expected at a fixed place. Its detail is music, effects and stereo, here 40, 110 and 0
    // for stereo off.
    const auto mix = std::find_if(got.begin(), got.end(), [](const auto& e) { return e.kind == kSetMix; });
    ASSERT_NE(mix, got.end());
    EXPECT_EQ(mix->detail, (std::array<int64_t, 3>{40, 110, 0}));
    // A second store on the same file, so the values are read from disk and not from what the
    // application keeps in memory.
    settings::store::Store reader(b.settings_file());
    const auto stored = reader.load();
    ASSERT_TRUE(stored.ok()) << stored.error();
    EXPECT_EQ(stored.value().frontend, app->frontend->preferences);
    // The fresh checkpoint was auto-saved.
    EXPECT_TRUE(app->campaign.saved);
    EXPECT_TRUE(std::filesystem::exists(app->storage.path));
    EXPECT_EQ(app->frontend->notice, "");

    // A settings file that cannot be written is the front end's notice.
    std::filesystem::remove(b.settings_file());
    // A folder takes the place of the settings file, and the folder inside keeps it from being
    // empty, so neither a rename onto it nor a plain remove can clear the way.
    std::filesystem::create_directories(b.settings_file() / "taken");
    app->frontend->notice.clear();
    queue(*app, {Event::PreferencesChanged{}});
    testing::internal::CaptureStdout();
    app->play.frontend_events();
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(app->frontend->notice.empty());
    // Unlike a failed auto-save of progress, failing to write the settings does not stop the game;
    // the notice is all that happens.
    EXPECT_FALSE(app->halted);
}

TEST(FrontendGlueSaves, WithoutAutomaticSavingTheCheckpointIsOnlyTaken) {
    ApplicationBuilder b;
    auto app = glued(b);
    ASSERT_TRUE(app);
    // The changed preference itself still has to reach the settings. Just the write of the
    // progress file is left out, and no checkpoint remains pending either.
    app->frontend->preferences.auto_save = false;
    queue(*app, {Event::PreferencesChanged{}});
    app->play.frontend_events();
    EXPECT_FALSE(app->settings.frontend.auto_save);
    EXPECT_FALSE(app->campaign.pending);
    EXPECT_FALSE(app->campaign.saved);
    EXPECT_FALSE(std::filesystem::exists(app->storage.path));
}

// --- The other events ---------------------------------------------------------------------

TEST(FrontendGlueEvents, TheRestInATable) {
    // One row per event: setup brings a fresh application into the starting state, the events are
    // drained once, and check looks at the result through a const reference so that it cannot
    // alter it.
    struct Case {
        const char* name;
        std::function<void(Application&)> setup;
        std::vector<Event::Value> events;
        std::function<void(const Application&)> check;
    };
    // Filled with a placement and a flag so that it can be told from a default report; the results
    // screen must carry this very report on from the ending. The rows capture it by reference, so
    // it has to be declared before them.
    const campaign::Report report = [] {
        campaign::Report r;
        r.placement = 3;
        r.replaced = true;
        return r;
    }();
    const Case cases[] = {
        {"campaign saves open the settings window with the main game's campaigns", [](Application&) {},
         {Event::CampaignSaves{}},
         [](const Application& a) {
             EXPECT_TRUE(a.menu.open);
             EXPECT_TRUE(a.menu.campaign_saves.visible);
             EXPECT_EQ(a.menu.campaign_saves.game, campaign_saves::Game::Main);
             EXPECT_EQ(a.menu.notice, "") << "the default catalog";
             ASSERT_TRUE(a.menu.campaign_saves.catalog);
             EXPECT_EQ(a.menu.campaign_saves.cards.size(), 1u);
         }},
        {"the second game without a Japanese disc opens the disc connection", [](Application&) {},
         {Event::SecondGame{}},
         [](const Application& a) {
             EXPECT_TRUE(a.launcher.menu.connecting && a.launcher.menu.importing_title);
             EXPECT_EQ(a.launcher.menu.notice, "");
             EXPECT_FALSE(a.native);
         }},
        {"the end of the ending shows the same results",
         [&](Application& a) { a.campaign.screen = campaign::screen::Ending{report}; }, {Event::EndingFinished{}},
         [&](const Application& a) {
             EXPECT_EQ(a.campaign.screen, campaign::Screen(campaign::screen::Results{report}));
         }},
        {"the end of the ending from another screen is the front end",
         [](Application& a) { a.campaign.screen = campaign::screen::GameOver{}; }, {Event::EndingFinished{}},
         [](const Application& a) {
             // Only the ending screen holds a report that could be shown as results. From any
             // other state tested here there is none to pass on, so the event falls back to the
             // front end.
             EXPECT_EQ(a.campaign.screen, campaign::Screen(campaign::screen::Frontend{}));
         }},
        {"withdrawing from the shop is the campaign's back, and the launcher of a title run is the title",
         [](Application& a) { a.campaign.inventory(); }, {Event::Withdraw{}},
         [](const Application& a) {
             EXPECT_EQ(a.campaign.screen, campaign::Screen(campaign::screen::Frontend{}));
             EXPECT_EQ(a.campaign.cursor, campaign::kStartRow);
         }},
        {"proceeding from the shop starts the mission", [](Application& a) { a.campaign.inventory(); },
         {Event::Proceed{}},
         [](const Application& a) {
             EXPECT_EQ(a.campaign.screen, campaign::Screen(campaign::screen::Playing{}));
             EXPECT_FALSE(a.halted);
         }},
        {"quit asks the loop to end", [](Application&) {}, {Event::Quit{}},
         [](const Application& a) { EXPECT_TRUE(a.exit_requested); }},
        {"the quick launcher puts a saved campaign on its continue row",
         [](Application& a) {
             // An empty record is enough: the row depends on a save being there, not on what it
             // holds. The pause is set so that its removal can be seen.
             a.campaign.saved = morvek_core::progress::save::Save{};
             a.paused = true;
         },
         {Event::QuickLauncher{}},
         [](const Application& a) {
             EXPECT_EQ(a.campaign.screen, campaign::Screen(campaign::screen::Launcher{}));
             EXPECT_EQ(a.campaign.cursor, campaign::kContinueRow);
             EXPECT_TRUE(a.campaign.use_launcher);
             EXPECT_FALSE(a.paused);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ApplicationBuilder b;
        auto app = glued(b);
        ASSERT_TRUE(app);
        c.setup(*app);
        queue(*app, c.events);
        testing::internal::CaptureStdout();
        app->play.frontend_events();
        testing::internal::GetCapturedStdout();
        // An ASSERT that fails inside check returns from that lambda alone, so the loop still goes
        // on to the remaining rows.
        c.check(*app);
    }
}

TEST(FrontendGlueEvents, QuitEndsTheLoopAtTheFrame) {
    ApplicationBuilder b;
    auto app = glued(b);
    ASSERT_TRUE(app);
    queue(*app, {Event::Quit{}});
    bool exited = false;
    // The quit event is merely queued beforehand. One redraw has to drain it and end the loop in
    // the same frame, and the loop is asked inside the callback, where the reference to it is at
    // hand.
    morvek_test::deliver(*app, {}, [&](platform::ActiveEventLoop& loop) {
        app->window_event(loop, 0, platform::WindowEvent{platform::event::RedrawRequested{}, nullptr});
        exited = loop.exiting();
    });
    EXPECT_TRUE(exited);
}

// --- Menu commands ------------------------------------------------------------------------

// The title's way to the second game: its first Japanese disc connected
// and its native title started.
TEST(FrontendGlueAction, LeftOrRightOnTheTitleOpensTheLauncher) {
    struct Case {
        const char* name;
        std::function<void(Application&)> setup;
        campaign::Command command;
        bool opens;
    };
    // A default page is the title. The showcase row calls this too, so Left would open the disc
    // connection there if the running player did not prevent it.
    const auto title = [](Application& a) { a.frontend->set_page(Page{}); };
    const Case cases[] = {
        {"left on the title", title, campaign::Command::Left, true},
        {"right on the title", title, campaign::Command::Right, true},
        {"up on the title", title, campaign::Command::Up, false},
        {"right on the options", [](Application& a) { a.frontend->set_page(Page{Tag::Options}); },
         campaign::Command::Right, false},
        {"during a showcase",
         [&](Application& a) {
             title(a);
             a.showcase.player = demo::Player{};
         },
         campaign::Command::Left, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ApplicationBuilder b;
        auto app = glued(b);
        ASSERT_TRUE(app);
        c.setup(*app);
        app->play.frontend_action(c.command);
        // Without a Japanese disc the disc connection opens in its title form.
        EXPECT_EQ(app->launcher.menu.connecting, c.opens);
        // Both flags are compared with the same expectation: opening the connection without its
        // title form would be as wrong as opening it on another page.
        EXPECT_EQ(app->launcher.menu.importing_title, c.opens);
        EXPECT_EQ(app->launcher.menu.notice, "");
        EXPECT_FALSE(app->native);
        EXPECT_FALSE(app->halted);
    }
    {
        // With the launcher open nothing happens, not even its notice.
        ApplicationBuilder b;
        auto app = glued(b);
        ASSERT_TRUE(app);
        title(*app);
        app->launcher.menu.connecting = true;
        // Left would otherwise open the disc connection, so the empty notice shows that the
        // command is not acted on a second time.
        app->play.frontend_action(campaign::Command::Left);
        EXPECT_EQ(app->launcher.menu.notice, "");
    }
}

// The tools panel's "Quick launcher" in the item shop: the quick launcher
// on its start row, with no window left holding the keys, so that Escape
// reaches the title.
TEST(FrontendGlueAction, ThePanelsLauncherButtonInTheShopLeavesTheKeysWorking) {
    ApplicationBuilder b;
    auto app = glued(b);
    ASSERT_TRUE(app);
    prepare_mission(*app);
    ASSERT_TRUE(campaign::on<campaign::screen::Inventory>(app->campaign));
    // The shop's cursor must not be carried over into the launcher, whose row is checked below.
    app->campaign.cursor = 2;
    overlay::Outcome outcome;
    // The outcome is filled by hand in place of a click, so the path tested begins where the
    // application applies what the overlay returned.
    outcome.menu_action =
        morvek_pc::morvek2::menu::Action{morvek_pc::morvek2::menu::Action::OpenLauncher{}};
    app->apply_overlay(app->prepare_overlay(), outcome);
    EXPECT_FALSE(app->launcher.menu.connecting);
    EXPECT_FALSE(app->is_suspended());
    EXPECT_TRUE(campaign::on<campaign::screen::Launcher>(app->campaign));
    // The start row, although preparing the mission has already saved a checkpoint. The front
    // end's QuickLauncher event differs here: with a save it goes to the continue row.
    EXPECT_EQ(app->campaign.cursor, campaign::kStartRow);
    // In a run that began with the title, Back from the launcher leads to the front end. This
    // works only if no window holds the keys, hence the suspended check above.
    app->command(campaign::Command::Back);
    EXPECT_TRUE(campaign::on<campaign::screen::Frontend>(app->campaign));
    EXPECT_EQ(app->frontend->page.tag, Tag::Title);
}

TEST(FrontendGlueAction, TheCampaignsOwnItemSelectionKeepsItsMenu) {
    for (const bool shop_page : {false, true}) {
        SCOPED_TRACE(shop_page);
        ApplicationBuilder b;
        auto app = glued(b);
        ASSERT_TRUE(app);
        app->campaign.inventory();
        // The campaign is in its item selection both times and just the page differs. On the title
        // page Confirm goes to the campaign and the mission starts; on the shop page the front end
        // takes it and the campaign stays where it is.
        app->frontend->set_page(shop_page ? Page{Tag::Shop} : Page{});
        testing::internal::CaptureStdout();
        app->play.frontend_action(campaign::Command::Confirm);
        testing::internal::GetCapturedStdout();
        // Shown by the front end, the shop's rules are the front end's.
        EXPECT_EQ(std::holds_alternative<campaign::screen::Playing>(app->campaign.screen), !shop_page);
    }
}

TEST(FrontendGlueAction, ACommandPastThePagesTicksReachesItsRules) {
    ApplicationBuilder b;
    auto app = glued(b);
    ASSERT_TRUE(app);
    app->frontend->set_page(Page{Tag::Missions});
    app->frontend->mission = 1;
    // The border of the delay on this page: at 30 ticks a command is ignored, at 31 it is taken.
    // Confirm is tried before it and Start after it.
    app->frontend->page_ticks = 30;
    app->play.frontend_action(campaign::Command::Confirm);
    EXPECT_TRUE(app->frontend->events.empty());
    app->frontend->page_ticks = 31;
    app->play.frontend_action(campaign::Command::Start);
    EXPECT_EQ(app->frontend->events, std::vector<Event>{Event{Event::PrepareMission{}}});
    // Mission and layout follow the front end's choice at once, while the event that prepares the
    // mission waits in the queue, as nothing is drained here.
    EXPECT_EQ(app->campaign.options.mission, 1u);
    EXPECT_EQ(app->campaign.options.layout, 1u);
}

// --- The title and the ending -------------------------------------------------------------

TEST(FrontendGlueTitle, TheTitleFromAHaltedGame) {
    ApplicationBuilder b;
    auto app = glued(b);
    ASSERT_TRUE(app);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(morvek_test::start_playing(*app).ok());
    testing::internal::GetCapturedStdout();
    testing::internal::CaptureStderr();
    app->pause_error("boom");
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(app->halted);
    // From here on the state is set against what the title needs: another language, the launcher
    // in use, no ending available and a page with a canvas of its own width. open_title() has to
    // put each of them right.
    app->campaign.options.language = morvek_assets::script::Language::Italian;
    app->campaign.use_launcher = true;
    app->campaign.ending_available = false;
    app->frontend->set_page(Page{Tag::Missions});
    // Cleared after the page change, so the title music looked for at the end must have been
    // queued by open_title(). It is searched for, as other events may be queued beside it.
    app->frontend->events.clear();

    app->play.open_title();
    EXPECT_FALSE(app->halted);
    EXPECT_FALSE(app->paused);
    EXPECT_FALSE(app->pause_diagnostic);
    EXPECT_EQ(app->campaign.screen, campaign::Screen(campaign::screen::Frontend{}));
    EXPECT_TRUE(app->campaign.ending_available);
    EXPECT_FALSE(app->campaign.use_launcher);
    EXPECT_EQ(app->frontend->page, Page{});
    EXPECT_EQ(app->frontend->canvas.width, frontend::kCanvasWidth);
    EXPECT_EQ(app->frontend->language_index, frontend::kItalian);
    EXPECT_TRUE(app->frontend->title.menu);
    // The title's music is queued for the drain.
    EXPECT_NE(std::find(app->frontend->events.begin(), app->frontend->events.end(), Event{Event::Music{14}}),
              app->frontend->events.end());
}

TEST(FrontendGlueTitle, AMissingFrontEndIsBuilt) {
    ApplicationBuilder b;
    b.startup.quick = true;
    auto app = glued(b);
    ASSERT_TRUE(app);
    // glued() reaches into the front end, so one exists after a quick start too and has to be
    // taken away by hand before the title can be asked to build it.
    app->frontend.reset();
    app->play.open_title();
    ASSERT_TRUE(app->frontend);
    EXPECT_EQ(app->frontend->page, Page{});
    EXPECT_EQ(app->campaign.screen, campaign::Screen(campaign::screen::Frontend{}));
    EXPECT_FALSE(app->halted);
}

// start_ending() may be called again while the results are shown, so the second call must not
// restart the page, its music or its bank.
TEST(FrontendGlueEnding, TheResultsPageOnce) {
    ApplicationBuilder b;
    auto app = glued(b);
    ASSERT_TRUE(app);
    Heard heard;
    ASSERT_TRUE(heard.attach(b, *app));
    app->frontend->set_page(Page{Tag::Missions});
    // Checks that the canvas really starts at the other width; otherwise the width tested after
    // the call would prove nothing about it being set back.
    ASSERT_EQ(app->frontend->canvas.width, frontend::kMissionsWidth);
    app->frontend->page_ticks = 40;
    app->frontend->notice = "old";
    app->campaign.screen = campaign::screen::Results{};

    app->play.start_ending();
    EXPECT_EQ(app->frontend->page.tag, Tag::Results);
    EXPECT_EQ(app->frontend->page_ticks, 0u);
    EXPECT_EQ(app->frontend->notice, "");
    EXPECT_TRUE(app->frontend->repaint);
    EXPECT_EQ(app->frontend->canvas.width, frontend::kCanvasWidth);
    // The pixel buffer has to follow the width; changing the width alone would leave a buffer of
    // the missions page's size.
    EXPECT_EQ(app->frontend->canvas.pixels.size(), 307200u);
    // The menu bank and music 12, drained.
    EXPECT_TRUE(app->frontend->events.empty());
    // Number 12 loops like every number but 14 in the sound test, so the catalog's copy is set to
    // repeat before it is compared.
    auto results = app->audio->catalog.music(12);
    results->repeat = true;
    EXPECT_EQ(app->audio->requested, results);
    const auto k = kinds(heard.entries());
    EXPECT_EQ(count(k, kSetBank), 1u);

    // Shown already: nothing again.
    app->frontend->page_ticks = 7;
    app->play.start_ending();
    // Showing the page puts its ticks back to 0, as seen above, so the 7 set by hand survives only
    // if the page was left alone. The log read next holds just what this second call sent.
    EXPECT_EQ(app->frontend->page_ticks, 7u);
    EXPECT_EQ(count(kinds(heard.entries()), kSetBank), 0u);
}

// The character chosen in the options picks the movie: 0 plays the first hero's ending, 1 the
// second's. Further calls while an ending movie is on the page must leave it running.
TEST(FrontendGlueEnding, TheHerosEndingMovieStartsOnce) {
    for (const int16_t hero : {0, 1}) {
        SCOPED_TRACE(hero);
        ApplicationBuilder b;
        auto app = glued(b);
        ASSERT_TRUE(app);
        app->campaign.options.character = hero;
        app->campaign.screen = campaign::screen::Ending{};
        app->play.start_ending();
        EXPECT_EQ(app->frontend->page, Page::playing(hero == 0 ? Movie::FirstHeroEnding : Movie::SecondHeroEnding));
        EXPECT_TRUE(app->frontend->events.empty());
        // The notice serves as a marker: if starting a page clears it, as the results page does,
        // then text that is still there shows that nothing was started again.
        app->frontend->notice = "kept";
        app->play.start_ending();
        EXPECT_EQ(app->frontend->notice, "kept");
        // The closing movie counts as an ending movie too.
        app->frontend->set_page(Page::playing(Movie::ThirdEnding));
        // Set again after the page change, so that the marker is in place whatever set_page() does
        // with the notice.
        app->frontend->notice = "kept";
        app->play.start_ending();
        EXPECT_EQ(app->frontend->page, Page::playing(Movie::ThirdEnding));
        EXPECT_EQ(app->frontend->notice, "kept");
        EXPECT_FALSE(app->halted);
    }
}

}  // namespace
}  // namespace morvek_pc::window
