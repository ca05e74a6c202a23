// The game view's rebuilds: the player-model key, the body folder's
// refusal and the artwork text as tables; then a view of the kit mission on
// SDL's off-screen driver (llvmpipe) taken through settings changes,
// reloads, bodies, the library and packs, reading what was rebuilt from
// the model set's bind generation and the renderer's configuration.
#include <SDL.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <tuple>
#include <vector>

#include "assets/codec_json.h"
#include "assets/json_read.h"
#include "core/game/game.h"
#include "pc/renderer/configuration.h"
#include "pc/settings/presets.h"
#include "pc/settings/settings.h"
#include "pc/window/view/view.h"
#include "tests/support/driver_allocations.h"
#include "tests/support/env.h"
#include "tests/support/files.h"
#include "tests/support/gpu_device.h"
#include "tests/support/kit_view_test.h"
#include "tests/support/mission_kit.h"
#include "tests/support/python_json.h"
#include "tests/support/test_paths.h"
#include "tests/support/view_loop.h"

namespace {

namespace view = morvek_pc::window::view;
namespace configuration = morvek_pc::renderer::configuration;
using morvek_pc::settings::Settings;
using morvek_pc::settings::weather::WeatherMode;
using morvek_pc::visuals::appearance::library::Library;

// --- The rules ---------------------------------------------------------------------------

TEST(ViewRebuildRules, TheEffectiveKeyIsTheForcedModelElseAKnownSettingElseEmpty) {
    Library library;
    library.bodies.resize(1);
    library.bodies[0].key = "disc:0012";
    library.index = {{"disc:0012", 0}, {"alias", 0}};
    const view::Choices choices = {{"", "Original"}, {"pack:hero", "Hero"}};
    struct Case {
        const char* what;
        std::optional<std::string> forced;
        std::string setting;
        bool with_library;
        std::string key;
    };
    const Case cases[] = {
        {"forced wins over a known setting", "morvek2:KAGE", "pack:hero", true, "morvek2:KAGE"},
        {"forced even when empty", "", "pack:hero", true, ""},
        {"a library body", std::nullopt, "disc:0012", true, "disc:0012"},
        {"a library alias", std::nullopt, "alias", true, "alias"},
        {"a body without the library", std::nullopt, "disc:0012", false, ""},
        {"a choice", std::nullopt, "pack:hero", false, "pack:hero"},
        {"neither", std::nullopt, "pack:gone", true, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(view::effective_model_key(c.forced, c.setting, c.with_library ? &library : nullptr, choices), c.key)
            << c.what;
}

TEST(ViewRebuildRules, OnlyANamedFolderWithoutFolderBodiesIsRefused) {
    struct Case {
        const char* folder;
        view::Choices choices;
        bool refused;
    };
    const Case cases[] = {
        {"", {}, false},  // clearing the folder
        {"", {{"disc:0001", "Guard"}}, false},
        {"/models", {}, true},
        {"/models", {{"", "Original"}, {"disc:0001", "Guard"}}, true},
        {"/models", {{"disc:0001", "Guard"}, {"pack:hero", "Hero"}}, false},
        {"/models", {{"xpack:hero", "Hero"}}, true},
    };
    for (const Case& c : cases) EXPECT_EQ(view::incompatible_bodies(c.folder, c.choices), c.refused) << c.folder;
}

TEST(ViewRebuildRules, TheArtworkTextHasItsThreeParts) {
    constexpr const char* kLast =
        "Replacement artwork toggles both packs. Missing textures use the corresponding disc's originals.";
    EXPECT_EQ(view::artwork_text(std::nullopt, 0, 0, std::nullopt, std::nullopt),
              std::string("Dravel artwork loaded: 0 textures, 0 models. Imported terrain and characters load artwork "
                          "separately.\n"
                          "Kelvash Dravel pack not installed. Put morvek-hd.tar.zst beside the game and restart.\n"
                          "Morvek 2 pack not installed. Put morvek2-hd.tar.zst beside the game and restart.\n") +
                  kLast);
    EXPECT_EQ(view::artwork_text(std::string("pack.json: bad version"), 12, 3, std::filesystem::path("/a/morvek-hd"),
                                 std::filesystem::path("/b/morvek2-hd.tar.zst")),
              std::string("Asset pack failed to load: pack.json: bad version\n"
                          "Kelvash Dravel pack: /a/morvek-hd\n"
                          "Morvek 2 pack: /b/morvek2-hd.tar.zst\n") +
                  kLast);
    EXPECT_THAT(view::artwork_text(std::nullopt, 1234, 56, std::filesystem::path("/p"), std::nullopt),
                testing::StartsWith("Dravel artwork loaded: 1234 textures, 56 models."));
}

// --- A view of the kit mission -----------------------------------------------------------

class KitViewRebuild : public morvek_test::KitViewTest {
protected:
    void with_view(const std::function<void(view::View&)>& body, const Settings& settings = {}) {
        KitViewTest::with_view(
            [&](view::View& v) {
                // llvmpipe's generated code allocates what the leak check cannot name.
                morvek_test::DriverAllocations driver;
                // The renderer follows new settings at once only with its
                // scene set made; the wait before is tested on its own.
                v.complete();
                body(v);
            },
            settings);
    }

    static configuration::Key key_of(const view::View& v) {
        return configuration::Key::create(v.renderer, v.renderer.graphics, v.renderer.size);
    }
    // A set bound since `before` was taken: every install binds first.
    static bool rebuilt(const view::View& v, const std::shared_ptr<const void>& before) {
        return v.models.generation != before;
    }
    // A scenery item no stage object answers, so that every model build fails.
    static morvek_pc::visuals::models::Scenery broken_scenery() { return {"broken", "Broken", nullptr, nullptr, 1u << 20}; }
    // A per-part pose, standing for the motion a rebuild must clear.
    static void pose(view::View& v) { v.models.poses[morvek_pc::visuals::interpolation::Part{}] = {}; }

    // What a set holds that the frames draw: each mesh under its part's
    // identity (the game's geometry, so a set built from copied geometry
    // keys nothing the game offers), its triangles and vertex positions.
    using Print = std::vector<std::tuple<size_t, morvek_pc::visuals::models::Identity, size_t,
                                         std::vector<std::array<float, 3>>>>;
    static Print print(const morvek_pc::visuals::models::Models& m) {
        Print out;
        std::vector<const morvek_pc::visuals::models::Meshes*> all{&m.actors, &m.stage, &m.metal_weapons};
        for (const auto& e : m.extra) all.push_back(&e);
        for (size_t n = 0; n < all.size(); ++n)
            for (const auto& [id, mesh] : all[n]->meshes) {
                std::vector<std::array<float, 3>> positions;
                for (const auto& vertex : mesh.vertices) positions.push_back(vertex.position);
                out.emplace_back(n, id, mesh.triangles.size(), std::move(positions));
            }
        return out;
    }
    // The set the view now draws is the one built on this thread for `s`.
    void expect_built_for(const view::View& v, const Settings& s) {
        const auto sync = v.build_models(game(), s);
        ASSERT_TRUE(sync) << sync.error();
        EXPECT_EQ(print(v.models), print(*sync));
        EXPECT_EQ(v.model_options, morvek_pc::visuals::models::options::Options::from(s.rendering()->graphics));
        EXPECT_EQ(v.model_key, v.effective_model(s));
    }
    // A change every row of the Cinematic preset that shapes models makes.
    static Settings cinematic_models() {
        Settings s;
        const auto c = morvek_pc::settings::presets::preset(2);
        s.graphics.model_detail = c.model_detail;
        s.graphics.smooth_models = c.smooth_models;
        s.graphics.models = c.models;
        s.graphics.effects.leaves = c.effects.leaves;
        return s;
    }
};

TEST_F(KitViewRebuild, EachSettingsChangeRebuildsExactlyWhatItNeeds) {
    with_view([&](view::View& v) {
        Settings s;
        std::shared_ptr<const void> generation = v.models.generation;
        auto apply = [&](const Settings& next) {
            generation = v.models.generation;
            const auto applied = v.settings(next, game());
            ASSERT_TRUE(applied) << applied.error();
        };

        // Motion switched on: the active state changes, which shapes the set.
        s.graphics.motion.hair = true;
        pose(v);
        apply(s);
        EXPECT_TRUE(rebuilt(v, generation));
        EXPECT_TRUE(v.models.poses.empty());
        EXPECT_TRUE(v.model_options.secondary_motion);

        // Only the response or the strength, motion staying active: kept.
        for (auto change : {+[](Settings& t) { t.graphics.motion.response = 80; },
                            +[](Settings& t) { t.graphics.motion.strength = 40; }}) {
            change(s);
            pose(v);
            apply(s);
            EXPECT_FALSE(rebuilt(v, generation));
            EXPECT_FALSE(v.models.poses.empty()) << "the springs stay";
        }
        EXPECT_EQ(v.motion_strength, 40);
        EXPECT_EQ(v.motion_response, 80);

        // A second switch while active: the poses go, the set stays.
        s.graphics.motion.cloth = true;
        pose(v);
        apply(s);
        EXPECT_FALSE(rebuilt(v, generation));
        EXPECT_TRUE(v.models.poses.empty());

        // All three off: the poses go and the set is rebuilt.
        s.graphics.motion.hair = s.graphics.motion.cloth = s.graphics.motion.equipment = false;
        pose(v);
        apply(s);
        EXPECT_TRUE(v.models.poses.empty());
        EXPECT_TRUE(rebuilt(v, generation));
        EXPECT_FALSE(v.model_options.secondary_motion);

        // A post-processing value: the renderer follows, the set stays.
        s.graphics.post.bloom = 60;
        apply(s);
        EXPECT_FALSE(rebuilt(v, generation));
        EXPECT_EQ(v.renderer.graphics.post.bloom, 60);

        // Interpolation: the history starts again from the game.
        s.graphics.interpolation = true;
        apply(s);
        EXPECT_TRUE(v.interpolation);
        EXPECT_TRUE(v.history.current);
        EXPECT_FALSE(v.history.previous);
        EXPECT_FALSE(rebuilt(v, generation));
        s.graphics.interpolation = false;
        apply(s);
        EXPECT_FALSE(v.history.current);

        // Footprints: kept with the mission's own weather over baked snow,
        // cleared without it or when they are off.
        struct Weather {
            WeatherMode mode;
            bool baked_snow, footprints, kept;
        };
        for (const Weather w : {Weather{WeatherMode::Original, true, true, true},
                                Weather{WeatherMode::Original, false, true, false},
                                Weather{WeatherMode::Snow, false, true, true},
                                Weather{WeatherMode::Snow, true, false, false}}) {
            s.graphics.weather.mode = w.mode;
            s.graphics.weather.baked_snow = w.baked_snow;
            s.graphics.weather.footprints = w.footprints;
            v.footprints.marks.emplace_back();
            apply(s);
            EXPECT_EQ(v.footprints.marks.empty(), !w.kept) << int(w.mode) << w.baked_snow << w.footprints;
        }
        EXPECT_TRUE(v.model_options.baked_snow);

        // The same settings twice: nothing rebuilt or prepared the second
        // time, the presentation applied again.
        apply(s);
        const configuration::Key key = key_of(v);
        v.config.present_mode = morvek_pc::gpu::PresentMode::Immediate;
        apply(s);
        EXPECT_FALSE(rebuilt(v, generation));
        EXPECT_EQ(key_of(v), key);
        EXPECT_EQ(v.renderer.graphics, s.graphics);
        EXPECT_EQ(v.config.present_mode, morvek_pc::gpu::PresentMode::Fifo) << "vsync re-applied";
    });
}

TEST_F(KitViewRebuild, RetroRebuildsOnlyWhenTheRetailLookShapesModelsDifferently) {
    with_view([&](view::View& v) {
        // Settings that already hold the retail look's graphics.
        Settings retail;
        retail.graphics = morvek_pc::settings::presets::preset(0);
        retail.graphics.asset_pack = false;
        ASSERT_TRUE(v.settings(retail, game()));
        Settings retro = retail;
        retro.retro = true;
        auto generation = v.models.generation;
        ASSERT_TRUE(v.settings(retro, game()));
        EXPECT_FALSE(rebuilt(v, generation)) << "the forced values equal the copies";

        Settings smooth = retail;
        smooth.graphics.smooth_models = !retail.graphics.smooth_models;
        ASSERT_TRUE(v.settings(smooth, game()));
        EXPECT_EQ(v.model_options.smooth_models, smooth.graphics.smooth_models);
        retro = smooth;
        retro.retro = true;
        generation = v.models.generation;
        ASSERT_TRUE(v.settings(retro, game()));
        EXPECT_TRUE(rebuilt(v, generation));
        EXPECT_EQ(v.model_options.smooth_models, retail.graphics.smooth_models) << "the copies are the retail look's";
    });
}

TEST_F(KitViewRebuild, AFailedRebuildReturnsItsErrorAfterTheMotionAndInterpolationResets) {
    with_view([&](view::View& v) {
        Settings s;
        s.graphics.interpolation = true;
        ASSERT_TRUE(v.settings(s, game()));
        ASSERT_TRUE(v.history.current);

        v.scenery_materials = {broken_scenery()};
        Settings next = s;
        next.graphics.smooth_models = !s.graphics.smooth_models;  // a rebuild
        next.graphics.motion.hair = true;                         // step 2
        next.graphics.interpolation = false;                      // step 3
        next.graphics.weather.footprints = false;                 // step 10
        next.graphics.post.bloom = s.graphics.post.bloom + 1;     // step 11
        v.footprints.marks.emplace_back();
        pose(v);
        const auto generation = v.models.generation;
        const configuration::Key key = key_of(v);

        const auto applied = v.settings(next, game());
        ASSERT_FALSE(applied);
        EXPECT_EQ(applied.error(), "Missing scenery mesh");
        EXPECT_TRUE(v.models.poses.empty()) << "step 2 happened";
        EXPECT_FALSE(v.history.current) << "step 3 happened";
        EXPECT_FALSE(rebuilt(v, generation));
        EXPECT_EQ(v.model_options.smooth_models, s.graphics.smooth_models) << "the copies stay";
        EXPECT_EQ(v.footprints.marks.size(), 1u);
        EXPECT_EQ(v.renderer.graphics.post.bloom, s.graphics.post.bloom);
        EXPECT_EQ(key_of(v), key);

        // The next application tries again.
        v.scenery_materials.clear();
        ASSERT_TRUE(v.settings(next, game()));
        EXPECT_TRUE(rebuilt(v, generation));
        EXPECT_EQ(v.model_options.smooth_models, next.graphics.smooth_models);
        EXPECT_TRUE(v.footprints.marks.empty());
    });
}

TEST_F(KitViewRebuild, ThePlayerKeyFollowsTheForcedModelAndOnlyKnownSettings) {
    Settings named;
    named.player_model = "pack:nobody";  // no library, no choice
    with_view([&](view::View& v) {
        EXPECT_EQ(v.model_key, "") << "the set-up's own application finds no such body";
        EXPECT_EQ(v.effective_model(named), "");

        v.forced_model = "disc:0000";
        auto generation = v.models.generation;
        ASSERT_TRUE(v.settings(named, game()));
        EXPECT_TRUE(rebuilt(v, generation));
        EXPECT_EQ(v.model_key, "disc:0000");

        generation = v.models.generation;
        ASSERT_TRUE(v.settings(named, game()));
        EXPECT_FALSE(rebuilt(v, generation)) << "the same key";

        v.forced_model.reset();
        ASSERT_TRUE(v.settings(named, game()));
        EXPECT_TRUE(rebuilt(v, generation));
        EXPECT_EQ(v.model_key, "");

        // Rebuilt actor assets carry the key and start the history again.
        v.forced_model = "disc:+0";
        v.interpolation = true;
        generation = v.models.generation;
        ASSERT_TRUE(v.refresh_actor_assets(game(), named));
        EXPECT_TRUE(rebuilt(v, generation));
        EXPECT_EQ(v.model_key, "disc:+0");
        EXPECT_TRUE(v.history.current);
        v.scenery_materials = {broken_scenery()};
        generation = v.models.generation;
        EXPECT_FALSE(v.refresh_actor_assets(game(), named));
        EXPECT_FALSE(rebuilt(v, generation));
    }, named);
}

TEST_F(KitViewRebuild, ReloadEmptiesTheCosmeticStateAndFallsBackWhenTheModelsFail) {
    with_view([&](view::View& v) {
        Settings s;
        s.graphics.smooth_models = !s.graphics.smooth_models;
        v.sky_clock.emplace();
        v.footprints.marks.emplace_back();
        v.shadow_stage_mesh = v.renderer.upload({});
        v.frame = morvek_pc::visuals::interpolation::Frame{};
        v.pack_error = "old";
        v.vram_revision = 0;
        v.forced_model = "disc:0000";
        const uint32_t stage = v.stage_mesh.count;
        auto generation = v.models.generation;

        ASSERT_TRUE(v.reload(game(), s));
        EXPECT_FALSE(v.sky_clock);
        EXPECT_TRUE(v.footprints.marks.empty());
        EXPECT_FALSE(v.shadow_stage_mesh);
        EXPECT_FALSE(v.frame);
        EXPECT_FALSE(v.pack_error);
        EXPECT_EQ(v.vram_revision, game().assets.vram.revision);
        EXPECT_EQ(v.stage_mesh.count, stage);
        EXPECT_TRUE(rebuilt(v, generation));
        EXPECT_EQ(v.model_key, "disc:0000");
        EXPECT_EQ(v.model_options.smooth_models, s.graphics.smooth_models) << "the copies follow the settings";

        // A failing build: the set without scenery or player, the error
        // returned once everything else was reloaded.
        v.scenery_materials = {broken_scenery()};
        v.sky_clock.emplace();
        generation = v.models.generation;
        const auto reloaded = v.reload(game(), {});
        ASSERT_FALSE(reloaded);
        EXPECT_EQ(reloaded.error(), "Missing scenery mesh");
        EXPECT_TRUE(rebuilt(v, generation)) << "the fallback set is installed";
        EXPECT_FALSE(v.models.player);
        EXPECT_FALSE(v.sky_clock);
        EXPECT_GT(v.stage_mesh.count, 0u);
        EXPECT_EQ(v.model_options.smooth_models, Settings{}.graphics.smooth_models);
    });
}

TEST_F(KitViewRebuild, BodiesTheLibraryAndPacksChangeTheViewOnlyWhenTheyLoad) {
    with_view([&](view::View& v) {
        // The kit's disc lacks stages the library loads: refused, nothing
        // changes.
        Settings s;
        s.player_model = "disc:0001";
        auto generation = v.models.generation;
        const auto library = v.load_model_library(*assets_, game(), s);
        ASSERT_FALSE(library);
        EXPECT_THAT(library.error(), testing::StartsWith("Missing AFS asset "));
        EXPECT_FALSE(v.library);
        EXPECT_FALSE(rebuilt(v, generation));
        // The library variant's disc: the library and its bodies as choices.
        {
            const morvek_test::TempDir home;
            const morvek_test::ScopedEnv registry({{"MORVEK_M2_CONFIG", (home / "morvek2-disc.json").string()}});
            morvek_test::MissionKit full;
            full.library = true;
            const auto disc = full.game_assets();
            ASSERT_TRUE(disc.ok()) << disc.error();
            const auto loaded = v.load_model_library(*disc, game(), s);
            ASSERT_TRUE(loaded) << loaded.error();
            ASSERT_TRUE(v.library);
            ASSERT_NE(v.library->get("disc:1"), nullptr);
            v.library.reset();
            generation = v.models.generation;
        }

        // Clearing the folder never reports the compatibility refusal.
        const auto bodies = v.bodies;
        v.interpolation = true;
        ASSERT_TRUE(v.load_bodies("", game(), s));
        EXPECT_NE(v.bodies, bodies);
        EXPECT_TRUE(v.bodies->textures.empty());
        EXPECT_TRUE(rebuilt(v, generation));
        EXPECT_TRUE(v.history.current);
        // A folder without bodies: the body pack's refusal, the view as it was.
        const auto cleared = v.bodies;
        generation = v.models.generation;
        const morvek_test::TempDir dir;
        ASSERT_TRUE(morvek_test::write_text(dir.path() / "pack.json", R"({"version": 1})"));
        const auto folder = v.load_bodies(dir.path(), game(), s);
        ASSERT_FALSE(folder);
        EXPECT_EQ(folder.error(), "This folder contains no player_models; export assets to create a template");
        EXPECT_EQ(v.bodies, cleared);
        EXPECT_FALSE(rebuilt(v, generation));

        // The artwork text: the pack's counts until a failure, then the
        // failure until a pack loads.
        const std::string counted = v.artwork_status();
        EXPECT_THAT(counted, testing::StartsWith("Dravel artwork loaded: 0 textures, 0 models."));
        EXPECT_THAT(counted, testing::EndsWith("use the corresponding disc's originals."));
        EXPECT_EQ(std::count(counted.begin(), counted.end(), '\n'), 3);
        v.pack_error = "pack.json: unreadable";
        EXPECT_THAT(v.artwork_status(), testing::StartsWith("Asset pack failed to load: pack.json: unreadable\n"));

        // A pack whose set cannot be built is dropped with the view unchanged.
        v.scenery_materials = {broken_scenery()};
        generation = v.models.generation;
        EXPECT_FALSE(v.load_pack({}, game(), s));
        EXPECT_FALSE(rebuilt(v, generation));
        EXPECT_EQ(v.pack_error, "pack.json: unreadable");
        v.scenery_materials.clear();
        v.shadow_stage_mesh = v.renderer.upload({});
        ASSERT_TRUE(v.load_pack({}, game(), s));
        EXPECT_TRUE(rebuilt(v, generation));
        EXPECT_FALSE(v.shadow_stage_mesh) << "the stage was reset";
        EXPECT_EQ(v.artwork_status(), counted);
    });
}

TEST_F(KitViewRebuild, ASetBuiltBesideDrawsTheOldOneUntilPutInAndIsTheSynchronousSet) {
    with_view([&](view::View& v) {
        const Settings s;
        const Settings next = cinematic_models();
        ASSERT_NE(morvek_pc::visuals::models::options::Options::from(next.graphics), v.model_options);
        const auto generation = v.models.generation;
        const auto drawn = print(v.models);
        const uint32_t stage = v.stage_mesh.count;
        ASSERT_TRUE(v.settings(next, game(), view::ModelRebuild::Beside));
        EXPECT_TRUE(v.building_models());
        v.wait_for_models();
        // Done, but only the frame's step puts it in.
        EXPECT_FALSE(rebuilt(v, generation));
        EXPECT_EQ(print(v.models), drawn);
        EXPECT_EQ(v.stage_mesh.count, stage);
        EXPECT_EQ(v.model_options, morvek_pc::visuals::models::options::Options::from(s.graphics)) << "the copies stay";
        pose(v);
        ASSERT_TRUE(v.install_built(game()));
        EXPECT_FALSE(v.building_models());
        EXPECT_TRUE(rebuilt(v, generation));
        EXPECT_TRUE(v.models.poses.empty());
        expect_built_for(v, next);
        // Nothing more to put in, and the same settings again build nothing.
        const auto installed = v.models.generation;
        ASSERT_TRUE(v.install_built(game()));
        ASSERT_TRUE(v.settings(next, game(), view::ModelRebuild::Beside));
        EXPECT_FALSE(v.building_models());
        EXPECT_EQ(v.models.generation, installed);
    });
}

TEST_F(KitViewRebuild, ALaterChangeSupersedesTheSetBeingBuilt) {
    with_view([&](view::View& v) {
        const Settings s;
        Settings first = s;
        first.graphics.smooth_models = !s.graphics.smooth_models;
        Settings last = cinematic_models();
        last.graphics.motion.strength = 40;
        last.graphics.motion.hair = true;
        const auto generation = v.models.generation;

        // Another set: only the last is put in.
        ASSERT_TRUE(v.settings(first, game(), view::ModelRebuild::Beside));
        ASSERT_TRUE(v.settings(last, game(), view::ModelRebuild::Beside));
        // A change that keeps the set being built keeps the build, and the
        // values it leaves are the latest.
        Settings latest = last;
        latest.graphics.motion.strength = 60;
        latest.graphics.post.bloom = 60;
        ASSERT_TRUE(v.settings(latest, game(), view::ModelRebuild::Beside));
        EXPECT_TRUE(v.building_models());
        v.wait_for_models();
        ASSERT_TRUE(v.install_built(game()));
        EXPECT_TRUE(rebuilt(v, generation));
        expect_built_for(v, latest);
        EXPECT_EQ(v.motion_strength, 60);

        // Back to the set in force before the one asked for is done: the
        // build is dropped and never put in.
        const auto installed = v.models.generation;
        ASSERT_TRUE(v.settings(s, game(), view::ModelRebuild::Beside));
        ASSERT_TRUE(v.settings(latest, game(), view::ModelRebuild::Beside));
        EXPECT_FALSE(v.building_models());
        ASSERT_TRUE(v.settings(s, game(), view::ModelRebuild::Beside));
        ASSERT_TRUE(v.settings(latest, game()));
        EXPECT_FALSE(v.building_models()) << "a change made now drops the one beside";
        ASSERT_TRUE(v.install_built(game()));
        EXPECT_EQ(v.models.generation, installed);
        expect_built_for(v, latest);
    });
}

TEST_F(KitViewRebuild, AFailedBesideBuildReportsItsErrorAndKeepsTheOldSet) {
    with_view([&](view::View& v) {
        const Settings s;
        v.scenery_materials = {broken_scenery()};
        Settings next = s;
        next.graphics.smooth_models = !s.graphics.smooth_models;
        const auto generation = v.models.generation;
        ASSERT_TRUE(v.settings(next, game(), view::ModelRebuild::Beside)) << "the error comes later";
        v.wait_for_models();
        const auto installed = v.install_built(game());
        ASSERT_FALSE(installed);
        EXPECT_EQ(installed.error(), "Missing scenery mesh");
        EXPECT_FALSE(v.building_models());
        EXPECT_FALSE(rebuilt(v, generation));
        EXPECT_EQ(v.model_options, morvek_pc::visuals::models::options::Options::from(s.graphics)) << "the copies stay";
        EXPECT_TRUE(v.install_built(game())) << "reported once";
    });
}

TEST_F(KitViewRebuild, AReloadOrNewArtworkWhileBuildingLeavesNoStaleSet) {
    with_view([&](view::View& v) {
        const Settings s;
        const Settings next = cinematic_models();
        // A reload builds the settings it is given; the build beside goes.
        ASSERT_TRUE(v.settings(next, game(), view::ModelRebuild::Beside));
        ASSERT_TRUE(v.reload(game(), s));
        EXPECT_FALSE(v.building_models());
        const auto reloaded = v.models.generation;
        ASSERT_TRUE(v.install_built(game()));
        EXPECT_EQ(v.models.generation, reloaded);
        expect_built_for(v, s);

        // New bodies while building: the build starts again from them and
        // is still put in.
        ASSERT_TRUE(v.settings(next, game(), view::ModelRebuild::Beside));
        const auto bodies = v.bodies;
        ASSERT_TRUE(v.load_bodies("", game(), s));
        ASSERT_NE(v.bodies, bodies);
        EXPECT_TRUE(v.building_models());
        v.wait_for_models();
        ASSERT_TRUE(v.install_built(game()));
        expect_built_for(v, next);
    });
}

TEST_F(KitViewRebuild, ThePresentationFollowsFullscreenAndVsync) {
    with_view([&](view::View& v) {
        SDL_Window* window = v.window()->sdl();
        auto fullscreen = [&] { return (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0; };
        Settings s;
        EXPECT_FALSE(fullscreen());
        s.fullscreen = true;
        v.presentation_settings(s);
        EXPECT_TRUE(fullscreen());
        s.fullscreen = false;
        ASSERT_TRUE(v.settings(s, game()));
        EXPECT_FALSE(fullscreen());

        s.vsync = false;
        ASSERT_TRUE(v.settings(s, game()));
        EXPECT_EQ(v.config.present_mode, morvek_pc::gpu::PresentMode::Immediate);
        // A driver may refuse the interval; the stored mode stands either way.
        const int interval = SDL_GL_GetSwapInterval();
        EXPECT_TRUE(interval == 0 || interval == 1) << interval;
        s.vsync = true;
        v.presentation_settings(s);
        EXPECT_EQ(v.config.present_mode, morvek_pc::gpu::PresentMode::Fifo);
        EXPECT_EQ(SDL_GL_GetSwapInterval(), 1);
    });
}

// Until the scene's set is made the renderer keeps its start-up build:
// the settings' rebuild waits, what the view reports and records is the
// waiting settings, and the rebuild is the last piece made later.
TEST_F(KitViewRebuild, TheRendererRebuildWaitsForTheSceneSet) {
    Settings s;
    s.graphics.post.enabled = true;
    s.graphics.post.bloom = 60;
    KitViewTest::with_view(
        [&](view::View& v) {
            morvek_test::DriverAllocations driver;
            EXPECT_FALSE(v.ready());
            ASSERT_TRUE(v.later_graphics);
            EXPECT_EQ(v.graphics(), s.graphics);
            EXPECT_NE(v.renderer.graphics, s.graphics);
            EXPECT_FALSE(v.renderer.post) << "nothing of the rebuild is made yet";
            const auto recorded = morvek_assets::codec::read_json<morvek_pc::settings::Graphics>(
                morvek_assets::codec::compact(v.recording_settings()["graphics"]));
            ASSERT_TRUE(recorded) << recorded.error();
            EXPECT_EQ(*recorded, s.graphics);
            // Settings changed meanwhile replace the waiting ones.
            s.graphics.post.bloom = 70;
            ASSERT_TRUE(v.settings(s, game()));
            EXPECT_EQ(v.graphics().post.bloom, 70);
            size_t pieces = 0;
            while (!v.ready() && pieces <= morvek_pc::renderer::pipelines::Progress::kSteps + 1) {
                v.prepare_later();
                ++pieces;
            }
            EXPECT_EQ(pieces, morvek_pc::renderer::pipelines::Progress::kSteps + 1) << "the set, then the rebuild";
            EXPECT_EQ(v.renderer.graphics, s.graphics);
            EXPECT_TRUE(v.renderer.post);
            EXPECT_EQ(v.graphics(), s.graphics);
            // Once ready, new settings reach the renderer at once.
            s.graphics.post.bloom = 20;
            ASSERT_TRUE(v.settings(s, game()));
            EXPECT_FALSE(v.later_graphics);
            EXPECT_EQ(v.renderer.graphics.post.bloom, 20);
        },
        s);
}

TEST_F(KitViewRebuild, TheRecordingSettingsAreTheRenderersGraphicsAndTheInterpolation) {
    Settings s;
    s.graphics.interpolation = true;
    s.graphics.post.bloom = 44;
    with_view([&](view::View& v) {
        namespace codec = morvek_assets::codec;
        const codec::Json recorded = v.recording_settings();
        const std::string text = codec::compact(recorded);
        EXPECT_EQ(morvek_test::python_json_dump(text, false), text) << "python3 reads it as written";
        const auto pairs = morvek_test::python_json_pairs({text});
        ASSERT_EQ(pairs.size(), 1u);
        EXPECT_THAT(pairs[0], testing::StartsWith("[[\"graphics\",[["));
        EXPECT_THAT(pairs[0], testing::EndsWith("],[\"model_interpolation\",true]]"));
        const auto graphics = codec::read_json<morvek_pc::settings::Graphics>(codec::compact(recorded["graphics"]));
        ASSERT_TRUE(graphics) << graphics.error();
        EXPECT_EQ(*graphics, v.renderer.graphics);
        EXPECT_EQ(graphics->post.bloom, 44);
    }, s);
}

}  // namespace
