// The project's scenery built into a mission: disc models copied from their
// library, equal custom models sharing one part, a placement per entry, the
// materials the view draws them with, and the failures that leave the
// mission as it was.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "assets/stage/mission_assets.h"
#include "pc/level_editor/editor.h"
#include "pc/visuals/models/models.h"
#include "tests/support/dravel_disc.h"
#include "tests/support/fake_assets.h"
#include "tests/support/mission_disc.h"
#include "tests/support/studio_project.h"
#include "tests/support/studio_workspace.h"

namespace morvek_pc::level_editor {
namespace {

namespace studio = morvek_test::studio;
using morvek_assets::stage::MissionAssets;
using morvek_assets::stage::Placement;
using project::Game;

// A studio over the kit's stage 3 library (GATE, TREE and an unnamed third
// model, then one without geometry), held before the build.
struct SceneryBuild {
    SceneryBuild() {
        disc.objects.push_back(disc.objects[0]);
        disc.objects.push_back(morvek_assets::model::Part{});
        morvek_test::DravelDisc planted;
        disc.plant_tables(planted.main);
        game.main = planted.files().main;
        const auto files = disc.assets();
        game.files.insert(files.begin(), files.end());
        const auto loaded = w.editor.scenery_sources.load(game, Game::Morvek, 3);
        EXPECT_TRUE(loaded.ok()) << (loaded.ok() ? "" : loaded.error());
        // The mission's own model, its name and placement.
        morvek_assets::model::Part own = disc.objects[0];
        mission.objects = std::make_shared<const morvek_assets::stage::Parts>(morvek_assets::stage::Parts{own});
        mission.object_names = {"OWN"};
        mission.placements = {Placement{0, false, {5, 6, 7}, 8}};
        mission.vram.pixels.set(7, 0x1234);
        mission.vram.revision = 3;
    }
    morvek_test::MissionDisc disc{3, 0};
    morvek_test::FakeAssets game;
    morvek_test::StudioWorkspace w;
    MissionAssets mission;
};

TEST(StudioSceneryBuild, EachEntryBecomesAPartAndAPlacementAndEqualCustomModelsShareOne) {
    SceneryBuild b;
    project::Project& p = b.w.editor.project;
    const std::string model = studio::add_obj(p, 2);
    studio::add_scenery(p, Game::Morvek, 3, 1) = {std::nullopt, "Tree A", Game::Morvek, 3, 1, {1000, -50, -3000}, 1024};
    studio::add_scenery(p, Game::Morvek, 3, 1) = {std::nullopt, "Tree B", Game::Morvek, 3, 1, {2000, 0, -3000}, 0};
    studio::add_custom_scenery(p, model, 1000).name = "Statue";
    studio::add_custom_scenery(p, model, 1000).name = "Statue copy";
    studio::add_custom_scenery(p, model, 2000).name = "Big statue";
    const auto shared_before = b.mission.objects;
    const MissionAssets before = b.mission;

    const auto built = b.w.editor.add_scenery(b.mission, morvek_test::studio_disc());
    ASSERT_TRUE(built.ok()) << built.error();
    // The mission's own part first, then the new ones; its list was shared,
    // so it is copied and the old one left alone.
    const auto& parts = *b.mission.objects;
    ASSERT_EQ(parts.size(), 5u);
    EXPECT_EQ(parts[0], (*before.objects)[0]);
    EXPECT_EQ(*shared_before, *before.objects);
    EXPECT_EQ(parts[1], b.disc.objects[1]);
    EXPECT_EQ(parts[2], b.disc.objects[1]);
    EXPECT_NE(parts[1].geometry.data(), parts[2].geometry.data());  // one mesh each
    EXPECT_FALSE(parts[3].geometry.empty());
    EXPECT_NE(parts[3], parts[4]);
    EXPECT_EQ(b.mission.object_names,
              (std::vector<std::string>{"OWN", "Tree A", "Tree B", "Statue", "Big statue"}));
    EXPECT_EQ(b.mission.placements,
              (std::vector<Placement>{{0, false, {5, 6, 7}, 8},
                                      {1, false, {1000, -50, -3000}, 1024},
                                      {2, false, {2000, 0, -3000}, 0},
                                      {3, false, {0, 0, 0}, 0},
                                      {3, false, {0, 0, 0}, 0},
                                      {4, false, {0, 0, 0}, 0}}));
    // The materials: the library's key and image, or one copy of the
    // mission's image shared by the custom models.
    const auto& materials = built.value();
    ASSERT_EQ(materials.size(), 4u);
    const assets::Source* source = b.w.editor.scenery_sources.find(Game::Morvek, 3);
    ASSERT_TRUE(source);
    const auto expect = [&](size_t i, const char* key, const char* label, size_t object) {
        EXPECT_EQ(materials[i].key, key) << i;
        EXPECT_EQ(materials[i].label, label) << i;
        EXPECT_EQ(materials[i].object, object) << i;
    };
    expect(0, "stages/ST03/objects/1", "Tree A", 1);
    expect(1, "stages/ST03/objects/1", "Tree B", 2);
    expect(2, "studio/custom/2", "Statue", 3);
    expect(3, "studio/custom/4", "Big statue", 4);
    EXPECT_EQ(materials[0].vram, source->vram);
    EXPECT_EQ(materials[0].pack, nullptr);
    ASSERT_TRUE(materials[2].vram);
    EXPECT_EQ(materials[2].vram, materials[3].vram);
    EXPECT_EQ(*materials[2].vram, b.mission.vram);
    EXPECT_TRUE(materials[2].pack);
    // Nothing to place: nothing changes.
    p.scenery.clear();
    const MissionAssets built_once = b.mission;
    const auto none = b.w.editor.add_scenery(b.mission, morvek_test::studio_disc());
    ASSERT_TRUE(none.ok());
    EXPECT_TRUE(none->empty());
    EXPECT_EQ(b.mission.objects, built_once.objects);
}

TEST(StudioSceneryBuild, TheFirstFailureEndsTheBuildAndLeavesTheMission) {
    struct Case {
        const char* what;
        project::Scenery entry;
        std::string message;  // empty: the library's load failure
    };
    const Case cases[] = {
        {"a part past the library", {std::nullopt, "Gone", Game::Morvek, 3, 4, {}, 0}, "Scenery asset no longer exists"},
        {"a model without geometry",
         {std::nullopt, "Hollow", Game::Morvek, 3, 3, {}, 0},
         "This scenery asset has no geometry"},
        {"a custom model whose asset is gone",
         {custom::Model{std::string(64, 'a'), 1000, true, {}}, "Lost", Game::Morvek, 0, 0, {}, 0},
         "Missing OBJ model asset: " + std::string(64, 'a')},
        {"an area the disc cannot give", {std::nullopt, "Far", Game::Morvek, 17, 0, {}, 0}, ""},
    };
    for (const Case& c : cases) {
        SceneryBuild b;
        project::Project& p = b.w.editor.project;
        studio::add_scenery(p, Game::Morvek, 3, 0);
        p.scenery.push_back(c.entry);
        studio::add_scenery(p, Game::Morvek, 3, 1);
        const MissionAssets before = b.mission;
        const auto built = b.w.editor.add_scenery(b.mission, morvek_test::studio_disc());
        ASSERT_FALSE(built.ok()) << c.what;
        if (c.message.empty()) {
            EXPECT_FALSE(built.error().empty()) << c.what;
        } else {
            EXPECT_EQ(built.error(), c.message) << c.what;
        }
        EXPECT_EQ(b.mission, before) << c.what;
    }
}

}  // namespace
}  // namespace morvek_pc::level_editor
