// Sprite images bound as materials of their own, and materials that follow
// the stage's texture scrolls.
#include "pc/morvek2/native/render/sprites.h"

#include <gtest/gtest.h>

#include <memory>

#include "pc/morvek2/native/render/builder.h"
#include "pc/morvek2/native/render/scrolling.h"
#include "pc/renderer/materials.h"
#include "pc/visuals/models/meshes.h"
#include "tests/support/gpu_device.h"
#include "tests/support/texture_files.h"

namespace {

namespace render = morvek_pc::morvek2::native::render;
namespace rm = morvek_pc::render_mesh;
using morvek_assets::texture::Image;
using morvek_core::effects::texture::TextureScroll;
using morvek_pc::render_effects::Surface;
using morvek_pc::renderer::materials::Materials;

// Checks how sprite images and scrolling textures are bound as materials, and how sprite pixels
// are merged into a stage's video memory and sorted by blending. Sprites::create binds a list of
// images up front, and retain then rewrites the material and uv of finished surfaces in place.
// Scrolling::bind does the like for a mesh set, after which update moves the offsets frame by
// frame. Both add to the same Materials, and the numbers that vertices carry count from 1, with 0
// for untextured, so `slot - 1` indexes its entries.
constexpr uint16_t kBoundPage = 0x105;  // 16-bit, x = 320

// Two 16 × 16 sprites side by side at u 0 and u 16 of the page, and a
// third below them.
morvek_assets::texture::Vram sprite_vram() {
    // Each fill is a starting value that counts up word by word, so the sprites hold
    // 0x0100–0x01FF, 0x2000–0x20FF and 0x4000–0x40FF. No two share a word, none is empty, and none
    // has the top bit set.
    return morvek_test::vram_with({{.x = 320, .y = 0, .width = 16, .height = 16, .fill = 0x0100},
                                   {.x = 336, .y = 0, .width = 16, .height = 16, .fill = 0x2000},
                                   {.x = 320, .y = 16, .width = 16, .height = 16, .fill = 0x4000}});
}
// The uv is relative to the page, whose low four bits count steps of 64 words: 5 × 64 = 320, so u
// 16 on the next sprite means x 336. A 16-bit page holds colours directly and needs no palette,
// hence clut 0.
const Image kLeftSprite{.page = kBoundPage, .clut = 0, .uv = {0, 0}, .width = 16, .height = 16};
const Image kRightSprite{.page = kBoundPage, .clut = 0, .uv = {16, 0}, .width = 16, .height = 16};
const Image kBelowSprite{.page = kBoundPage, .clut = 0, .uv = {0, 16}, .width = 16, .height = 16};

// Members are initialised in the order declared, and `m` is created from both the device and
// `vram`, so it must stay last.
struct SpriteMaterials {
    morvek_test::RecordingDevice r;
    morvek_assets::texture::Vram vram = sprite_vram();
    Materials m = Materials::create(r.device, r.device.queue(), vram);
};

std::vector<Surface> sprites_of(std::initializer_list<std::optional<Image>> images, uint32_t extra_flags = 0) {
    render::Builder b;
    // Every image yields one surface in list order, an empty optional included, so tests can index
    // the surfaces by position in their list.
    for (const auto& image : images) b.screen_sprite({0, 0, 100}, {16, 16}, {1, 1}, 0, {1, 1, 1}, image, 2);
    // Flags are added once the surfaces are built, on all vertices, to imitate blood without going
    // through another builder call.
    for (auto& s : b.surfaces)
        for (auto& v : s.vertices) v.flags |= extra_flags;
    return b.surfaces;
}

TEST(Morvek2SpriteBindings, ASpriteAddressesItsOwnImageAroundItsCentre) {
    SpriteMaterials g;
    const std::vector<Image> images{kLeftSprite, kRightSprite, kBelowSprite};
    auto sprites = render::sprites::Sprites::create(images, g.vram, g.m);
    ASSERT_EQ(sprites.bindings().size(), 3u);
    const auto& right = sprites.bindings().at(kRightSprite);
    // Left, top, width and height in page texels, not in video memory words.
    EXPECT_EQ(right.rectangle, (std::array<uint16_t, 4>{16, 0, 16, 16}));
    EXPECT_FALSE(right.blood_slot);
    EXPECT_NE(right.slot, sprites.bindings().at(kLeftSprite).slot);  // the pixels differ
    EXPECT_EQ(g.m.entries()[right.slot - 1].style, 0);

    auto surfaces = sprites_of({kRightSprite, std::nullopt});
    ASSERT_TRUE(sprites.retain(surfaces, g.m).ok());
    const auto& corners = surfaces[0].vertices;
    for (const auto& v : corners) EXPECT_EQ(v.material, right.slot);
    // Corners 0 and 4 are opposite ones. Their uv run from −0.5 to 0.5 across the sprite's own
    // image, instead of 16 to 32 across the page.
    EXPECT_NEAR(corners[0].uv[0], -0.5f, 1e-3);
    EXPECT_NEAR(corners[0].uv[1], -0.5f, 1e-3);
    EXPECT_NEAR(corners[4].uv[0], 0.5f, 1e-3);
    EXPECT_NEAR(corners[4].uv[1], 0.5f, 1e-3);
    EXPECT_EQ(surfaces[1].vertices[0].material, 0u);  // untextured
    // Bound surfaces are left alone: a second pass changes nothing.
    const auto once = surfaces;
    ASSERT_TRUE(sprites.retain(surfaces, g.m).ok());
    // Moving uv that are already centred would shift them again, so a repeated call must recognise
    // what it has bound.
    EXPECT_EQ(surfaces[0].vertices, once[0].vertices);
}

TEST(Morvek2SpriteBindings, AnImageOutsideTheMapIsReported) {
    SpriteMaterials g;
    // With no bindings at all, untextured surfaces still pass, as they need no lookup.
    render::sprites::Sprites none;
    auto untextured = sprites_of({std::nullopt});
    EXPECT_TRUE(none.retain(untextured, g.m).ok());
    auto textured = sprites_of({kLeftSprite});
    const auto status = none.retain(textured, g.m);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error(), "Unbound cross-game sprite");

    const std::vector<Image> one{kLeftSprite};
    auto sprites = render::sprites::Sprites::create(one, g.vram, g.m);
    // The unbound image sits between two bound ones to show where retain stops: the first surface
    // is already rewritten, the third isn't reached. After an error the frame is therefore partly
    // changed.
    auto frame = sprites_of({kLeftSprite, kBelowSprite, kLeftSprite});
    EXPECT_EQ(sprites.retain(frame, g.m).error(), "Unbound cross-game sprite");
    EXPECT_NE(frame[0].vertices[0].material, 0u);  // bound before the failure
    EXPECT_EQ(frame[2].vertices[0].material, 0u);
}

TEST(Morvek2SpriteTexels, TheStagesImageKeepsItsWordsAndTakesTheSpritesWhereItHasNone) {
    // The stage's picture overlaps the first sprite; the second lies where
    // the stage has nothing.
    const auto stage = morvek_test::vram_with({{.x = 320, .y = 0, .width = 8, .height = 16, .fill = 0x7000}});
    const auto sprites = sprite_vram();
    const auto both = render::sprites::with_sprite_texels(stage, sprites);
    const auto word = [&](size_t x, size_t y) { return both.pixels[y * morvek_assets::texture::kVramWidth + x]; };
    EXPECT_EQ(word(320, 0), 0x7000);       // the stage's
    // Row 15, column 7 of a picture 8 words wide: 15 × 8 + 7 = 127.
    EXPECT_EQ(word(327, 15), 0x7000 + 127);
    EXPECT_EQ(word(328, 0), 0x0100 + 8);   // the first sprite's right half
    EXPECT_EQ(word(336, 0), 0x2000);       // the second sprite
    EXPECT_EQ(word(320, 16), 0x4000);      // the third
    EXPECT_EQ(word(0, 0), 0);              // nobody's
    // Only pixels are merged; the list of images remains the stage's.
    EXPECT_EQ(both.images, stage.images);
    // A short sprite image (a caller's) fills what it holds.
    morvek_assets::texture::Vram short_sprites = sprites;
    // 336 words cover x 0 to 335 of the first row, so 328 is still held and 336 is the first one
    // beyond the end. That one keeps the stage's 0 rather than being read.
    short_sprites.pixels.resize(336);
    EXPECT_EQ(render::sprites::with_sprite_texels(stage, short_sprites).pixels[328], 0x0100 + 8);
    EXPECT_EQ(render::sprites::with_sprite_texels(stage, short_sprites).pixels[336], 0);
}

// Which images leave the opaque pass nothing: every drawn texel blends,
// empty words aside; one solid texel, through the palette too, keeps it.
TEST(Morvek2SpriteTexels, AnImageBlendsThroughoutOnlyWhenEveryWordItDrawsHasTheBlendBit) {
    constexpr uint16_t kSemi = 0x8000;
    // 0x0421 sets each colour channel to 1, so clearing the blend bit still leaves a word that is
    // drawn and doesn't count as empty.
    std::vector<uint16_t> semi(16 * 16, uint16_t(kSemi | 0x0421));
    std::vector<uint16_t> holed = semi;
    // Steps of 17 in a 16-wide image walk the diagonal, from word 0 to word 255.
    for (size_t i = 0; i < 16; ++i) holed[i * 17] = 0;  // empty words are not drawn
    std::vector<uint16_t> one_solid = semi;
    // Placed last so that a scan ending a row or a column early would miss it.
    one_solid[15 * 16 + 15] = 0x0421;  // its last texel
    // A 4-bit page at x = 384 whose indices (1 and 2) name palette entries
    // at row 256: entry 1 blends, entry 2 does not.
    std::vector<uint16_t> indices(4 * 16, 0x1111);
    // A word packs four 4-bit indices, so 4 words by 16 rows make 16 × 16 texels.
    std::vector<uint16_t> mixed = indices;
    // Word 63 is the last one, and its highest four bits are its rightmost texel, so entry 2 is
    // used at the bottom right corner alone.
    mixed[4 * 15 + 3] = 0x2111;
    const auto vram = morvek_test::vram_with({{.x = 320, .y = 0, .width = 16, .height = 16, .words = semi},
                                              {.x = 336, .y = 0, .width = 16, .height = 16, .words = holed},
                                              {.x = 320, .y = 16, .width = 16, .height = 16, .words = one_solid},
                                              {.x = 384, .y = 0, .width = 4, .height = 16, .words = indices},
                                              {.x = 388, .y = 0, .width = 4, .height = 16, .words = mixed},
                                              {.x = 0, .y = 256, .width = 16, .height = 1,
                                               .words = {0, uint16_t(kSemi | 0x7C00), 0x7C00, 0, 0, 0, 0, 0, 0, 0,
                                                         0, 0, 0, 0, 0, 0}}});
    // A clut value keeps the row above its low six bits, which give x in steps of 16; here that is
    // row 256, x 0.
    constexpr uint16_t kPalette = 256 << 6;
    const std::vector<Image> images = {
        kLeftSprite,
        kRightSprite,
        kBelowSprite,
        {.page = kBoundPage, .clut = 0, .uv = {0, 16}, .width = 15, .height = 16},  // short of the solid texel
        {.page = 0x006, .clut = kPalette, .uv = {0, 0}, .width = 16, .height = 16},
        {.page = 0x006, .clut = kPalette, .uv = {16, 0}, .width = 16, .height = 16},
        {.page = kBoundPage, .clut = 0, .uv = {0, 0}, .width = 0, .height = 16},
    };
    // One byte per image, in order. The 15-wide image blends because it doesn't draw the solid
    // column, and the image of width 0 gives 0: having no texels isn't the same as having only
    // blended ones.
    EXPECT_EQ(render::sprites::semi_transparent(images, vram), (std::vector<uint8_t>{1, 1, 0, 1, 1, 0, 0}));
    // No images give an empty list, not an error.
    EXPECT_TRUE(render::sprites::semi_transparent({}, vram).empty());
}

TEST(Morvek2SpriteBindings, HdBloodStainsBindTheirOwnMaterialOnce) {
    SpriteMaterials g;
    const std::vector<Image> images{kLeftSprite};
    auto sprites = render::sprites::Sprites::create(images, g.vram, g.m);
    // Counted after create, so the growth below comes from retain alone: the blood material is
    // made when a stain first needs it.
    const size_t before = g.m.entries().size();
    auto stains = sprites_of({kLeftSprite, kLeftSprite}, rm::BLOOD_HD | rm::STAIN);
    auto soft = sprites_of({kLeftSprite}, rm::BLOOD_HD | rm::STAIN | rm::SOFT);
    ASSERT_TRUE(sprites.retain(stains, g.m).ok());
    ASSERT_TRUE(sprites.retain(soft, g.m).ok());
    // Two stains of one image add a single entry; the second reuses the slot kept in the binding.
    // The soft stain adds none.
    EXPECT_EQ(g.m.entries().size(), before + 1);
    const auto& binding = sprites.bindings().at(kLeftSprite);
    ASSERT_TRUE(binding.blood_slot);
    // Style 1 tells the blood material from the sprite's ordinary one, which has style 0, though
    // both come from the same image.
    EXPECT_EQ(g.m.entries()[*binding.blood_slot - 1].style, 1);
    for (const auto& s : stains) {
        EXPECT_EQ(s.vertices[0].material, *binding.blood_slot);
        // Stains run from 0 to 1 across the image, unlike ordinary sprites, which are centred on
        // 0.
        EXPECT_FLOAT_EQ(s.vertices[0].uv[0], 0.0f);
        EXPECT_NEAR(s.vertices[4].uv[1], 1.0f, 1e-3);
    }
    // The soft flag outweighs the other two and leads back to the ordinary slot.
    EXPECT_EQ(soft[0].vertices[0].material, binding.slot);
}

// A mesh set of materials on regions of the sprite page and one vertex per
// material.
morvek_pc::visuals::models::Meshes region_meshes(std::vector<morvek_pc::visuals::catalog::Region> regions) {
    morvek_pc::visuals::models::Meshes meshes;
    morvek_pc::visuals::models::Mesh mesh;
    for (size_t i = 0; i < regions.size(); ++i) {
        auto image = std::make_shared<morvek_pc::visuals::pixels::Image>();
        image->width = regions[i].width;
        image->height = regions[i].height;
        // Four bytes per pixel, filled with 0, 40, 80 and so on, so materials on the same region
        // still differ in their pixels.
        image->pixels.assign(size_t(image->width) * image->height * 4, uint8_t(40 * i));
        meshes.materials.push_back({"material" + std::to_string(i), image, std::nullopt, regions[i]});
        rm::Vertex v;
        v.material = uint32_t(i + 1);
        mesh.vertices.push_back(v);
    }
    meshes.meshes.emplace(1, std::move(mesh));
    return meshes;
}

// The rectangle is x, y, width and height in video memory words, unlike the regions above, which
// count texels within a page.
TextureScroll scroll_over(std::array<uint16_t, 4> rectangle, std::array<int16_t, 2> offset) {
    TextureScroll s;
    s.texture = rectangle;
    s.offset = offset;
    return s;
}

TEST(Morvek2Scrolling, MaterialsOnAScrollingTextureFollowItsOffset) {
    SpriteMaterials g;
    // Two materials on the 16-bit texture at x 336, one 4-bit material
    // whose 64 texels are 16 words at x 336, and one elsewhere.
    auto meshes = region_meshes({{kBoundPage, 0, 16, 0, 16, 16},
                                 {kBoundPage, 0, 16, 0, 16, 16},
                                 {0x005, 7, 64, 0, 64, 16},
                                 {kBoundPage, 0, 0, 16, 16, 16}});
    meshes.materials[1].identity = "same texture, own identity";
    // The first scroll covers rows 40 to 47, which no material touches; it is there so that the
    // matching scroll has index 1 and a wrong index shows.
    std::vector<TextureScroll> scrolls{scroll_over({320, 40, 8, 8}, {0, 0}), scroll_over({336, 0, 16, 16}, {-17, 40})};
    const auto scrolling = render::scrolling::Scrolling::bind(meshes, scrolls, g.m);
    // Materials 0, 1 and 2 match. The 4-bit one does so through its words: u 64 ÷ 4 = 16, so x 320
    // + 16 = 336, and its 64 texels are 16 words wide.
    ASSERT_EQ(scrolling.pairs.size(), 3u);
    for (const auto& [index, slot] : scrolling.pairs) {
        EXPECT_EQ(index, 1u);
        const auto& entry = g.m.entries()[slot - 1];
        EXPECT_TRUE(entry.scrolling);
        EXPECT_FALSE(entry.is_region);  // detached, bound by identity
        // Offsets are in sixteenths of a texel and lose their fraction towards zero: −17 gives −1,
        // where rounding down would give −2, and 40 gives 2. The 64-texel material expects the
        // same values, so the divisor is the scroll's size of 16, not the material's width.
        EXPECT_EQ(entry.offset[0], -1.0f / 16.0f);  // trunc(−17 ÷ 16) texels
        EXPECT_EQ(entry.offset[1], 2.0f / 16.0f);
    }
    // Binding also rewrites the mesh, so its vertices point at the new slot.
    EXPECT_EQ(scrolling.pairs[0].second, meshes.meshes.at(1).vertices[0].material);
    EXPECT_NE(scrolling.pairs[0].second, scrolling.pairs[1].second);
    EXPECT_FALSE(meshes.materials[3].scroll);
    ASSERT_TRUE(meshes.materials[0].scroll);
    // Speed 0 keeps time from moving the texture; the offset comes from update alone.
    EXPECT_EQ(meshes.materials[0].scroll->speed, (std::array<int16_t, 2>{0, 0}));
    EXPECT_EQ(meshes.materials[0].scroll->image.width, 16);
    // A material without a scroll gets a slot too, just not a scrolling one.
    EXPECT_FALSE(g.m.entries()[meshes.meshes.at(1).vertices[3].material - 1].scrolling);

    // Each frame's offsets; a restored state with fewer scrolls leaves the
    // pairs it no longer has alone.
    scrolls[1].offset = {160, -32};
    // 160 ÷ 16 = 10 and −32 ÷ 16 = −2 texels, each then divided by 16.
    scrolling.update(scrolls, g.m);
    EXPECT_EQ(g.m.entries()[scrolling.pairs[2].second - 1].offset, (std::array<float, 2>{10.0f / 16, -2.0f / 16}));
    // The pairs hold index 1 but the span has one element, so update has to check the index before
    // reading; the last offset stays.
    scrolling.update(std::span(scrolls).first(1), g.m);
    EXPECT_EQ(g.m.entries()[scrolling.pairs[2].second - 1].offset, (std::array<float, 2>{10.0f / 16, -2.0f / 16}));
    // A flush keeps the offset rather than the time's.
    ASSERT_TRUE(g.m.flush(g.r.device, g.r.device.queue(), 5.0f).ok());
    EXPECT_EQ(g.m.entries()[scrolling.pairs[0].second - 1].offset, (std::array<float, 2>{10.0f / 16, -2.0f / 16}));
}

}  // namespace
