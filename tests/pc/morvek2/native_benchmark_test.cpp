// The fixed native benchmark in the native window on SDL's off-screen
// driver (llvmpipe), with a clock the test moves: its scenes, frames,
// cancellations and the return to the game.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "pc/capture/readback.h"
#include "pc/morvek2/native/benchmark.h"
#include "pc/morvek2/native/benchmark_stage.h"
#include "pc/morvek2/native/window/application.h"
#include "pc/settings/presets.h"
#include "tests/support/driver_allocations.h"
#include "tests/support/env.h"
#include "tests/support/morvek2_kit.h"
#include "tests/support/png_reader.h"
#include "tests/support/test_paths.h"
#include "tests/support/view_loop.h"

namespace morvek_pc::morvek2::native::benchmark::benchmark_test {
namespace {

namespace platform = ::morvek_pc::host::platform;
namespace ev = platform::event;
using ::morvek_pc::controls::bindings::Key;
using ::morvek_pc::host::benchmark::Options;


// A real event loop on SDL's off-screen driver, for the length of `body`.
void with_loop(const std::function<void(platform::ActiveEventLoop&)>& body) {
    // SDL picks its video driver when the video subsystem starts, so the variable has to be set
    // before the loop below is made and stay set while it runs.
    morvek_test::ScopedEnv offscreen{{{"SDL_VIDEODRIVER", "offscreen"}}};
    const auto ran = morvek_test::with_loop(body);
    // ASSERT returns from this helper alone: after a loop that failed, the calling test still goes
    // on to its next statement.
    ASSERT_TRUE(ran.ok()) << ran.error();
}

// The kit's first benchmark scene only, so that a run stays short.
constexpr std::string_view kOneScene =
    R"([{"id":"kit-close","title":"Kit · close view","sequence":9,"distance":5000.0,"pitch":-0.25}])";
// The first entry is the scene of kOneScene, so a test can watch the change from index 0
// (kit-close) to index 1 (kit-patrol).
constexpr std::string_view kTwoScenes =
    R"([{"id":"kit-close","title":"Kit · close view","sequence":9,"distance":5000.0,"pitch":-0.25},
        {"id":"kit-patrol","title":"Kit · patrol","sequence":28,"distance":11000.0,"pitch":-0.45}])";
// A run is counted in frames, 60 for each second asked for, and not in clock time: the 480 frames
// of an eight-second scene take 480 x 16 ms = 7.68 s on this clock. The step shows up in the
// report as the mean frame time.
constexpr auto kStep = std::chrono::milliseconds(16);

// Makes the playback at the kit's sequence and loads that sequence before the application takes it
// over, so the window has game content both to start from and to return to after a run.
campaign::Playback kit_playback() {
    auto made = campaign::Playback::create(morvek_test::Morvek2Kit::shared().input(), true, morvek_test::kKitSequence,
                                           2, 1, std::nullopt, std::nullopt);
    EXPECT_TRUE(made.ok()) << made.error();
    campaign::Playback p = std::move(made).value();
    const Status loaded = p.load_current();
    EXPECT_TRUE(loaded.ok()) << loaded.error();
    return p;
}

// The native window with a benchmark request, its clock moved by the test.
struct Bench {
    // Order matters among these members. The constructor builds app from folder.path(), so folder
    // must be declared before app, and destruction runs backwards: app goes first, then the folder
    // its settings and presets paths point into, then driver.
    morvek_test::DriverAllocations driver;
    morvek_test::TempDir folder;
    // Starts an hour past the epoch, so the test's time differs from a default-constructed time
    // point.
    Clock::time_point now = Clock::time_point{} + std::chrono::hours(1);
    window::Application app;

    // The two ways to start a run differ in one field: a command-line request is put in
    // shared.queued, a request from the menu in shared.request. settings.json and presets.json
    // both lie in the temporary folder, so a test can tell from their existence whether something
    // was saved.
    Bench(Options request, bool command_line, std::string_view scenes, settings::Settings settings = {})
        : app(kit_playback(), std::move(settings), folder.path() / "settings.json", ::morvek_pc::controls::Controls{},
              std::nullopt, preferences::Menu{}, settings::library::Manager::make(folder.path() / "presets.json")) {
        // The clocks set here capture this, so a Bench must stay where it was built; the tests
        // make it as a local and do not move it. The application and the benchmark read the same
        // now, and frame() moves both at once.
        app.clock = [this] { return now; };
        // Without this the first frame would be measured from whatever last_frame held before;
        // with it the first difference is one step of 16 ms.
        app.last_frame = now;
        // A small picture keeps software rendering quick: 320 x 240 is 76,800 pixels a frame.
        request.size = std::array<uint32_t, 2>{320, 240};
        if (command_line) {
            app.benchmark = request;
            // Still queued when the window opens; open() reads this to tell a command-line run
            // from one of the menu, and the first frame takes it off the queue.
            app.menu.benchmark.shared.queued = request;
        } else {
            // The window opens at the request's size either way.
            app.benchmark = request;
            // Already a request and not a queued one, so the first frame can start it.
            app.menu.benchmark.shared.request = request;
        }
        app.menu.benchmark.scenes = scenes;
        app.menu.benchmark.clock = [this] { return now; };
    }
    // The view is dropped in the body, before the members are destroyed, so its window, surface
    // and renderer go while the rest of the application still stands. If the window never opened,
    // there is nothing to reset.
    ~Bench() { app.view.reset(); }

    // Opens the window and returns whether a view exists. Call it once before frame() or event(),
    // and leave the test on false, because the tests dereference the view afterwards.
    bool open(platform::ActiveEventLoop& loop) {
        app.resumed(loop);
        EXPECT_TRUE(app.view.has_value()) << app.failure.value_or("");
        // A queued request means a command line: app.benchmark stays set, and the window ends with
        // the run. For the menu the field was needed just for the window's size and is cleared
        // below, once the window is open.
        if (!app.benchmark || app.menu.benchmark.shared.queued) return app.view.has_value();
        // A request from the menu: the window does not quit after it.
        app.benchmark.reset();
        return app.view.has_value();
    }
    // Moves the clock first and then draws, so two successive frames lie exactly one step apart.
    void frame(platform::ActiveEventLoop& loop) {
        now += kStep;
        app.frame(loop);
    }
    Benchmarks& runner() { return app.menu.benchmark; }
    // Dereferences the current run, so check shared.running() first; once the run has ended, the
    // result is in shared.report.
    const ::morvek_pc::host::benchmark::Run& run() { return *runner().shared.run; }
    // Sends the key through the application's own event handler with the real window id, so the
    // route from the window to the benchmark is tested too. It needs an open view.
    void event(platform::ActiveEventLoop& loop, ev::KeyboardInput key) {
        app.window_event(loop, app.view->window->id(), platform::WindowEvent{std::move(key)});
    }
};

// Options with a length in seconds per scene and the rest at their defaults. The tests of menu
// runs that look at the screen rules pass false for offscreen.
Options seconds(uint16_t length, bool offscreen = true) {
    Options o;
    o.seconds = length;
    o.offscreen = offscreen;
    return o;
}

// Eight seconds at 60 frames are 480; the first 60 are warm-up and are drawn but not kept, which
// leaves 420 samples. The run closes on the call after its last frame, so the test makes 481
// calls.
TEST(Morvek2NativeBenchmarkRun, AnEightSecondSceneRenders480FramesKeeps420AndEndsAtTheEndEye) {
    with_loop([&](platform::ActiveEventLoop& loop) {
        Bench b(seconds(8), true, kOneScene);
        if (!b.open(loop)) return;
        b.frame(loop);
        // Stops here if no run began, because run() below would dereference an empty one; the
        // menu's message then gives the reason.
        ASSERT_TRUE(b.runner().shared.running()) << b.app.menu.message();
        EXPECT_FALSE(b.runner().shared.queued);
        EXPECT_EQ(b.run().report.frames_per_scene, 480u);
        // The two escaped bytes are the UTF-8 form of the middle dot in the scene list, so this
        // also checks that the title comes through unchanged.
        EXPECT_EQ(b.run().title, "Kit \xC2\xB7 close view");
        // The default settings draw with the replacement artwork.
        EXPECT_EQ(b.run().report.artwork, std::string(kReplacementArtwork));
        ASSERT_TRUE(b.runner().stage);
        const ::morvek_pc::demo::framing::Path path = b.runner().stage->path;
        ASSERT_TRUE(path.end_eye);
        EXPECT_EQ(path.fov, 55.0f);
        // The eyes stand the clip's distance from the focus, 0.2 radians apart.
        const auto distance = [&](const std::array<float, 3>& e) {
            const float x = e[0] - path.target[0], y = e[1] - path.target[1], z = e[2] - path.target[2];
            return std::sqrt(x * x + y * y + z * z);
        };
        EXPECT_NEAR(distance(path.eye), 5000.0f, 0.5f);
        EXPECT_NEAR(distance(*path.end_eye), 5000.0f, 0.5f);
        // Yaw is measured from the z axis towards x, from the eye to the focus: an eye straight
        // behind the focus on the negative z side has yaw 0.
        const float start_yaw = std::atan2(path.target[0] - path.eye[0], path.target[2] - path.eye[2]);
        const float end_yaw = std::atan2(path.target[0] - (*path.end_eye)[0], path.target[2] - (*path.end_eye)[2]);
        // remainder brings the difference into half a turn either way, so two yaws on both sides
        // of the seam at pi still compare. From 3.1 to -2.983 the plain difference is -6.083;
        // adding a full turn of 6.283 gives 0.2.
        EXPECT_NEAR(std::remainder(end_yaw - start_yaw, 6.2831853f), 0.2f, 1e-4f);
        // The first frame looks from the start eye.
        ASSERT_TRUE(b.runner().stage->scene.view.debug.free_camera);
        const auto first = b.runner().stage->scene.view.debug.free_camera->position;
        // The orbit's chord is just under 1,000 units, and the easing after one frame of 480 has
        // covered about 0.000013 of it, so one unit of tolerance is ample for the first frame.
        EXPECT_NEAR(first[0], path.eye[0], 1.0f);
        EXPECT_NEAR(first[2], path.eye[2], 1.0f);
        // One frame is already drawn, so 479 more make 480.
        for (int i = 1; i < 480; ++i) b.frame(loop);
        EXPECT_EQ(b.run().frames, 480u);
        // Exact equality on purpose: the last frame must stand on the end eye itself, with no
        // rounding left over from the easing.
        EXPECT_EQ(b.runner().stage->scene.view.debug.free_camera->position, *path.end_eye);
        // The result line is printed by the call that closes the run, so just that one call is
        // captured.
        testing::internal::CaptureStdout();
        b.frame(loop);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(b.app.menu.benchmarking());
        // Position 0 means the output begins with this text; the line names the scene by its id,
        // not by its title.
        EXPECT_EQ(out.find("Benchmark Current graphics / kit-close:"), 0u) << out;
        ASSERT_TRUE(b.runner().shared.report);
        const auto& report = *b.runner().shared.report;
        ASSERT_EQ(report.scenes.size(), 1u);
        EXPECT_EQ(report.scenes[0].frame.samples, 420u);
        // Every kept frame followed the one before by the clock's step.
        EXPECT_FLOAT_EQ(report.scenes[0].frame.mean_ms, 16.0f);
        EXPECT_FALSE(report.cancelled);
        EXPECT_TRUE(report.offscreen);
        // A command-line run ends the window.
        EXPECT_TRUE(b.app.exit_requested);
        EXPECT_EQ(b.app.menu.message(), std::string(kFinished));
        EXPECT_FALSE(b.runner().stage);
        EXPECT_FALSE(b.runner().overlay);
        // Neither file may appear after a command-line run: the player's settings and presets are
        // left as they were.
        EXPECT_FALSE(std::filesystem::exists(b.folder.path() / "settings.json"));
        EXPECT_FALSE(std::filesystem::exists(b.folder.path() / "presets.json"));
        // Back in the game: the drawing serves the campaign's content.
        EXPECT_TRUE(b.app.view->drawing.matches(b.app.playback.content));
        // The text after << is evaluated only when the check fails, which is just when failure
        // holds a value, so the dereference is sound.
        EXPECT_FALSE(b.app.failure) << *b.app.failure;
    });
}

// The stage's own triangles turn the orbit: the floor about the kit's
// start is 8,000 wide and walled 600 high along its edges. The close view
// looks over the near wall and keeps the camera's yaw; an eye 500 below the
// focus (pitch 0.1) stands behind that wall and is turned by eighths of a
// half turn until it looks at the player from over the floor.
TEST(Morvek2NativeBenchmarkRun, AnEyeBehindTheStagesWallIsTurnedUntilItSeesTheFocus) {
    // Runs one frame of a scene list and hands out the path its stage chose. The path is copied
    // out because bench and stage end with the loop. If the window does not open or no stage is
    // made, the result is empty, and the ASSERT on both paths stops the test.
    const auto start_eye = [](std::string_view scenes) {
        std::optional<::morvek_pc::demo::framing::Path> path;
        with_loop([&](platform::ActiveEventLoop& loop) {
            Bench b(seconds(8), true, scenes);
            if (!b.open(loop)) return;
            b.frame(loop);
            ASSERT_TRUE(b.runner().stage) << b.app.menu.message();
            path = b.runner().stage->path;
        });
        return path;
    };
    const auto yaw = [](const ::morvek_pc::demo::framing::Path& p) {
        return std::atan2(p.target[0] - p.eye[0], p.target[2] - p.eye[2]);
    };
    const auto close = start_eye(kOneScene);
    const auto low = start_eye(
        R"([{"id":"kit-low","title":"Kit · low view","sequence":9,"distance":5000.0,"pitch":0.1}])");
    ASSERT_TRUE(close && low);
    // The close view's pitch of -0.25 lifts its eye about 5000 x sin(0.25) = 1,237 above the
    // focus, which clears the wall of 600. So it may stay outside the floor, whose near edge is at
    // z = -2000.
    EXPECT_LT(close->eye[2], -2000.0f) << "behind the floor's near edge, looking over its wall";
    const float turn = std::remainder(yaw(*low) - yaw(*close), 6.2831853f);
    // One eighth of a half turn is about 0.393, so more than 0.3 means that the low eye was turned
    // at least once.
    EXPECT_GT(std::abs(turn), 0.3f);
    // The divisor is pi / 8. A turn made of whole eighths divides to a whole number, such as 0.785
    // / 0.393 = 2, and the next line allows for rounding alone.
    const float eighths = turn / 0.39269908f;
    EXPECT_NEAR(eighths, std::round(eighths), 1e-3f);
    EXPECT_LT(std::abs(low->eye[0]), 4000.0f) << "over the floor, inside its walls";
    EXPECT_GT(low->eye[2], -2000.0f);
    EXPECT_LT(low->eye[2], 6000.0f);
    // The y axis points down, so a greater y is lower: the turn changes the yaw but leaves the eye
    // under the focus.
    EXPECT_GT(low->eye[1], low->target[1]) << "still below the focus";
}

// Two seconds are 120 frames a scene. The 121st call closes the first scene and already draws the
// first frame of the second, so no call is lost between them.
TEST(Morvek2NativeBenchmarkRun, ScenesFollowEachOtherAndEscapeEndsTheRunAtTheNextFrame) {
    with_loop([&](platform::ActiveEventLoop& loop) {
        settings::Settings disc_artwork;
        // Turning the replacement pack off must show in the report, which then names the disc's
        // artwork.
        disc_artwork.graphics.asset_pack = false;
        Bench b(seconds(2, false), false, kTwoScenes, disc_artwork);
        if (!b.open(loop)) return;
        b.frame(loop);
        EXPECT_EQ(b.run().report.artwork, std::string(kDiscArtwork));
        EXPECT_FALSE(b.run().report.offscreen);
        // This brings the count to 120, and the run still stands on scene 0: a scene is closed by
        // the call after its last frame, not by that frame itself.
        for (int i = 1; i < 120; ++i) b.frame(loop);
        ASSERT_TRUE(b.runner().shared.running()) << b.app.menu.message();
        EXPECT_EQ(b.run().scene_index, 0u);
        b.frame(loop);
        ASSERT_TRUE(b.runner().shared.running()) << b.app.menu.message();
        EXPECT_EQ(b.run().scene_index, 1u);
        // The frame count starts anew with each scene, while the finished scenes gather in the
        // report.
        EXPECT_EQ(b.run().frames, 1u);
        EXPECT_EQ(b.run().title, "Kit \xC2\xB7 patrol");
        EXPECT_EQ(b.run().report.scenes.size(), 1u);
        b.frame(loop);
        // The scene as the benchmark's camera sees it: the kit's floor, whose
        // colour runs from green to red, under the sky.
        {
            window::View& v = *b.app.view;
            Stage& stage = *b.runner().stage;
            const std::filesystem::path shot = b.folder.path() / "frame.png";
            // Draws the stage's own drawing and content into a file, through the view's renderer
            // and at the window's size. It goes past the runner, so this picture is not counted as
            // a frame of the run.
            const Status written = capture::render_to_png(
                v.renderer, v.configuration.width, v.configuration.height, v.configuration.format, shot,
                [&](renderer::Renderer& r, const gpu::TextureView& target) {
                    return stage.drawing.draw(target, stage.content, r);
                });
            ASSERT_TRUE(written.ok()) << written.error();
            const std::optional<morvek_test::Picture> picture = morvek_test::read_png(shot);
            ASSERT_TRUE(picture);
            size_t floor = 0, sky = 0;
            // Four bytes a pixel; the bound i + 3 keeps the last read inside the data.
            for (size_t i = 0; i + 3 < picture->rgba.size(); i += 4) {
                const int r = picture->rgba[i], g = picture->rgba[i + 1], bl = picture->rgba[i + 2];
                // A pixel counts as floor if green or red leads both other channels by more than
                // 40. The mixed tones halfway along the run from green to red lead by less and
                // count as neither, which is why the floor's minimum is set low.
                if ((g > r + 40 && g > bl + 40) || (r > g + 40 && r > bl + 40)) ++floor;
                if (bl > r + 40 && bl > g + 40) ++sky;
            }
            // The orbit looks down at the floor from above: the floor in the
            // middle, the sky over it.
            const size_t pixels = size_t(picture->width) * picture->height;
            // At 320 x 240 these minimums are 3,840 pixels of floor and 15,360 of sky.
            EXPECT_GT(floor, pixels / 20);
            EXPECT_GT(sky, pixels / 5);
            // The byte offset of the pixel in the centre column, three fifths of the way down: at
            // 320 x 240 that is row 144, column 160, so (144 x 320 + 160) x 4 = 184,960. The cast
            // to size_t comes before the products.
            const size_t middle = (size_t(picture->height) * 3 / 5 * picture->width + picture->width / 2) * 4;
            EXPECT_GT(int(picture->rgba[middle + 1]), int(picture->rgba[middle + 2]) + 40) << "the floor below the centre";
        }
        // Escape is the benchmark's: it cancels and never reaches the game.
        b.event(loop, ev::KeyboardInput{Key::Escape, true, false, false});
        // The key merely records the reason. The run is still there on the next line and is taken
        // down by the following frame, so the stage is not removed in the middle of event
        // handling.
        EXPECT_EQ(b.runner().cancel, std::optional<std::string>(std::string(kCancelledByUser)));
        EXPECT_TRUE(b.runner().shared.running());
        testing::internal::CaptureStdout();
        b.frame(loop);
        (void)testing::internal::GetCapturedStdout();
        EXPECT_FALSE(b.app.menu.benchmarking());
        ASSERT_TRUE(b.runner().shared.report);
        // A cancelled run leaves a report as well, with the reason in it, and the menu shows the
        // same text.
        EXPECT_EQ(b.runner().shared.report->cancelled, std::optional<std::string>(std::string(kCancelledByUser)));
        EXPECT_EQ(b.app.menu.message(), std::string(kCancelledByUser));
        // A run from the menu leaves the window open.
        EXPECT_FALSE(b.app.exit_requested);
        EXPECT_FALSE(b.app.failure) << *b.app.failure;
    });
}

TEST(Morvek2NativeBenchmarkRun, ASceneWithoutAKeptFrameEndsWithItsText) {
    with_loop([&](platform::ActiveEventLoop& loop) {
        // One second is all warm-up.
        Bench b(seconds(1), false, kOneScene);
        if (!b.open(loop)) return;
        // Sixty calls draw the scene's frames, and the 61st closes it and finds no kept sample.
        for (int i = 0; i < 61; ++i) b.frame(loop);
        EXPECT_FALSE(b.app.menu.benchmarking());
        EXPECT_EQ(b.app.menu.message(), std::string(kNothingMeasured));
        ASSERT_TRUE(b.runner().shared.report);
        EXPECT_EQ(b.runner().shared.report->cancelled, std::optional<std::string>(std::string(kNothingMeasured)));
    });
}

TEST(Morvek2NativeBenchmarkRun, AListTheReaderRefusesOrAnEmptyOneStartsNoRun) {
    // The first list has a field too many and the second lacks its pitch; both must be refused by
    // the reader. The third is a valid list with nothing in it, which has a notice of its own.
    struct Case {
        std::string_view scenes;
        std::string text;  // the start of the notice
    };
    const Case cases[] = {
        {R"([{"id":"a","title":"b","sequence":9,"distance":1.0,"pitch":0.0,"speed":1}])", ""},
        {R"([{"id":"a","title":"b","sequence":9,"distance":1.0}])", ""},
        {"[]", std::string(kNoScenes)},
    };
    with_loop([&](platform::ActiveEventLoop& loop) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.scenes);
            // A new bench for each list, so that no message or report of the case before is left
            // over.
            Bench b(seconds(2), false, c.scenes);
            if (!b.open(loop)) return;
            b.frame(loop);
            EXPECT_FALSE(b.app.menu.benchmarking());
            EXPECT_FALSE(b.runner().shared.running());
            // An empty text stands for a refusal by the reader: there the test asks just that the
            // message names the line at fault, not for its full wording.
            if (c.text.empty())
                EXPECT_NE(b.app.menu.message().find("line 1"), std::string::npos) << b.app.menu.message();
            else
                EXPECT_EQ(b.app.menu.message(), c.text);
        }
    });
}

// The event rules need no drawing: a run's presence and its frame count.
TEST(Morvek2NativeBenchmarkEvents, ResizeFocusAndInputDuringARun) {
    // frames and offscreen describe the run before the event. consumed is what event() must
    // return, true when the event is to be kept from the game, and cancel is the reason it must
    // record, if it records one.
    struct Case {
        const char* name;
        platform::WindowEvent event;
        uint64_t frames;
        bool offscreen;
        bool consumed;
        std::optional<std::string_view> cancel;
    };
    const platform::WindowEvent resized{ev::Resized{800, 600}};
    const platform::WindowEvent unfocused{ev::Focused{false}};
    // The resize rule has its edge between one frame and two: a resize on the first frame is let
    // pass, a later one cancels. Losing focus cancels a run on screen but not an offscreen one.
    // Keys, pointer, wheel and touch are swallowed even when they do nothing, while window events
    // and redraws go on to the application.
    const Case cases[] = {
        {"a resize on the first frame", resized, 1, false, false, std::nullopt},
        {"a resize after two frames", resized, 2, false, false, kResized},
        {"focus lost on screen", unfocused, 5, false, false, kLostFocus},
        {"focus lost offscreen", unfocused, 5, true, false, std::nullopt},
        {"focus gained", platform::WindowEvent{ev::Focused{true}}, 5, false, false, std::nullopt},
        {"Escape", platform::WindowEvent{ev::KeyboardInput{Key::Escape, true, false, false}}, 5, false, true,
         kCancelledByUser},
        {"another key", platform::WindowEvent{ev::KeyboardInput{Key::F5, true, false, false}}, 5, false, true,
         std::nullopt},
        {"the pointer", platform::WindowEvent{ev::CursorMoved{3, 4}}, 5, false, true, std::nullopt},
        {"a click", platform::WindowEvent{ev::MouseInput{}}, 5, false, true, std::nullopt},
        {"the wheel", platform::WindowEvent{ev::MouseWheel{0, 1}}, 5, false, true, std::nullopt},
        {"a touch", platform::WindowEvent{ev::Touch{}}, 5, false, true, std::nullopt},
        {"a redraw", platform::WindowEvent{ev::RedrawRequested{}}, 5, false, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without a run the same events must pass through untouched, Escape included, or the game
        // would lose its input.
        Benchmarks idle = Benchmarks::create();
        EXPECT_FALSE(idle.event(c.event));
        EXPECT_FALSE(idle.cancel);
        Benchmarks b = Benchmarks::create();
        // A default run with two fields set is enough, since the event rules look at neither the
        // stage nor the window.
        b.shared.run.emplace();
        b.shared.run->frames = c.frames;
        b.shared.run->options.offscreen = c.offscreen;
        EXPECT_EQ(b.event(c.event), c.consumed);
        if (c.cancel)
            EXPECT_EQ(b.cancel, std::optional<std::string>(std::string(*c.cancel)));
        else
            EXPECT_FALSE(b.cancel);
    }
}

TEST(Morvek2NativeBenchmarkEvents, AFrameWithoutARunOrRequestIsRefused) {
    with_loop([&](platform::ActiveEventLoop& loop) {
        Bench b(seconds(2), false, kOneScene);
        if (!b.open(loop)) return;
        // open() leaves the request in place, so it is removed here to reach the state with
        // neither a run nor a request.
        b.runner().shared.request.reset();
        window::View& v = *b.app.view;
        // The runner is called directly with the parts of the view, as the application would hand
        // them over, so that its error comes back here.
        FrameContext context{*v.window, *v.surface, v.configuration, v.renderer, v.adapter};
        const Result<Frame> ran = b.runner().frame(b.app.playback, b.app.settings, context);
        ASSERT_FALSE(ran.ok());
        EXPECT_EQ(ran.error(), std::string(kNotRunning));
    });
}

// Calls restore() on a result made by hand, without running a benchmark. The origin decides: a
// menu run applies the recommendation to the settings and writes both files, a command-line run
// does neither. Both end with the same text and with the drawing back on the campaign's content.
TEST(Morvek2NativeBenchmarkRestore, ARecommendationIsKeptOnlyForARunFromTheMenu) {
    with_loop([&](platform::ActiveEventLoop& loop) {
        for (const bool command_line : {true, false}) {
            SCOPED_TRACE(command_line);
            Bench b(seconds(2), command_line, kOneScene);
            if (!b.open(loop)) return;
            ::morvek_pc::host::benchmark::Finished finished;
            finished.saved = Origin{command_line};
            settings::library::Auto recommendation;
            recommendation.visual.graphics = settings::presets::preset(9);
            // Must differ from the default, or the check of sharp_text below could not tell a kept
            // recommendation from an ignored one.
            recommendation.visual.sharp_text = true;
            recommendation.quality = "Modern Ultra";
            finished.recommendation = recommendation;
            window::View& v = *b.app.view;
            const Result<std::string> text = restore(b.app.playback, v.drawing, v.renderer, b.app.settings,
                                                     b.app.presets, b.app.settings_path, finished);
            ASSERT_TRUE(text.ok()) << text.error();
            EXPECT_EQ(*text, std::string(kFinished));
            EXPECT_EQ(std::filesystem::exists(b.folder.path() / "presets.json"), !command_line);
            EXPECT_EQ(std::filesystem::exists(b.folder.path() / "settings.json"), !command_line);
            EXPECT_EQ(b.app.settings.graphics == recommendation.visual.graphics, !command_line);
            EXPECT_EQ(b.app.settings.sharp_text, !command_line);
            EXPECT_TRUE(v.drawing.matches(b.app.playback.content));
        }
    });
}

// The distance to the target is checked along the whole straight path, not just at its ends: from
// z = -1000 to z = 1000 both ends are far enough away, yet the middle passes through the target.
// The short orbit's chord stays about 4,970 away and is accepted.
TEST(Morvek2NativeBenchmarkPath, ThePathIsCheckedBeforeItIsFlown) {
    struct Case {
        const char* name;
        ::morvek_pc::demo::framing::Path path;
        std::string error;
    };
    using Path = ::morvek_pc::demo::framing::Path;
    const Case cases[] = {
        {"a short orbit", Path{{0, 0, -5000}, {0, 0, 0}, std::array<float, 3>{980, 0, -4900}, std::nullopt}, ""},
        {"too narrow", Path{{0, 0, -5000}, {0, 0, 0}, std::nullopt, std::nullopt, false, 9.0f},
         "Invalid camera position or field of view"},
        {"too far out", Path{{0, 0, -320001}, {0, 0, 0}, std::nullopt, std::nullopt},
         "Invalid camera position or field of view"},
        {"not a number", Path{{0, 0, std::nanf("")}, {0, 0, 0}, std::nullopt, std::nullopt},
         "Invalid camera position or field of view"},
        {"through the target", Path{{0, 0, -1000}, {0, 0, 0}, std::array<float, 3>{0, 0, 1000}, std::nullopt},
         "Camera path crosses its target"},
        {"49 units away", Path{{0, 0, -49}, {0, 0, 0}, std::nullopt, std::nullopt}, "Camera path crosses its target"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Status s = c.path.validate();
        if (c.error.empty())
            EXPECT_TRUE(s.ok()) << s.error();
        else
            EXPECT_EQ(s.ok() ? std::string() : std::string(s.error()), c.error);
    }
    // The camera eases in and out and ends exactly at the end.
    EXPECT_EQ(progress(0, 480), 0.0f);
    // The values fit the curve 3t² - 2t³: half way gives 0.5, and a tenth of the way gives 0.03 -
    // 0.002 = 0.028 where an even motion would give 0.1. Past the last frame, as with 600 of 480,
    // it stays at 1.
    EXPECT_EQ(progress(240, 480), 0.5f);
    EXPECT_EQ(progress(480, 480), 1.0f);
    EXPECT_EQ(progress(600, 480), 1.0f);
    EXPECT_NEAR(progress(48, 480), 0.028f, 1e-6f);
}

}  // namespace
}  // namespace morvek_pc::morvek2::native::benchmark::benchmark_test
