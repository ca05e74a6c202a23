/*
 * Drives the audio front over a manually rendered device and checks the commands that reach it,
 * the track requested and the state saved and restored. A Front joins an output on that device, a
 * loader on the kit's disc and a campaign; a test calls the front, then renders a block to see
 * which commands were applied. Loads finish in the background and take effect in poll(), so a test
 * must wait for loaded() before it expects a clip to start. The kit is built once and shared, so
 * tests change copies of its campaign. The last test runs the same start-up through SDL and
 * compares the written file with an offline render.
 */
#include "pc/audio/audio.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

#include "assets/game/game_assets.h"
#include "pc/campaign/campaign.h"
#include "pc/campaign/sound.h"
#include "pc/source/disc_source.h"
#include "tests/support/audio_capture.h"
#include "tests/support/env.h"
#include "tests/support/files.h"
#include "tests/support/mission_kit.h"
#include "tests/support/sound_bank.h"
#include "tests/support/test_paths.h"
#include "tests/support/xa_track.h"

namespace morvek_pc::audio {
namespace {

using namespace std::chrono_literals;
using morvek_assets::game::GameAssets;
using morvek_test::ManualDevice;
using morvek_test::MissionKit;
using morvek_test::TempDir;

// These must equal the kind numbers in the command log. Only the kinds compared in this file are
// named, hence the gaps.
enum Kind : size_t {
    kSetBank = 0,
    kSetMusic = 4,
    kPreviewClip = 6,
    kSeekMusic = 9,
    kClearEffects = 10,
    kPause = 11,
    kSetVolume = 12,
    kSetSoundscape = 17,
};

// That is 302,400 frames, or 8 seconds of sound at 37,800 Hz.
constexpr double kLauncherFrames = 150 * 2016;  // one second of cue, every sector on its channel

// The kit's disc with sound written as CUE/BIN, its game opened and a
// campaign on the launcher.
struct Kit {
    // Members are built from the ones above them, so their order matters: the files are written
    // into the folder, the assets opened from the same files, and the campaign made from the
    // assets. The folder, being first, is removed last.
    TempDir temp;
    morvek_test::DravelDisc dravel = MissionKit().dravel();
    morvek_test::DravelDisc::Files files = dravel.files();
    morvek_test::WrittenDisc disc = dravel.write(temp.path(), files, morvek_test::SectorFormat::Mode2);
    GameAssets assets = std::move(dravel.open(files)).value();
    campaign::Campaign campaign = make_campaign();

    campaign::Campaign make_campaign() {
        session::Options options;
        options.mission = MissionKit::kMission;
        auto made = campaign::Campaign::create(options, assets, std::nullopt);
        // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that
        // returns void.
        EXPECT_TRUE(made.ok()) << made.error();
        return std::move(made).value();
    }
};

Kit& kit() {
    // Built on the first call and kept until the process ends, so the disc is written once.
    // Changing it through the returned reference would leak into later tests.
    static Kit shared;
    return shared;
}

// The front over the manual device; every command the device applied is
// read back in order.
struct Front {
    // Not owned: the output inside audio holds the device, so this pointer is good only while
    // audio lives.
    ManualDevice* device = nullptr;
    std::optional<Audio> audio;
    // How many log entries sent() has already handed out.
    size_t seen = 0;

    explicit Front(const campaign::Campaign& campaign = kit().campaign) {
        auto made = make(campaign);
        // A constructor cannot use a fatal assertion, so a failed creation leaves audio empty.
        EXPECT_TRUE(made.ok()) << made.error();
        if (made.ok()) audio.emplace(std::move(made).value());
    }
    Result<Audio> make(const campaign::Campaign& campaign) {
        auto owned = std::make_unique<ManualDevice>(output::DeviceConfig{48000, 2, output::SampleFormat::F32, "F32", {}});
        // Taken before the move below, which hands the device over and leaves owned empty.
        device = owned.get();
        auto out = MORVEK_TRY(output::Output::make(std::move(owned), &device->log));
        auto load = MORVEK_TRY(loader::Loader::create(kit().disc.cue));
        return Audio::create(std::move(out), std::move(load), kit().assets, campaign);
    }
    // The commands applied since the last call.
    std::vector<morvek_test::CommandLog::Entry> sent() {
        // Commands wait in a queue until the device renders, so a short block of 64 frames has to
        // run before the log is read.
        device->render(64);
        auto all = device->log.entries();
        std::vector<morvek_test::CommandLog::Entry> fresh(all.begin() + std::ptrdiff_t(seen), all.end());
        seen = all.size();
        return fresh;
    }
    // Also used for its side effect: calling it and dropping the result discards earlier commands,
    // so that the next call shows only what follows.
    std::vector<size_t> kinds() {
        std::vector<size_t> out;
        for (const auto& e : sent()) out.push_back(e.kind);
        return out;
    }
    // Polls until the loader answered (the current track is set).
    bool loaded(std::chrono::milliseconds limit = 10s) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < until) {
            audio->poll();
            if (audio->current) return true;
            std::this_thread::sleep_for(1ms);
        }
        return false;
    }
};


TEST(AudioFront, StartsTheLauncherMusic) {
    Front f;
    ASSERT_TRUE(f.audio);
    // reload: the music stopped, the bank; the launcher: effects cleared,
    // the music stopped while music 15 loads.
    EXPECT_EQ(f.kinds(), (std::vector<size_t>{kSetMusic, kSetBank, kClearEffects, kSetMusic}));
    EXPECT_EQ(f.audio->applied_screen, uint16_t(2));
    // The request is recorded at once, while the track becomes current only when its load is
    // answered.
    EXPECT_EQ(f.audio->requested, f.audio->catalog.music(15));
    ASSERT_TRUE(f.loaded());
    const auto sent = f.sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].kind, kSetMusic);
    // The logged value of a music command is the length of its clip in frames, which shows that
    // the whole track was loaded.
    EXPECT_EQ(sent[0].value, kLauncherFrames);
    EXPECT_EQ(sent[1].kind, kSeekMusic);
    EXPECT_EQ(sent[1].value, 0.0);
}

TEST(AudioFront, ScreenMusicTable) {
    struct Case {
        uint16_t screen;
        std::optional<int32_t> music;
    };
    const Case cases[] = {{0, {}}, {1, {}}, {3, {}}, {2, 15}, {6, 12}, {8, 12}, {7, 11}};
    for (const Case& c : cases) {
        Front f;
        // A screen that is already applied is ignored, and the front starts on screen 2. Moving to
        // another screen first makes each case a real change; screen 0 is reached from 1, the
        // others from 0.
        f.audio->screen(c.screen == 0 ? 1 : 0);
        f.kinds();
        f.audio->screen(c.screen);
        // The same two commands with or without music: the old track is stopped at once, and a new
        // one would follow only after its load.
        EXPECT_EQ(f.kinds(), (std::vector<size_t>{kClearEffects, kSetMusic})) << c.screen;
        EXPECT_EQ(f.audio->requested, c.music ? f.audio->catalog.music(*c.music) : std::nullopt) << c.screen;
    }
    // A first music table of 15 entries has no launcher music.
    Front f;
    // Entries 0 to 14, so that entry 15 lies just past the end.
    std::vector<Track> fifteen(f.audio->catalog.music().begin(), f.audio->catalog.music().begin() + 15);
    f.audio->catalog = Catalog(fifteen, f.audio->catalog.music_numbers(), {}, {}, {}, {});
    // Leaves screen 2, which is already applied, so that the next call looks the music up in the
    // shortened catalog.
    f.audio->screen(0);
    f.audio->screen(2);
    EXPECT_EQ(f.audio->requested, std::nullopt);
}

TEST(AudioFront, AScreenAppliesOnce) {
    Front f;
    f.audio->screen(4);
    f.kinds();
    f.audio->screen(4);
    EXPECT_TRUE(f.kinds().empty());
}

// Writes one XA file into the folder, which must outlive every use of the returned music because
// the disc path points there. The theme is index 1, the track whose file exists; index 0 names a
// file that is not on the disc, so choosing the wrong track would fail to load.
morvek2::Music second_game(const TempDir& temp) {
    const auto written = morvek_test::write_xa_disc(temp.path(), "XA/THEME.XA", morvek_test::xa_sectors(30, 2, 1, 5));
    morvek2::Music music;
    music.disc = written.cue.string();
    music.tracks = {Track{"XA/OTHER.XA", 1, 0, 10, true}, Track{"XA/THEME.XA", 2, 0, 30, true}};
    music.theme = 1;
    music.ambience.rate = 30;
    music.ambience.interval = 90;
    return music;
}

TEST(AudioFront, PlayingWithSecondGameMusicStreamsItsThemeFromItsDisc) {
    TempDir temp;
    campaign::Campaign campaign = kit().campaign;
    // Done on a copy and before the front is made, so the shared kit keeps its campaign without a
    // sandbox.
    campaign.sandbox.emplace().music = second_game(temp);
    Front f(campaign);
    f.kinds();
    f.audio->screen(4);
    // The soundscape comes on top of the usual two commands of a screen change, because this
    // campaign brings ambience settings.
    EXPECT_EQ(f.kinds(), (std::vector<size_t>{kClearEffects, kSetMusic, kSetSoundscape}));
    EXPECT_EQ(f.audio->stage, campaign.sandbox->music.tracks[1]);
    ASSERT_TRUE(f.loaded());
    const auto sent = f.sent();
    ASSERT_FALSE(sent.empty());
    // 30 sectors of 2016 frames are 60,480, against 302,400 for the kit's launcher track, so the
    // length tells which disc was read.
    EXPECT_EQ(sent[0].value, 30.0 * 2016);
}

TEST(AudioFront, StudioMusicAndTheActorBank) {
    TempDir temp;
    campaign::Campaign campaign = kit().campaign;
    campaign.sandbox.emplace().music = second_game(temp);
    Front f(campaign);
    auto clip = std::make_shared<Clip>();
    // An arbitrary length that can be recognized in the logged values.
    clip->frames.resize(300);
    f.kinds();
    f.audio->studio_music(clip, true);
    EXPECT_EQ(f.kinds(), std::vector<size_t>{kPreviewClip});
    // The same clip with false takes two commands: the first carries -1, no clip, and the second
    // the clip's 300 frames. The game's own request is dropped as well, as checked below.
    f.audio->studio_music(clip, false);
    const auto sent = f.sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].value, -1.0);
    EXPECT_EQ(sent[1].value, 300.0);
    EXPECT_EQ(f.audio->requested, std::nullopt);

    // The bank change clears the soundscape, so it is sent again on screen 4.
    ASSERT_TRUE(f.audio->refresh_actor_bank(kit().assets, campaign).ok());
    EXPECT_EQ(f.kinds(), std::vector<size_t>{kSetBank});
    f.audio->screen(4);
    f.kinds();
    ASSERT_TRUE(f.audio->refresh_actor_bank(kit().assets, campaign).ok());
    EXPECT_EQ(f.kinds(), (std::vector<size_t>{kSetBank, kSetSoundscape}));
}

TEST(AudioFront, TheDeathHoldKeepsTheStageTrackPlaying) {
    Front f;
    const Track stage = *f.audio->catalog.music(12);
    // The music and the stage track are the same here, so screen 5 finds its track already
    // requested and sends nothing, not even the clearing of effects.
    f.audio->restore_playback(kit().campaign, State{stage, stage, 4.0});
    f.kinds();
    f.audio->screen(5);
    EXPECT_TRUE(f.kinds().empty());
    EXPECT_EQ(f.audio->requested, stage);

    // Another stage track restarts it; without one the music stops.
    f.audio->screen(2);
    f.audio->screen(5);
    EXPECT_EQ(f.audio->requested, stage);
    f.audio->stage.reset();
    f.audio->screen(2);
    f.audio->screen(5);
    EXPECT_EQ(f.audio->requested, std::nullopt);
}

TEST(AudioFront, FastForward) {
    Front f;
    ASSERT_TRUE(f.loaded());
    f.kinds();
    f.audio->screen(4);
    f.audio->fast_forward(true);
    // The first two commands belong to screen 4, the other three to entering fast-forward, which
    // clears effects, stops the music and changes the volume.
    EXPECT_EQ(f.kinds(), (std::vector<size_t>{kClearEffects, kSetMusic, kClearEffects, kSetMusic, kSetVolume}));
    // A track asked for meanwhile is only remembered.
    const Track theme = *f.audio->catalog.music(12);
    f.audio->track(theme);
    EXPECT_TRUE(f.kinds().empty());
    f.audio->poll();
    // Time enough for a wrongly started load to finish; the second poll would then make it
    // current.
    std::this_thread::sleep_for(100ms);
    f.audio->poll();
    EXPECT_FALSE(f.audio->current);
    // Leaving restarts the repeating track from its beginning.
    f.audio->fast_forward(false);
    const auto left = f.sent();
    // The volume comes last and returns to its full 100. The remembered track is not among these
    // commands, as it still has to load.
    ASSERT_EQ(left.size(), 3u);
    EXPECT_EQ(left[2].kind, kSetVolume);
    EXPECT_EQ(left[2].value, 100.0);
    ASSERT_TRUE(f.loaded());
    const auto started = f.sent();
    // The clip and then its seek, in that order, since the seek applies to the music just set.
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(started[1].kind, kSeekMusic);
    EXPECT_EQ(started[1].value, 0.0);

    // From screen 4 to 2 while fast-forwarding: it ends, music 15 plays.
    f.audio->fast_forward(true);
    f.audio->screen(2);
    EXPECT_FALSE(f.audio->fast_forwarding);
    EXPECT_EQ(f.audio->requested, f.audio->catalog.music(15));
}

TEST(AudioFront, Pause) {
    Front f;
    f.kinds();
    f.audio->pause(true);
    // Repeating the same pause sends nothing, so one command is expected.
    f.audio->pause(true);
    auto sent = f.sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].kind, kPause);
    EXPECT_EQ(sent[0].value, 1.0);
    // With this flag set, a repeated pause is no longer redundant: it is sent again and the flag
    // is cleared.
    f.audio->music_while_paused = true;
    f.audio->pause(true);
    EXPECT_EQ(f.kinds(), std::vector<size_t>{kPause});
    EXPECT_FALSE(f.audio->music_while_paused);
}

TEST(AudioFront, TraceLines) {
    // Set before the front is made, since tracing is already on when its constructor returns. The
    // capture also has to start first, because creating the front prints the first requests.
    morvek_test::ScopedEnv env({{"MORVEK_AUDIO_TRACE", std::string()}});
    testing::internal::CaptureStderr();
    {
        Front f;
        EXPECT_TRUE(f.audio->trace);
        EXPECT_TRUE(f.loaded());
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Audio request: none\n"), std::string::npos) << err;
    EXPECT_NE(err.find("Audio request: Track {"), std::string::npos) << err;
    // 302,400 frames are the launcher track's 150 sectors of 2016.
    EXPECT_NE(err.find("Audio ready: 302400 frames at 37800 Hz, repeat true\n"), std::string::npos) << err;
}

TEST(AudioFront, SupersededAndCancelledLoadsNeverStart) {
    Front f;
    const Track twelve = *f.audio->catalog.music(12);
    // With the launcher music from the constructor, three loads are now asked for in a row, and
    // only the answer to the last may start.
    f.audio->track(*f.audio->catalog.music(15));
    f.audio->track(twelve);
    ASSERT_TRUE(f.loaded());
    EXPECT_EQ(f.audio->current, twelve);
    size_t clips = 0;
    // Stops are music commands too, so only those with a positive length count as a clip starting.
    for (const auto& e : f.sent()) clips += e.kind == kSetMusic && e.value > 0;
    EXPECT_EQ(clips, 1u);

    // Cancelling right after asking must also discard an answer that arrives later, hence the wait
    // of 300 ms that has to run out.
    f.audio->track(twelve);
    f.audio->track(std::nullopt);
    EXPECT_FALSE(f.loaded(300ms));
    for (const auto& e : f.sent()) EXPECT_FALSE(e.kind == kSetMusic && e.value > 0);
}

TEST(AudioFront, ALoadErrorIsPrintedAndNothingPlays) {
    Front f;
    testing::internal::CaptureStderr();
    // The file is on the disc but has no channel 9, so the load fails after it was accepted.
    f.audio->track(Track{"MORVEK/XA/M15.XA", 9, 0, 150, true});
    // A failed load also sets current, so the wait ends here as it does after a success.
    EXPECT_TRUE(f.loaded());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "Audio: No XA audio in MORVEK/XA/M15.XA channel 9\n");
}

// The kit's missions are not silent: the tracks their stages and the
// briefings start (1, 2, 5, 14) stream from the disc like the menus' (12, 15).
TEST(AudioFront, EveryTrackTheKitPlaysStreamsFromItsDisc) {
    for (const int32_t number : {1, 2, 5, 12, 14, 15}) {
        SCOPED_TRACE(number);
        Front f;
        ASSERT_TRUE(f.loaded());
        // The launcher music is already current and would end the next wait at once.
        f.audio->current.reset();
        const std::optional<Track> track = f.audio->catalog.music(number);
        ASSERT_TRUE(track);
        testing::internal::CaptureStderr();
        f.audio->track(*track);
        EXPECT_TRUE(f.loaded());
        // Current is set even when a load fails, so the empty error output is what proves that the
        // track was really read.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(f.audio->current, track);
    }
}

TEST(AudioBank, TileMissionsAndVoiceImports) {
    // The third tile mission on a stage of flag 0 reads TRIAL3R.
    morvek_test::DravelDisc dravel = MissionKit().dravel();
    morvek_test::vab::Bank tile;
    // The volume serves as a mark: finding 77 in the result shows that this file was the one read.
    tile.volume = 77;
    dravel.add_asset("SOUND/TRIAL/TRIAL3R.VAB", morvek_test::vab::build(tile));
    const auto files = dravel.files();
    const GameAssets assets = std::move(dravel.open(files)).value();
    // The theme counts from 0 and the file names from 1, so 2 selects TRIAL3.
    auto bank = game_bank(assets, kit().campaign, 2);
    ASSERT_TRUE(bank.ok()) << bank.error();
    EXPECT_EQ(bank->volume, 77);
    campaign::Campaign quira = kit().campaign;
    quira.options.character = 1;
    // Character 1 takes the file ending in A, which was not added to this disc. The error naming
    // it shows which file was looked for.
    EXPECT_NE(game_bank(assets, quira, 2).error().find("TRIAL3A"), std::string::npos) << game_bank(assets, quira, 2).error();

    // Two voices borrowed from one source bank: two programs appended.
    campaign::Campaign cast = kit().campaign;
    // Taken before any voice is imported, as the count to compare with.
    const auto base = game_bank(kit().assets, cast);
    ASSERT_TRUE(base.ok()) << base.error();
    cast.game.assets.imported_voices = {{3, 0, 0}, {3, 0, 0}};
    const auto imported = game_bank(kit().assets, cast);
    ASSERT_TRUE(imported.ok()) << imported.error();
    EXPECT_EQ(imported->programs.size(), base->programs.size() + 2);
    // One import that cannot be resolved fails the whole bank, even though the other is good.
    cast.game.assets.imported_voices = {{3, 0, 0}, {3, 0, 500}};
    EXPECT_FALSE(game_bank(kit().assets, cast).ok());
}

// The running tile mission's theme picks its bank and its track; a campaign
// mission has neither.
TEST(AudioBank, ATileMissionsThemeGivesItsBankAndTrack) {
    EXPECT_FALSE(campaign::tile_mission(kit().campaign));
    EXPECT_FALSE(campaign::tile_mission_track(kit().campaign));
    morvek_test::DravelDisc dravel = MissionKit().dravel();
    morvek_test::vab::Bank tile;
    tile.volume = 66;
    dravel.add_asset("SOUND/TRIAL/TRIAL5R.VAB", morvek_test::vab::build(tile));
    const auto files = dravel.files();
    const GameAssets assets = std::move(dravel.open(files)).value();
    const MissionKit mission_kit;
    for (const uint16_t hero : {0, 1}) {
        SCOPED_TRACE(hero);
        auto setup = MissionKit::tile_setup(morvek_assets::trial::mission::Objective::ReachLord,
                                            {{morvek_test::kGuardKind, {30, 30}, {}}});
        // Theme 4 leads to the fifth bank, TRIAL5, and to track 9.
        setup.mission.theme = 4;
        campaign::Campaign c = kit().campaign;
        // The hero is set both in the options and in the tile game below, so the two agree.
        c.options.character = int16_t(hero);
        auto game = mission_kit.tile_game(setup, 1, hero);
        ASSERT_TRUE(game.ok()) << game.error();
        c.game = std::move(game).value();
        EXPECT_EQ(campaign::tile_mission(c), 4u);
        EXPECT_EQ(campaign::tile_mission_track(c), 9);
        // No theme is passed here, so it has to come from the campaign's running mission.
        const auto bank = game_bank(assets, c);
        if (hero == 0) {
            ASSERT_TRUE(bank.ok()) << bank.error();
            EXPECT_EQ(bank->volume, 66);
        } else {
            // Only the file ending in R was added, so hero 1 must fail by name instead of falling
            // back to the other hero's bank.
            ASSERT_FALSE(bank.ok());
            EXPECT_NE(bank.error().find("TRIAL5A.VAB"), std::string::npos) << bank.error();
        }
    }
}

// The kit a player plays (the library variant) has every tile-mission
// theme's bank for either hero: its tile missions are heard.
TEST(AudioBank, EveryTileMissionOfThePlayersKitHasItsBank) {
    MissionKit library;
    // Must be set before game_assets(), which builds the disc from the kit's settings.
    library.library = true;
    const auto assets = library.game_assets();
    ASSERT_TRUE(assets.ok()) << assets.error();
    // Bounded by the track table, so a theme added there is tested without a change here and needs
    // a bank for both heroes.
    for (uint32_t theme = 0; theme < campaign::kTileMissionTracks.size(); ++theme)
        for (const int16_t hero : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "theme " << theme << ", hero " << hero);
            campaign::Campaign c = kit().campaign;
            c.options.character = hero;
            const auto bank = game_bank(*assets, c, theme);
            EXPECT_TRUE(bank.ok()) << bank.error();
        }
}

TEST(AudioFront, AFailingReloadChangesNothing) {
    Front f;
    f.kinds();
    campaign::Campaign other = kit().campaign;
    // Stage files count from 1, so index 7 asks for STAGE8V.
    other.game.assets.stage.index = 7;  // no bank on the disc
    const Status reloaded = f.audio->reload(kit().assets, other);
    ASSERT_FALSE(reloaded.ok());
    EXPECT_NE(reloaded.error().find("STAGE8V"), std::string::npos) << reloaded.error();
    // The bank is resolved before anything is sent or changed, so the launcher music goes on as if
    // reload had not been called.
    EXPECT_TRUE(f.kinds().empty());
    EXPECT_EQ(f.audio->applied_screen, uint16_t(2));
    EXPECT_EQ(f.audio->requested, f.audio->catalog.music(15));
}

// --- State ------------------------------------------------------------------------

TEST(AudioState, Bytes) {
    // Two absent tracks take one zero byte each and the position takes eight, 10 in all.
    EXPECT_EQ(State{}.bytes(), std::vector<uint8_t>(10, 0));
    const State s{Track{"M", 1, 2, 300, true}, std::nullopt, 1.5};
    // In order: 1 for a track that is present, the name's length and its letter, then 1 and 2 as
    // they stand. 300 takes two bytes of seven bits, low part first: 300 = 2 x 128 + 44, so 44 +
    // 128 = 0xAC, then 0x02. Then come 1 for repeat, 0 for no stage track, and 1.5 as a
    // little-endian double.
    const std::vector<uint8_t> expected = {1, 1, 'M', 1, 2, 0xAC, 0x02, 1, 0, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F};
    EXPECT_EQ(s.bytes(), expected);
    // The byte already there must survive, since write appends and does not replace.
    std::vector<uint8_t> appended = {0xEE};
    s.write(appended);
    EXPECT_EQ(appended.size(), expected.size() + 1);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), appended.begin() + 1));

    const auto back = State::read(expected);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, s);
    EXPECT_EQ(back->bytes(), expected);
    EXPECT_FALSE(State::read(std::span(expected).first(expected.size() - 1)).ok());
    std::vector<uint8_t> tag = expected;
    // A presence byte may be 0 or 1; anything else is an error.
    tag[0] = 2;
    EXPECT_FALSE(State::read(tag).ok());
}

TEST(AudioState, Capture) {
    Front f;
    // A load pending: no live time.
    f.audio->track(*f.audio->catalog.music(12));
    // The position is elapsed plus the time since started, the latter only while a track is
    // current. Here none is, so the 10 seconds are ignored and 5.0 comes back.
    f.audio->elapsed = 5.0;
    f.audio->started = Clock::now() - 10s;
    EXPECT_EQ(f.audio->capture_state().position, 5.0);
    EXPECT_EQ(f.audio->capture_state().music, f.audio->catalog.music(12));
    // Playing: the live interval counts; fast-forward freezes it.
    ASSERT_TRUE(f.loaded());
    f.audio->elapsed = 5.0;
    f.audio->started = Clock::now() - 2s;
    // 5 stored seconds plus at least 2 live ones; the comparison is open upward because the clock
    // keeps running.
    EXPECT_GE(f.audio->capture_state().position, 7.0);
    f.audio->fast_forward(true);
    const double frozen = f.audio->capture_state().position;
    EXPECT_GE(frozen, 7.0);
    // A running clock would add 20 ms to the second reading, so exact equality shows that it
    // stopped.
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(f.audio->capture_state().position, frozen);
}

TEST(AudioState, Restore) {
    Front f;
    const Track twelve = *f.audio->catalog.music(12);
    f.kinds();
    // No music: stopped, the load cancelled.
    f.audio->restore_playback(kit().campaign, State{std::nullopt, twelve, 3.0});
    EXPECT_EQ(f.kinds(), (std::vector<size_t>{kClearEffects, kSetVolume, kSetMusic}));
    EXPECT_FALSE(f.loaded(300ms));
    EXPECT_EQ(f.audio->stage, twelve);
    // No state: nothing kept.
    f.audio->restore_playback(kit().campaign, std::nullopt);
    EXPECT_EQ(f.audio->stage, std::nullopt);
    EXPECT_EQ(f.audio->requested, std::nullopt);

    // 83.5 s resumes there: frame 3,156,300 of the 37,800 Hz clip.
    f.audio->restore_playback(kit().campaign, State{twelve, std::nullopt, 83.5});
    f.kinds();
    ASSERT_TRUE(f.loaded());
    const auto sent = f.sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].kind, kSeekMusic);
    // The seek is in seconds of the track, not in frames.
    EXPECT_EQ(sent[1].value, 83.5);
    EXPECT_EQ(sent[1].value * 37800, 3'156'300.0);

    // A position that is not finite or is negative cannot be sought to, so the track starts from
    // its beginning.
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(), -2.0}) {
        f.audio->restore_playback(kit().campaign, State{twelve, std::nullopt, bad});
        EXPECT_EQ(f.audio->elapsed, 0.0) << bad;
    }
}

TEST(AudioState, RestoreWithSecondGameMusic) {
    TempDir temp;
    campaign::Campaign campaign = kit().campaign;
    campaign.sandbox.emplace().music = second_game(temp);
    Front f(campaign);
    auto catalog = f.audio->catalog;
    auto bank = game_bank(kit().assets, campaign);
    ASSERT_TRUE(bank.ok());
    f.kinds();
    // Sends the clearing of effects and the bank, then the three commands of restore_playback.
    // There is no soundscape, because the campaign is not on its playing screen.
    f.audio->restore_state(campaign, catalog, *bank, std::nullopt);  // on the launcher
    EXPECT_EQ(f.kinds(), (std::vector<size_t>{kClearEffects, kSetBank, kClearEffects, kSetVolume, kSetMusic}));
    // The playing screen is what adds the soundscape to the same restore.
    campaign.screen = campaign::screen::Playing{};
    f.audio->restore_playback(campaign, std::nullopt);
    EXPECT_EQ(f.kinds(), (std::vector<size_t>{kClearEffects, kSetVolume, kSetMusic, kSetSoundscape}));
}

// --- Through SDL's disk driver ------------------------------------------------------

TEST(AudioDisk, TheLauncherMusicReachesTheFileAsTheOfflineMixerRendersIt) {
    TempDir dir;
    const std::filesystem::path file = dir.path() / "out.raw";
    // Must be in place before the device is opened, as SDL picks its driver from the environment.
    // A delay of 0 lets the disk driver write without waiting in real time.
    morvek_test::ScopedEnv env({{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", file.string()},
                                {"SDL_DISKAUDIODELAY", "0"}});
    // Declared outside the block below: the output writes to it until the block ends, and it is
    // read afterwards.
    morvek_test::CommandLog log;
    uint64_t before_music = 0;
    size_t buffer_frames = 0;
    {
        // Keeps whatever opening the device prints out of the test's own output.
        testing::internal::CaptureStdout();
        auto out = output::Output::make(output::sdl_device(), &log);
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(out) << out.error();
        buffer_frames = out->buffer_frames();
        auto load = loader::Loader::create(kit().disc.cue);
        ASSERT_TRUE(load) << load.error();
        auto made = Audio::create(std::move(out).value(), std::move(load).value(), kit().assets, kit().campaign);
        ASSERT_TRUE(made) << made.error();
        Audio audio = std::move(made).value();
        // One limit of 20 seconds for both waits, the load and the rendering.
        const auto until = std::chrono::steady_clock::now() + 20s;
        while (!audio.current && std::chrono::steady_clock::now() < until) {
            audio.poll();
            std::this_thread::sleep_for(1ms);
        }
        ASSERT_TRUE(audio.current);
        before_music = log.frames();
        // Lets one more second of output, 48,000 frames, be rendered with the music. Leaving the
        // block then closes the device, so the file and the log no longer grow.
        while (log.frames() < before_music + 48000 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(1ms);
    }
    const auto applied = log.entries();
    // Four commands from start-up, then the loaded clip and its seek, so index 4 is the clip.
    ASSERT_EQ(applied.size(), 6u);
    EXPECT_EQ(applied[4].kind, kSetMusic);
    EXPECT_EQ(applied[4].value, kLauncherFrames);

    // The same commands at the same frames, offline.
    auto bank = game_bank(kit().assets, kit().campaign);
    ASSERT_TRUE(bank.ok());
    auto disc = source::platform::open_disc(kit().disc.cue);
    ASSERT_TRUE(disc.ok());
    // The track is copied out before the temporary front is destroyed at the end of this
    // statement.
    const Track launcher = *Front().audio->catalog.music(15);
    // Read directly from the disc without the loader, so the comparison also covers what the
    // loader delivered.
    auto clip = Clip::load(*disc, launcher);
    ASSERT_TRUE(clip.ok()) << clip.error();
    auto shared_bank = std::make_shared<const Bank>(*bank);
    auto shared_clip = std::make_shared<const Clip>(*clip);
    // Must list the same six commands in the order they were applied, because each is replayed at
    // the frame logged for it.
    const auto script = [&] {
        std::vector<output::Command> sent;
        sent.push_back(output::SetMusic{});
        sent.push_back(output::SetBank{shared_bank});
        sent.push_back(output::ClearEffects{});
        sent.push_back(output::SetMusic{});
        sent.push_back(output::SetMusic{shared_clip, true});
        sent.push_back(output::SeekMusic{0.0});
        return sent;
    };
    const output::DeviceConfig config{48000, 2, output::SampleFormat::F32, "F32", {}};
    const auto offline = morvek_test::render_offline(config, script, applied, log.frames());
    const auto bytes = morvek_test::read_bytes(file);
    ASSERT_GE(bytes.size(), offline.size());
    // A frame is 8 bytes, two channels of 4-byte floats, which turns the buffer length into bytes.
    EXPECT_TRUE(morvek_test::disk_rendered(bytes, offline, buffer_frames * 8) == offline);
    // And it is not silence from the music on.
    const std::vector<float> samples = morvek_test::read_f32(file);
    double energy = 0;
    // The last 48,000 stereo frames, 96,000 samples, fall in the second waited for after the load.
    // Silence would sum to 0.
    for (size_t i = samples.size() - 2 * 48000; i < samples.size(); ++i) energy += std::abs(samples[i]);
    EXPECT_GT(energy, 100.0);
}

}  // namespace
}  // namespace morvek_pc::audio
