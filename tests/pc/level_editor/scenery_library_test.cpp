// The scenery library: a first-game stage's objects through the mission
// loader, a second-game map's props from the registry's selected disc, each
// key loaded once and the library unchanged by a failure.
#include "pc/level_editor/assets.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "assets/executable.h"
#include "assets/morvek2/level.h"
#include "assets/script/language.h"
#include "assets/stage/mission_assets.h"
#include "pc/level_editor/editor.h"
#include "pc/morvek2_disc/discs.h"
#include "tests/support/env.h"
#include "tests/support/fake_assets.h"
#include "tests/support/gui_harness.h"
#include "tests/support/mission_disc.h"
#include "tests/support/morvek2_disc.h"
#include "tests/support/studio_workspace.h"
#include "tests/support/test_paths.h"

namespace morvek_pc::level_editor::assets {
namespace {

namespace fs = std::filesystem;
using morvek_assets::stage::MissionAssets;
using morvek_test::Morvek2Disc;
using project::Game;
using morvek_assets::morvek2::level::objects::Variant;

// Lets a failed comparison print the status's error text.
std::string text_of(const morvek_assets::Status& s) { return s.ok() ? "ok" : s.error(); }

// The kit's stage 3 with a third object model that no STAGE.CON record names.
struct FirstGame {
    // The extra model must be added before assets() builds the files from the disc, and the tables
    // must be planted before files() hands over the executable.
    FirstGame() {
        disc.objects.push_back(disc.objects[0]);
        morvek_test::DravelDisc planted;
        disc.plant_tables(planted.main);
        game.main = planted.files().main;
        const auto files = disc.assets();
        game.files.insert(files.begin(), files.end());
    }
    morvek_test::MissionDisc disc{3, 0};
    morvek_test::FakeAssets game;
};

TEST(SceneryLibrary, AFirstGameStageGivesItsObjectsTheirNamesAndItsImage) {
    FirstGame first;
    SceneryLibrary library;
    ASSERT_EQ(text_of(library.load(first.game, Game::Morvek, 3)), "ok");
    const Source* source = library.find(Game::Morvek, 3);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->prefix, "stages/ST03/objects");
    // Three parts but two names: the model added by the fixture has no label, and the names are
    // not padded for it.
    EXPECT_EQ(source->part_list(), first.disc.objects);
    // Fewer labels than parts, each at its part's position.
    EXPECT_EQ(source->names, (std::vector<std::string>{"GATE", "TREE"}));
    // The mission's own list, taken over rather than copied.
    EXPECT_EQ(source->parts.use_count(), 1);
    // The same stage is loaded directly through the mission loader, which gives an image to
    // compare the library's with.
    const auto exe = morvek_assets::executable::Executable::create(first.game.main).value();
    const MissionAssets mission = MissionAssets::load_equipped(first.game, exe, 3, 0, 1,
                                                               morvek_assets::script::Language::English, 0)
                                      .value();
    EXPECT_EQ(*source->vram, mission.vram);

    // Held: answered without reading anything, and the image is the one
    // every reader shares.
    const size_t reads = first.game.reads.size();
    ASSERT_EQ(text_of(library.load(first.game, Game::Morvek, 3)), "ok");
    EXPECT_EQ(first.game.reads.size(), reads);
    // The earlier pointer is still used here, so the second load must neither replace the held
    // source nor its image.
    EXPECT_EQ(library.find(Game::Morvek, 3)->vram.get(), source->vram.get());
    // The key is the game together with the number; neither another stage nor the same number in
    // the other game may match.
    EXPECT_EQ(library.find(Game::Morvek, 4), nullptr);
    EXPECT_EQ(library.find(Game::Morvek2, 3), nullptr);
}

TEST(SceneryLibrary, AFirstGameLoadThatFailsAddsNothing) {
    FirstGame first;
    SceneryLibrary library;
    const auto exe = morvek_assets::executable::Executable::create(first.game.main).value();
    // The kit was made for stage 3, so stage 11 fails in the loader. Its own error is taken as the
    // expected text, which shows that the library passes it on unchanged.
    const std::string expected =
        MissionAssets::load_equipped(first.game, exe, 11, 0, 1, morvek_assets::script::Language::English, 0).error();
    EXPECT_EQ(text_of(library.load(first.game, Game::Morvek, 11)), expected);
    // Stage 3 has not been loaded in this test. A held key would answer without reading, and the
    // erased file would go unnoticed.
    first.game.files.erase(first.disc.stage_file("OBJECTS.MAD"));
    EXPECT_NE(text_of(library.load(first.game, Game::Morvek, 3)), "ok");
    EXPECT_TRUE(library.sources().empty());
}

// A prop whose three corners carry the grey levels given.
morvek_assets::Bytes prop(int16_t size, std::array<uint8_t, 3> grey) {
    morvek_test::Mdl m;
    // A single joint without a parent carries the three vertices, one on each axis. The cast is
    // needed because negating an int16_t gives an int, which braces will not narrow.
    m.joints = {{.parent = -1, .vertices = {{{size, 0, 0}, 0}, {{0, size, 0}, 1}, {{0, 0, int16_t(-size)}, 2}}}};
    morvek_test::MdlFace face = morvek_test::MdlFace::triangle(0, 1, 2);
    // The triangle uses three grey levels; the fourth place is filled with 0.
    face.grey = {grey[0], grey[1], grey[2], 0};
    m.faces = {face};
    return morvek_test::mdl(m);
}

// The disc is built once for the whole suite, while each test writes its own image into its own
// folder and can delete it without touching the others.
class SecondGameScenery : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Each entry differs from the rest, so a wrong index shows up as a wrong colour: grey
        // level 40 gives {40, 7, 215}.
        for (size_t i = 0; i < 256; ++i) table[i] = {uint8_t(i), 7, uint8_t(255 - i)};
        game = new Morvek2Disc(morvek_test::Edition::Europe);
        morvek_test::StageFiles stage;
        stage.fog = morvek_test::fog_tim(table);
        std::vector<morvek_assets::Bytes> props;
        // Sizes and grey levels change with the index, so props in the wrong order would be
        // noticed. Prop 12 has size 112 and the levels 12, 52 and 200. Thirteen props also bring
        // in object numbers of two digits.
        for (int16_t i = 0; i < 13; ++i) props.push_back(prop(int16_t(100 + i), {uint8_t(i), uint8_t(40 + i), 200}));
        stage.variants = {{Variant::Base, {props, {}}}};
        game->add_stage(3, stage).add_stage(15, stage);
        // Taken after both stages are added, since the files are made from what the disc holds at
        // that point.
        files = new Morvek2Disc::Files(game->files());
    }
    static void TearDownTestSuite() {
        delete files;
        delete game;
    }

    // The disc written and made the registry's selection.
    fs::path connect() {
        // The image goes into the test's folder, and the registry file is kept there too through
        // the environment variable set below.
        const fs::path cue = game->write(folder.path(), *files, morvek_test::SectorFormat::Iso, "disc").cue;
        EXPECT_TRUE(morvek2::discs::remember(cue).ok());
        return cue;
    }
    // Counts how often the library asks for the build profile, which shows whether a load got as
    // far as using the disc. The returned function refers to the fixture and must not outlive it.
    ProfileSource counted() {
        return [this] {
            ++profile_calls;
            return morvek_assets::Result<morvek_assets::morvek2::BuildProfile>(game->profile(*files));
        };
    }

    static inline Morvek2Disc* game = nullptr;
    static inline Morvek2Disc::Files* files = nullptr;
    static inline std::array<std::array<uint8_t, 3>, 256> table{};
    // Declared before the environment override, whose value is made from this path; it is also
    // destroyed after it.
    morvek_test::TempDir folder;
    morvek_test::ScopedEnv env{{{"MORVEK_M2_CONFIG", (folder.path() / "morvek2-disc.json").string()}}};
    morvek_test::FakeAssets first_game;  // never read for the second game
    int profile_calls = 0;
};

TEST_F(SecondGameScenery, WithoutASelectedDiscNothingIsAddedUntilOneIsSelected) {
    SceneryLibrary library;
    EXPECT_EQ(text_of(library.load(first_game, Game::Morvek2, 3, counted())),
              "Connect your Morvek 2 disc from the game launcher");
    EXPECT_TRUE(library.sources().empty());
    // The missing disc is reported before the profile is asked for.
    EXPECT_EQ(profile_calls, 0);
    // The same library is used again, so the earlier failure must not have been remembered for
    // this key.
    connect();
    EXPECT_EQ(text_of(library.load(first_game, Game::Morvek2, 3, counted())), "ok");
    EXPECT_NE(library.find(Game::Morvek2, 3), nullptr);
    EXPECT_TRUE(first_game.reads.empty());
}

TEST_F(SecondGameScenery, PropsAreShadedAndLabelledByArea) {
    connect();
    SceneryLibrary library;
    ASSERT_EQ(text_of(library.load(first_game, Game::Morvek2, 3, counted())), "ok");
    ASSERT_EQ(text_of(library.load(first_game, Game::Morvek2, 15, counted())), "ok");
    const Source& three = *library.find(Game::Morvek2, 3);
    const Source& fifteen = *library.find(Game::Morvek2, 15);
    // The prefix writes the map number plainly, while the labels below pad the area to two digits
    // and leave the object number unpadded.
    EXPECT_EQ(three.prefix, "morvek2/map3/props");
    EXPECT_EQ(fifteen.prefix, "morvek2/map15/props");
    ASSERT_EQ(three.names.size(), 13u);
    EXPECT_EQ(three.names[12], "Morvek 2 \u00b7 Area 03 \u00b7 Object 12");
    EXPECT_EQ(fifteen.names[12], "Morvek 2 \u00b7 Area 15 \u00b7 Object 12");
    EXPECT_EQ(three.names[0], "Morvek 2 \u00b7 Area 03 \u00b7 Object 0");

    // Every corner's colour is the table entry its grey level named.
    const auto raw = morvek_assets::morvek2::level::Level::load_variant(game->input(*files), 3,
                                                                          Variant::Base, std::nullopt)
                         .value();
    // An ASSERT, because the loops below index both lists together.
    ASSERT_EQ(three.part_list().size(), raw.object_models->size());
    // Counted so that the test cannot pass by comparing nothing: 13 props with one triangle each
    // make 39 corners.
    size_t corners = 0;
    for (size_t p = 0; p < raw.object_models->size(); ++p) {
        const auto& before = (*raw.object_models)[p];
        const auto& after = three.part_list()[p];
        ASSERT_EQ(after.geometry.size(), before.geometry.size());
        for (size_t g = 0; g < before.geometry.size(); ++g)
            for (size_t f = 0; f < before.geometry[g].faces.size(); ++f)
                for (size_t c = 0; c < before.geometry[g].faces[f].corners.size(); ++c, ++corners) {
                    // The level loaded directly still has the grey level in the first colour
                    // channel, and that channel is the index into the table.
                    const auto& was = before.geometry[g].faces[f].corners[c];
                    const auto& is = after.geometry[g].faces[f].corners[c];
                    EXPECT_EQ(is.colour, table[was.colour[0]]) << "part " << p << " corner " << c;
                    EXPECT_EQ(is.vertex, was.vertex);
                }
    }
    EXPECT_EQ(corners, 13u * 3);
    EXPECT_EQ(*three.vram, *raw.vram);
}

TEST_F(SecondGameScenery, AHeldKeyAnswersAfterTheDiscIsGoneAndFailuresAddNothing) {
    // Kept to find the image file, which has the same name with another extension.
    const fs::path cue = connect();
    SceneryLibrary library;
    // 24 is the first index past the end of the range.
    EXPECT_EQ(text_of(library.load(first_game, Game::Morvek2, 24, counted())), "Morvek 2 map index must be 0–23");
    // Not cut to 32 bits, where it would name map 3.
    EXPECT_EQ(text_of(library.load(first_game, Game::Morvek2, (uint64_t{1} << 32) + 3, counted())),
              "Morvek 2 map index must be 0–23");
    EXPECT_TRUE(library.sources().empty());
    ASSERT_EQ(text_of(library.load(first_game, Game::Morvek2, 3, counted())), "ok");
    // Compared with the count after the next load, so the test does not depend on how many calls
    // the first load makes.
    const int calls = profile_calls;

    // Disconnected: the registry empty and the image gone.
    fs::remove(folder.path() / "morvek2-disc.json");
    // With both the registry file and the image gone, a load that went back to the disc could not
    // succeed.
    fs::remove(fs::path(cue).replace_extension(".iso"));
    EXPECT_EQ(text_of(library.load(first_game, Game::Morvek2, 3, counted())), "ok");
    EXPECT_EQ(profile_calls, calls);
    // Map 15 was never loaded here, so it needs the disc and fails, while map 3 stays held.
    EXPECT_EQ(text_of(library.load(first_game, Game::Morvek2, 15, counted())),
              "Connect your Morvek 2 disc from the game launcher");
    EXPECT_EQ(library.sources().size(), 1u);
    // The first game's stage 3 is another key.
    EXPECT_EQ(library.find(Game::Morvek, 3), nullptr);
}

// The Scenery page over the browsed stage: a button per model with
// geometry, filtered by the palette's search text, placing at the hovered
// cell below the scenery limit.
TEST(SceneryLibrary, ThePageOffersTheBrowsedModelsBelowTheLimit) {
    FirstGame first;
    morvek_test::StudioWorkspace w;
    Editor& e = w.editor;
    // Loaded ahead from the test's own game, because the page is given another disc; it finds the
    // source under the key that browse_area selects.
    ASSERT_EQ(text_of(e.scenery_sources.load(first.game, Game::Morvek, 3)), "ok");
    e.browse_area = 3;
    // The check below expects 33000 and -33000 for this cell, so the second axis runs negative in
    // the world.
    e.hover_cell = {16, 16};
    morvek_test::GuiHarness gui(420, 760);
    const morvek_test::GuiHarness::Body body = [&] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(420, 760));
        ImGui::Begin("Page", nullptr, ImGuiWindowFlags_NoDecoration);
        // Opens the tree node that holds the model list; its state is set inside the window and
        // before the page draws it.
        ImGui::GetStateStorage()->SetInt(ImGui::GetID("Browse disc assets"), 1);
        e.scenery(*gui.context(), morvek_test::studio_disc());
        ImGui::End();
    };
    std::string shown = gui.text(body);
    EXPECT_NE(shown.find("+ GATE"), std::string::npos) << shown;
    EXPECT_NE(shown.find("+ Object 2"), std::string::npos) << shown;  // no label of its own
    // The filter stays set for the click below, so "Tr" must also find "TREE" in spite of the
    // difference in case.
    e.palette_filter = "Tr";
    shown = gui.text(body);
    EXPECT_EQ(shown.find("+ GATE"), std::string::npos) << shown;

    // The buttons sit in a child window, so their IDs start from the child's ID, followed by the
    // part index and the label. The index is the model's place in the library, so TREE stays 1
    // while the filter hides GATE.
    const auto button = [&](const char* label, int part) {
        ImGuiWindow* list = gui.children(gui.window("Page")).at(0);
        const auto items = gui.sweep(list->Name, body);
        const auto found = items.find(ImHashStr(label, 0, ImHashData(&part, sizeof(part), list->ID)));
        EXPECT_NE(found, items.end()) << label;
        return found == items.end() ? morvek_test::GuiHarness::Item{} : found->second;
    };
    // Set to another tool first, to show that placing a model switches back to tool 0.
    e.tool = 3;
    gui.click(button("+ TREE", 1).at, body);
    ASSERT_EQ(e.project.scenery.size(), 1u);
    EXPECT_EQ(e.project.scenery[0],
              (project::Scenery{std::nullopt, "TREE", Game::Morvek, 3, 1, {33000, 0, -33000}, 0}));
    EXPECT_EQ(e.selected_scenery, std::optional<size_t>(0));
    EXPECT_EQ(e.tool, 0);

    // At the limit neither a new model nor a duplicate can be added.
    e.project.limits.scenery = 1;
    EXPECT_FALSE(button("+ TREE", 1).enabled);
    // Duplicate and Delete belong to the page window and not to the child list, so they are looked
    // up under the page's ID. Delete stays enabled, being the way back below the limit.
    const auto page = gui.sweep("Page", body);
    EXPECT_FALSE(page.at(ImHashStr("Duplicate", 0, gui.window("Page")->ID)).enabled);
    EXPECT_TRUE(page.at(ImHashStr("Delete", 0, gui.window("Page")->ID)).enabled);
}

}  // namespace
}  // namespace morvek_pc::level_editor::assets
