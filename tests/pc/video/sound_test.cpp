/*
 * Drives a Sound through real files and checks both the bytes it writes and the state it keeps.
 * Samples go from the mixer through frame() into a buffered file, and flush() pushes out the rest,
 * so the file is read back only after a flush. Music reaches the mixer by two paths: reload() and
 * music() play disc tracks and record them in request, while studio_music() plays a given clip and
 * leaves request empty. Most disc tests share one kit built on first use; each test makes its own
 * Sound and output directory.
 */
#include "pc/video/sound.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>

#include "assets/game/game_assets.h"
#include "pc/campaign/campaign.h"
#include "pc/source/disc_source.h"
#include "tests/support/audio_clips.h"
#include "tests/support/files.h"
#include "tests/support/mission_kit.h"
#include "tests/support/test_paths.h"

namespace morvek_pc::video::sound {
namespace {

using morvek_assets::audio::stream::Clip;
using morvek_assets::audio::stream::Track;
using morvek_test::MissionKit;
using morvek_test::TempDir;

// Has an entry in the kit's catalog, which the disc music tests rely on; 70 serves as the number
// without one.
constexpr uint8_t kLauncherMusic = 15;

// The kit's disc with its sound, the opened game and a campaign on it.
struct Kit {
    // Members initialise in declaration order and each uses earlier ones: the disc is written from
    // files into temp, then opened through its cue, and the campaign is made from assets.
    // Reordering them would read members not yet built. Being first, temp is also destroyed last.
    TempDir temp;
    morvek_test::DravelDisc dravel = MissionKit().dravel();
    morvek_test::DravelDisc::Files files = dravel.files();
    morvek_test::WrittenDisc written = dravel.write(temp.path(), files, morvek_test::SectorFormat::Mode2);
    morvek_assets::game::GameAssets assets = std::move(dravel.open(files)).value();
    morvek_assets::disc::Disc disc = std::move(source::platform::open_disc(written.cue)).value();
    campaign::Campaign campaign = make_campaign();

    campaign::Campaign make_campaign() {
        session::Options options;
        options.mission = MissionKit::kMission;
        auto made = campaign::Campaign::create(options, assets, std::nullopt);
        // EXPECT rather than ASSERT, because gtest's fatal assertions work only in functions
        // returning void.
        EXPECT_TRUE(made.ok()) << made.error();
        return std::move(made).value();
    }
};

// Built once, on the first call, and shared by later tests in the process, so a test must copy
// what it wants to change.
Kit& kit() {
    static Kit shared;
    return shared;
}

Sound make(const TempDir& dir) {
    auto made = Sound::create(dir / "audio.f32le");
    EXPECT_TRUE(made.ok()) << made.error();
    return std::move(made).value();
}

TEST(OfflineSound, OneSecondIsSixtyFramesOfTheMixersOwnSamples) {
    TempDir dir;
    Sound sound = make(dir);
    const auto tone = morvek_test::sine_clip(44100, 441, 44100, 0.5);
    sound.studio_music(tone);
    for (int i = 0; i < 60; ++i) ASSERT_TRUE(sound.frame().ok());
    // Samples still in the buffer reach the file only here; without it the size check below could
    // come up short.
    ASSERT_TRUE(sound.flush().ok());
    EXPECT_EQ(sound.frames, 60u);
    const std::vector<uint8_t> bytes = morvek_test::read_bytes(dir / "audio.f32le");
    // 60 frames of 800 pairs make 48,000 pairs; two channels of 4 bytes each give 384,000.
    ASSERT_EQ(bytes.size(), 384'000u);

    // A mixer of its own playing the same clip: the same samples, little-endian
    // f32, left then right.
    morvek_audio::Mixer reference = morvek_audio::Mixer::make(48000);
    reference.music_clip(tone, true);
    for (size_t i = 0; i < 48000; ++i) {
        const morvek_audio::Stereo expected = reference.frame();
        for (size_t c = 0; c < 2; ++c) {
            // Pairs are interleaved: pair 1, right channel, starts at byte (1 * 2 + 1) * 4 = 12.
            const uint8_t* at = bytes.data() + (i * 2 + c) * 4;
            // Assembled by shifts, so the check does not depend on the host's byte order. Widening
            // before the shift keeps a high top byte out of a signed int's sign bit.
            const uint32_t word = uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
            ASSERT_EQ(std::bit_cast<float>(word), expected[c]) << "pair " << i << " channel " << c;
        }
    }
}

TEST(OfflineSound, AFrameThatCannotBeWrittenIsNotCounted) {
    // On Linux this device opens normally but fails writes with ENOSPC. A frame is 6,400 bytes, so
    // the test depends on a buffer that holds one frame but not two.
    auto made = Sound::create("/dev/full");
    ASSERT_TRUE(made.ok()) << made.error();
    Sound sound = std::move(made).value();
    // The first frame fits the buffer; the second fills it and is written out.
    ASSERT_TRUE(sound.frame().ok());
    const Status second = sound.frame();
    EXPECT_EQ(second.error(), "No space left on device");
    EXPECT_EQ(sound.frames, 1u);
    EXPECT_EQ(sound.flush().error(), "No space left on device");
}

TEST(OfflineSound, AFileThatCannotBeCreatedGivesTheSystemsText) {
    TempDir dir;
    // create() does not make the missing parent directory, so opening the file fails.
    EXPECT_EQ(Sound::create(dir / "missing" / "audio.f32le").error(), "No such file or directory");
}

TEST(OfflineSound, DiscMusicStepsAtItsRateInItsMode) {
    TempDir dir;
    Sound sound = make(dir);
    ASSERT_TRUE(sound.reload(kit().disc, kit().assets, kit().campaign, true, kLauncherMusic).ok());
    ASSERT_TRUE(sound.catalog);
    const std::optional<Track> launcher = sound.catalog->music(kLauncherMusic);
    ASSERT_TRUE(launcher);
    EXPECT_EQ(sound.request, launcher);
    ASSERT_TRUE(sound.mixer.music);
    EXPECT_EQ(sound.mixer.music->step, 0.7875);  // 37,800 Hz on 48,000
    // A disc track loops only if its catalog entry says so, unlike studio music, which loops
    // regardless.
    EXPECT_EQ(sound.mixer.music->looping, launcher->repeat);
    EXPECT_EQ(sound.mixer.music->position, 0.0);
    EXPECT_TRUE(sound.mixer.bank);
}

TEST(OfflineSound, TheSameMusicTwiceKeepsPlaying) {
    TempDir dir;
    Sound sound = make(dir);
    ASSERT_TRUE(sound.reload(kit().disc, kit().assets, kit().campaign, true, kLauncherMusic).ok());
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(sound.frame().ok());
    ASSERT_TRUE(sound.mixer.music);
    const auto clip = sound.mixer.music->clip;
    const double position = sound.mixer.music->position;
    // Three frames advance 2,400 output samples, at 0.7875 each: position 1,890. The tolerance
    // absorbs rounding from repeated addition.
    EXPECT_NEAR(position, 3 * 800 * 0.7875, 1e-6);
    ASSERT_TRUE(sound.reload(kit().disc, kit().assets, kit().campaign, true, kLauncherMusic).ok());
    ASSERT_TRUE(sound.mixer.music);
    EXPECT_EQ(sound.mixer.music->clip, clip);
    // A restart would have put the position back to 0, so equality shows the second reload left
    // playback alone.
    EXPECT_EQ(sound.mixer.music->position, position);
}

TEST(OfflineSound, NumbersWithoutAnEntryAndMusicOffStopTheMusic) {
    struct Case {
        const char* name;
        bool music_on;
        uint8_t number;
    };
    const Case cases[] = {{"number 70 has no entry", true, 70}, {"music off", false, kLauncherMusic}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        Sound sound = make(dir);
        ASSERT_TRUE(sound.reload(kit().disc, kit().assets, kit().campaign, true, kLauncherMusic).ok());
        ASSERT_TRUE(sound.mixer.music);
        // A number without an entry is not an error: reload succeeds and the music stops.
        ASSERT_TRUE(sound.reload(kit().disc, kit().assets, kit().campaign, c.music_on, c.number).ok());
        EXPECT_FALSE(sound.mixer.music);
        EXPECT_FALSE(sound.request);
    }
    // Music off with no request leaves studio music playing.
    TempDir dir;
    Sound sound = make(dir);
    sound.studio_music(morvek_test::sine_clip(48000, 1000, 480, 0.5));
    ASSERT_TRUE(sound.reload(kit().disc, kit().assets, kit().campaign, false, kLauncherMusic).ok());
    EXPECT_TRUE(sound.mixer.music);
}

TEST(OfflineSound, ALoadFailureKeepsTheCurrentMusic) {
    TempDir dir;
    Sound sound = make(dir);
    ASSERT_TRUE(sound.reload(kit().disc, kit().assets, kit().campaign, true, kLauncherMusic).ok());
    const std::optional<Track> before = sound.request;
    const auto clip = sound.mixer.music->clip;
    const Status failed = sound.music(kit().disc, Track{"MORVEK/XA/NONE.XA", 0, 0, 8, true});
    ASSERT_FALSE(failed.ok());
    EXPECT_NE(failed.error().find("NONE.XA"), std::string::npos) << failed.error();
    ASSERT_TRUE(sound.mixer.music);
    EXPECT_EQ(sound.mixer.music->clip, clip);
    // The request must still name the track that is playing, so a failed load may change neither.
    EXPECT_EQ(sound.request, before);
    // None empties the channel.
    ASSERT_TRUE(sound.music(kit().disc, std::nullopt).ok());
    EXPECT_FALSE(sound.mixer.music);
}

TEST(OfflineSound, ABankFailureFailsTheReloadWithItsText) {
    TempDir dir;
    Sound sound = make(dir);
    // A copy, since changing the shared kit's stage would leak into other tests.
    campaign::Campaign other = kit().campaign;
    other.game.assets.stage.index = 7;  // no bank on the disc
    const Status reloaded = sound.reload(kit().disc, kit().assets, other, true, kLauncherMusic);
    ASSERT_FALSE(reloaded.ok());
    // The bank's name counts from one, so index 7 appears as STAGE8V.
    EXPECT_NE(reloaded.error().find("STAGE8V"), std::string::npos) << reloaded.error();
    EXPECT_FALSE(sound.catalog);
    EXPECT_FALSE(sound.mixer.music);
}

TEST(OfflineSound, StudioMusicLoopsFromTheStartAndForgetsTheRequest) {
    TempDir dir;
    Sound sound = make(dir);
    ASSERT_TRUE(sound.reload(kit().disc, kit().assets, kit().campaign, true, kLauncherMusic).ok());
    sound.studio_music(morvek_test::sine_clip(37800, 441, 3780, 0.5));
    EXPECT_FALSE(sound.request);
    ASSERT_TRUE(sound.mixer.music);
    EXPECT_EQ(sound.mixer.music->step, 0.7875);
    EXPECT_TRUE(sound.mixer.music->looping);
    EXPECT_EQ(sound.mixer.music->position, 0.0);
    // An empty clip, or none, empties the channel.
    sound.studio_music(std::make_shared<const Clip>());
    EXPECT_FALSE(sound.mixer.music);
    // Starts music again, so that the null clip has something to stop.
    sound.studio_music(morvek_test::sine_clip(48000, 1000, 480, 0.5));
    sound.studio_music(nullptr);
    EXPECT_FALSE(sound.mixer.music);
}

}  // namespace
}  // namespace morvek_pc::video::sound
