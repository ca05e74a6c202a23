// Regions of texture memory, their pixels and the texture identity.
#include "pc/visuals/catalog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/texture_files.h"

namespace {

using morvek_assets::texture::Vram;
using morvek_pc::visuals::catalog::image_id;
using morvek_pc::visuals::catalog::Region;
using morvek_test::TimBlock;

constexpr uint16_t kDirect = 2 << 7;  // 15-bit page

TEST(ImageId, HashesTheSizeThenTheBytes) {
    const std::vector<uint8_t> red{0xFF, 0x00, 0x00, 0xFF};
    // python3: hashlib.sha256(bytes([1, 0, 1, 0, 255, 0, 0, 255])).hexdigest()[:32]
    EXPECT_EQ(image_id({1, 1}, red), "73859c7a8a592fd621725217e15802d9");
    EXPECT_NE(image_id({1, 2}, red), image_id({1, 1}, red));
}

TEST(Region, DecodesWordsToRgba8) {
    const Vram vram = morvek_test::vram_with({{.x = 64, .y = 0, .width = 4, .height = 1,
                                               .words = {0x0000, 0x8000, 0x7FFF, 0x0001}}});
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
    vram.pixels[64] = 0x0002;
    vram.pixels[65] = 0x0003;
    vram.pixels[66] = 0x0004;
    vram.pixels[67] = 0x0001;
    vram.scrolling.push_back({vram.images[0], {64, 0}, {1, 0}});
    EXPECT_EQ(region.scroll_offset(vram), (std::array<uint16_t, 2>{1, 0}));
    EXPECT_NE(region.pixels(vram), authored);
    EXPECT_EQ(image_id({4, 1}, region.original_pixels(vram)), identity);
    // An authored word stands in for the current one.
    vram.scrolling.clear();
    vram.pixels[64] = 0x8001;
    vram.authored = {{64, 0x0001}};
    EXPECT_EQ(region.original_pixels(vram)[3], 255);
    EXPECT_EQ(region.pixels(vram)[3], 128);
    EXPECT_FALSE(region.scroll_offset(vram).has_value());
}

}  // namespace
