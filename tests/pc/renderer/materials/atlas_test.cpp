// The texture atlas: page side, shelf packing, page limits and growth.
#include "pc/renderer/materials/atlas.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "pc/gpu/backend.h"
#include "tests/support/gpu_device.h"
#include "tests/support/gpu_target.h"
#include "tests/support/x87.h"

namespace {

namespace gpu = morvek_pc::gpu;
namespace atlas = morvek_pc::renderer::materials::atlas;
namespace data = morvek_pc::renderer::materials::data;
namespace recording = morvek_pc::gpu::recording;
using AtlasRect = atlas::Rect;
using atlas::Tile;
using ::testing::ElementsAre;

// The tiles arrive 10, 5 and 30 texels high and are placed by falling height. The first tile of a
// shelf sets the height the shelf takes, so with the tallest first the later ones fit beside it
// without opening another shelf.
TEST(AtlasLayout, ThreeSmallTilesShareOneShelfTallestFirst) {
    morvek_test::RecordingDevice r;
    const std::vector<Tile> tiles{{1, 0, 10, 10}, {2, 0, 20, 5}, {3, 0, 5, 30}};
    const auto layout = atlas::lay_out(r.device, 2, tiles);
    ASSERT_TRUE(layout.ok()) << layout.error();
    // Padded by one texel on each side, the tiles cover 7 × 32 + 12 × 12 + 22 × 7 = 522 texels,
    // whose root is under 23. The side is therefore the smallest allowed, 64, and not a tight fit.
    EXPECT_EQ(layout->side, 64u);
    // In the order placed: 5 × 30, 10 × 10, 20 × 5.
    EXPECT_THAT(layout->rects, ElementsAre(AtlasRect{1, 1, 5, 30}, AtlasRect{8, 1, 10, 10}, AtlasRect{20, 1, 20, 5}));
    // The four numbers are the next free column, the top of the current shelf, the height of that
    // shelf and the page. Each tile uses up its width plus 2, so 7 + 12 + 22 = 41, and the shelf
    // is 30 + 2 = 32 high.
    EXPECT_EQ(layout->packing, (atlas::Packing{41, 0, 32, 0}));
}

// Two demands set the side, a power of two of at least 64: the longest padded tile edge has to
// fit, and the padded area should fit as a square. The first can push the side past 2048, the
// second cannot; more area than that becomes more pages.
TEST(AtlasLayout, SideFollowsTheLargestTileAndTheArea) {
    auto report = morvek_test::default_report();
    report.limits.max_texture_dimension_2d = 16384;
    morvek_test::RecordingDevice r(report);
    struct Case {
        const char* name;
        std::vector<Tile> tiles;
        uint32_t side;
    };
    // A width of 3000 needs 3002 with its border and so 4096, while 2046 + 2 lands on 2048 and
    // must not be rounded up to the next power. Four tiles of 100 × 100 cover 4 × 102 × 102 =
    // 41,616 texels, whose root is 204, so the side is 256.
    const Case cases[] = {
        {"no tiles", {}, 64},
        {"one texel", {{1, 0, 1, 1}}, 64},
        {"one wide tile", {{1, 0, 3000, 10}}, 4096},
        {"exactly 2048 padded", {{1, 0, 2046, 1}}, 2048},
        // 600 tiles of 100 × 100: 6,242,400 padded texels, t = 2499.
        {"area beyond 2048 stays at 2048", std::vector<Tile>(600, Tile{1, 0, 100, 100}), 2048},
        {"area of 100 × 100", std::vector<Tile>(4, Tile{1, 0, 100, 100}), 256},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto side = atlas::choose_side(r.device, c.tiles);
        ASSERT_TRUE(side.ok()) << side.error();
        EXPECT_EQ(*side, c.side);
    }
}

// The side is worked out in integers: with the x87 registers left taken
// by MMX code (long double maths then gives NaN) it is the same, at every
// size of area up to the 64-bit limit.
TEST(AtlasLayout, TheSideIsTheSameWhateverStateTheX87UnitIsIn) {
    auto report = morvek_test::default_report();
    // The case of 16382 + 2 = 16384 texels needs this raised limit; a smaller one would turn it
    // into the size error.
    report.limits.max_texture_dimension_2d = 16384;
    morvek_test::RecordingDevice r(report);
    struct Case {
        std::vector<Tile> tiles;
        uint32_t side;
    };
    // The largest 32-bit size. A tile edge of most - 2 padded by 2 comes to exactly this value, so
    // the padding itself does not wrap and the tile is refused for its size.
    const uint32_t most = 0xFFFFFFFFu;
    // An expected side of 0 stands for the size error, since a side that was chosen is at least
    // 64.
    const std::vector<Case> cases = {
        {{}, 64},
        {{{1, 0, 62, 62}}, 64},                         // 64 × 64 padded: the root exactly
        {{{1, 0, 63, 62}}, 128},                        // one texel over
        {std::vector<Tile>(4, Tile{1, 0, 100, 100}), 256},
        {std::vector<Tile>(600, Tile{1, 0, 100, 100}), 2048},
        {{{1, 0, 16382, 1}}, 16384},
        // Areas near and past 2^64 texels, the sum held at its limit.
        {{{1, 0, most - 2, most - 2}, {2, 0, 1, 1}}, 0},
    };
    for (bool occupied : {false, true}) {
        for (size_t i = 0; i < cases.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "case " << i << (occupied ? ", x87 registers taken" : ""));
            // The registers are taken again before each call, because they are freed after each
            // one; otherwise just the first case would run in the occupied state.
            if (occupied) morvek_test::occupy_x87_registers();
            const auto side = atlas::choose_side(r.device, cases[i].tiles);
            // Freed before the checks, as a failing ASSERT returns from the test at once and would
            // leave the registers taken for whatever runs next on this thread. On the pass that
            // takes none the call changes nothing that matters here.
            morvek_test::free_x87_registers();
            if (cases[i].side == 0) {
                ASSERT_FALSE(side.ok());
                EXPECT_EQ(side.error(), "Decoded material exceeds the GPU texture size limit");
            } else {
                ASSERT_TRUE(side.ok()) << side.error();
                EXPECT_EQ(*side, cases[i].side);
            }
        }
    }
}

TEST(AtlasLayout, Errors) {
    morvek_test::RecordingDevice r;  // 8192 texels, 256 layers
    // One edge over the limit is enough for the refusal, however small the area: 9000 + 2 is more
    // than 8192.
    const std::vector<Tile> huge{{1, 0, 9000, 4}};
    const auto too_large = atlas::lay_out(r.device, 2, huge);
    ASSERT_FALSE(too_large.ok());
    EXPECT_EQ(too_large.error(), "Decoded material exceeds the GPU texture size limit");

    // 129 full pages of 2048 with 2 layers a page: the limit is 128.
    const std::vector<Tile> pages(129, Tile{1, 0, 2046, 2046});
    const auto over = atlas::lay_out(r.device, 2, pages);
    ASSERT_FALSE(over.ok());
    EXPECT_EQ(over.error(), "Decoded materials exceed the GPU atlas budget");
    const std::vector<Tile> fitting(128, Tile{1, 0, 2046, 2046});
    EXPECT_TRUE(atlas::lay_out(r.device, 2, fitting).ok());
}

// One packing is carried through four placements, so each expectation depends on the state left by
// the one before it. The order of the calls is part of the test.
TEST(AtlasPacking, ShelvesAndPages) {
    atlas::Packing packing;
    // A tile of S − 2 fills an empty shelf exactly.
    EXPECT_EQ(packing.place(64, 62, 10), (AtlasRect{1, 1, 62, 10}));
    // The cursor stands at 64, the end of the shelf, and the page is still open. Moving to the
    // next shelf is left to the next placement.
    EXPECT_EQ(packing, (atlas::Packing{64, 0, 12, 0}));
    // The next one starts a new shelf below.
    EXPECT_EQ(packing.place(64, 4, 4), (AtlasRect{1, 13, 4, 4}));
    // The new shelf begins at 12, the height of the first one, and its first tile is 4 + 2 texels
    // wide and high.
    EXPECT_EQ(packing, (atlas::Packing{6, 12, 6, 0}));
    // Exactly the page's remaining height still fits.
    EXPECT_EQ(packing.place(64, 10, 50), (AtlasRect{7, 13, 10, 50}));
    // A taller tile raises the shelf it joins from 6 to 52. It is accepted because 12 + 50 + 2 =
    // 64 ends exactly at the page's edge.
    EXPECT_EQ(packing, (atlas::Packing{18, 12, 52, 0}));
    // Too wide for the shelf, then too tall for the page: a new page, with
    // no second try on a shelf of the old one.
    EXPECT_EQ(packing.place(64, 50, 4), (AtlasRect{64 + 1, 1, 50, 4}));
    // In a rect the page is folded into the column: page 1 of side 64 begins at 64, and the border
    // adds 1, giving 65. The packing itself counts columns from the start of the page, so it holds
    // 50 + 2 = 52.
    EXPECT_EQ(packing, (atlas::Packing{52, 0, 6, 1}));
}

TEST(AtlasPacking, NewPageStartsAtTheTop) {
    // The cursor is at column 0 of a shelf starting at 40, so width is no obstacle. The tile needs
    // 32 rows and 24 are left, which makes height alone force the new page, where the top returns
    // to 0.
    atlas::Packing packing{0, 40, 10, 0};
    EXPECT_EQ(packing.place(64, 10, 30), (AtlasRect{64 + 1, 1, 10, 30}));
    EXPECT_EQ(packing, (atlas::Packing{12, 0, 32, 1}));
}

TEST(AtlasPacking, OrderIsStableByHeight) {
    // Three tiles share the height 8 and must keep their incoming order, although their widths and
    // second numbers differ. A sort that is not stable could swap them and move tiles between runs
    // of the same input.
    std::vector<Tile> tiles{{1, 0, 4, 8}, {1, 1, 2, 4}, {2, 0, 9, 8}, {3, 0, 1, 16}, {3, 1, 1, 8}};
    atlas::order(tiles);
    EXPECT_THAT(tiles, ElementsAre(Tile{3, 0, 1, 16}, Tile{1, 0, 4, 8}, Tile{2, 0, 9, 8}, Tile{3, 1, 1, 8},
                                   Tile{1, 1, 2, 4}));
}

TEST(AtlasPages, LayerCountsOfTheTextureForm) {
    morvek_test::RecordingDevice r(morvek_test::downlevel_report());
    struct Case {
        // The last page is an index counted from 0, as in the packing, so 1 means two pages in
        // use.
        uint32_t last_page;
        uint32_t colour_layers;
        uint32_t coverage_layers;
    };
    // A side of 64 has a spare page: pages in use + 1, so 3 and 2 pages.
    const Case cases[] = {{1, 7, 3}, {0, 4, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.last_page + 2);
        // The packing handed to create tells it how many pages are in use; the columns and rows in
        // it play no part in the layer counts checked here.
        const auto a = atlas::Atlas::create(r.device, r.device.queue(), 64, 2, {data::Material{}},
                                            {0, 0, 0, c.last_page});
        EXPECT_EQ(a.colour().size().depth_or_array_layers, c.colour_layers);
        EXPECT_EQ(a.coverage().size().depth_or_array_layers, c.coverage_layers);
    }
    // The initial atlas of side 1 has one page: 2 and 2 layers.
    const auto initial = atlas::Atlas::create(r.device, r.device.queue(), 1, 2, {data::Material{}}, {});
    EXPECT_EQ(initial.colour().size().depth_or_array_layers, 2u);
    EXPECT_EQ(initial.coverage().size().depth_or_array_layers, 2u);
    EXPECT_EQ(initial.pages(), 1u);
}

// The limit is the number of whole pages that fit in 12 layers: 12 / 2 = 6 and 12 / 3 = 4 in the
// storage form. The texture form loses a page in both cases to the one layer added to a count of
// 12.
TEST(AtlasPages, PageLimit) {
    auto storage_report = morvek_test::default_report();
    storage_report.limits.max_texture_array_layers = 12;
    morvek_test::RecordingDevice storage(storage_report);
    EXPECT_EQ(atlas::page_limit(storage.device, 2), 6u);
    EXPECT_EQ(atlas::page_limit(storage.device, 3), 4u);
    auto texture_report = morvek_test::downlevel_report();
    texture_report.limits.max_texture_array_layers = 12;
    morvek_test::RecordingDevice texture(texture_report);
    // 6 pages of 2 layers and 4 of 3 need 13 there.
    EXPECT_EQ(atlas::page_limit(texture.device, 2), 5u);
    EXPECT_EQ(atlas::page_limit(texture.device, 3), 3u);
}

// The steps build on one atlas: growth, then no change, then a larger table, then a refusal. The
// returned flag is true when the textures or the table were replaced.
TEST(AtlasGrowth, DoublesAndKeepsTheOldPages) {
    morvek_test::RecordingDevice r;
    // Page index 2 means three pages in use, and the spare one makes 4.
    auto a = atlas::Atlas::create(r.device, r.device.queue(), 64, 2, {data::Material{}}, {0, 0, 0, 2});
    ASSERT_EQ(a.pages(), 4u);
    const std::vector<uint8_t> texel{1, 2, 3, 4};
    r.device.queue().write_texture({a.colour(), 0, {5, 6, 0}}, texel, {0, 4, 1}, {1, 1, 1});
    // The page index is moved by hand to stand in for many placements. Five pages do not fit in 4,
    // and doubling gives 8.
    a.packing().page = 4;  // five pages needed
    const auto grown = a.reserve(r.device, r.device.queue(), 2);
    ASSERT_TRUE(grown.ok()) << grown.error();
    EXPECT_TRUE(*grown);
    EXPECT_EQ(a.pages(), 8u);
    EXPECT_EQ(a.coverage().size().depth_or_array_layers, 8u);
    const auto bytes = recording::contents(a.colour());
    // Layer 0 comes first in the bytes, with 64 texels of 4 bytes a row, so the texel at column 5
    // of row 6 is at (6 × 64 + 5) × 4 = 1556.
    EXPECT_EQ(std::memcmp(bytes.data() + (6 * 64 + 5) * 4, texel.data(), 4), 0);
    // The old pages reach the new textures in a single submission.
    EXPECT_EQ(r.log().submissions.size(), 1u);

    // Enough room: nothing replaced.
    const auto again = a.reserve(r.device, r.device.queue(), 2);
    ASSERT_TRUE(again.ok());
    EXPECT_FALSE(*again);

    // More records than the table holds: a new table.
    a.records().resize(65);
    const auto table = a.reserve(r.device, r.device.queue(), 2);
    ASSERT_TRUE(table.ok());
    EXPECT_TRUE(*table);
    EXPECT_EQ(a.table().capacity(), 128u);

    // Beyond the device's pages.
    a.packing().page = 200;
    const auto over = a.reserve(r.device, r.device.queue(), 2);
    ASSERT_FALSE(over.ok());
    EXPECT_EQ(over.error(), "Decoded materials exceed the GPU atlas budget");
}

TEST(AtlasBindings, BindsTheViewsSamplerAndTable) {
    // Both forms go through the same four slots; slot 2 alone changes its kind, a buffer in one
    // form and a texture view in the other.
    for (const auto& report : {morvek_test::default_report(), morvek_test::downlevel_report()}) {
        morvek_test::RecordingDevice r(report);
        const auto a = atlas::Atlas::create(r.device, r.device.queue(), 1, 2, {data::Material{}}, {});
        const auto layout = r.device.create_bind_group_layout(
            {"Decoded materials",
             {{0, gpu::ShaderStage::Fragment,
               gpu::TextureBindingLayout(gpu::TextureSampleType::Float, gpu::TextureViewDimension::D2Array, false, 1)},
              {1, gpu::ShaderStage::Fragment, gpu::SamplerBindingLayout{}},
              {2, gpu::ShaderStage::Fragment, data::binding_type(r.device)},
              {3, gpu::ShaderStage::Fragment,
               gpu::TextureBindingLayout(gpu::TextureSampleType::UnfilterableFloat,
                                         gpu::TextureViewDimension::D2Array)}}});
        const auto group = a.bindings(r.device, layout);
        ASSERT_TRUE(group.valid());
        EXPECT_EQ(group.label(), "Decoded material bindings");
        const auto& resources = group.object()->resources;
        ASSERT_EQ(resources.size(), 4u);
        EXPECT_EQ(resources[1].sampler->label, "Material mip interpolation");
        EXPECT_EQ(resources[1].sampler->descriptor.mag_filter, gpu::FilterMode::Linear);
        // Blending between texels is linear but the level is picked as the nearest, so a sample
        // never mixes two mip levels inside the sampler.
        EXPECT_EQ(resources[1].sampler->descriptor.mipmap_filter, gpu::FilterMode::Nearest);
        EXPECT_EQ(resources[3].view->dimension, gpu::TextureViewDimension::D2Array);
        // Exactly one of buffer and view is set, according to the form. A layout built with
        // another binding type than the table's would not match the group.
        const bool storage = data::storage_form(r.device);
        EXPECT_EQ(resources[2].buffer != nullptr, storage);
        EXPECT_EQ(resources[2].view != nullptr, !storage);
    }
}

class GlAtlas : public morvek_test::GlTest {};

// The same growth on a real GL device, where the copy between textures is carried out by the
// driver and read back.
TEST_F(GlAtlas, GrowthKeepsATexelOfPageZero) {
    auto a = atlas::Atlas::create(device(), device().queue(), 64, 2, {data::Material{}}, {0, 0, 0, 2});
    const std::vector<uint8_t> texel{10, 20, 30, 40};
    device().queue().write_texture({a.colour(), 0, {5, 6, 0}}, texel, {0, 4, 1}, {1, 1, 1});
    a.packing().page = 4;
    const auto grown = a.reserve(device(), device().queue(), 2);
    ASSERT_TRUE(grown.ok()) << grown.error();
    ASSERT_EQ(a.pages(), 8u);
    const auto pixels = morvek_test::read_texture(device(), a.colour());
    EXPECT_TRUE(pixels.near(5, 6, {10, 20, 30, 40}, 0));
    // The neighbour must still read zero, which catches a copy that shifts or smears the texel as
    // well as a grown texture with undefined contents.
    EXPECT_TRUE(pixels.near(4, 6, {0, 0, 0, 0}, 0));
}

}  // namespace
