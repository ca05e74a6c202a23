// The offline campaign recorder over a synthetic tape of the mission kit:
// the kit's game run once with a scripted pad, its clock and seed taken at
// every update, so that the replay matches by construction. Most runs draw
// small frames into the stand-in encoder; one runs the built program with
// the real ffmpeg at the full size and reads the video back with ffprobe.
#include "pc/window/retail/recorder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "assets/codec_json.h"
#include "assets/script/scripts.h"
#include "assets/executable.h"
#include "assets/stage/mission_assets.h"
#include "core/actor/actor.h"
#include "core/game/game.h"
#include "pc/settings/presets.h"
#include "pc/settings/store.h"
#include "pc/window/host.h"
#include "tests/support/driver_allocations.h"
#include "tests/support/env.h"
#include "tests/support/files.h"
#include "tests/support/gpu_device.h"
#include "tests/support/kit_replay.h"
#include "tests/support/mission_kit.h"
#include "tests/support/process.h"
#include "tests/support/profiled_program.h"
#include "tests/support/retail_recording.h"
#include "tests/support/test_paths.h"
#include "tests/support/video_frames.h"

namespace morvek_pc::window::retail {
namespace {

namespace fs = std::filesystem;
namespace tape = morvek_pc::retail::tape;
using morvek_core::game::Game;
using morvek_test::ScopedEnv;
using morvek_test::TempDir;
using morvek_test::kFirstStage;
using morvek_test::kKitStage;
using morvek_test::retail_kit_mission;
using morvek_test::retail_kit_tape;
using Env = std::map<std::string, std::optional<std::string>>;

constexpr uint32_t kW = 64;
constexpr uint32_t kH = 36;
constexpr uint32_t kEntry = 10;

// The kit whose end area lies just ahead of the player's start (10,000,
// -10,000, facing -x), so that its mission 3 ends after a short walk.
struct EndingKit {
    morvek_test::MissionKit kit;
    morvek_assets::game::GameAssets assets;
    EndingKit() : assets(opened(patched(kit))) {}
    // A top grade unlocks item 9 (the kit's stage 3 would give item 12).
    static morvek_assets::game::GameAssets opened(const morvek_test::MissionKit& k) {
        auto disc = k.dravel();
        disc.stages.at(morvek_test::kKitStage).param = 9;
        return disc.open(disc.files()).value();
    }
    static morvek_test::MissionKit& patched(morvek_test::MissionKit& k) {
        auto& events = k.disc.scripts.at(morvek_assets::script::stage_events_name(morvek_test::kKitStage));
        // Record 1 (the end), its bounds after 8 bytes: x 7-9, y -5-5, z -11--9 thousand.
        constexpr size_t kRecord = 20, kBounds = kRecord + 8;
        const int16_t bounds[6] = {7, 9, -5, 5, -11, -9};
        for (size_t b = 0; b < 6; ++b) {
            events.at(kBounds + 2 * b) = uint8_t(uint16_t(bounds[b]) & 0xFF);
            events.at(kBounds + 2 * b + 1) = uint8_t(uint16_t(bounds[b]) >> 8);
        }
        return k;
    }
};

// The stand-in encoder, which copies the raw frames to the destination,
// and the retail look's settings from a file in `folder` (the showcase
// graphics take the software rasterizer far longer).
ScopedEnv fake_encoder(const fs::path& folder) {
    const fs::path light = folder / "light-settings.json";
    EXPECT_TRUE(settings::store::Store(light).write(settings::Settings{}).ok());
    return ScopedEnv(Env{{"MORVEK_FFMPEG", MORVEK_FAKE_FFMPEG},
                         {"MORVEK_FAKE_FFMPEG_MODE", "encode"},
                         {"MORVEK_FAKE_FFMPEG_RECORD", std::nullopt},
                         {"MORVEK_SETTINGS", light.string()},
                         {"SDL_VIDEODRIVER", "offscreen"}});
}

uint64_t frames_in(const fs::path& raw) { return fs::file_size(raw) / (uint64_t(kW) * kH * 4); }

std::string text_of(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The top-level keys of a JSON file as python3 reads it, space-separated.
std::string python_keys(const fs::path& file) {
    const auto ran = morvek_test::run(
        {"python3", "-c", "import json,sys; print(' '.join(sorted(json.load(open(sys.argv[1])))))", file.string()});
    EXPECT_EQ(ran.status, 0) << ran.err;
    return ran.out;
}

// Forwards to the recorder (the driver's own allocations while the window
// and view are made not leak-checked) and, with `after`, asks for the
// window's close once that many frames have been drawn.
struct Forward : platform::Handler {
    Recorder& recorder;
    std::optional<uint64_t> after;
    Forward(Recorder& r, std::optional<uint64_t> a) : recorder(r), after(a) {}
    void resumed(platform::ActiveEventLoop& l) override {
        morvek_test::DriverAllocations driver;
        recorder.resumed(l);
    }
    void window_event(platform::ActiveEventLoop& l, platform::WindowId w, const platform::WindowEvent& e) override {
        recorder.window_event(l, w, e);
    }
    void device_event(platform::ActiveEventLoop&, platform::DeviceId, const platform::DeviceEvent&) override {}
    void about_to_wait(platform::ActiveEventLoop& l) override {
        if (after && recorder.frame >= recorder.start_frame + *after) {
            recorder.window_event(l, {}, platform::WindowEvent{platform::event::CloseRequested{}});
            return;
        }
        recorder.about_to_wait(l);
    }
    void exiting(platform::ActiveEventLoop& l) override { recorder.exiting(l); }
};

class RetailRecorder : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        kit_ = new morvek_test::MissionKit();
        assets_ = new morvek_assets::game::GameAssets(kit_->game_assets().value());
    }
    static void TearDownTestSuite() {
        delete assets_;
        delete kit_;
    }
    void SetUp() override { morvek_test::pin_software_driver(); }

    static const morvek_assets::game::GameAssets& assets() { return *assets_; }

    // The recorder over the tape at the small size.
    std::unique_ptr<Recorder> made(const tape::Tape& t, uint64_t start = 0, std::optional<uint64_t> end = {}) {
        auto r = Recorder::create(assets(), "kit.cue", t, dir / "video.mp4", start, end);
        EXPECT_TRUE(r.ok()) << r.error();
        if (!r.ok()) return nullptr;
        (*r)->size = {kW, kH};
        return std::move(r).value();
    }
    // Its run's error ("" for success), the stand-in encoder's frames at
    // the destination and what went to standard error.
    struct Ran {
        std::string error;
        std::string err;
    };
    Ran run_it(Recorder& r, std::optional<uint64_t> close_after = {}) {
        auto loop = [] {
            morvek_test::DriverAllocations driver;
            return platform::EventLoop::create();
        }();
        EXPECT_TRUE(loop.ok()) << loop.error();
        if (!loop.ok()) return {loop.error(), ""};
        testing::internal::CaptureStderr();
        Forward forward(r, close_after);
        const Status ran = loop->run(forward);
        Ran out;
        out.err = testing::internal::GetCapturedStderr();
        if (!ran.ok()) out.error = ran.error();
        else if (r.error) out.error = *r.error;
        return out;
    }

    TempDir dir;
    TempDir settings_dir;
    static inline morvek_test::MissionKit* kit_ = nullptr;
    static inline morvek_assets::game::GameAssets* assets_ = nullptr;
};

TEST(RetailRecorderTime, FramesAndFieldsMeetExactly) {
    struct Case {
        uint64_t field, frame;
    };
    // 41,901,139 × 125829120 is a multiple of 125703417.
    for (const Case c : {Case{0, 0}, Case{1, 2}, Case{60, 61}, Case{41'901'139, 41'943'040},
                         Case{41'901'140, 41'943'042},
                         Case{0xFFFFFFFF, 4'299'262'249}})
        EXPECT_EQ(frame_of_field(c.field), c.frame) << c.field;
    EXPECT_DOUBLE_EQ(field_at(41'943'040), 41'901'139.0);
    EXPECT_NEAR(field_at(60), 59.94, 0.001);
    tape::Tape t;
    t.length = 60;
    EXPECT_EQ(total_frames(t), 61u);
    EXPECT_EQ(settings_path("out/VIDEO.mp4"), fs::path("out/VIDEO.settings.json"));
    EXPECT_EQ(settings_path("VIDEO"), fs::path("VIDEO.settings.json"));
}

// Without MORVEK_SETTINGS the user's file is never read; with it, a broken
// file is the recording's error.
TEST_F(RetailRecorder, SettingsAreTheShowcasesUnlessAFileIsNamed) {
    TempDir home;
    const fs::path user = home / "config" / "morvek-kelvash-dravel-pc" / "settings.json";
    fs::create_directories(user.parent_path());
    ScopedEnv env(Env{{"HOME", home.path().string()},
                      {"XDG_CONFIG_HOME", (home / "config").string()},
                      {"MORVEK_SETTINGS", std::nullopt}});
    ASSERT_TRUE(morvek_test::write_text(user, "{\"sharp_text\": false, \"show_fps\": true}"));
    const settings::Settings first = recording_settings().value();
    ASSERT_TRUE(morvek_test::write_text(user, "not json"));
    EXPECT_EQ(recording_settings().value(), first);
    settings::Settings expected;
    expected.graphics = settings::presets::preset(10);
    expected.graphics.weather.mode = settings::weather::WeatherMode::Original;
    expected.graphics.asset_pack = true;
    expected.sharp_text = true;
    EXPECT_EQ(first, expected);

    ScopedEnv named(Env{{"MORVEK_SETTINGS", user.string()}});
    const auto refused =
        Recorder::create(assets(), "kit.cue", retail_kit_tape(assets(), 4, kFirstStage), dir / "v.mp4", 0, {});
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error().find(user.string()), std::string::npos) << refused.error();
}

TEST_F(RetailRecorder, RefusesBadRangesAndTapesBeforeAnyWindow) {
    const tape::Tape t = retail_kit_tape(assets(), 4, kFirstStage);  // 22 fields: 23 frames
    ASSERT_EQ(total_frames(t), 23u);
    ScopedEnv env(Env{{"MORVEK_SETTINGS", std::nullopt}, {"SDL_VIDEODRIVER", "no-such-driver"}});
    struct Case {
        uint64_t start;
        std::optional<uint64_t> end;
    };
    for (const Case c : {Case{5, 5}, Case{6, 5}, Case{0, 24}, Case{23, std::nullopt}})
        EXPECT_EQ(record(assets(), "kit.cue", t, dir / "v.mp4", c.start, c.end).error(), "Invalid video frame range")
            << c.start;
    // The mend: a tape given directly is validated before it is indexed.
    EXPECT_EQ(record(assets(), "kit.cue", tape::Tape{}, dir / "v.mp4", 0, {}).error(), "Invalid retail replay");
    tape::Tape empty_mission = t;
    empty_mission.missions[0].updates.clear();
    EXPECT_EQ(record(assets(), "kit.cue", empty_mission, dir / "v.mp4", 0, {}).error(), "Invalid mission boundary");
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

// The whole tape: the title page, the mission, every frame written, the
// chapters and the settings beside the video.
TEST_F(RetailRecorder, RecordsTheWholeTapeWithItsChaptersAndSettings) {
    const auto env = fake_encoder(settings_dir.path());
    const tape::Tape t = retail_kit_tape(assets(), 12, kFirstStage);  // fields 12 to 34, 38 in all
    auto r = made(t);
    ASSERT_TRUE(r);
    const Ran ran = run_it(*r);
    ASSERT_EQ(ran.error, "");
    EXPECT_NE(ran.err.find("Rendering mission 1 at source field 10\n"), std::string::npos) << ran.err;
    EXPECT_EQ(frames_in(dir / "video.mp4"), total_frames(t));
    EXPECT_EQ(r->updates_done, 12u);
    EXPECT_EQ(r->campaign.game.clock, int32_t(t.missions[0].updates.back().clock));
    const std::string chapters = text_of(dir / "video.chapters.txt");
    EXPECT_NE(chapters.find("Boot and mission selection"), std::string::npos) << chapters;
    EXPECT_NE(chapters.find("Mission 1"), std::string::npos) << chapters;
    EXPECT_EQ(python_keys(dir / "video.settings.json"), "graphics model_interpolation\n");
    EXPECT_FALSE(r->view) << "the view goes with the loop";
}

// A start frame simulates without drawing: the frames written are those of
// the whole run from that frame on, and the first chapter is the replay's.
TEST_F(RetailRecorder, APreRollDrawsNothingBeforeTheStartFrame) {
    const auto env = fake_encoder(settings_dir.path());
    const tape::Tape t = retail_kit_tape(assets(), 12, kFirstStage);
    auto whole = made(t);
    ASSERT_TRUE(whole);
    ASSERT_EQ(run_it(*whole).error, "");
    const std::string all = text_of(dir / "video.mp4");
    fs::remove_all(dir.path());
    fs::create_directories(dir.path());

    constexpr uint64_t kStart = 20, kEnd = 30;
    auto part = made(t, kStart, kEnd);
    ASSERT_TRUE(part);
    ASSERT_EQ(run_it(*part).error, "");
    EXPECT_EQ(frames_in(dir / "video.mp4"), kEnd - kStart);
    const size_t frame_bytes = size_t(kW) * kH * 4;
    EXPECT_TRUE(text_of(dir / "video.mp4") == all.substr(kStart * frame_bytes, (kEnd - kStart) * frame_bytes))
        << "the frames from the start frame on are the whole run's";
    const std::string chapters = text_of(dir / "video.chapters.txt");
    EXPECT_NE(chapters.find("Campaign replay"), std::string::npos) << chapters;
    EXPECT_EQ(chapters.find("Mission 1"), std::string::npos) << "the mission starts before the start frame";
}

// Each failure of the replay ends the recording with its text and leaves
// nothing at the destination.
TEST_F(RetailRecorder, ReplayFailuresEndTheRecordingWithTheirText) {
    const auto env = fake_encoder(settings_dir.path());
    const tape::Tape good = retail_kit_tape(assets(), 6, kFirstStage);
    struct Case {
        const char* name;
        std::function<void(tape::Tape&)> edit;
        std::string expected;
    };
    const tape::Update& fifth = good.missions[0].updates[4];
    const std::vector<Case> cases = {
        {"a changed seed", [](tape::Tape& t) { t.missions[0].updates[4].seed = 0x0000abcd; },
         morvek_assets::format("Replay diverged at field {}: clock {}/{}, RNG {:08x}/0000abcd", fifth.field,
                               fifth.clock, fifth.clock, fifth.seed)},
        {"a cadence of 3", [](tape::Tape& t) { t.missions[0].updates[2].skip = 3; }, "Invalid recorded draw cadence"},
        {"results before the last update",
         [](tape::Tape& t) {
             t.missions[0].result_field = t.missions[0].updates[1].field;
             t.missions[0].result_end = t.length;
         },
         "Results precede final update"},
        {"a mission that does not complete",
         [](tape::Tape& t) {
             t.missions[0].result_field = t.missions[0].updates.back().field + 1;
             t.missions[0].result_end = t.length;
         },
         "Mission did not complete during export"},
    };
    for (const Case& c : cases) {
        auto r = made(good);
        ASSERT_TRUE(r);
        // After the set-up's validation: a hand-made tape object.
        c.edit(r->tape);
        EXPECT_EQ(run_it(*r).error, c.expected) << c.name;
        EXPECT_FALSE(fs::exists(dir / "video.mp4")) << c.name;
    }
}

// Two missions: the first ends and shows its results, the second's page
// is staged at the results' end and the second mission plays after it.
TEST_F(RetailRecorder, AFinishedMissionShowsItsResultsAndTheNextMissionFollows) {
    const auto env = fake_encoder(settings_dir.path());
    static const EndingKit ending;
    tape::Tape t;
    t.missions.push_back(retail_kit_mission(ending.assets, kEntry, 200, kKitStage, true));
    ASSERT_LT(t.missions[0].updates.size(), 200u);
    t.missions[0].result_field = t.missions[0].updates.back().field + 2;
    t.missions[0].result_end = *t.missions[0].result_field + 8;
    t.missions.push_back(retail_kit_mission(ending.assets, *t.missions[0].result_end + 4, 1, kKitStage));
    const tape::Mission& first = t.missions[0];
    t.length = t.missions[1].updates.back().field + 2;
    t.source_inputs_sha256 = "in";
    t.source_updates_sha256 = "up";
    ASSERT_TRUE(t.validate().ok()) << t.validate().error();
    const auto made_for = [&](std::optional<uint64_t> close_after, Ran& out) {
        auto r = Recorder::create(ending.assets, "kit.cue", t, dir / "video.mp4", 0, std::nullopt);
        EXPECT_TRUE(r.ok()) << r.error();
        (*r)->size = {kW, kH};
        out = run_it(**r, close_after);
        return std::move(r).value();
    };

    // Stopped on the results screen.
    Ran on_results;
    const uint64_t results_frame = frame_of_field(*first.result_field) + 2;
    auto stopped = made_for(results_frame, on_results);
    EXPECT_EQ(on_results.error, "Campaign recording cancelled");
    EXPECT_TRUE(stopped->results_shown);
    EXPECT_TRUE(std::holds_alternative<campaign::screen::Results>(stopped->campaign.screen));
    EXPECT_EQ(stopped->campaign.game.events.outcome, morvek_core::game::events::Outcome::Complete);

    // The whole run.
    fs::remove_all(dir.path());
    fs::create_directories(dir.path());
    Ran whole;
    auto r = made_for(std::nullopt, whole);
    ASSERT_EQ(whole.error, "");
    EXPECT_NE(whole.err.find("Rendering mission 3 at source field 10\n"), std::string::npos) << whole.err;
    const std::string second =
        morvek_assets::format("Rendering mission 3 at source field {}\n", t.missions[1].entry_field);
    EXPECT_NE(whole.err.find(second), std::string::npos) << whole.err;
    EXPECT_EQ(r->mission, 1u);
    EXPECT_EQ(r->updates_done, 1u);
    EXPECT_EQ(frames_in(dir / "video.mp4"), total_frames(t));
    const std::string chapters = text_of(dir / "video.chapters.txt");
    EXPECT_NE(chapters.find("Mission 1"), std::string::npos) << chapters;
    EXPECT_NE(chapters.find("Mission 2"), std::string::npos) << chapters;
}

TEST_F(RetailRecorder, AClosedWindowCancelsTheExport) {
    const auto env = fake_encoder(settings_dir.path());
    auto r = made(retail_kit_tape(assets(), 6, kFirstStage));
    ASSERT_TRUE(r);
    EXPECT_EQ(run_it(*r, 3).error, "Campaign recording cancelled");
    EXPECT_EQ(r->frame, 3u);
    EXPECT_FALSE(fs::exists(dir / "video.mp4")) << "the export is not finished";
    EXPECT_FALSE(r->video_export);
}

// The built program with the real ffmpeg at the full size: about thirty
// frames of the full-cast kit's first mission.
TEST(RetailRecorderProgram, RendersATapeToAFullSizeVideo) {
    for (const char* tool : {"ffmpeg", "ffprobe"})
        if (!morvek_test::have_tool(tool)) GTEST_SKIP() << tool << " not installed";
    TempDir dir;
    const morvek_test::KitReplayFiles files = morvek_test::write_kit_replay(dir.path());
    morvek_test::MissionKit kit(true);
    const auto assets = kit.game_assets().value();
    const tape::Tape t = retail_kit_tape(assets, 40, kFirstStage);  // fields 12 to 90
    ASSERT_TRUE(morvek_test::write_text(dir / "tape.json",
                                        morvek_assets::codec::compact(morvek_assets::codec::to_json(t))));
    // Kept for a run by hand on `kit_disc`'s disc, which is this one.
    fs::copy_file(dir / "tape.json", morvek_test::output_dir() / "retail_recorder_kit_tape.json",
                  fs::copy_options::overwrite_existing);
    const morvek_test::ProfiledProgram program{files.profile_json};
    TempDir home;
    // The retail look: the showcase graphics at this size cost the software
    // rasterizer about half a minute of processor time a frame.
    const fs::path light = home / "light-settings.json";
    ASSERT_TRUE(settings::store::Store(light).write(settings::Settings{}).ok());
    morvek_test::RunOptions o;
    o.env = {{"ASAN_OPTIONS", "detect_leaks=0"},
             {"HOME", home.path().string()},
             {"XDG_CONFIG_HOME", (home / "config").string()},
             {"XDG_DATA_HOME", (home / "data").string()},
             {"MORVEK_DISC_CACHE", (home / "cache").string()},
             {"MORVEK_SETTINGS", light.string()},
             {"MORVEK_FFMPEG", std::nullopt},
             {"LIBGL_ALWAYS_SOFTWARE", "1"},
             {"SDL_AUDIODRIVER", "dummy"},
             {"SDL_VIDEODRIVER", "offscreen"}};
    o.timeout_seconds = 600;
    const fs::path video = dir / "run.mp4";
    // Frames 40 to 70: the mission starts at frame 11, its first update at 13.
    const auto ran = morvek_test::run(
        {program.path().string(), "record-retail", files.cue.string(), (dir / "tape.json").string(), video.string(),
         "40", "70"},
        o);
    ASSERT_EQ(ran.status, 0) << ran.err;
    EXPECT_NE(ran.err.find("Rendering mission 1 at source field 10"), std::string::npos) << ran.err;

    const auto probed = morvek_test::run({"ffprobe", "-v", "error", "-of", "flat", "-count_frames", "-show_streams",
                                          "-show_chapters", "-show_format", video.string()});
    ASSERT_EQ(probed.status, 0) << probed.err;
    for (const char* line : {"streams.stream.0.width=3840", "streams.stream.0.height=2160",
                             "streams.stream.0.r_frame_rate=\"60/1\"", "streams.stream.0.nb_read_frames=\"30\"",
                             "chapters.chapter.0.tags.title=\"Campaign replay\""})
        EXPECT_NE(probed.out.find(line), std::string::npos) << line << "\n" << probed.out;
    EXPECT_NE(probed.out.find("Quira full campaign"), std::string::npos) << probed.out;
    EXPECT_EQ(python_keys(dir / "run.settings.json"), "graphics model_interpolation\n");

    // A decoded frame shows the mission: more than one colour.
    const auto picture =
        morvek_test::decoded_frame(video, 20, morvek_test::output_dir() / "retail_recorder_frame.png");
    ASSERT_TRUE(picture);
    EXPECT_GT(morvek_test::sampled_colours(*picture), 20u);
}

}  // namespace
}  // namespace morvek_pc::window::retail
