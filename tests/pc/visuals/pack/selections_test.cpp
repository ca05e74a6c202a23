/*
 * Checks the path from model sources or a mission to loaded artwork: building a Selection,
 * choosing the pack folder from environment variables, loading a Pack and extending a cached one.
 * The fixture supplies a temporary folder, a small video memory with one picture and helpers that
 * write pack folders. Expected identities are computed from the picture's pixels, and ReadLog
 * shows which pack files a call opened. The extension tests rely on the cache's recorded
 * selection, which decides what still has to be read.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

#include <nlohmann/json.hpp>

#include "assets/codec.h"
#include "assets/stage/mission_assets.h"
#include "pc/visuals/catalog.h"
#include "pc/visuals/pack/pack.h"
#include "pc/visuals/pack/read.h"
#include "tests/support/env.h"
#include "tests/support/mission_kit.h"
#include "tests/support/model_files.h"
#include "tests/support/pack_folder.h"
#include "tests/support/test_paths.h"
#include "tests/support/texture_files.h"

namespace morvek_pc::visuals::pack {
namespace {

namespace fs = std::filesystem;
using catalog::ModelSource;
using catalog::Region;
using morvek_assets::model::Geometry;
using morvek_test::PackFolder;
using morvek_test::ScopedEnv;
using morvek_test::solid;

// 2 << 7 is 256, so combining it with page 1 gives 257 and leaves the low page bits alone.
constexpr uint16_t kDirect = 2 << 7;  // 15-bit page

// One triangle on page 1 textured inside the 32 × 32 picture at its corner.
Geometry textured_triangle() {
    Geometry g;
    g.vertices = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}};
    auto face = morvek_test::polygon_face(1, {0, 1, 2});
    face.texture = morvek_assets::model::Texture{1 | kDirect, 0};
    // The corners span only texels 1 to 4, yet the tests expect the whole 32 × 32 picture to be
    // selected, not just the part the triangle covers.
    face.corners[0].uv = {1, 1};
    face.corners[1].uv = {4, 1};
    face.corners[2].uv = {4, 4};
    g.faces.push_back(face);
    return g;
}

std::set<std::string> keys(const std::map<std::string, pixels::Image>& map) {
    std::set<std::string> out;
    for (const auto& entry : map) out.insert(entry.first);
    return out;
}

std::vector<uint8_t> pack_bytes(const Pack& pack) {
    morvek_assets::codec::Writer w;
    // EXPECT and not ASSERT, because the ASSERT macros return without a value and cannot be used
    // in a function that returns one.
    EXPECT_TRUE(pack.codec_write(w).ok());
    return std::move(w.bytes);
}

class PackSelections : public testing::Test {
protected:
    // Must stay declared before env, whose initialiser calls dir.path(); members are initialised
    // in declaration order. The same holds further down for picture_id, which needs vram and
    // picture.
    morvek_test::TempDir dir;
    ScopedEnv env{{{"MORVEK_ASSET_CACHE", (dir.path() / "cache").string()},
                   {"MORVEK_ARTWORK_DOWNLOADS", (dir.path() / "downloads").string()},
                   {"MORVEK_ASSET_PACK", std::string()},
                   {"MORVEK2_ASSET_PACK", std::string()}}};
    const catalog::Vram vram = morvek_test::vram_with({{.x = 64, .y = 0, .width = 32, .height = 32}});
    const std::vector<Geometry> geometry{textured_triangle()};
    const Region picture{1 | kDirect, 0, 0, 0, 32, 32};
    const std::string picture_id = catalog::image_id({32, 32}, picture.original_pixels(vram));

    // The sources share one geometry and differ only in their key, so several of them select
    // several models but a single picture.
    ModelSource source(std::string key) const { return {{}, std::move(key), "label", geometry, catalog::kObject}; }

    // A pack holding `picture_id` in one colour.
    fs::path pack_with(const std::string& name, std::array<uint8_t, 4> colour) const {
        PackFolder pack(dir.path() / name);
        pack.png("p.png", solid(32, 32, colour));
        pack.manifest["textures"] = {{picture_id, "p.png"}};
        pack.write();
        return pack.root();
    }

    // A pack holding `picture_id` and one player body, "runner", whose root
    // part is the mesh "arm.obj".
    fs::path pack_with_body(const std::string& name) const {
        PackFolder pack(dir.path() / name);
        pack.png("p.png", solid(32, 32, {4, 5, 6, 255}));
        pack.text("arm.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl skin\nf 1 2 3\n");
        nlohmann::json parts = nlohmann::json::array({{{"file", "arm.obj"}, {"position", {0, 0, 0}}}});
        // Parts 1 to 14 have a position but no file. With the root part that makes 15, and the
        // meshless ones are expected to load as empty model lists.
        for (int i = 1; i < 15; ++i) parts.push_back({{"position", {0, 0, 0}}});
        pack.manifest["textures"] = {{picture_id, "p.png"}};
        // Declares the material that the usemtl line of arm.obj names.
        pack.manifest["materials"] = {{"skin", nlohmann::json::object()}};
        pack.manifest["player_models"] = {{"runner", {{"name", "Runner"}, {"parts", parts}}}};
        pack.write();
        return pack.root();
    }
};

bool read_of(const ReadLog& log, const std::string& name) {
    // Kept in a local so that both iterators passed to std::find come from the same container.
    const auto names = log.names();
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Two models with the same geometry must give one original and one texture identity, but two model
// keys. A plain model list does not ask for player bodies.
TEST_F(PackSelections, AModelListSelectsItsRegionsOnceAndItsKeys) {
    const std::vector<ModelSource> sources{source("actors/0001/0"), source("actors/0002/0")};
    const Selection s = Selection::from_models(vram, sources);
    ASSERT_EQ(keys(s.originals), std::set<std::string>{picture_id});
    EXPECT_EQ(s.originals.at(picture_id), (pixels::Image{32, 32, picture.original_pixels(vram)}));
    EXPECT_EQ(s.textures, std::set<std::string>{picture_id});
    EXPECT_EQ(s.models, (std::set<std::string>{"actors/0001/0", "actors/0002/0"}));
    // 16 × 1,048,576, which equals the pixels of one 4,096 × 4,096 picture.
    EXPECT_EQ(s.budget, 16'777'216u);
    EXPECT_FALSE(s.players);
}

TEST_F(PackSelections, AMissionSelectsItsRegionsAndItsPicturesSprites) {
    const auto& assets = morvek_test::MissionKit::shared().assets;
    const Selection s = Selection::mission(assets);
    // The expected set is rebuilt from the catalog: first the mission's regions, then its images
    // as sprites. Entries are keyed by identity, so a sprite whose identity matches a region's
    // adds no second entry.
    std::map<std::string, pixels::Image> expected;
    for (const auto& [region, identity] : catalog::regions(assets))
        expected.emplace(identity, pixels::Image{region.width, region.height, region.original_pixels(assets.vram)});
    for (const auto& image : assets.images) {
        const Region region = Region::sprite(assets.vram, image);
        const auto pixels = region.original_pixels(assets.vram);
        expected.insert_or_assign(catalog::image_id({region.width, region.height}, pixels),
                                  pixels::Image{region.width, region.height, pixels});
    }
    // Without an image the sprite loop above would run zero times and the test would prove nothing
    // about sprites.
    ASSERT_FALSE(assets.images.empty());
    EXPECT_EQ(keys(s.originals), keys(expected));
    // Keys are compared first to give a readable failure; comparing through EXPECT_TRUE keeps the
    // pixel data out of the message.
    EXPECT_TRUE(s.originals == expected);
    EXPECT_EQ(s.textures, keys(expected));
    std::set<std::string> models;
    for (const auto& m : catalog::models(assets)) models.insert(m.key);
    EXPECT_EQ(s.models, models);
    EXPECT_EQ(s.budget, 16'777'216u);
    EXPECT_TRUE(s.players);
}

// The main pack paints the picture red and the second one blue, so a single colour channel tells
// which folder was loaded.
TEST_F(PackSelections, TheSourcesKeysChooseTheGamesPack) {
    const fs::path main = pack_with("main", {255, 0, 0, 255});
    const fs::path second = pack_with("second", {0, 0, 255, 255});
    enum Which { Main, Second, Empty };
    struct Case {
        std::vector<std::string> keys;
        bool second_configured;
        Which expected;
    };
    // One matching key anywhere in the list is enough, as the second case shows with its last key.
    // The match needs the slash: "stages/morvek2/map/0" picks the second pack, while
    // "stages/morvek2" and "morvek2" alone pick the main one. When the second pack is wanted but
    // not configured, the result is empty and does not fall back to the main pack.
    const Case cases[] = {
        {{"morvek2/actors/x/0"}, true, Second},
        {{"actors/0001/0", "stages/ST01/map/0", "morvek2/actors/x/0"}, true, Second},
        {{"stages/morvek2/map/0"}, true, Second},
        {{"stages/morvek2"}, true, Main},
        {{"morvek2"}, true, Main},
        {{"actors/0001/0"}, true, Main},
        {{"morvek2/actors/x/0"}, false, Empty},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys.back());
        ScopedEnv packs({{"MORVEK_ASSET_PACK", main.string()},
                         {"MORVEK2_ASSET_PACK", c.second_configured ? second.string() : std::string()}});
        std::vector<ModelSource> sources;
        for (const auto& key : c.keys) sources.push_back(source(key));
        const auto loaded = Pack::for_models(vram, sources);
        ASSERT_TRUE(loaded.ok()) << loaded.error();
        if (c.expected == Empty) {
            // An absent selection marks a pack that was not loaded from a folder on request,
            // unlike a loaded pack in which nothing matched.
            EXPECT_FALSE(loaded->selection);
            EXPECT_TRUE(loaded->images.empty());
            continue;
        }
        ASSERT_TRUE(loaded->images.contains(picture_id));
        // Byte 2 is the blue channel of the first pixel: 255 in the second pack's picture, 0 in
        // the main pack's.
        EXPECT_EQ(loaded->images.at(picture_id)->pixels[2], c.expected == Second ? 255 : 0);
        // The folders hold no models, so this counts the keys asked for and not the entries found.
        EXPECT_EQ(loaded->selection->models.size(), c.keys.size());
    }

    // Black, so that a blue value of 255 below can only come from the pack's replacement.
    const std::map<std::string, pixels::Image> originals{{picture_id, solid(32, 32, {0, 0, 0, 255})}};
    {
        const auto none = Pack::morvek2_interface(originals);
        ASSERT_TRUE(none.ok()) << none.error();
        EXPECT_FALSE(none->selection);
    }
    ScopedEnv configured({{"MORVEK2_ASSET_PACK", second.string()}});
    const auto interface = Pack::morvek2_interface(originals);
    ASSERT_TRUE(interface.ok()) << interface.error();
    EXPECT_EQ(interface->images.at(picture_id)->pixels[2], 255);
    EXPECT_EQ(interface->selection, (Inputs{{picture_id}, {}, false}));
}

TEST_F(PackSelections, BodiesComeFromAFolderThatHasThem) {
    {
        // Lives in its own block so that it covers just the call with an empty path, which must
        // succeed without opening a file.
        ReadLog log;
        const auto empty = Pack::bodies({});
        ASSERT_TRUE(empty.ok()) << empty.error();
        EXPECT_TRUE((*empty)->player_models.empty());
        EXPECT_TRUE(log.names().empty());
    }
    // A folder that loads but has no bodies is an error here, whereas an empty path gives an empty
    // pack.
    EXPECT_EQ(Pack::bodies(pack_with("plain", {1, 2, 3, 255})).error(),
              "This folder contains no player_models; export assets to create a template");
    PackFolder broken(dir.path() / "broken");
    broken.manifest["version"] = 2;
    broken.write();
    EXPECT_EQ(Pack::bodies(broken.root()).error(), "Unsupported asset pack version 2");

    // Loaded whole, without a selection: the body with its part meshes and
    // the folder's other artwork.
    const auto one = Pack::bodies(pack_with_body("one"));
    ASSERT_TRUE(one.ok()) << one.error();
    // The first dereference unwraps the result, the second the pointer it holds.
    const Pack& pack = **one;
    ASSERT_EQ(pack.player_models.size(), 1u);
    EXPECT_EQ(pack.player_models.at("runner").name, "Runner");
    EXPECT_EQ(pack.models.at("player/runner/0").size(), 1u);
    // at() throws on a missing key, so this also shows that a part without a mesh still has an
    // entry.
    EXPECT_TRUE(pack.models.at("player/runner/14").empty());
    EXPECT_TRUE(pack.images.contains(picture_id));
    EXPECT_FALSE(pack.selection);
}

TEST_F(PackSelections, TheEditorCacheGrowsOnlyByWhatIsNew) {
    const std::vector<ModelSource> sources{source("actors/0001/0")};
    // Each call makes a separate image object of 4,194,304 pixels; the seed only varies the
    // colour.
    const auto big = [](uint8_t seed) {
        return std::make_shared<const pixels::Image>(solid(2048, 2048, {seed, 0, 0, 255}));
    };
    const fs::path plain = pack_with("grow", {9, 9, 9, 255});
    // Its single picture adds another 4,194,304 pixels, which brings a cache of 12,582,912 to
    // exactly the budget of 16,777,216.
    PackFolder large(dir.path() / "large");
    large.png("p.png", solid(2048, 2048, {7, 7, 7, 255}));
    large.manifest["textures"] = {{picture_id, "p.png"}};
    large.write();
    PackFolder broken(dir.path() / "broken");
    broken.manifest["version"] = 2;
    broken.write();

    // Three pictures of 2,048 × 2,048, one standing twice (in images and as
    // a surface's height): 12,582,912 pixels.
    Pack full;
    full.selection = Inputs{{"x"}, {}, false};
    full.images = {{"x", big(1)}, {"y", big(2)}, {"z", big(3)}};
    // Shares the pointer and not a copy of the pixels. Counted twice, it would bring the extended
    // cache to 20,971,520 pixels and fail the case that must just fit.
    full.surfaces["x"].height = full.images.at("x");
    Pack over = full;
    // One more pixel makes the total after extension 16,777,217, the smallest amount that must be
    // refused.
    over.images["one"] = std::make_shared<const pixels::Image>(solid(1, 1, {1, 1, 1, 255}));
    Pack lit;
    lit.lights = std::vector<lights::Rule>(1);

    struct Case {
        const char* name;
        Pack cache;
        std::string pack;  // empty: none configured
        std::string message;  // empty: succeeds
        bool changed = false;
        std::function<void(const Pack&)> check = {};
    };
    // A changed result means that the request was not fully covered, even when no pack is
    // configured and no picture arrives. The lights case shows that lights are not merged: the
    // newly loaded pack's list replaces the cached one, even when it is absent.
    const Case cases[] = {
        {"all asked for before", [&] {
             Pack p;
             p.selection = Inputs{{picture_id}, {"actors/0001/0"}, false};
             return p;
         }(), plain.string(), "", false},
        {"a cache loaded without a selection asks for everything", Pack{}, plain.string(), "", true,
         [&](const Pack& p) {
             EXPECT_EQ(p.images.size(), 1u);
             EXPECT_EQ(p.selection, (Inputs{{picture_id}, {"actors/0001/0"}, false}));
         }},
        {"no pack configured: the request is recorded all the same", Pack{}, "", "", true,
         [&](const Pack& p) {
             EXPECT_TRUE(p.images.empty());
             EXPECT_EQ(p.selection, (Inputs{{picture_id}, {"actors/0001/0"}, false}));
         }},
        {"exactly the budget, shared pictures counted once", full, large.root().string(), "", true,
         [&](const Pack& p) { EXPECT_EQ(p.images.size(), 4u); }},
        {"one pixel over the budget", over, large.root().string(),
         "Editor artwork cache reached its decoded pixel budget"},
        {"a load error", Pack{}, broken.root().string(), "Unsupported asset pack version 2"},
        {"lights replaced by an absent list", lit, plain.string(), "", true,
         [](const Pack& p) { EXPECT_FALSE(p.lights); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnv configured({{"MORVEK_ASSET_PACK", c.pack}});
        // Each case works on its own copy, which leaves c.cache available for comparing the
        // selection after a failure.
        Pack cache = c.cache;
        const std::vector<uint8_t> before = pack_bytes(cache);
        ReadLog log;
        const auto changed = Pack::extend_models(cache, vram, sources);
        // A failed extension must leave the cache as it was, contents and recorded selection
        // alike; a request recorded despite the failure would count as covered the next time.
        if (!c.message.empty()) {
            EXPECT_EQ(changed.error(), c.message);
            EXPECT_EQ(pack_bytes(cache), before);
            EXPECT_EQ(cache.selection, c.cache.selection);
            continue;
        }
        ASSERT_TRUE(changed.ok()) << changed.error();
        EXPECT_EQ(*changed, c.changed);
        if (!c.changed) {
            // A fully covered request has to return before any pack file is opened.
            EXPECT_TRUE(log.names().empty());
            EXPECT_EQ(pack_bytes(cache), before);
        }
        if (c.check) c.check(cache);
        // Asked again: nothing is new, nothing is read.
        ReadLog again;
        // This holds without a configured pack too, because the first call recorded the request.
        EXPECT_FALSE(Pack::extend_models(cache, vram, sources).value());
        EXPECT_TRUE(again.names().empty());
    }
}

// No pack is configured here, so the first call changes only the recorded selection, and that
// record alone makes the second call return false.
TEST_F(PackSelections, AMissionExtensionAsksForBodiesOnce) {
    const auto& assets = morvek_test::MissionKit::shared().assets;
    Pack cache;
    EXPECT_TRUE(Pack::extend_mission(cache, assets).value());
    ASSERT_TRUE(cache.selection);
    EXPECT_TRUE(cache.selection->players);
    EXPECT_EQ(cache.selection->textures, Selection::mission(assets).textures);
    EXPECT_FALSE(Pack::extend_mission(cache, assets).value());
}

TEST_F(PackSelections, BodiesAreReadOnlyByTheFirstExtensionThatAsksForThem) {
    const auto& assets = morvek_test::MissionKit::shared().assets;
    ScopedEnv configured({{"MORVEK_ASSET_PACK", pack_with_body("bodies").string()}});
    struct Case {
        const char* name;
        std::optional<Inputs> asked_before;
        bool bodies_read;
    };
    // The last case records that bodies were asked for although the cache holds none. The pack is
    // still read for the mission's new textures, but arm.obj is not, so the recorded flag decides
    // and not the contents of player_models.
    const Case cases[] = {
        {"a fresh cache", std::nullopt, true},
        {"only models asked for before", Inputs{{picture_id}, {"actors/0001/0"}, false}, true},
        {"bodies asked for before", Inputs{{}, {}, true}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pack cache;
        cache.selection = c.asked_before;
        ReadLog log;
        const auto changed = Pack::extend_mission(cache, assets);
        ASSERT_TRUE(changed.ok()) << changed.error();
        EXPECT_TRUE(*changed);
        EXPECT_TRUE(read_of(log, "pack.json"));
        EXPECT_EQ(read_of(log, "arm.obj"), c.bodies_read);
        EXPECT_EQ(cache.player_models.contains("runner"), c.bodies_read);
        ASSERT_TRUE(cache.selection);
        EXPECT_TRUE(cache.selection->players);
    }

    // A second mission that brings one picture the first did not ask for
    // reads the pack again, but not the bodies, which the cache keeps.
    Pack cache;
    ASSERT_TRUE(Pack::extend_mission(cache, assets).value());
    // Erasing begin() of an empty set is undefined, so the set must have an element first.
    ASSERT_FALSE(cache.selection->textures.empty());
    // Forgetting one recorded texture makes the same mission look like one that brings a single
    // new picture.
    cache.selection->textures.erase(cache.selection->textures.begin());
    ReadLog log;
    EXPECT_TRUE(Pack::extend_mission(cache, assets).value());
    EXPECT_TRUE(read_of(log, "pack.json"));
    EXPECT_FALSE(read_of(log, "arm.obj"));
    // The second read leaves the bodies out, so the merge must not replace the cached ones with
    // that empty result.
    EXPECT_EQ(cache.player_models.at("runner").name, "Runner");
    EXPECT_EQ(cache.models.at("player/runner/0").size(), 1u);
    EXPECT_EQ(cache.selection->textures, Selection::mission(assets).textures);
}

}  // namespace
}  // namespace morvek_pc::visuals::pack
