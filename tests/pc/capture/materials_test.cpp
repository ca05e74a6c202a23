// `preview-materials`: the ray tests on hand-made triangles, the candidate
// choice and images over a small planted scenery, and the built program on
// the kit disc.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <filesystem>
#include <set>

#include <nlohmann/json.hpp>

#include "core/game/game.h"
#include "pc/capture/materials.h"
#include "pc/render_mesh/vertex.h"
#include "pc/visuals/catalog.h"
#include "pc/visuals/mesh/characters.h"
#include "tests/support/env.h"
#include "tests/support/files.h"
#include "tests/support/gpu_device.h"
#include "tests/support/kit_program.h"
#include "tests/support/mission_kit.h"
#include "tests/support/model_files.h"
#include "tests/support/png_reader.h"
#include "tests/support/test_paths.h"
#include "tests/support/texture_files.h"

namespace morvek_pc::capture::materials {
namespace {

using nlohmann::json;
using render_mesh::Vertex;

// 15-bit pictures on the page at x 960, y 256.
constexpr uint16_t kPage = 15 | 0x10 | 2 << 7;

Vertex corner(glm::vec3 p, float u = 0, float v = 0, bool textured = false) {
    Vertex out;
    out.position = {p.x, p.y, p.z};
    out.uv = {u, v};
    if (textured) {
        out.flags = render_mesh::TEXTURED;
        out.page = kPage;
    }
    return out;
}

// A 10 × 10 triangle in the plane z = 10, texel (u, v) = (x, y).
std::array<Vertex, 3> wall(bool textured, float z = 10) {
    return {corner({0, 0, z}, 0, 0, textured), corner({10, 0, z}, 10, 0, textured),
            corner({0, 10, z}, 0, 10, textured)};
}

TEST(MaterialRays, HitsAndMisses) {
    const std::vector<uint16_t> none;
    // Texels of the page: only (1, 1) opaque.
    std::vector<uint16_t> texels(1024 * 512, 0);
    texels[(256 + 1) * 1024 + 960 + 1] = 0x7FFF;
    const glm::vec3 ahead(0, 0, 1);
    const struct {
        const char* name;
        std::array<Vertex, 3> triangle;
        glm::vec3 origin, direction;
        bool hit;
        float t;
    } cases[] = {
        {"untextured", wall(false), {1, 1, 0}, ahead, true, 10},
        {"oblique", wall(false), {1, 1, 0}, glm::normalize(glm::vec3(1, 1, 10)), true, std::sqrt(102.0f)},
        {"outside the edges", wall(false), {9, 9, 0}, ahead, false, 0},
        {"parallel", wall(false), {1, 1, 0}, {1, 0, 0}, false, 0},
        {"behind the origin", wall(false), {1, 1, 20}, ahead, false, 0},
        {"at the far limit", wall(false, 250'000), {1, 1, 0}, ahead, false, 0},
        {"just inside it", wall(false, 249'000), {1, 1, 0}, ahead, true, 249'000},
        {"an opaque texel", wall(true), {1.5f, 1.5f, 0}, ahead, true, 10},
        {"a transparent texel", wall(true), {2.5f, 1.5f, 0}, ahead, false, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [hit_, t] = hit(texels, c.triangle, c.origin, c.direction);
        EXPECT_EQ(hit_, c.hit);
        if (c.hit) { EXPECT_NEAR(t, c.t, 1e-3f); }
    }
    // A texture sampled past a short texel list reads as transparent.
    EXPECT_FALSE(hit(none, wall(true), {1.5f, 1.5f, 0}, ahead).first);
}

TEST(MaterialRays, VisibilityAndCameraPosition) {
    const std::vector<uint16_t> texels(1024 * 512, 0);
    const auto blocker = wall(false);
    const std::vector<Vertex> list(blocker.begin(), blocker.end());
    // The wall at 10 blocks a segment to 30 but not one ending within 10
    // units behind it; an empty list blocks nothing.
    EXPECT_FALSE(visible(texels, list, {1, 1, 0}, {1, 1, 30}));
    EXPECT_TRUE(visible(texels, list, {1, 1, 0}, {1, 1, 19}));
    EXPECT_FALSE(visible(texels, list, {1, 1, 0}, {1, 1, 20.5f}));
    EXPECT_TRUE(visible(texels, {}, {1, 1, 0}, {1, 1, 30}));
    EXPECT_TRUE(visible(texels, std::span(list).first(2), {1, 1, 0}, {1, 1, 30}));
    // A transparent textured wall lets the segment through.
    const auto cut = wall(true);
    EXPECT_TRUE(visible(texels, std::vector<Vertex>(cut.begin(), cut.end()), {1, 1, 0}, {1, 1, 30}));

    // From (1, 1, -100) towards +z by 200: the ray starts 20 along, meets
    // the wall 90 further, and the camera stops at 0.9 × 90 = 81.
    const glm::vec3 pulled = camera_position(texels, list, {1, 1, -100}, {0, 0, 200});
    EXPECT_NEAR(pulled.z, -19.0f, 1e-3f);
    EXPECT_FLOAT_EQ(pulled.x, 1.0f);
    // Nothing in the way, or the wall closer than the start: the offset.
    EXPECT_EQ(camera_position(texels, {}, {1, 1, -100}, {0, 0, 200}), glm::vec3(1, 1, 100));
    EXPECT_NEAR(camera_position(texels, list, {1, 1, -5}, {0, 0, 200}).z, 195.0f, 1e-3f);
    // A wall beyond the wanted distance does not pull it in.
    EXPECT_NEAR(camera_position(texels, list, {1, 1, -100}, {0, 0, 50}).z, -50.0f, 1e-3f);
}

// The kit mission with its map replaced by a planted scenery on the page
// kPage: a floor triangle facing up on F (8 × 8 at u 0), under a roof quad
// 1000 above it (`roof` units) on R (8 × 8 at u 8), all transparent but
// texel (8, 0) when `cut`, and a semi-transparent window on G (4 × 4 at u
// 16) facing +x; no other scenery.
struct Planted {
    morvek_core::game::Game game;
    std::string floor, roof, window;
};

std::string identity(const morvek_assets::texture::Vram& vram, std::array<uint16_t, 4> bounds) {
    const auto region = visuals::catalog::Region::find(vram, kPage, 0, bounds);
    return visuals::catalog::image_id({region.width, region.height}, region.original_pixels(vram));
}

Planted planted(bool cut, int16_t roof_height = 1000) {
    using morvek_assets::model::Face;
    using morvek_test::TimBlock;
    Planted out{morvek_test::MissionKit::shared(), {}, {}, {}};
    auto& assets = out.game.assets;
    const auto upload = [&](uint16_t x, uint16_t size, uint16_t fill, std::vector<uint16_t> words = {}) {
        TimBlock block{.x = x, .y = 256, .width = size, .height = size};
        block.words = words.empty() ? morvek_test::block_words(TimBlock{.width = size, .height = size, .fill = fill})
                                    : words;
        EXPECT_TRUE(assets.vram.upload_tim(morvek_test::tim(2, {block})).ok());
    };
    upload(960, 8, 0x1000);
    std::vector<uint16_t> roof(64, 0);
    roof[0] = 0x7FFF;
    if (cut)
        upload(968, 8, 0, roof);
    else
        upload(968, 8, 0x2000);
    upload(976, 4, 0x3000);
    out.floor = identity(assets.vram, {0, 0, 7, 7});
    out.roof = identity(assets.vram, {8, 0, 15, 7});
    out.window = identity(assets.vram, {16, 0, 19, 3});

    const auto face = [](std::vector<uint16_t> corners, std::vector<std::array<uint8_t, 2>> uv) {
        Face f = morvek_test::polygon_face(uint8_t(1 | (corners.size() == 4 ? 2 : 0) | 4), corners);
        f.texture = morvek_assets::model::Texture{kPage, 0};
        for (size_t i = 0; i < f.corners.size(); ++i) {
            f.corners[i].colour = {128, 128, 128};
            f.corners[i].uv = uv[i];
        }
        return f;
    };
    morvek_assets::model::Geometry g;
    const auto h = int16_t(-roof_height);
    g.vertices = {{0, 0, 0},       {0, 0, 1000},   {1000, 0, 0},  {-2000, h, -2000}, {3000, h, -2000},
                  {-2000, h, 3000}, {3000, h, 3000}, {5000, 0, 0}, {5000, -500, 0},   {5000, 0, 500}};
    g.faces.push_back(face({0, 1, 2}, {{0, 0}, {0, 7}, {7, 0}}));
    g.faces.push_back(face({3, 4, 5, 6}, {{8, 0}, {15, 0}, {8, 7}, {15, 7}}));
    Face window = face({7, 8, 9}, {{16, 0}, {16, 3}, {19, 0}});
    window.translucent = true;
    g.faces.push_back(window);
    morvek_assets::stage::Parts map(1);
    map[0].geometry = {g};
    assets.map = std::make_shared<const morvek_assets::stage::Parts>(std::move(map));
    assets.placements.edit().clear();
    return out;
}

TEST(PreviewMaterials, CandidatesOfThePlantedScenery) {
    const Planted world = planted(true);
    const Scenery geometry = scenery(world.game);
    // The floor and the roof's two triangles; the window a batch of its own.
    EXPECT_EQ(geometry.stage.size(), 9u);
    ASSERT_EQ(geometry.batches.size(), 1u);
    EXPECT_EQ(geometry.batches[0].first, 1);
    for (const Vertex& v : geometry.batches[0].second) EXPECT_TRUE(v.flags & render_mesh::SCENERY);
    const auto triangles = geometry.triangles();
    ASSERT_EQ(triangles.size(), 12u);
    // Only scenery: the actors standing in the mission never block a ray.
    ASSERT_FALSE(render_mesh::characters(world.game, nullptr).empty());
    for (const Vertex& v : triangles) EXPECT_TRUE(v.flags & render_mesh::SCENERY);
    const std::vector<std::string> wanted = {world.window, world.floor, world.floor};
    const auto found = candidates(world.game, triangles, wanted);
    ASSERT_EQ(found.size(), 2u);
    ASSERT_EQ(found.at(world.floor).size(), 1u);
    const Candidate& floor = found.at(world.floor)[0];
    EXPECT_NEAR(floor.normal.y, -1.0f, 1e-6f);  // up
    EXPECT_NEAR(floor.centre.x, 1000.0f / 3, 1e-3f);
    const auto& player = world.game.player_actor().position;
    const glm::vec3 away = floor.centre - glm::vec3(player.x, player.y, player.z);
    EXPECT_FLOAT_EQ(floor.distance, glm::dot(away, away));
    EXPECT_NEAR(found.at(world.window)[0].normal.x, 1.0f, 1e-6f);
}

std::map<std::string, std::vector<json>> by_texture(const json& views) {
    std::map<std::string, std::vector<json>> out;
    for (const json& entry : views) out[entry["texture"]].push_back(entry);
    return out;
}

float length_between(const json& a, const json& b) {
    float sum = 0;
    for (size_t i = 0; i < 3; ++i) sum += (a[i].get<float>() - b[i].get<float>()) * (a[i].get<float>() - b[i].get<float>());
    return std::sqrt(sum);
}

class GlPreviewMaterials : public morvek_test::GlTest {};

// Identities once each in byte order with their four views; the cut-out
// roof lets the front view stand 2800 above the floor, a solid one pulls it
// in to 0.9 of its distance; the window's texture is found and drawn.
TEST_F(GlPreviewMaterials, ViewsOfThePlantedScenery) {
    const morvek_test::ScopedEnv env({{"MORVEK_SETTINGS", std::nullopt}, {"MORVEK_ASSET_PACK", std::nullopt}});
    const morvek_test::TempDir dir;
    for (const bool cut : {true, false}) {
        SCOPED_TRACE(cut);
        const Planted world = planted(cut);
        const auto out = dir / (cut ? "cut" : "solid");
        testing::internal::CaptureStderr();
        const auto drawn = render(world.game, out, std::vector<std::string>{world.window, world.floor, world.window}, 0);
        testing::internal::GetCapturedStderr();
        ASSERT_TRUE(drawn) << drawn.error();
        const json views = json::parse(morvek_test::read_text(out / "views.json"));
        ASSERT_EQ(views.size(), 8u);
        const auto first = std::min(world.floor, world.window), second = std::max(world.floor, world.window);
        std::set<std::string> files = {"views.json"};
        const char* names[] = {"front", "angle", "wide", "context"};
        for (size_t k = 0; k < 8; ++k) {
            EXPECT_EQ(views[k]["texture"], k < 4 ? first : second);
            EXPECT_EQ(views[k]["view"], names[k % 4]);
            EXPECT_EQ(views[k]["tick"], 0);
            for (const char* source : {"original", "pack"})
                files.insert(views[k]["texture"].get<std::string>() + "-" + names[k % 4] + "-" + source + ".png");
        }
        std::set<std::string> written;
        for (const auto& e : std::filesystem::directory_iterator(out)) written.insert(e.path().filename().string());
        EXPECT_EQ(written, files);

        const auto entries = by_texture(views);
        const json& front = entries.at(world.floor)[0];
        EXPECT_NEAR(front["target"][0].get<float>(), 1000.0f / 3, 1e-2f);
        EXPECT_NEAR(front["target"][1].get<float>(), 0.0f, 1e-3f);
        if (cut) {
            EXPECT_NEAR(length_between(front["eye"], front["target"]), 2800.0f, 0.1f);
            EXPECT_NEAR(front["eye"][1].get<float>(), -2800.0f, 0.1f);
        } else {
            // From 20 above the floor the roof is 980 away: 882.
            EXPECT_NEAR(front["eye"][1].get<float>(), -882.0f, 0.1f);
        }
        EXPECT_EQ(front["unobstructed"], true);
        EXPECT_NEAR(length_between(entries.at(world.window)[0]["eye"], entries.at(world.window)[0]["target"]), 2800.0f,
                    0.1f);
        std::filesystem::copy_file(out / (world.window + "-front-original.png"),
                                   morvek_test::output_dir() /
                                       (std::string("tools-preview-materials-window-") + (cut ? "cut" : "solid") + ".png"),
                                   std::filesystem::copy_options::overwrite_existing);
        std::filesystem::copy_file(out / (world.floor + "-front-original.png"),
                                   morvek_test::output_dir() /
                                       (std::string("tools-preview-materials-floor-") + (cut ? "cut" : "solid") + ".png"),
                                   std::filesystem::copy_options::overwrite_existing);
        const auto floor = morvek_test::read_png(out / (world.floor + "-front-original.png"));
        ASSERT_TRUE(floor);
        // The floor's texture (fill 0x1000: dark blue-green) lies at the centre.
        EXPECT_NE(floor->rgba[(360 * 1280 + 640) * 4 + 2], 0);
    }
}

TEST_F(GlPreviewMaterials, Refusals) {
    const morvek_test::ScopedEnv env({{"MORVEK_SETTINGS", std::nullopt}, {"MORVEK_ASSET_PACK", std::nullopt}});
    const Planted world = planted(false, 30);
    const morvek_test::TempDir dir;
    std::string upper = world.floor;
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    ASSERT_NE(upper, world.floor);
    const std::string identities = "Supply comma-separated texture identities from export-assets";
    const struct {
        const char* name;
        std::vector<std::string> items;
        std::string error;
    } cases[] = {
        {"no item", {}, identities},
        {"a trailing comma", {world.floor, ""}, identities},
        {"31 digits", {world.floor.substr(1)}, identities},
        {"not hexadecimal", {std::string(31, '0') + "g"}, identities},
        {"upper-case digits", {upper}, "Texture " + upper + " is not used by this mission's scenery"},
        {"a picture not on the scenery", {std::string(32, '0')},
         "Texture 00000000000000000000000000000000 is not used by this mission's scenery"},
        // The roof 30 above the floor: the pulled-in camera stays within 40.
        {"no unobstructed view", {world.floor}, "No unobstructed view of " + world.floor},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(render(world.game, dir / c.name, c.items, 0).error(), c.error);
    }
    // The checks before the folder leave it untouched; the last one
    // created it.
    EXPECT_FALSE(std::filesystem::exists(dir / "upper-case digits"));
}

// The sub-command of the built program on the kit disc.
TEST_F(GlPreviewMaterials, TheBuiltProgram) {
    // An identity of the kit mission's scenery.
    const auto& mission = morvek_test::MissionKit::shared(true);
    std::vector<std::string> all;
    for (const auto& [region, id] : visuals::catalog::regions(mission.assets)) all.push_back(id);
    const auto triangles = scenery(mission).triangles();
    const auto found = candidates(mission, triangles, all);
    ASSERT_FALSE(found.empty());
    const std::string texture = found.begin()->first;

    const morvek_test::TempDir dir;
    const morvek_test::KitProgram kit(dir.path());
    const auto run = [&](const std::vector<std::string>& args) { return kit.run(args); };
    const std::string cue = kit.cue();
    const auto out = dir / "out";
    const morvek_test::Refusal refusals[] = {
        {"too few words", {"preview-materials", cue, out.string()}, "Usage: morvek-pc"},
        {"not UTF-8", {"preview-materials", cue, out.string(), texture + ",\xFF"}, "Texture identities must be UTF-8\n"},
        {"a trailing comma", {"preview-materials", cue, out.string(), texture + ","},
         "Supply comma-separated texture identities from export-assets\n"},
        {"ticks", {"preview-materials", cue, out.string(), texture, "--ticks", "108001"}, "--ticks requires 0–108000\n"},
        {"a launch option", {"preview-materials", cue, out.string(), texture, "--mission", "99"}, ""},
    };
    morvek_test::expect_refusals(kit, refusals, out);
    // "--ticks 0" and no "--ticks" alike; a later pair replaces an earlier.
    const std::vector<std::vector<std::string>> runs = {
        {"preview-materials", cue, (dir / "a").string(), texture, "--mission", "3"},
        {"preview-materials", cue, (dir / "b").string(), texture, "--ticks", "+5", "--mission", "3", "--ticks", "0"},
    };
    for (const auto& args : runs) {
        const auto r = run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        const json views = json::parse(morvek_test::read_text(std::filesystem::path(args[2]) / "views.json"));
        ASSERT_EQ(views.size(), 4u);
        for (const json& entry : views) {
            EXPECT_EQ(entry["texture"], texture);
            EXPECT_EQ(entry["tick"], 0);
        }
        EXPECT_EQ(morvek_test::pictures_in(args[2]), 8u);
    }
    const auto later = run({"preview-materials", cue, (dir / "c").string(), texture, "--ticks", "2"});
    ASSERT_EQ(later.status, 0) << later.err;
    EXPECT_EQ(json::parse(morvek_test::read_text(dir / "c" / "views.json"))[0]["tick"], 2);
}

}  // namespace
}  // namespace morvek_pc::capture::materials
