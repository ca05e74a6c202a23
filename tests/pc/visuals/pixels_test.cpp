// Scale2x upscaling, the layered mip chain and the box reduction.
#include "pc/visuals/pixels.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/material_builder.h"

namespace {

using morvek_pc::visuals::pixels::area_filter;
using morvek_pc::visuals::pixels::downsample;
using morvek_pc::visuals::pixels::Image;
using Pixel = std::array<uint8_t, 4>;

constexpr Pixel kA{10, 20, 30, 255};
constexpr Pixel kB{200, 100, 50, 255};

// The width comes from the first row, so there must be at least one row and the rows must have
// equal lengths.
Image of_rows(const std::vector<std::vector<Pixel>>& rows) {
    Image image{uint32_t(rows[0].size()), uint32_t(rows.size()), {}};
    for (const auto& row : rows)
        for (const auto& p : row) image.pixels.insert(image.pixels.end(), p.begin(), p.end());
    return image;
}

// Only the highest set bit of the factor counts: 3 gives the same side as 2, and 5 the same as 4.
// Factors 0 and 1 both return the original size.
TEST(Upscale, FactorsBelowTwoCopyAndOthersDoubleByTheirHighestBit) {
    const Image one = of_rows({{kA}});
    const struct {
        uint16_t factor;
        uint32_t side;
    } cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 2}, {4, 4}, {5, 4}, {8, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.factor);
        const Image out = one.upscale(c.factor);
        ASSERT_EQ(out.width, c.side);
        ASSERT_EQ(out.height, c.side);
        // A single colour has no edges, so repeated doubling must not introduce another value, not
        // even at the border.
        for (size_t i = 0; i < out.pixels.size(); i += 4) EXPECT_EQ(Pixel({out.pixels[i], out.pixels[i + 1], out.pixels[i + 2], out.pixels[i + 3]}), kA);
    }
}

TEST(Upscale, FollowsTheEdgeRule) {
    // In the top-left texel A, the right and lower neighbours are both B while the upper and left
    // ones, taken from the texel itself at the border, are A. Only the lower right quarter
    // therefore turns into B, giving A A over A B.
    EXPECT_EQ(of_rows({{kA, kB}, {kB, kA}}).upscale(2),
              of_rows({{kA, kA, kB, kB}, {kA, kB, kA, kB}, {kB, kA, kB, kA}, {kB, kB, kA, kA}}));
    // The lone B has A to its right and below, so its lower right quarter becomes A. The three A
    // texels have no such corner and stay whole.
    EXPECT_EQ(of_rows({{kB, kA}, {kA, kA}}).upscale(2),
              of_rows({{kB, kB, kA, kA}, {kB, kA, kA, kA}, {kA, kA, kA, kA}, {kA, kA, kA, kA}}));
    // Alpha alone makes two texels differ.
    const Pixel faint{10, 20, 30, 128};
    EXPECT_EQ(of_rows({{kA, faint}, {faint, kA}}).upscale(2),
              of_rows({{kA, kA, faint, faint}, {kA, faint, kA, faint}, {faint, kA, faint, kA}, {faint, faint, kA, kA}}));
}

TEST(Mips, SplitOpaqueAndSemiTransparentTexelsIntoLayers) {
    const Image image = of_rows({{kA, {1, 2, 3, 128}}, {{9, 9, 9, 0}, {4, 5, 6, 192}}});
    const auto chain = image.mips();
    ASSERT_EQ(chain.size(), 2u);
    EXPECT_EQ(chain[0].opaque, std::vector<uint8_t>({10, 20, 30, 255, 0, 0, 0, 0, 0, 0, 0, 0, 4, 5, 6, 255}));
    EXPECT_EQ(chain[0].translucent, std::vector<uint8_t>({0, 0, 0, 0, 1, 2, 3, 255, 0, 0, 0, 0, 0, 0, 0, 0}));
    // Coverage after the first reduction: two of four opaque texels.
    EXPECT_EQ(chain[1].opaque[3], 128);
    // One texel of four is covered: 255 / 4 is 63.75, which rounds to 64. The opaque value above
    // is 510 / 4 = 127.5, rounded up to 128.
    EXPECT_EQ(chain[1].translucent[3], 64);
}

// Alpha 192 to 255 goes to the opaque layer, 1 to 191 to the translucent one, and 0 to neither.
// The chosen layer stores alpha 255 and not the source value, while the other layer gets four zero
// bytes.
TEST(Mips, TheLayerThresholdIs192) {
    const struct {
        Pixel texel;
        Pixel opaque;
        Pixel translucent;
    } cases[] = {
        {{10, 20, 30, 191}, {0, 0, 0, 0}, {10, 20, 30, 255}},
        {{10, 20, 30, 128}, {0, 0, 0, 0}, {10, 20, 30, 255}},
        {{10, 20, 30, 1}, {0, 0, 0, 0}, {10, 20, 30, 255}},
        {{10, 20, 30, 192}, {10, 20, 30, 255}, {0, 0, 0, 0}},
        {{10, 20, 30, 200}, {10, 20, 30, 255}, {0, 0, 0, 0}},
        {{10, 20, 30, 255}, {10, 20, 30, 255}, {0, 0, 0, 0}},
        {{10, 20, 30, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        // Held by value, because the image and its chain are temporaries that end with this
        // statement.
        const auto level = of_rows({{c.texel}}).mips().at(0);
        EXPECT_EQ(level.opaque, std::vector<uint8_t>(c.opaque.begin(), c.opaque.end())) << int(c.texel[3]);
        EXPECT_EQ(level.translucent, std::vector<uint8_t>(c.translucent.begin(), c.translucent.end()))
            << int(c.texel[3]);
    }
}

// Each side is halved and rounded down but never drops below 1, so 5 × 3 becomes 2 × 1 and then 1
// × 1. A narrow image keeps going until its longer side reaches 1.
TEST(Mips, LevelsHalveDownToOneByOne) {
    const struct {
        uint32_t width, height;
        std::vector<std::array<uint32_t, 2>> sizes;
    } cases[] = {
        {5, 3, {{5, 3}, {2, 1}, {1, 1}}},
        {1, 8, {{1, 8}, {1, 4}, {1, 2}, {1, 1}}},
        {1, 1, {{1, 1}}},
    };
    for (const auto& c : cases) {
        const auto chain = morvek_test::image(c.width, c.height).mips();
        std::vector<std::array<uint32_t, 2>> sizes;
        for (const auto& level : chain) {
            sizes.push_back(level.size);
            EXPECT_EQ(level.opaque.size(), size_t(level.size[0]) * level.size[1] * 4);
        }
        EXPECT_EQ(sizes, c.sizes);
    }
    // 4,096 is 2 to the power of 12, which takes 12 halvings plus the base level; 8,192 needs one
    // more.
    EXPECT_EQ(morvek_test::image(4096, 1).mips().size(), 13u);
    EXPECT_EQ(morvek_test::image(8192, 1).mips().size(), 14u);
}

TEST(Downsample, WholeRatiosRoundHalvesUp) {
    // Two texels of 0 and two of 1 average to 0.5, which rounds up to 1. In the second input a
    // single 1 gives 0.25, which rounds to 0.
    const std::vector<uint8_t> up{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1};
    EXPECT_EQ(downsample(up, {2, 2}, {1, 1}), std::vector<uint8_t>({1, 1, 1, 1}));
    const std::vector<uint8_t> down{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1};
    EXPECT_EQ(downsample(down, {2, 2}, {1, 1}), std::vector<uint8_t>({0, 0, 0, 0}));
}

TEST(Downsample, FractionalRatiosWeighByArea) {
    const std::vector<uint8_t> red{0, 0, 0, 0, 100, 0, 0, 0, 200, 0, 0, 0};
    // Each output texel covers 1.5 inputs. The first takes all of 0 and half of 100: 50 / 1.5 =
    // 33.3. The second takes the other half and all of 200: 250 / 1.5 = 166.7. Alpha is 0
    // throughout, so colour is not weighted by alpha here.
    const auto two = downsample(red, {3, 1}, {2, 1});
    EXPECT_EQ(two[0], 33);
    EXPECT_EQ(two[4], 167);
    std::vector<uint8_t> grey;
    for (uint8_t v : {10, 20, 30, 40, 50}) grey.insert(grey.end(), {v, v, v, 255});
    // Each output covers 2.5 inputs: (10 + 20 + 15) / 2.5 = 18 and (15 + 40 + 50) / 2.5 = 42, with
    // the middle texel split evenly.
    EXPECT_EQ(area_filter(grey, {5, 1}, {2, 1}), std::vector<uint8_t>({18, 18, 18, 255, 42, 42, 42, 255}));
}

}  // namespace
