// Selection texts made into drawn bodies: the mission's models, the library's
// bodies and the model folder's, with their keys, textures and hierarchy;
// the body choices and the exported body templates.
#include "pc/visuals/appearance/appearance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/game/game.h"
#include "pc/frontend/draw.h"
#include "pc/settings/graphics.h"
#include "pc/visuals/appearance/choices.h"
#include "pc/visuals/appearance/library.h"
#include "pc/settings_window/picker/preview.h"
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

// The folder written and read as a pack; a failure fails the test.
pack::Pack read_back(const morvek_test::PackFolder& folder) {
    folder.write();
    auto loaded = pack::Pack::load(folder.root());
    EXPECT_TRUE(loaded.ok()) << loaded.error();
    return loaded.ok() ? std::move(*loaded) : pack::Pack{};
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
        value = read_back(folder);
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
            const auto built = app::Appearance::build(game.assets, c.selection, custom ? none : folder.value,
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
            if (!custom) { EXPECT_EQ(a.parts, hero_parts(game)); }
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

    const auto chosen = app::Appearance::build(game.assets, "disc:40", none, none, off, &library);
    ASSERT_TRUE(chosen.ok()) << chosen.error();
    ASSERT_TRUE(*chosen);
    EXPECT_EQ((*chosen)->parts, ninja->parts);
    ASSERT_FALSE((*chosen)->meshes.materials.empty());
    for (const auto& m : (*chosen)->meshes.materials) EXPECT_FALSE(m.region);

    // Without the library the mission's own model 40, drawn from the
    // mission's image.
    const auto own = app::Appearance::build(game.assets, "disc:40", none, none, off, nullptr);
    ASSERT_TRUE(own.ok()) << own.error();
    ASSERT_TRUE(*own);
    EXPECT_EQ((*own)->parts, hero_parts(game));
    EXPECT_TRUE(std::ranges::any_of((*own)->meshes.materials, [](const auto& m) { return m.region.has_value(); }));

    // An alias and a key the mission does not hold.
    const auto resource = app::Appearance::build(game.assets, "resource:HUMAN/STATUE.MAD", none, none, off, &library);
    ASSERT_TRUE(resource.ok()) << resource.error();
    EXPECT_TRUE(*resource);
    const auto unknown = app::Appearance::build(game.assets, "resource:HUMAN/NONE.MAD", none, none, off, &library);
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

// --- the picker's previews ---------------------------------------------------

namespace picker_preview_test {

namespace app = morvek_pc::visuals::appearance;
namespace pack = morvek_pc::visuals::pack;
namespace picker = morvek_pc::visuals::appearance::picker;
namespace draw = morvek_pc::frontend::draw;
using morvek_core::game::Game;

// A model folder whose body "b" has fifteen parts at the origin, the first
// drawn from `obj` (its faces of material "plain", untextured; none when
// empty), the others without a mesh.
struct OneBody {
    explicit OneBody(const std::string& obj) {
        morvek_test::PackFolder folder(dir.path() / "pack");
        if (!obj.empty()) folder.text("part.obj", obj);
        folder.manifest["materials"] = {{"plain", nlohmann::json::object()}};
        nlohmann::json parts = nlohmann::json::array();
        for (int i = 0; i < 15; ++i) {
            nlohmann::json part = {{"file", nullptr}, {"position", {0, 0, 0}}};
            if (i == 0 && !obj.empty()) part["file"] = "part.obj";
            if (i) part["parent"] = i - 1;
            parts.push_back(part);
        }
        folder.manifest["player_models"] = {{"b", {{"name", "B"}, {"parts", parts}}}};
        value = appearance_build_test::read_back(folder);
    }
    morvek_test::TempDir dir;
    pack::Pack value;
};

// The kit's game whose player has no idle registration (so a folder body
// stands still), or whose idle clip lasts `duration`.
Game still_game() {
    Game game = morvek_test::MissionKit::shared();
    const size_t definition = game.roster.get(game.player)->definition;
    std::erase_if(game.assets.characters.edit().at(definition).motions, [](const auto& r) { return r.action == 0; });
    return game;
}

draw::Frame painted(picker::Preview& preview, double time, std::array<float, 4> rect = {0, 0, 100, 150}) {
    auto canvas = draw::Frame::create({320, 240}, nullptr);
    preview.paint(rect, canvas, time);
    return canvas;
}

const std::string kTwoTriangles =
    // The far triangle (z 100) is listed second, the near one first; red
    // and blue vertex colours tell them apart.
    "v -50 -50 -100 1 0 0\nv 50 -50 -100 1 0 0\nv 0 50 -100 1 0 0\n"
    "v -50 -50 100 0 0 1\nv 50 -50 100 0 0 1\nv 0 50 100 0 0 1\n"
    "usemtl plain\nf 1 2 3\nf 4 5 6\n";

TEST(PickerPreview, BuildFailuresGiveTheirMessages) {
    const Game game = still_game();
    const OneBody empty("");
    const OneBody body(kTwoTriangles);
    struct Case {
        std::string key;
        std::optional<std::string> original;
        const pack::Pack* folder;
        std::string message;
    };
    const Case cases[] = {
        {"pack:b", std::nullopt, &empty.value, "No visible geometry"},
        // The Original card with an original key that names no body.
        {"", std::string(), &body.value, "Model unavailable"},
        // The builder's own message.
        {"disc:-1", std::nullopt, &body.value, "Body is unavailable in this mission; choose Original or a model folder"},
        {"pack:nobody", std::nullopt, &body.value, "Selected body is missing from the model folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const auto built = picker::Preview::create(c.key, game, *c.folder, nullptr, c.original);
        ASSERT_FALSE(built.ok());
        EXPECT_EQ(built.error(), c.message);
    }
    // The Original card without an original key: the player's own model.
    const auto own = picker::Preview::create("", game, body.value, nullptr, std::nullopt);
    ASSERT_TRUE(own.ok()) << own.error();
    const auto same = picker::Preview::create(
        "disc:" + std::to_string(game.roster.get(game.player)->drawn_mesh_kind), game, body.value, nullptr,
        std::nullopt);
    ASSERT_TRUE(same.ok()) << same.error();
    EXPECT_EQ(own->radius(), same->radius());
    EXPECT_EQ(own->centre(), same->centre());
}

TEST(PickerPreview, BoundsGiveTheCentreAndRadiusAndTinyModelsKeepTheLeastRadius) {
    const Game game = still_game();
    struct Case {
        const char* name;
        std::string obj;
        std::array<float, 3> centre;
        float radius;
    };
    const Case cases[] = {
        {"two triangles", kTwoTriangles, {0, 0, 0}, 0.62f * std::sqrt(100.0f * 100 + 100 * 100 + 200 * 200)},
        {"one off the origin", "v 10 20 30\nv 14 20 30\nv 10 23 30\nusemtl plain\nf 1 2 3\n", {12, 21.5f, 30},
         0.62f * 5.0f},
        {"a diagonal of 0.5", "v 0 0 0\nv 0.3 0 0\nv 0.3 0.4 0\nusemtl plain\nf 1 2 3\n", {0.15f, 0.2f, 0}, 0.62f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const OneBody body(c.obj);
        const auto preview = picker::Preview::create("pack:b", game, body.value, nullptr, std::nullopt);
        ASSERT_TRUE(preview.ok()) << preview.error();
        for (size_t a = 0; a < 3; ++a) EXPECT_NEAR(preview->centre()[a], c.centre[a], 1e-3) << a;
        EXPECT_NEAR(preview->radius(), c.radius, 1e-3);
        EXPECT_FALSE(preview->animated());
    }
}

// Largest depth key first, so the near triangle is painted last; equal keys
// keep their visiting order; the light shades between 0.7 and 1.0; untextured
// faces take the white texture with their vertex colours.
TEST(PickerPreview, TrianglesArePaintedBackToFrontShadedByTheLight) {
    const Game game = still_game();
    const auto& L = picker::kLight;
    const std::string lit = std::to_string(L[0]) + " " + std::to_string(L[1]) + " " + std::to_string(L[2]);
    const std::string unlit = std::to_string(-L[0]) + " " + std::to_string(-L[1]) + " " + std::to_string(-L[2]);
    const OneBody body(kTwoTriangles +
                       // Two more at one place (equal keys): green first, then
                       // white, facing the light and away from it.
                       "v -50 -50 0 0 1 0\nv 50 -50 0 0 1 0\nv 0 50 0 0 1 0\n"
                       "v -50 -50 0 1 1 1\nv 50 -50 0 1 1 1\nv 0 50 0 1 1 1\n"
                       "vn " + lit + "\nvn " + unlit + "\n"
                       "f 7//1 8//1 9//1\nf 10//2 11//2 12//2\n");
    auto preview = picker::Preview::create("pack:b", game, body.value, nullptr, std::nullopt);
    ASSERT_TRUE(preview.ok()) << preview.error();
    const draw::Frame canvas = painted(*preview, 0.0);
    ASSERT_EQ(canvas.vertices.size(), 12u);
    // The dominant channel of each painted triangle, in painting order.
    std::vector<std::string> order;
    for (size_t t = 0; t < 4; ++t) {
        const auto& c = canvas.vertices[3 * t].color;
        order.push_back(c[0] > 0 && c[1] > 0 && c[2] > 0 ? "white" : c[0] > 0 ? "red" : c[1] > 0 ? "green" : "blue");
    }
    EXPECT_EQ(order, (std::vector<std::string>{"blue", "green", "white", "red"}));
    // Facing the light: full colour; facing away: 0.7 of it.
    EXPECT_NEAR(canvas.vertices[3].color[1], 1.0f, 1e-4);
    for (size_t c = 0; c < 3; ++c) EXPECT_NEAR(canvas.vertices[6].color[c], 0.7f, 1e-4);
    // Every triangle on the white texture.
    ASSERT_FALSE(canvas.batches.empty());
    ASSERT_EQ(canvas.images.size(), 1u);
    EXPECT_EQ(canvas.images.begin()->first, picker::kWhiteTexture);
    const auto& white = *canvas.images.begin()->second;
    EXPECT_EQ(white.width, 1u);
    EXPECT_EQ(white.pixels, (std::vector<uint8_t>{255, 255, 255, 255}));
}

TEST(PickerPreview, TheIdleClipLoopsAtThirtyFramesASecond) {
    struct Case {
        double time;
        int16_t duration;
        int16_t frame;
    };
    const Case cases[] = {
        {0.0, 10, 0},
        {1.0, 10, 30 % 11},
        {1.0 / 30 * 11, 10, 0},
        {std::nan(""), 10, 0},
        {1e300, 10, int16_t(std::numeric_limits<int64_t>::max() % 11)},
        {5.0, 0, 0},
        // No frames to loop: frame 0.
        {5.0, -1, 0},
        {5.0, -32768, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(picker::preview_frame(c.time, c.duration), c.frame) << c.time << " " << c.duration;

    // A folder body moves on the player's idle clip and repeats after the
    // clip's length; without an idle the picture stays.
    const OneBody body(kTwoTriangles);
    Game moving = morvek_test::MissionKit::shared();
    auto preview = picker::Preview::create("pack:b", moving, body.value, nullptr, std::nullopt);
    ASSERT_TRUE(preview.ok()) << preview.error();
    ASSERT_TRUE(preview->animated()) << "the kit player's idle clip";
    const size_t definition = moving.roster.get(moving.player)->definition;
    const auto& registrations = moving.assets.characters.edit().at(definition).motions;
    const auto idle = std::find_if(registrations.begin(), registrations.end(), [](const auto& r) { return r.action == 0; });
    ASSERT_NE(idle, registrations.end());
    const auto& clips = moving.assets.clips();
    const auto clip = std::find_if(clips.begin(), clips.end(), [&](const auto& c) { return c.id == idle->clip; });
    ASSERT_NE(clip, clips.end());
    ASSERT_GT(clip->duration, 2);
    const double period = (clip->duration + 1) / 30.0;
    const auto start = painted(*preview, 0.0).vertices;
    EXPECT_NE(painted(*preview, 2 / 30.0).vertices, start);
    EXPECT_EQ(painted(*preview, period).vertices, start);

    const Game still = still_game();
    auto standing = picker::Preview::create("pack:b", still, body.value, nullptr, std::nullopt);
    ASSERT_TRUE(standing.ok()) << standing.error();
    EXPECT_FALSE(standing->animated());
    EXPECT_EQ(painted(*standing, 2 / 30.0).vertices, painted(*standing, 0.0).vertices);
}

// A clip of duration −1 would loop over zero frames and has no frame to
// sample: the body stands in the pose as made, as without an idle clip.
TEST(PickerPreview, AClipWithoutFramesLeavesTheBodyStill) {
    Game game = morvek_test::MissionKit::shared();
    const size_t definition = game.roster.get(game.player)->definition;
    const auto& registrations = game.assets.characters.edit().at(definition).motions;
    const auto idle = std::find_if(registrations.begin(), registrations.end(), [](const auto& r) { return r.action == 0; });
    ASSERT_NE(idle, registrations.end());
    auto clips = std::make_shared<morvek_assets::stage::Clips>(game.assets.clips());
    for (auto& clip : *clips)
        if (clip.id == idle->clip) clip.duration = -1;
    game.assets.motions = clips;
    const OneBody body(kTwoTriangles);
    auto preview = picker::Preview::create("pack:b", game, body.value, nullptr, std::nullopt);
    ASSERT_TRUE(preview.ok()) << preview.error();
    EXPECT_FALSE(preview->animated());
    const auto first = painted(*preview, 0.0).vertices;
    for (const double time : {1.0, 7.5, 1e9}) EXPECT_EQ(painted(*preview, time).vertices, first) << time;
    const Game still = still_game();
    auto standing = picker::Preview::create("pack:b", still, body.value, nullptr, std::nullopt);
    ASSERT_TRUE(standing.ok()) << standing.error();
    EXPECT_EQ(painted(*standing, 0.0).vertices, first);
}

// A library body takes its own idle clip, or none; the library is not asked
// for the Original card without an original key.
TEST(PickerPreview, LibraryBodiesTakeTheirOwnIdle) {
    const auto& library = appearance_build_test::LibraryKit::get().library;
    const Game game = still_game();
    const pack::Pack none;
    size_t animated = 0, still = 0;
    for (const auto& body : library.bodies) {
        SCOPED_TRACE(body.key);
        auto preview = picker::Preview::create(body.key, game, none, &library, std::nullopt);
        if (!preview.ok()) continue;
        const bool idle = body.idle && *body.idle < body.motions->size();
        EXPECT_EQ(preview->animated(), idle);
        (idle ? animated : still) += 1;
    }
    EXPECT_GT(animated, 0u);
    EXPECT_GT(still, 0u);
}

}  // namespace picker_preview_test
