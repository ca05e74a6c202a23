// Regions of texture memory, their pixels and the texture identity.
#include "pc/visuals/catalog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "assets/stage/mission_assets.h"
#include "pc/visuals/mesh/stage.h"
#include "pc/visuals/models/identity.h"
#include "tests/support/mission_kit.h"
#include "tests/support/model_files.h"
#include "tests/support/texture_files.h"

namespace {

using morvek_assets::model::Geometry;
using morvek_assets::model::Part;
using morvek_assets::stage::MissionAssets;
using morvek_assets::texture::Vram;
using morvek_pc::visuals::catalog::image_id;
using morvek_pc::visuals::catalog::ModelSource;
using morvek_pc::visuals::catalog::Region;
using morvek_test::TimBlock;
namespace catalog = morvek_pc::visuals::catalog;

// A texel on such a page is the colour word itself, with no palette lookup. The page number goes
// into the low bits, so `1 | kDirect` is page 1, whose texels start at x 64.
constexpr uint16_t kDirect = 2 << 7;  // 15-bit page

TEST(ImageId, HashesTheSizeThenTheBytes) {
    const std::vector<uint8_t> red{0xFF, 0x00, 0x00, 0xFF};
    // python3: hashlib.sha256(bytes([1, 0, 1, 0, 255, 0, 0, 255])).hexdigest()[:32]
    EXPECT_EQ(image_id({1, 1}, red), "73859c7a8a592fd621725217e15802d9");
    // The same bytes under another size must get another identity; without the size in the hash,
    // pictures of 1 x 4 and 2 x 2 with equal bytes would share one.
    EXPECT_NE(image_id({1, 2}, red), image_id({1, 1}, red));
}

TEST(Region, DecodesWordsToRgba8) {
    const Vram vram = morvek_test::vram_with({{.x = 64, .y = 0, .width = 4, .height = 1,
                                               .words = {0x0000, 0x8000, 0x7FFF, 0x0001}}});
    // The four words show the alpha rules: 0x0000 is fully transparent, 0x8000 is black at 128
    // because its top bit is set, and the two others, with that bit clear, are opaque. Five-bit
    // channels are widened so that 31 becomes 255 and 1 becomes 8.
    const Region region{1 | kDirect, 0, 0, 0, 4, 1};
    EXPECT_EQ(region.pixels(vram),
              std::vector<uint8_t>({0, 0, 0, 0, 0, 0, 0, 128, 255, 255, 255, 255, 8, 0, 0, 255}));
    EXPECT_TRUE((Region{1 | kDirect, 0, 0, 0, 0, 4}).pixels(vram).empty());
}

TEST(Region, FindTakesTheSmallestLatestCoveringImage) {
    // Page 1 (x 64): a 32 x 32 image, a 16 x 16 one inside it and a second
    // 16 x 16 one over the same texels, uploaded last.
    const Vram vram = morvek_test::vram_with({{.x = 64, .y = 0, .width = 32, .height = 32},
                                              {.x = 64, .y = 0, .width = 16, .height = 16, .fill = 7},
                                              {.x = 72, .y = 8, .width = 16, .height = 16, .fill = 9}});
    // Bounds are the lowest and highest texel, both included, so 40 to 41 and 50 to 52 make a 2 x
    // 3 region. Positions are relative to the page: the picture uploaded at x 72 begins at 72 - 64
    // = 8. The match allows one texel too many, as 16 still fits a picture whose last texel is 15.
    const struct {
        const char* name;
        std::array<uint16_t, 4> bounds;
        Region region;
    } cases[] = {
        {"inside both small ones: the later", {8, 8, 12, 12}, {1 | kDirect, 0, 8, 8, 16, 16}},
        {"only the first small one", {1, 1, 4, 4}, {1 | kDirect, 0, 0, 0, 16, 16}},
        {"touching one past its edge", {1, 1, 16, 16}, {1 | kDirect, 0, 0, 0, 16, 16}},
        {"only the large one", {1, 1, 30, 30}, {1 | kDirect, 0, 0, 0, 32, 32}},
        {"none: the bounds", {40, 50, 41, 52}, {1 | kDirect, 0, 40, 50, 2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Region::find(vram, 1 | kDirect, 0, c.bounds), c.region);
    }
    // Semi-transparency bits and, on 15-bit pages, the palette never matter.
    EXPECT_EQ(Region::find(vram, 1 | kDirect | 0x60, 0x1234, {8, 8, 12, 12}), cases[0].region);
}

TEST(Region, OriginalPixelsAreAuthoredAndUnscrolled) {
    Vram vram = morvek_test::vram_with({{.x = 64, .y = 0, .width = 4, .height = 1,
                                         .words = {0x0001, 0x0002, 0x0003, 0x0004}}});
    const Region region{1 | kDirect, 0, 0, 0, 4, 1};
    const auto authored = region.original_pixels(vram);
    const auto identity = image_id({4, 1}, authored);
    // Scrolled by one texel: what shows moves, the identity does not.
    vram.pixels.set(64, 0x0002);
    vram.pixels.set(65, 0x0003);
    vram.pixels.set(66, 0x0004);
    vram.pixels.set(67, 0x0001);
    // This record is what lets `original_pixels` put the words back: memory now reads 2, 3, 4, 1,
    // and undoing an offset of one texel restores 1, 2, 3, 4. Without it the identity would change
    // as the picture moves.
    vram.scrolling.push_back({vram.images[0], {64, 0}, {1, 0}});
    EXPECT_EQ(region.scroll_offset(vram), (std::array<uint16_t, 2>{1, 0}));
    EXPECT_NE(region.pixels(vram), authored);
    EXPECT_EQ(image_id({4, 1}, region.original_pixels(vram)), identity);
    // An authored word stands in for the current one.
    vram.scrolling.clear();
    // The two words differ in the top bit alone, and index 3 is the first texel's alpha: the
    // current word gives 128, the authored one 255. With the scroll list cleared, only the
    // authored word can cause the difference.
    vram.pixels.set(64, 0x8001);
    vram.authored = {{64, 0x0001}};
    EXPECT_EQ(region.original_pixels(vram)[3], 255);
    EXPECT_EQ(region.pixels(vram)[3], 128);
    EXPECT_FALSE(region.scroll_offset(vram).has_value());
}

// A geometry of one textured triangle on the 15-bit page 1 with the given
// texture coordinates; `lit` makes its only face end the console's walk.
Geometry textured_triangle(std::array<uint8_t, 2> low, std::array<uint8_t, 2> high, bool lit = false) {
    Geometry g;
    g.vertices = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}};
    auto face = morvek_test::polygon_face(1, {0, 1, 2}, lit);
    face.texture = morvek_assets::model::Texture{1 | kDirect, 0};
    face.corners[0].uv = low;
    // Mixing one coordinate from each of the other corners makes the triangle's bounds run exactly
    // from `low` to `high`, which the region tests count on.
    face.corners[1].uv = {high[0], low[1]};
    face.corners[2].uv = high;
    g.faces.push_back(face);
    return g;
}

// `part_of({})` still holds one geometry, an empty one, so its list is not empty and has an
// address of its own to compare.
Part part_of(Geometry g) {
    Part p;
    p.geometry.push_back(std::move(g));
    return p;
}

// Every listed kind once, with the cases the keys and labels turn on.
MissionAssets listed_mission() {
    MissionAssets a;
    a.stage.folder = "ST03";
    a.map = std::make_shared<const morvek_assets::stage::Parts>(morvek_assets::stage::Parts{part_of({})});
    a.objects = std::make_shared<const morvek_assets::stage::Parts>(
        morvek_assets::stage::Parts{part_of({}), part_of({})});
    a.object_names = {"Gate"};
    morvek_assets::stage::CharacterModels models;
    models[-1] = {part_of({})};
    // Sixteen parts take kind 0 one past parts 0 to 14, which count as player parts, so both sides
    // of that limit are listed.
    models[0] = morvek_assets::stage::Parts(16, part_of({}));
    models[1] = {part_of({})};
    models[5] = {part_of({})};
    models[0x94] = {part_of({})};
    a.models = std::make_shared<const morvek_assets::stage::CharacterModels>(std::move(models));
    a.imported_models = std::make_shared<const morvek_assets::stage::ImportedModels>(
        morvek_assets::stage::ImportedModels{{5, {}}});
    a.characters.edit().clear();
    // Kind 0 appears twice, and the first entry must give the label. Kinds -1 and 1 have no entry
    // here and are labelled plainly as Actor.
    for (const auto& [kind, name] : {std::pair<int16_t, const char*>{0x94, "Kesh"}, {0, "Vendaryo"}, {0, "Later"}}) {
        morvek_assets::executable::Character c;
        c.kind = kind;
        c.name = name;
        a.characters.edit().push_back(std::move(c));
    }
    a.weapons.models = std::make_shared<const morvek_assets::weapon::GeometryMap>(
        morvek_assets::weapon::GeometryMap{{3, {Geometry{}}}, {7, {Geometry{}}}});
    a.weapons.names = {{3, "Sword"}, {7, "Imported"}};
    a.weapons.imported_models = std::make_shared<const morvek_assets::weapon::ImportedModels>(
        morvek_assets::weapon::ImportedModels{{7, nullptr}});
    a.item_models = std::make_shared<const morvek_assets::stage::NumberedModels>(
        morvek_assets::stage::NumberedModels{{20, {Geometry{}}}, {26, {Geometry{}}}});
    return a;
}

TEST(CatalogModels, KeysLabelsKindsAndPlayerParts) {
    const MissionAssets assets = listed_mission();
    const auto sources = catalog::models(assets);
    std::map<std::string, const ModelSource*> by_key;
    // A repeated key makes `emplace` report false, so filling the map also checks that keys are
    // unique. The pointers stay valid because `sources` is not changed afterwards.
    for (const auto& s : sources) EXPECT_TRUE(by_key.emplace(s.key, &s).second) << s.key;
    // A player part is expected for kinds 0 and 1 up to part 14; kind 0x94 and part 15 have none.
    // Keys show the kind as four hex digits of 16 bits, which turns -1 into ffff.
    const struct {
        const char* key;
        const char* label;
        uint8_t kind;
        std::optional<size_t> player_part;
    } cases[] = {
        {"stages/ST03/map/0", "Map part 0", catalog::kMapPart, {}},
        {"stages/ST03/objects/0", "Gate", catalog::kObject, {}},
        {"stages/ST03/objects/1", "Object 1", catalog::kObject, {}},
        {"actors/ffff/0", "Actor, part 0", catalog::kActor, {}},
        {"actors/0000/0", "Vendaryo, part 0", catalog::kActor, 0},
        {"actors/0000/14", "Vendaryo, part 14", catalog::kActor, 14},
        {"actors/0000/15", "Vendaryo, part 15", catalog::kActor, {}},
        {"actors/0001/0", "Actor, part 0", catalog::kActor, 0},
        {"actors/0094/0", "Kesh, part 0", catalog::kActor, {}},
        {"weapons/0003", "Sword", catalog::kOther, {}},
        {"common/20", "Common model 20", catalog::kOther, {}},
        {"common/26", "Common model 26", catalog::kGrapple, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const auto found = by_key.find(c.key);
        ASSERT_NE(found, by_key.end());
        EXPECT_EQ(found->second->label, c.label);
        EXPECT_EQ(found->second->kind, c.kind);
        EXPECT_EQ(found->second->player_part, c.player_part);
    }
    // The imported actor and weapon are the second game's to list.
    EXPECT_FALSE(by_key.contains("actors/0005/0"));
    EXPECT_FALSE(by_key.contains("weapons/0007"));
    // One map part, two objects, actor kinds -1, 0, 1 and 0x94 with 1 + 16 + 1 + 1 parts, one
    // weapon and two common models: 25 in total.
    EXPECT_EQ(sources.size(), 1 + 2 + 1 + 16 + 1 + 1 + 1 + 2);
    // World, actors in ascending signed order, weapons, common models.
    EXPECT_EQ(sources[0].key, "stages/ST03/map/0");
    EXPECT_EQ(sources[3].key, "actors/ffff/0");
    EXPECT_EQ(sources[4].key, "actors/0000/0");
    EXPECT_EQ(sources.back().key, "common/26");
    // Sources borrow the assets' own lists.
    EXPECT_EQ(by_key["actors/0000/3"]->geometry.data(), assets.character_models().at(0)[3].geometry.data());
    EXPECT_EQ(by_key["common/26"]->geometry.data(), assets.numbered_models().at(26).data());
}

TEST(CatalogModels, AMissionWithItsOwnStageImageListsNoWorld) {
    MissionAssets assets = listed_mission();
    // Setting this image, even an empty one, is enough to leave the map and objects out of
    // `models`. The check on kinds works because theirs are lower than `kActor`. `world_models`
    // still returns the one map part and two objects.
    assets.sandbox_vram = std::make_shared<const Vram>();
    const auto sources = catalog::models(assets);
    for (const auto& s : sources) EXPECT_GE(s.kind, catalog::kActor) << s.key;
    EXPECT_EQ(sources.front().key, "actors/ffff/0");
    EXPECT_EQ(catalog::world_models(assets).size(), 3u);
}

TEST(CatalogRegions, EachRegionOnceAndOnlyFacesTheConsoleDraws) {
    // Page 1: a 32 x 32 picture; the faces lie inside it or, lit, end the walk.
    const Vram vram = morvek_test::vram_with({{.x = 64, .y = 0, .width = 32, .height = 32}});
    const Region picture{1 | kDirect, 0, 0, 0, 32, 32};
    std::vector<Geometry> first{textured_triangle({1, 1}, {4, 4})};
    std::vector<Geometry> second{textured_triangle({2, 2}, {8, 8}), textured_triangle({40, 40}, {41, 42})};
    // Its first face lit: nothing of this object is drawn by the walk.
    Geometry lit = textured_triangle({50, 50}, {52, 52}, true);
    // This second face is unlit, yet its region must be missing as well, since the walk ends at
    // the first one. Were it drawn, a third region would start at 60, 60.
    lit.faces.push_back(textured_triangle({60, 60}, {62, 62}).faces[0]);
    std::vector<Geometry> third{lit};
    // A source refers to its geometry list without copying it, so the three vectors are named
    // variables that outlive the sources.
    const std::vector<ModelSource> sources{{{}, "a", "a", first, catalog::kObject},
                                           {{}, "b", "b", second, catalog::kObject},
                                           {{}, "c", "c", third, catalog::kObject}};
    const auto regions = catalog::model_regions(vram, sources);
    const Region uncovered{1 | kDirect, 0, 40, 40, 2, 3};
    ASSERT_EQ(regions.size(), 2u);
    EXPECT_EQ(regions.at(picture), image_id({32, 32}, picture.original_pixels(vram)));
    EXPECT_EQ(regions.at(uncovered), image_id({2, 3}, uncovered.original_pixels(vram)));
    // Untextured faces have no region.
    auto plain = textured_triangle({1, 1}, {2, 2}).faces[0];
    plain.texture.reset();
    EXPECT_FALSE(catalog::face_region(vram, plain).has_value());
}

TEST(CatalogRegions, SpriteBoundsAddNothingForAnEmptySide) {
    const Vram vram = morvek_test::vram_with({{.x = 64, .y = 0, .width = 32, .height = 32}});
    // The uploaded picture itself, and a 0-wide one that no picture covers.
    EXPECT_EQ(Region::sprite(vram, vram.images[0]), (Region{1 | kDirect, 0, 0, 0, 32, 32}));
    // A width of 0 adds nothing beyond the start, so the bounds are the single column 100, giving
    // width 1. The height of 4 covers rows 20 to 23 and stays 4.
    const morvek_assets::texture::Image empty{.page = 1 | kDirect, .clut = 0, .uv = {100, 20}, .width = 0,
                                              .height = 4};
    EXPECT_EQ(Region::sprite(vram, empty), (Region{1 | kDirect, 0, 100, 20, 1, 4}));
}

TEST(CatalogRegions, TheKitMissionHasOneIdentityPerDistinctRegion) {
    const auto& assets = morvek_test::MissionKit::shared().assets;
    const auto sources = catalog::models(assets);
    std::set<std::string> keys;
    for (const auto& s : sources) EXPECT_TRUE(keys.insert(s.key).second) << s.key;
    EXPECT_TRUE(keys.contains("stages/" + assets.stage.folder + "/map/0"));
    EXPECT_TRUE(keys.contains("actors/0000/14"));
    EXPECT_TRUE(keys.contains("common/26"));
    const auto regions = catalog::regions(assets);
    ASSERT_FALSE(regions.empty());
    for (const auto& [region, identity] : regions)
        EXPECT_EQ(identity, image_id({region.width, region.height}, region.original_pixels(assets.vram)));
    // Every textured face drawn finds its region in the map.
    for (const auto& s : sources)
        for (const auto& g : s.geometry)
            for (const auto& face : morvek_pc::render_mesh::draw_tmd_faces(g)) {
                if (face.texture) {
                    EXPECT_TRUE(regions.contains(*catalog::face_region(assets.vram, face))) << s.key;
                }
            }
}

TEST(GeometryIdentity, IsTheListsAddressAndNullForNone) {
    using morvek_pc::visuals::models::identity;
    // The identity is an address, so `assets` has to stay alive and unchanged while the map is in
    // use; a freed list's address could be taken by another one.
    const MissionAssets assets = listed_mission();
    const auto sources = catalog::models(assets);
    std::map<morvek_pc::visuals::models::Identity, std::string> built;
    for (const auto& s : sources)
        if (!s.geometry.empty()) built.emplace(identity(s.geometry), s.key);
    EXPECT_EQ(identity(sources[4].geometry), reinterpret_cast<uintptr_t>(sources[4].geometry.data()));
    EXPECT_EQ(built.at(identity(sources[4].geometry)), sources[4].key);
    // An empty list yields 0, and the loop above skips empty lists, so 0 cannot be found in
    // `built` and stand for some real model.
    const std::vector<Geometry> none;
    EXPECT_EQ(identity(none), 0u);
    EXPECT_FALSE(built.contains(identity(none)));
}

}  // namespace
