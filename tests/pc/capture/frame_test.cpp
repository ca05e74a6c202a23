// The headless mission frame: the light list and effect style rules, the
// kit mission's capture against its reviewed golden, and the `render`
// command of the built program.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "core/game/game.h"
#include "core/game/hud.h"
#include "pc/capture/frame.h"
#include "pc/session/options.h"
#include "pc/settings/presets.h"
#include "pc/settings/settings.h"
#include "pc/settings/store.h"
#include "tests/support/env.h"
#include "tests/support/files.h"
#include "tests/support/gpu_device.h"
#include "tests/support/kit_replay.h"
#include "tests/support/mission_kit.h"
#include "tests/support/png_reader.h"
#include "tests/support/process.h"
#include "tests/support/profiled_program.h"
#include "tests/support/test_paths.h"

namespace {

namespace capture = morvek_pc::capture;
namespace settings = morvek_pc::settings;
namespace fs = std::filesystem;
using morvek_pc::lighting::Light;
using morvek_pc::lighting::Source;
using morvek_test::TempDir;

// Sources told apart by their radius.
std::vector<Source> sources(const std::string& label, size_t count, float first) {
    std::vector<Source> list;
    // The light's radius is `first` plus its index, so a radius names both the list and the place
    // in it: sources("Lightning", 2, 1000) gives 1000 and 1001, sources("Fire", 300, 0) gives 0 to
    // 299. The ranges passed to one call must not overlap, or the checks could not tell the lists
    // apart.
    for (size_t i = 0; i < count; ++i) list.push_back({label, Light{0, {}, {}, first + float(i), false}});
    return list;
}

// Keeps the order of the lights, so one comparison covers both the length of a list and the place
// of each light in it.
std::vector<float> radii(const std::vector<Light>& lights) {
    std::vector<float> r;
    for (const auto& l : lights) r.push_back(l.radius);
    return r;
}

TEST(FrameLights, LightningFirstAndTheWholeListCutTo256) {
    // Lightning goes first only with all three of these set: lighting on, a light count above zero
    // and the lightning effect on. The next test takes them away one at a time.
    settings::Graphics on;
    on.lighting.enabled = true;
    on.lighting.count = 2;
    on.effects.lightning = true;
    const auto lights = capture::frame_lights(on, sources("Lightning", 2, 1000), sources("Fire", 300, 0));
    // Asserted rather than expected, since the checks below index up to 255 and a shorter list
    // would be read past its end.
    ASSERT_EQ(lights.size(), 256u);
    EXPECT_EQ(lights[0].radius, 1000);
    EXPECT_EQ(lights[1].radius, 1001);
    EXPECT_EQ(lights[2].radius, 0);
    EXPECT_EQ(lights[255].radius, 253);  // the last 46 of the 302 are cut
    // Under the limit nothing is cut.
    EXPECT_EQ(radii(capture::frame_lights(on, sources("Lightning", 1, 50), sources("Fire", 2, 0))),
              (std::vector<float>{50, 0, 1}));
}

TEST(FrameLights, OtherwiseTheSourcesAsTheyAre) {
    struct Case {
        const char* name;
        bool enabled;
        uint16_t count;
        bool lightning;
    };
    // Each case breaks exactly one of the three conditions and keeps the other two, so a rule that
    // forgot any one of them fails under its own name.
    for (const Case c : {Case{"lighting off", false, 2, true}, Case{"no light count", true, 0, true},
                         Case{"lightning off", true, 2, false}}) {
        SCOPED_TRACE(c.name);
        settings::Graphics g;
        g.lighting.enabled = c.enabled;
        g.lighting.count = c.count;
        g.effects.lightning = c.lightning;
        // The predicate is checked beside the list it describes, so the two cannot come to
        // disagree for these settings.
        EXPECT_FALSE(capture::lightning_first(g));
        // With the predicate false the lightning list is left out altogether and the cut to 256
        // does not apply: 300 lights come back, not 302 and not 256, running from radius 0 to 299.
        const auto lights = capture::frame_lights(g, sources("Lightning", 2, 1000), sources("Fire", 300, 0));
        ASSERT_EQ(lights.size(), 300u);
        EXPECT_EQ(lights.front().radius, 0);
        EXPECT_EQ(lights.back().radius, 299);
    }
}

TEST(EffectStyle, ModernDeathAndGroundBloodAreDrawnAsTheOriginal) {
    settings::Settings s;
    // All three of these ask for Modern, but only `hit` keeps it; `death` and `ground` come back
    // as Original. `drips` holds a third value, which shows that it is passed on and not reset
    // with them.
    s.graphics.blood.hit = settings::blood::Style::Modern;
    s.graphics.blood.death = settings::blood::Style::Modern;
    s.graphics.blood.ground = settings::blood::Style::Modern;
    s.graphics.blood.drips = settings::blood::Style::OriginalHd;
    // Set to true so that the false expected below can only come from effect_style itself.
    s.graphics.blood.retain_original = true;
    s.graphics.effects.sparks = true;
    s.graphics.effects.spark_density = 40;
    s.graphics.effects.gunfire = true;
    s.graphics.asset_pack = false;
    s.show_trial_timer = false;
    s.sharp_text = true;
    s.subtitle_language = morvek_assets::script::Language::Italian;
    const auto style = capture::effect_style(s);
    EXPECT_EQ(style.blood.death, settings::blood::Style::Original);
    EXPECT_EQ(style.blood.ground, settings::blood::Style::Original);
    EXPECT_EQ(style.blood.hit, settings::blood::Style::Modern);
    EXPECT_EQ(style.blood.drips, settings::blood::Style::OriginalHd);
    EXPECT_FALSE(style.blood.retain_original);
    EXPECT_TRUE(style.sparks);
    EXPECT_EQ(style.spark_density, 40);
    EXPECT_TRUE(style.gunfire);
    // Nothing above sets the lightning effect, so this is the result for settings that leave it at
    // its default.
    EXPECT_FALSE(style.lightning);
    EXPECT_FALSE(style.asset_pack);
    EXPECT_FALSE(style.show_trial_timer);
    EXPECT_TRUE(style.sharp_text);
    EXPECT_EQ(style.subtitle_language, morvek_assets::script::Language::Italian);
    // These last two have no input among the settings assigned above: the style for a captured
    // picture has a frame fraction of a whole 1.0 and its doors drawn.
    EXPECT_EQ(style.frame_fraction, 1.0f);
    EXPECT_TRUE(style.doors);
}

TEST(EffectStyle, DistantDoorsOnlyBeyondTheRetailFog) {
    struct Case {
        bool distant;
        bool fog;
        uint16_t distance;
        bool expected;
    };
    // The limit is exclusive: with fog on, a distance of 100 gives no distant doors and 101 does.
    // With fog off the distance does not matter, so 100 is enough. The last two cases show that
    // the player's own switch wins over both, even at 200.
    for (const Case c : {Case{true, false, 100, true}, {true, true, 100, false}, {true, true, 101, true},
                         {false, false, 200, false}, {false, true, 200, false}}) {
        settings::Settings s;
        s.graphics.distant_doors = c.distant;
        s.graphics.fog = c.fog;
        s.graphics.fog_distance = c.distance;
        EXPECT_EQ(capture::effect_style(s).distant_doors, c.expected)
            << c.distant << ' ' << c.fog << ' ' << c.distance;
    }
}

// ---------------------------------------------------------------------------
// The kit mission on Mesa

class GlFrame : public morvek_test::GlTest {};

TEST_F(GlFrame, KitMissionAfterThirtyUpdatesMatchesItsGolden) {
    const TempDir dir;
    // Neither variable has a value here, so a settings file or model folder named in the
    // developer's own shell cannot change the pixels compared with the golden.
    const morvek_test::ScopedEnv env({{"MORVEK_SETTINGS", std::nullopt}, {"MORVEK_MODEL_DIR", std::nullopt}});
    // The kit disc's own cast, as `render --mission 3` plays it.
    const morvek_test::MissionKit kit(true);
    const auto assets = kit.game_assets();
    ASSERT_TRUE(assets) << assets.error();
    morvek_pc::session::Options options;
    options.mission = morvek_test::MissionKit::kMission;
    // The captured text must be fetched before the next ASSERT. A failing ASSERT returns from the
    // test at once, and a capture left open would break the next test that starts one, as
    // GoogleTest allows a single stderr capture at a time.
    testing::internal::CaptureStderr();
    const auto rendered = capture::render(*assets, dir / "kit.png", options);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(rendered) << rendered.error();
    // Only the two ends of the log are compared, because the renderer's name between them depends
    // on the machine.
    EXPECT_TRUE(err.starts_with("Renderer: ")) << err;
    EXPECT_TRUE(err.ends_with(" (Gl)\nSaved " + (dir / "kit.png").string() + "\n")) << err;
    const auto png = morvek_test::read_png(dir / "kit.png");
    ASSERT_TRUE(png);
    ASSERT_EQ(png->width, 1280u);
    ASSERT_EQ(png->height, 720u);
    // The built program's test further down compares with this same golden, so the capture called
    // directly and the `render` command must give the same picture. A change to the golden affects
    // both.
    EXPECT_TRUE(morvek_test::matches_golden({png->width, png->height, 4, png->rgba}, "kit_mission_frame"));
}

// The HUD's digits at 1280 × 720, at 1920 × 1080 (4.5 pixels a console
// line, where fractional texels drew one digit two ways), at 4:3 (1024 ×
// 768, where the picture is no wider than the 320-wide frame) and at 21:9
// as a player reads them, the health's and a guard's gauge's: each inside
// the picture and at least 16 pixels tall, alike where the digit is alike
// and unlike where it differs (the health's "1" against its "0"s).
TEST_F(GlFrame, KitHudDigitsReadAtBothSizes) {
    const TempDir dir;
    const morvek_test::ScopedEnv env({{"MORVEK_SETTINGS", std::nullopt}, {"MORVEK_MODEL_DIR", std::nullopt}});
    const morvek_test::MissionKit kit(true);
    const auto assets = kit.game_assets();
    ASSERT_TRUE(assets) << assets.error();
    morvek_pc::session::Options options;
    options.mission = morvek_test::MissionKit::kMission;
    // The game is loaded and stepped by hand here, instead of through capture::render, so that a
    // guard's gauge can be requested between two updates.
    auto game = options.load(*assets);
    ASSERT_TRUE(game) << game.error();
    // Runs as many updates as the constant asks for. The gauge is requested on the pass where
    // update + 1 reaches that number, just before the final step, so that it is part of the state
    // the pictures are drawn from.
    for (uint32_t update = 0; update < capture::kRenderUpdates; ++update) {
        // The first of the guards' gauges, the leftmost.
        if (update + 1 == capture::kRenderUpdates) game->hud.request_life(1, 100, 100);
        ASSERT_TRUE(game->step(0));
    }
    const auto& player = game->player_actor();
    // A health of 100 supplies the digits 1, 0 and 0, and the guard's request of 100 supplies the
    // same again. That gives the six cells counted below and the pair of "1" and "0" the last
    // check looks for.
    ASSERT_EQ(player.health, 100);
    // The game is not stepped between the sizes, so all four pictures show the same state and
    // differ only in scale and shape.
    for (const morvek_pc::renderer::Size size :
         {morvek_pc::renderer::Size{1280, 720}, {1920, 1080}, {1024, 768}, {2560, 1080}}) {
        const std::string name = std::to_string(size.width) + " x " + std::to_string(size.height);
        testing::internal::CaptureStderr();
        const auto rendered = capture::frame(*game, dir / "hud.png", *assets, size);
        testing::internal::GetCapturedStderr();
        ASSERT_TRUE(rendered) << rendered.error();
        // The next pass overwrites hud.png, so each size is kept under a name of its own for a
        // person to look at.
        fs::copy_file(dir / "hud.png",
                      morvek_test::output_dir() /
                          ("kit_hud_" + std::to_string(size.width) + "x" + std::to_string(size.height) + ".png"),
                      fs::copy_options::overwrite_existing);
        const auto png = morvek_test::read_png(dir / "hud.png");
        ASSERT_TRUE(png);
        ASSERT_EQ(png->height, size.height);

        // A digit sprite's cell on screen: the HUD draws a whole number of
        // pixels per console line, the largest within height / 240 (3 at 720,
        // 4 of 4.5 at 1080), about the picture's centre.
        const auto& strip = game->assets.images.edit().at(morvek_core::hud::kDigitImage);
        // Integer division drops the fraction: 768 / 240 gives 3, as 720 does, and 1080 gives 4 at
        // both 16:9 and 21:9. The width plays no part.
        const int unit = int(size.height) / 240;
        struct Cell {
            int digit;
            std::vector<bool> lit;  // white pixels of the cell, row by row
            int rows = 0;           // rows holding a white pixel
        };
        std::vector<Cell> cells;
        for (const auto& sprite : game->hud.sprites) {
            // A sprite counts as a digit when it lies on the strip's page, starts on the strip's
            // row and is 4 texels wide; the rest of the HUD is skipped.
            if (sprite.image.page != strip.page || sprite.image.width != 4 || sprite.image.uv[1] != strip.uv[1]) continue;
            // Digits lie side by side, 4 texels each, so the distance from the strip's left edge
            // divided by 4 is the digit: an offset of 4 is "1".
            Cell cell{(sprite.image.uv[0] - strip.uv[0]) / 4, {}};
            // Sprite positions count from the middle of the picture, in console lines. At 1280
            // wide with a unit of 3, a position less pivot of -100 starts at 640 - 300 = 340.
            const int left = int(png->width) / 2 + unit * (sprite.position[0] - sprite.pivot[0]);
            const int top = int(png->height) / 2 + unit * (sprite.position[1] - sprite.pivot[1]);
            // Each cell is scanned over the same number of pixels, 4 units wide and the strip's
            // height in units tall, so two `lit` lists of one picture can be compared directly.
            for (int y = top; y < top + unit * strip.height; ++y) {
                bool any = false;
                for (int x = left; x < left + unit * 4; ++x) {
                    // This is the check that the digit lies inside the picture, and it also has to
                    // come before the pixel is read: a coordinate outside would index beyond the
                    // buffer.
                    ASSERT_TRUE(x >= 0 && y >= 0 && x < int(png->width) && y < int(png->height))
                        << name << ": " << x << ", " << y;
                    const uint8_t* p = &png->rgba[(size_t(y) * png->width + size_t(x)) * 4];
                    const bool white = p[0] > 200 && p[1] > 200 && p[2] > 200;
                    cell.lit.push_back(white);
                    any = any || white;
                }
                // Adds 1 for a row with at least one white pixel and 0 otherwise, so `rows`
                // measures the visible height of the digit and not that of its cell.
                cell.rows += any;
            }
            cells.push_back(std::move(cell));
        }
        ASSERT_GE(cells.size(), 6u) << name << ": the health's three digits and the guard's";
        bool one_and_zero = false;
        // Each cell meets every cell, itself included. The equality of the two comparisons works
        // both ways: the same digit must have the same pixels, and different digits different
        // ones.
        for (const Cell& a : cells) {
            EXPECT_GE(a.rows, 16) << name << ": digit " << a.digit;
            for (const Cell& b : cells) {
                EXPECT_EQ(a.digit == b.digit, a.lit == b.lit) << name << ": " << a.digit << " against " << b.digit;
                one_and_zero = one_and_zero || (a.digit == 1 && b.digit == 0);
            }
        }
        // Without a "1" set against a "0" the unlike half of the comparison would never have been
        // tried, and the loop could pass on identical digits alone.
        EXPECT_TRUE(one_and_zero) << name;
    }
}

// The same frame with smoothing and the hero models on: the model set's
// meshes in place of the disc faces.
TEST_F(GlFrame, KitMissionWithSmoothingAndHeroesMatchesItsGolden) {
    const TempDir dir;
    settings::Settings chosen;
    chosen.graphics.smooth_models = true;
    chosen.graphics.models.heroes = true;
    // The settings go through a file named by MORVEK_SETTINGS, because capture::render takes no
    // settings argument and reads them for itself.
    ASSERT_TRUE(settings::store::Store(dir / "settings.json").write(chosen));
    const morvek_test::ScopedEnv env(
        {{"MORVEK_SETTINGS", (dir / "settings.json").string()}, {"MORVEK_MODEL_DIR", std::nullopt}});
    const morvek_test::MissionKit kit(true);
    const auto assets = kit.game_assets();
    ASSERT_TRUE(assets) << assets.error();
    morvek_pc::session::Options options;
    options.mission = morvek_test::MissionKit::kMission;
    testing::internal::CaptureStderr();
    const auto rendered = capture::render(*assets, dir / "kit.png", options);
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(rendered) << rendered.error();
    const auto png = morvek_test::read_png(dir / "kit.png");
    ASSERT_TRUE(png);
    EXPECT_TRUE(morvek_test::matches_golden({png->width, png->height, 4, png->rgba}, "kit_mission_models"));
    // The plain golden is read back to prove that the two options change the picture. Otherwise a
    // models golden recorded while they had no effect would still match.
    const auto plain = morvek_test::read_png(morvek_test::golden_path("kit_mission_frame"));
    ASSERT_TRUE(plain);
    EXPECT_NE(plain->rgba, png->rgba);
}

TEST_F(GlFrame, UnreadableSettingsFileIsTheStoresErrorAndNoPicture) {
    const TempDir dir;
    morvek_test::write_text(dir / "settings.json", "{ not json");
    const morvek_test::ScopedEnv env({{"MORVEK_SETTINGS", (dir / "settings.json").string()}});
    const auto game = morvek_test::MissionKit::shared();
    const auto assets = morvek_test::MissionKit().game_assets();
    ASSERT_TRUE(assets);
    const auto failed = capture::frame(game, dir / "out.png", *assets);
    ASSERT_FALSE(failed);
    // Only the path and the colon are compared, which leaves the wording of the parser's message
    // free to change.
    EXPECT_TRUE(failed.error().starts_with((dir / "settings.json").string() + ": ")) << failed.error();
    EXPECT_FALSE(fs::exists(dir / "out.png"));
}

// A player model whose library cannot be loaded is the capture's failure,
// like its other failures, and no picture.
TEST_F(GlFrame, ALibraryThatDoesNotLoadForAPlayerModelIsTheFailure) {
    const TempDir dir;
    settings::Settings chosen;
    chosen.player_model = "quira";
    ASSERT_TRUE(settings::store::Store(dir / "settings.json").write(chosen));
    const morvek_test::ScopedEnv env(
        {{"MORVEK_SETTINGS", (dir / "settings.json").string()}, {"MORVEK_MODEL_DIR", std::nullopt}});
    const auto game = morvek_test::MissionKit::shared();
    const auto assets = morvek_test::MissionKit().game_assets();
    ASSERT_TRUE(assets);
    testing::internal::CaptureStderr();
    const auto failed = capture::frame(game, dir / "out.png", *assets);
    testing::internal::GetCapturedStderr();
    ASSERT_FALSE(failed);
    // The kit's disc lacks stages the library loads.
    EXPECT_TRUE(failed.error().starts_with("Missing AFS asset ")) << failed.error();
    EXPECT_FALSE(fs::exists(dir / "out.png"));
}

TEST(CaptureRender, MissionWithoutAStageRecordIsRefusedBeforeTheGpu) {
    const TempDir dir;
    const auto assets = morvek_test::MissionKit().game_assets();
    ASSERT_TRUE(assets);
    morvek_pc::session::Options options;
    // Set directly on the struct, since Options::parse refuses "11"; this reaches the check inside
    // capture::render.
    options.mission = 11;  // past the stage table, as no command line can ask
    testing::internal::CaptureStderr();
    const auto refused = capture::render(*assets, dir / "none.png", options);
    // An empty log means the "Renderer: " line was never printed, so the refusal came before a
    // renderer was announced. That is also why this test needs no GlTest fixture.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(refused.error(), "Unknown campaign mission");
    EXPECT_FALSE(fs::exists(dir / "none.png"));
}

// ---------------------------------------------------------------------------
// The built program on the kit disc

struct Program {
    // The order of these members matters: they are initialised as declared, and `files` is written
    // into `dir`, while `program` is built from the profile path in `files`.
    TempDir dir;
    morvek_test::KitReplayFiles files = morvek_test::write_kit_replay(dir.path());
    morvek_test::ProfiledProgram program{files.profile_json};
    // A second folder stands in for the user's home, apart from the disc and the pictures in
    // `dir`, so a test can plant a user's settings there.
    TempDir home;

    morvek_test::RunResult run(std::vector<std::string> args,
                               std::map<std::string, std::optional<std::string>> env = {}) const {
        args.insert(args.begin(), program.path().string());
        morvek_test::RunOptions o;
        // The child's home, config, data and disc cache all point into the temporary home, so the
        // real user's files neither affect the picture nor get written. Mesa is told to render in
        // software and SDL to use its dummy video driver, so no graphics card or display is
        // needed.
        o.env = {{"HOME", home.path().string()},
                 {"XDG_CONFIG_HOME", (home / "config").string()},
                 {"XDG_DATA_HOME", (home / "data").string()},
                 {"MORVEK_DISC_CACHE", (home / "cache").string()},
                 {"MORVEK_SETTINGS", std::nullopt},
                 {"MORVEK_MODEL_DIR", std::nullopt},
                 {"LIBGL_ALWAYS_SOFTWARE", "1"},
                 {"SDL_VIDEODRIVER", "dummy"}};
        // Applied after the defaults so that a test's own value wins, as when MORVEK_SETTINGS,
        // without a value above, is given a path.
        for (const auto& [name, value] : env) o.env[name] = value;
        o.timeout_seconds = 240;
        return morvek_test::run(args, o);
    }
    morvek_test::RunResult render(const fs::path& png, std::map<std::string, std::optional<std::string>> env = {},
                                  std::vector<std::string> options = {"--mission", "3"}) const {
        // The words follow the command line's order: the command, the disc's cue sheet, the
        // picture to write, then the launch options.
        std::vector<std::string> args{"render", files.cue.string(), png.string()};
        args.insert(args.end(), options.begin(), options.end());
        return run(args, std::move(env));
    }
};

std::vector<uint8_t> pixels_of(const fs::path& png) {
    const auto picture = morvek_test::read_png(png);
    // EXPECT and not ASSERT, because GoogleTest's fatal checks need a function returning void. An
    // unreadable picture is recorded as a failure and gives an empty list, so the caller's
    // comparison still runs without touching a missing picture.
    EXPECT_TRUE(picture) << png;
    return picture ? picture->rgba : std::vector<uint8_t>{};
}

// Settings whose look differs from the built-in defaults (another preset,
// and a fog tint that shows even where nothing is drawn), written by the
// store as a user's file would be.
void write_settings(const fs::path& path) {
    settings::Settings s;
    s.graphics.set_preset(2);
    s.graphics.post.enabled = true;
    s.graphics.post.fog_tint = 3;
    // A fresh temporary home has no config folder yet, so the parents are made before the store
    // writes.
    fs::create_directories(path.parent_path());
    ASSERT_TRUE(settings::store::Store(path).write(s));
}

TEST(RenderCommand, SavesTheKitFrameAfterTheRendererLine) {
    const Program p;
    const fs::path png = p.dir / "frame.png";
    const auto first = p.render(png);
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out, "");
    EXPECT_TRUE(first.err.starts_with("Renderer: ")) << first.err;
    EXPECT_TRUE(first.err.ends_with(" (Gl)\nSaved " + png.string() + "\n")) << first.err;

    // 1280 × 720, 8-bit RGBA, to python and to ffprobe.
    const auto header = morvek_test::run(
        {"python3", "-c",
         "import struct,sys\n"
         "d=open(sys.argv[1],'rb').read()\n"
         "print(*struct.unpack('>IIBB',d[16:26]))\n",
         png.string()});
    // Bytes 16 to 25 of a PNG follow the signature and the first chunk's length and type. They
    // hold the width and height as big-endian 32-bit numbers, then the bit depth, 8, and the
    // colour type, 6 for RGBA. Python reads them without the project's own PNG reader.
    EXPECT_EQ(header.out, "1280 720 8 6\n") << header.err;
    if (morvek_test::have_tool("ffprobe")) {
        const auto probe = morvek_test::run({"ffprobe", "-v", "error", "-show_entries", "stream=width,height",
                                             "-of", "csv=p=0", png.string()});
        EXPECT_EQ(probe.out, "1280,720\n") << probe.err;
    }
    EXPECT_TRUE(morvek_test::matches_golden({1280, 720, 4, pixels_of(png)}, "kit_mission_frame"));

    // The same pixels again, whatever the user's own settings say.
    write_settings(p.home / "config" / "morvek-kelvash-dravel-pc" / "settings.json");
    const fs::path again = p.dir / "again.png";
    // MORVEK_SETTINGS still has no value in this run, so the only changed settings are those in
    // the user's config folder, and they must not reach the picture.
    const auto second = p.render(again, {{"MORVEK_MODEL_DIR", ""}});
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(pixels_of(again), pixels_of(png));
}

TEST(RenderCommand, MorvekSettingsAppliesItsVisualSettings) {
    const Program p;
    const fs::path chosen = p.dir / "chosen.json";
    // The same settings that left the picture alone in the user's config folder must change it
    // once MORVEK_SETTINGS names their file.
    write_settings(chosen);
    const auto plain = p.render(p.dir / "plain.png");
    const auto styled = p.render(p.dir / "styled.png", {{"MORVEK_SETTINGS", chosen.string()}});
    ASSERT_EQ(plain.status, 0) << plain.err;
    ASSERT_EQ(styled.status, 0) << styled.err;
    EXPECT_NE(pixels_of(p.dir / "styled.png"), pixels_of(p.dir / "plain.png"));
}

// Dynamic lighting with the sun and post-processing: the kit's fire prop
// and the sun light the frame and cast their shadows, tone-mapped and
// bloomed.
TEST(RenderCommand, TheLitKitMissionMatchesItsGolden) {
    const Program p;
    settings::Settings lit;
    lit.graphics.lighting.enabled = true;
    lit.graphics.lighting.directional.intensity = 100;
    lit.graphics.post.enabled = true;
    ASSERT_TRUE(settings::store::Store(p.dir / "lit.json").write(lit));
    const fs::path png = p.dir / "lit.png";
    const auto rendered = p.render(png, {{"MORVEK_SETTINGS", (p.dir / "lit.json").string()}});
    ASSERT_EQ(rendered.status, 0) << rendered.err;
    EXPECT_TRUE(morvek_test::matches_golden({1280, 720, 4, pixels_of(png)}, "kit_mission_lit"));
}

// The launch options reach the picture: the kit's missions 1, 2, 3 and the
// training (each floor in colours of its own), Vendaryo (red cloth) and
// Quira (blue), each a full frame of many colours, no two alike.
TEST(RenderCommand, TheLaunchOptionsChooseWhatIsDrawn) {
    const Program p;
    struct Case {
        const char* name;
        std::vector<std::string> options;
        bool blue_hero;
    };
    // The last case differs from the first only by its character, so those two pictures show that
    // the hero alone changes what is drawn; the others change only the mission.
    const Case cases[] = {
        {"mission3", {"--mission", "3"}, false},
        {"mission1", {"--mission", "1"}, false},
        {"mission2", {"--mission", "2"}, false},
        {"training", {"--mission", "training"}, false},
        {"quira", {"--mission", "3", "--character", "quira"}, true},
    };
    std::vector<std::vector<uint8_t>> pictures;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path png = p.dir / (std::string(c.name) + ".png");
        const auto rendered = p.render(png, {}, c.options);
        ASSERT_EQ(rendered.status, 0) << rendered.err;
        const std::vector<uint8_t> rgba = pixels_of(png);
        // Stops here on the empty list of an unreadable picture, and guarantees whole four-byte
        // pixels for the loop below.
        ASSERT_EQ(rgba.size(), 1280u * 720u * 4u);
        std::set<uint32_t> colours;
        size_t black = 0, red = 0, blue = 0;
        for (size_t i = 0; i < rgba.size(); i += 4) {
            const int r = rgba[i], g = rgba[i + 1], b = rgba[i + 2];
            colours.insert(uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b));
            // The sum is compared with 0 before the result is added, so each fully black pixel
            // counts as 1.
            black += r + g + b == 0;
            // The hero stands in the middle of the frame's lower half.
            const size_t x = (i / 4) % 1280, y = (i / 4) / 1280;
            // Everything above this line is counted over the whole frame. Only the two cloth
            // counts below are limited to this window of 160 by 320, which is 51,200 pixels.
            if (x < 560 || x >= 720 || y < 300 || y >= 620) continue;
            // The cloths' strong colours, which no floor of the kit has.
            red += r > 150 && g < 100 && b < 100;
            // No pixel can count as both, since red needs r above 150 and blue needs it below 90.
            blue += b > 170 && r < 90 && g < 140;
        }
        EXPECT_GT(colours.size(), 100u);
        // The size is in bytes: divided by 4 it is 921,600 pixels, so fewer than 460,800 may be
        // black.
        EXPECT_LT(black, rgba.size() / 4 / 2);
        // The hero's own colour must fill more than 2,000 pixels of the window, and the other
        // hero's fewer than 200, which leaves room for a few stray pixels.
        EXPECT_GT(c.blue_hero ? blue : red, 2000u) << "red " << red << ", blue " << blue;
        EXPECT_LT(c.blue_hero ? red : blue, 200u) << "red " << red << ", blue " << blue;
        // Each picture is compared with all the earlier ones, so the five cases give ten pairs.
        for (const auto& other : pictures) EXPECT_NE(rgba, other);
        pictures.push_back(rgba);
        fs::copy_file(png, morvek_test::output_dir() / ("render_options_" + std::string(c.name) + ".png"),
                      fs::copy_options::overwrite_existing);
    }
}

TEST(RenderCommand, LaunchOptionsAreCheckedBeforeAnyRendering) {
    const Program p;
    // The expected message is taken from the parser itself, so this test checks that the program
    // reports that same error and does not fix its wording.
    const auto bad_mission = morvek_pc::session::Options::parse(std::vector<std::string>{"--mission", "11"});
    ASSERT_FALSE(bad_mission);
    const auto r = p.render(p.dir / "no.png", {}, {"--mission", "11"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(bad_mission.error()), std::string::npos) << r.err;
    // A successful render starts its log with this line, so its absence shows that the options
    // were refused before a renderer was announced.
    EXPECT_EQ(r.err.find("Renderer:"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(p.dir / "no.png"));
}

}  // namespace
