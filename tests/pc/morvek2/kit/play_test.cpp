// The kit's patrolled sequence as a player meets it: the guards walk their
// patrol and come for a hero they see, each direction key moves or turns
// the hero as its move says, and the area is heard from its first second.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

#include "assets/audio/bank.h"
#include "assets/audio/stream.h"
#include "assets/morvek2/music.h"
#include "core/morvek2/input.h"
#include "pc/audio/output.h"
#include "pc/morvek2/native/campaign/playback.h"
#include "pc/morvek2/native/session.h"
#include "tests/support/audio_capture.h"
#include "tests/support/morvek2_kit.h"
#include "tests/support/native_sessions.h"
#include "tests/support/sox_checks.h"
#include "tests/support/test_paths.h"

namespace morvek2_kit_play {
namespace {

using morvek_pc::morvek2::native::Session;
namespace m2 = morvek_core::morvek2;

// The hosts' output on a manual device: 48 kHz, two float channels.
constexpr size_t kRate = 48000;
morvek_assets::Result<morvek_pc::audio::output::Output> manual_output(morvek_test::ManualDevice*& manual) {
    namespace output = morvek_pc::audio::output;
    auto device = std::make_unique<morvek_test::ManualDevice>(
        output::DeviceConfig{uint32_t(kRate), 2, output::SampleFormat::F32, "F32", std::nullopt});
    manual = device.get();
    return output::Output::make(std::move(device), &manual->log);
}

Session corner_session() { return morvek_test::kit_corner_session(); }

m2::actor::Actor& player(Session& session) { return session.world.agents[session.world.player_id].actor; }

// The guards' slots, in layout order.
std::vector<size_t> guards(const Session& session) {
    std::vector<size_t> out;
    for (size_t slot = 0; slot < session.world.agents.size(); ++slot)
        if (session.world.agents[slot].actor.kind == morvek_test::kAreaGuard) out.push_back(slot);
    return out;
}

// The facing (4,096 to the turn, 0 along -z) that looks from `from` to `to`,
// and how far apart two facings are.
int32_t facing_toward(const m2::actor::Actor& from, const m2::actor::Actor& to) {
    const double dx = double(to.position.x) - from.position.x, dz = double(to.position.z) - from.position.z;
    const double turns = std::atan2(-dx, -dz) / (2 * std::numbers::pi);
    return int32_t(std::lround(turns * 4096)) & 4095;
}
int32_t apart(int32_t a, int32_t b) {
    const int32_t d = (a - b) & 4095;
    return std::min(d, 4096 - d);
}
int64_t distance(const m2::actor::Actor& a, const m2::actor::Actor& b) {
    const double dx = double(a.position.x) - b.position.x, dz = double(a.position.z) - b.position.z;
    return std::llround(std::sqrt(dx * dx + dz * dz));
}

using m2::input::kDown, m2::input::kLeft, m2::input::kR1, m2::input::kRight, m2::input::kUp;

// With the hero never noticed (the practice tools' switch), the first guard
// walks from its first waypoint toward its second, 1,000 along +x.
TEST(Morvek2KitPlay, AGuardWalksItsPatrol) {
    Session session = corner_session();
    session.world.ai.ignore_player = true;
    const std::vector<size_t> slots = guards(session);
    ASSERT_EQ(slots.size(), 2u);
    const m2::actor::Actor& guard = session.world.agents[slots[0]].actor;
    int32_t furthest = guard.position.x;
    for (int update = 0; update < 600; ++update) {
        ASSERT_TRUE(session.step(0).ok());
        furthest = std::max(furthest, guard.position.x);
    }
    EXPECT_GT(furthest, morvek_test::kKitGuardAt[0] + 500);
    EXPECT_LE(furthest, morvek_test::kKitGuardAt[0] + 1000 + 100);
    EXPECT_LT(std::abs(guard.position.z - morvek_test::kKitGuardAt[2]), 200);
}

// A hero standing in front of the guards, off their line: the first guard
// turns toward it and comes closer.
TEST(Morvek2KitPlay, AGuardThatSeesTheHeroTurnsTowardItAndComes) {
    Session session = corner_session();
    m2::actor::Actor& hero = player(session);
    hero.position = {morvek_test::kKitGuardAt[0] - 2000, 0, morvek_test::kKitGuardAt[2] - 2500};
    hero.previous = hero.position;
    const std::vector<size_t> slots = guards(session);
    ASSERT_EQ(slots.size(), 2u);
    const m2::actor::Actor& guard = session.world.agents[slots[0]].actor;
    const int32_t off = apart(guard.rotation.y, facing_toward(guard, hero));
    ASSERT_GT(off, 300);
    const int64_t from = distance(guard, hero);
    bool turned = false;
    for (int update = 0; update < 300 && !turned; ++update) {
        ASSERT_TRUE(session.step(0).ok());
        turned = apart(guard.rotation.y, facing_toward(guard, hero)) < 128;
    }
    EXPECT_TRUE(turned) << guard.rotation.y << " toward " << facing_toward(guard, hero);
    for (int update = 0; update < 150; ++update) ASSERT_TRUE(session.step(0).ok());
    EXPECT_LT(distance(guard, hero), from - 500);
}

// Each direction key from standing on open floor, facing +z: forward walks
// face first, back steps back, right and left turn on the spot (right of a
// half turn toward +x), and crouched forward and back crawl.
TEST(Morvek2KitPlay, EachDirectionKeyMovesOrTurnsTheHero) {
    struct Case {
        std::string name;
        uint16_t pad;
        int32_t dz;    // the sign of the move along z, 0 for none
        int32_t turn;  // the sign of the change of facing
    };
    const std::vector<Case> cases = {{"up", kUp, 1, 0},        {"down", kDown, -1, 0},
                                     {"right", kRight, 0, 1},  {"left", kLeft, 0, -1},
                                     {"crawl", kR1 | kUp, 1, 0}, {"crawl back", kR1 | kDown, -1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session session = corner_session();
        m2::actor::Actor& hero = player(session);
        ASSERT_EQ(hero.rotation.y, morvek_test::kKitFacing);
        const auto start = hero.position;
        for (int update = 0; update < 20; ++update) ASSERT_TRUE(session.step(c.pad).ok());
        const int32_t moved = hero.position.z - start.z;
        const int32_t turned = ((hero.rotation.y - morvek_test::kKitFacing + 2048) & 4095) - 2048;
        if (c.dz == 0) {
            EXPECT_EQ(hero.position.x, start.x);
            EXPECT_EQ(hero.position.z, start.z);
        } else {
            EXPECT_GT(moved * c.dz, 100) << moved;
            EXPECT_LT(std::abs(hero.position.x - start.x), 20);
        }
        if (c.turn == 0) EXPECT_EQ(turned, 0);
        else EXPECT_GT(turned * c.turn, 100) << turned;
    }
}

// The area is heard from its first second: the window's path (the
// gameplay's bank set, each update's sounds played) hands the mixer a
// voice of the stage's bank, and the mixer sounds it.
TEST(Morvek2KitPlay, TheMixerReceivesAVoiceWithinTheFirstSecond) {
    namespace output = morvek_pc::audio::output;
    namespace campaign = morvek_pc::morvek2::native::campaign;
    morvek_test::ManualDevice* manual = nullptr;
    auto made = manual_output(manual);
    ASSERT_TRUE(made.ok()) << made.error();
    output::Output& out = *made;

    campaign::Content content{campaign::content::Gameplay{corner_session()}};
    content.start_audio(out);
    Session& session = std::get<campaign::content::Gameplay>(content.value).session;
    size_t sounds = 0;
    for (int update = 0; update < 30; ++update) {
        campaign::Update step;
        auto stepped = session.step(0);
        ASSERT_TRUE(stepped.ok()) << stepped.error();
        step.sounds = std::move(stepped).value();
        for (const auto& s : step.sounds) {
            EXPECT_EQ(s.bank, nullptr);  // the stage's bank
            // A sound number is a program's tone, as the voice resolves it.
            const size_t program = s.sound.sound / morvek_assets::audio::bank::kTonesPerProgram;
            const size_t tone = s.sound.sound % morvek_assets::audio::bank::kTonesPerProgram;
            ASSERT_LT(program, session.bank->programs.size()) << int(s.sound.sound);
            ASSERT_TRUE(session.bank->programs[program].has_value()) << int(s.sound.sound);
            EXPECT_LT(tone, session.bank->programs[program]->tones.size()) << int(s.sound.sound);
        }
        sounds += step.sounds.size();
        step.play_audio(out);
    }
    EXPECT_GT(sounds, 0u);
    const std::vector<float> heard = manual->render_f32(4096);
    size_t voiced = 0;
    for (const auto& e : manual->log.entries()) voiced += e.kind == morvek_test::command::kPlayAt ? 1 : 0;
    EXPECT_GT(voiced, 0u);
    EXPECT_TRUE(std::any_of(heard.begin(), heard.end(), [](float v) { return std::abs(v) > 1e-4f; }));
}

// The patrolled area's first twenty seconds, left alone (the guards come
// and fight), as the hosts play them (its music and each update's sounds to the output, 1,600 frames of
// the mixer an update) are about as loud as the main kit's mission: within
// a factor of two of its RMS level, 0.048, which the main kit's mission
// gives through SDL's disk driver in the window. A player who switches
// between the two games keeps the volume where it was.
TEST(Morvek2KitPlay, TheAreaIsAboutAsLoudAsTheMainKitsMission) {
    namespace output = morvek_pc::audio::output;
    namespace campaign = morvek_pc::morvek2::native::campaign;
    if (!morvek_test::have_tool("sox")) GTEST_SKIP() << "sox is needed";
    constexpr double kMainKitMissionRms = 0.048;
    constexpr size_t kFramesPerUpdate = kRate / 30;
    morvek_test::ManualDevice* manual = nullptr;
    auto made = manual_output(manual);
    ASSERT_TRUE(made.ok()) << made.error();
    output::Output& out = *made;
    auto loaded = campaign::Playback::load(morvek_test::Morvek2Kit::shared().input(), morvek_test::kKitPatrolSequence,
                                           2, 1, std::nullopt, std::nullopt);
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    campaign::Playback p = std::move(loaded).value();
    p.content.start_audio(out);
    std::vector<float> heard;
    for (int update = 0; update < 600; ++update) {
        auto stepped = p.step(0);
        ASSERT_TRUE(stepped.ok()) << "update " << update << ": " << stepped.error();
        stepped->play_audio(out);
        const std::vector<float> frames = manual->render_f32(kFramesPerUpdate);
        heard.insert(heard.end(), frames.begin(), frames.end());
    }
    const morvek_test::TempDir dir;
    ASSERT_TRUE(morvek_test::write_wav(dir / "area.wav", int(kRate), 2, heard));
    const auto stat = morvek_test::sox_stat(dir / "area.wav");
    ASSERT_TRUE(stat.count("RMS amplitude"));
    const double rms = stat.at("RMS amplitude");
    EXPECT_GT(rms, kMainKitMissionRms / 2);
    EXPECT_LT(rms, kMainKitMissionRms * 2);
}

// The lone area's first ten seconds, left alone: nothing fights there, so
// what is heard is the map's ambient call every 90 updates, a sound number
// past its program's first tone (the kit's banks once held only the first,
// and the area was silent).
TEST(Morvek2KitPlay, TheLoneAreaPlaysItsAmbientCall) {
    namespace output = morvek_pc::audio::output;
    namespace campaign = morvek_pc::morvek2::native::campaign;
    constexpr size_t kFramesPerUpdate = kRate / 30;
    morvek_test::ManualDevice* manual = nullptr;
    auto made = manual_output(manual);
    ASSERT_TRUE(made.ok()) << made.error();
    output::Output& out = *made;
    auto loaded = campaign::Playback::load(morvek_test::Morvek2Kit::shared().input(), morvek_test::kKitSequence, 2, 1,
                                           std::nullopt, std::nullopt);
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    campaign::Playback p = std::move(loaded).value();
    p.content.start_audio(out);
    size_t sounds = 0;
    double loudest = 0;
    for (int update = 0; update < 300; ++update) {
        auto stepped = p.step(0);
        ASSERT_TRUE(stepped.ok()) << "update " << update << ": " << stepped.error();
        sounds += stepped->sounds.size();
        stepped->play_audio(out);
        for (float v : manual->render_f32(kFramesPerUpdate)) loudest = std::max(loudest, double(std::abs(v)));
    }
    size_t voiced = 0;
    for (const auto& e : manual->log.entries()) voiced += e.kind == morvek_test::command::kPlayAt ? 1 : 0;
    EXPECT_GE(sounds, 3u) << "an ambient call every 90 updates";
    EXPECT_GE(voiced, 3u);
    EXPECT_GT(loudest, 0.05);
}

// The written kit's music table names eight themes of one interleaved XA
// stream, and each theme decodes to a second of sound on its own channel.
TEST(Morvek2KitPlay, EachMusicThemeIsASecondOfSound) {
    namespace music = morvek_assets::morvek2::music;
    const morvek_test::Morvek2Kit& kit = morvek_test::Morvek2Kit::shared();
    morvek_test::TempDir home;
    const morvek_test::WrittenDisc written = kit.game.write(home.path(), kit.files, morvek_test::SectorFormat::Mode2);
    auto input = kit.game.open(written, kit.files);
    ASSERT_TRUE(input.ok()) << input.error();
    auto tracks = music::tracks(*input);
    ASSERT_TRUE(tracks.ok()) << tracks.error();
    ASSERT_EQ(tracks->size(), music::kMusicSlots);
    std::vector<double> peaks;
    for (size_t slot = 0; slot < tracks->size(); ++slot) {
        const auto& track = (*tracks)[slot];
        EXPECT_EQ(track.path, morvek_test::kKitMusicPath);
        EXPECT_EQ(track.channel, slot);
        auto clip = morvek_assets::audio::stream::Clip::load(input->disc, track);
        ASSERT_TRUE(clip.ok()) << clip.error();
        // 19 sectors of the channel (18 for the last three), 2,016 frames each.
        EXPECT_EQ(clip->frames.size(), (slot < 6 ? 19u : 18u) * 2016) << slot;
        int peak = 0;
        for (const auto& frame : clip->frames) {
            EXPECT_EQ(frame[0], frame[1]);
            peak = std::max(peak, std::abs(int(frame[0])));
        }
        EXPECT_GT(peak, 1000) << slot;
        EXPECT_LT(peak, 4000) << slot;
    }
}

// The pictures the blood draws with (drawn opaque) read as red stains with
// clear corners, not the kit's plain tint tiles that showed magenta squares
// under every splat and pool.
TEST(Morvek2KitPlay, TheBloodPicturesAreRedStainsWithClearCorners) {
    const Session session = corner_session();
    const auto& sprites = session.assets.sprites;
    for (size_t index = morvek_test::kKitFlyingDropImage; index <= morvek_test::kKitPoolImage; ++index) {
        SCOPED_TRACE(index);
        ASSERT_LT(index, sprites.effects.size());
        const auto& image = sprites.effects[index];
        ASSERT_EQ((image.page >> 7) & 3, 2) << "16-bit";
        ASSERT_GE(image.width, 8);
        ASSERT_GE(image.height, 8);
        const size_t x0 = size_t(image.page & 15) * 64 + image.uv[0];
        const size_t y0 = size_t((image.page >> 4) & 1) * 256 + image.uv[1];
        const auto texel = [&](size_t column, size_t row) {
            return sprites.vram.pixels[(y0 + row) * morvek_assets::texture::kVramWidth + x0 + column];
        };
        EXPECT_EQ(texel(0, 0), 0);
        EXPECT_EQ(texel(image.width - 1, image.height - 1), 0);
        const uint16_t centre = texel(image.width / 2, image.height / 2);
        const int red = centre & 31, green = (centre >> 5) & 31, blue = (centre >> 10) & 31;
        EXPECT_GE(red, 12);
        EXPECT_LE(green * 4, red);
        EXPECT_LE(blue * 4, red);
    }
}

}  // namespace
}  // namespace morvek2_kit_play
