// Selection texts made into drawn bodies: the mission's models, the library's
// bodies and the model folder's, with their keys, textures and hierarchy;
// the body choices and the exported body templates.
#include "pc/visuals/appearance/appearance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/game/game.h"
#include "pc/settings/graphics.h"
#include "pc/visuals/appearance/choices.h"
#include "pc/visuals/appearance/library.h"
#include "pc/visuals/pack/pack.h"
#include "tests/support/mission_kit.h"
#include "tests/support/pack_folder.h"
#include "tests/support/test_paths.h"

namespace appearance_build_test {

namespace app = morvek_pc::visuals::appearance;
namespace pack = morvek_pc::visuals::pack;
using morvek_assets::model::Part;
using morvek_core::game::Game;
using morvek_pc::settings::Graphics;

constexpr int16_t kOther = 0x10;
constexpr int16_t kChosen = 148;  // 0x94

const std::vector<Part>& hero_parts(const Game& game) {
    const auto& player = *game.roster.get(game.player);
    return game.assets.character_models().at(player.drawn_mesh_kind);
}

// The kit's game whose model table holds the hero's parts under `numbers`
// as well, with character rows `rows`.
Game game_with(std::initializer_list<int16_t> numbers, std::vector<morvek_assets::executable::Character> rows) {
    Game game = morvek_test::MissionKit::shared();
    auto table = std::make_shared<morvek_assets::stage::CharacterModels>(game.assets.character_models());
    const std::vector<Part> hero = hero_parts(game);
    for (const int16_t n : numbers) (*table)[n] = hero;
    game.assets.models = table;
    game.assets.characters = std::move(rows);
    return game;
}

morvek_assets::executable::Character row(int16_t kind, std::string name) {
    morvek_assets::executable::Character out;
    out.kind = kind;
    out.name = std::move(name);
    return out;
}

// A folder with a replacement model for every part of mission model 148
// and the player bodies "runner" (every part a mesh) and "walker".
struct Folder {
    explicit Folder(size_t hero_parts) {
        morvek_test::PackFolder folder(dir.path() / "pack");
        folder.text("m.obj", "v 0 0 0\nv 100 0 0\nv 0 100 0\nusemtl skin\nf 1 2 3\n");
        nlohmann::json models = nlohmann::json::object();
        for (size_t i = 0; i < hero_parts; ++i) models["actors/0094/" + std::to_string(i)] = "m.obj";
        nlohmann::json parts = nlohmann::json::array();
        for (int i = 0; i < 15; ++i) {
            nlohmann::json part = {{"file", "m.obj"}, {"position", {0, 10 * i, 0}}};
            if (i) part["parent"] = i - 1;
            parts.push_back(part);
        }
        folder.manifest["models"] = models;
        folder.manifest["materials"] = {{"skin", nlohmann::json::object()}};
        folder.manifest["player_models"] = {{"runner", {{"name", "Runner"}, {"parts", parts}}},
                                            {"walker", {{"name", "Walker"}, {"parts", parts}}}};
        folder.write();
        auto loaded = pack::Pack::load(folder.root());
        EXPECT_TRUE(loaded.ok()) << loaded.error();
        if (loaded.ok()) value = std::move(*loaded);
    }
    morvek_test::TempDir dir;
    pack::Pack value;
};

TEST(AppearanceBuild, EachSelectionTextGivesItsBodyOrMessage) {
    const Game game = game_with({kOther, kChosen}, {});
    const size_t n = hero_parts(game).size();
    ASSERT_EQ(n, 15u);
    const Folder folder(n);
    const pack::Pack none;
    struct Case {
        std::string selection;
        std::string message;  // empty: built
        size_t parts = 0;     // 0: no appearance
        size_t replaced = 0;  // sources drawn from the folder's models
    };
    const Case cases[] = {
        {"", "", 0, 0},
        {"disc:", "Invalid disc body"},
        {"disc:abc", "Invalid disc body"},
        {"disc:40000", "Invalid disc body"},
        {"disc:1x", "Invalid disc body"},
        {"disc:+", "Invalid disc body"},
        // Its keys are "actors/0094/0" to "/14": the folder replaces each.
        {"disc:+148", "", n, n},
        {"disc:148", "", n, n},
        // Model 0x10's keys are not the folder's.
        {"disc:16", "", n, 0},
        {"disc:-1", "Body is unavailable in this mission; choose Original or a model folder"},
        {"disc:-32768", "Body is unavailable in this mission; choose Original or a model folder"},
        {"Disc:1", "Unknown player model selection"},
        {"pack", "Unknown player model selection"},
        {"x", "Unknown player model selection"},
        {"pack:", "Selected body is missing from the model folder"},
        {"pack:nobody", "Selected body is missing from the model folder"},
        {"pack:runner", "", 15, 15},
    };
    for (const bool packs : {true, false}) {
        Graphics graphics;
        graphics.asset_pack = packs;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.selection + (packs ? " (packs on)" : " (packs off)"));
            // The mission's bodies read the artwork pack, the custom ones the
            // folder.
            const bool custom = c.selection.starts_with("pack:");
            const auto built = app::Appearance::build(game, c.selection, custom ? none : folder.value,
                                                      folder.value, graphics, nullptr);
            if (!c.message.empty()) {
                ASSERT_FALSE(built.ok());
                EXPECT_EQ(built.error(), c.message);
                continue;
            }
            ASSERT_TRUE(built.ok()) << built.error();
            if (!c.parts) {
                EXPECT_FALSE(*built);
                continue;
            }
            ASSERT_TRUE(*built);
            const app::Appearance& a = **built;
            EXPECT_EQ(a.parts.size(), c.parts);
            EXPECT_EQ(a.parents, app::parents(a.parts));
            // A custom body takes the folder's models whatever the switch.
            EXPECT_EQ(a.meshes.replaced, custom || packs ? c.replaced : 0u);
            if (!custom) EXPECT_EQ(a.parts, hero_parts(game));
        }
    }
}

TEST(AppearanceBuild, ACustomBodyIsTheFoldersRigParts) {
    const Game game = game_with({}, {});
    const Folder folder(0);
    const auto built = app::Appearance::custom("walker", folder.value, game.assets.vram, Graphics{});
    ASSERT_TRUE(built.ok()) << built.error();
    ASSERT_EQ(built->parts.size(), 15u);
    for (size_t i = 0; i < 15; ++i) {
        EXPECT_EQ(built->parts[i].number, int16_t(i));
        EXPECT_EQ(built->parts[i].parent, i ? int16_t(i - 1) : int16_t(-1));
        EXPECT_EQ(built->parts[i].offset, (morvek_assets::model::Short3{0, int16_t(10 * i), 0}));
        EXPECT_EQ(built->parents[i], i ? std::optional<size_t>(i - 1) : std::nullopt);
        // Every part has a mesh, found by its own geometry.
        EXPECT_TRUE(built->meshes.meshes.contains(morvek_pc::visuals::models::identity(built->parts[i].geometry)));
    }
    // An invalid body's own message.
    pack::Pack broken = folder.value;
    broken.player_models.at("walker").parts.pop_back();
    const auto refused = app::Appearance::custom("walker", broken, game.assets.vram, Graphics{});
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "A player body needs a name and fifteen rig parts");
}

TEST(AppearanceBuild, GivenPartsAreCheckedAndTheirParentsResolveToTheFirstNumber) {
    auto parts = [](std::vector<std::pair<int16_t, int16_t>> numbers_and_parents) {
        std::vector<Part> out;
        for (const auto& [number, parent] : numbers_and_parents) {
            Part p;
            p.number = number;
            p.parent = parent;
            out.push_back(p);
        }
        return out;
    };
    const auto missing = app::Appearance::from_parts({}, parts({{0, -1}, {1, 77}}));
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), "Missing model parent");
    const auto cyclic = app::Appearance::from_parts({}, parts({{0, 1}, {1, 0}}));
    ASSERT_FALSE(cyclic.ok());
    EXPECT_EQ(cyclic.error(), "Cyclic model hierarchy");
    const auto repeated = app::Appearance::from_parts({}, parts({{10, -1}, {11, 10}, {10, 11}, {12, 10}}));
    ASSERT_TRUE(repeated.ok()) << repeated.error();
    EXPECT_EQ(repeated->parents, (std::vector<std::optional<size_t>>{std::nullopt, 0, 1, 0}));
}

// The library variant's game and library, made once.
struct LibraryKit {
    LibraryKit() {
        morvek_test::MissionKit kit;
        kit.library = true;
        const auto disc = kit.dravel();
        auto assets = disc.open(disc.files());
        EXPECT_TRUE(assets.ok()) << assets.error();
        if (!assets.ok()) return;
        auto loaded = app::library::Library::load(*assets);
        EXPECT_TRUE(loaded.ok()) << loaded.error();
        if (loaded.ok()) library = std::move(*loaded);
    }
    static const LibraryKit& get() {
        static const LibraryKit kit;
        return kit;
    }
    app::library::Library library;
};

TEST(AppearanceBuild, ALibraryKeyWinsOverTheMissionsModelAndLetsGoOfItsImage) {
    const auto& library = LibraryKit::get().library;
    const app::library::Body* ninja = library.get("disc:40");
    ASSERT_NE(ninja, nullptr);
    // The mission holds a model 40 of its own: the hero's parts.
    const Game game = game_with({40}, {});
    ASSERT_NE(ninja->parts, hero_parts(game));
    Graphics off;
    off.asset_pack = false;
    const pack::Pack none;

    const auto chosen = app::Appearance::build(game, "disc:40", none, none, off, &library);
    ASSERT_TRUE(chosen.ok()) << chosen.error();
    ASSERT_TRUE(*chosen);
    EXPECT_EQ((*chosen)->parts, ninja->parts);
    ASSERT_FALSE((*chosen)->meshes.materials.empty());
    for (const auto& m : (*chosen)->meshes.materials) EXPECT_FALSE(m.region);

    // Without the library the mission's own model 40, drawn from the
    // mission's image.
    const auto own = app::Appearance::build(game, "disc:40", none, none, off, nullptr);
    ASSERT_TRUE(own.ok()) << own.error();
    ASSERT_TRUE(*own);
    EXPECT_EQ((*own)->parts, hero_parts(game));
    EXPECT_TRUE(std::ranges::any_of((*own)->meshes.materials, [](const auto& m) { return m.region.has_value(); }));

    // An alias and a key the mission does not hold.
    const auto resource = app::Appearance::build(game, "resource:HUMAN/STATUE.MAD", none, none, off, &library);
    ASSERT_TRUE(resource.ok()) << resource.error();
    EXPECT_TRUE(*resource);
    const auto unknown = app::Appearance::build(game, "resource:HUMAN/NONE.MAD", none, none, off, &library);
    ASSERT_FALSE(unknown.ok());
    EXPECT_EQ(unknown.error(), "Unknown player model selection");
}

TEST(AppearanceChoices, OriginalThenTheMissionsOrTheLibrarysBodiesThenTheFolders) {
    // Rows for 0x94 (twice: the first names it) and 0x10; model 0x20 has
    // none and is not offered.
    const Game game =
        game_with({kChosen, kOther, 0x20}, {row(kChosen, "Beta"), row(kOther, "Alpha"), row(kChosen, "Gamma")});
    const Folder folder(0);
    using Choices = std::vector<std::pair<std::string, std::string>>;
    const Choices mission = app::choices(game, folder.value, nullptr);
    EXPECT_EQ(mission, (Choices{{"", "Original (follow equipment/disguise)"},
                                {"disc:16", "Alpha (0010)"},
                                {"disc:148", "Beta (0094)"},
                                {"pack:runner", "Runner \u2014 folder"},
                                {"pack:walker", "Walker \u2014 folder"}}));

    const auto& library = LibraryKit::get().library;
    const Choices listed = app::choices(game, pack::Pack{}, &library);
    ASSERT_EQ(listed.size(), library.bodies.size() + 1);
    EXPECT_EQ(listed[0].second, "Original (follow equipment/disguise)");
    for (size_t i = 0; i < library.bodies.size(); ++i)
        EXPECT_EQ(listed[i + 1], (std::pair{library.bodies[i].key, library.bodies[i].label}));
}

TEST(AppearanceExport, FifteenPartModelsWithARowBecomeTemplates) {
    Game game = game_with({kChosen, kOther, 0x20}, {row(kChosen, "Beta"), row(0x20, "Short"), row(0x30, "Long")});
    // 0x20 of fourteen parts and 0x30 of sixteen are not exported; 0x10 has
    // no row.
    auto table = std::make_shared<morvek_assets::stage::CharacterModels>(game.assets.character_models());
    (*table)[0x20].pop_back();
    (*table)[0x30] = hero_parts(game);
    (*table)[0x30].push_back({});
    game.assets.models = table;
    const auto exported = app::exported(game);
    ASSERT_EQ(exported.size(), 1u);
    const auto& [key, body] = *exported.begin();
    EXPECT_EQ(key, "0094");
    EXPECT_EQ(body.name, "Beta");
    const auto& parts = hero_parts(game);
    EXPECT_EQ(body.parts, app::template_parts(parts, kChosen, app::parents(parts)));
    EXPECT_TRUE(body.validate().ok());
}

}  // namespace appearance_build_test
