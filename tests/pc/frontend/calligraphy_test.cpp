// Sharpened brush text: strips of 16 columns, four times larger, from the
// red field alone, thresholded with a smooth edge.
#include <gtest/gtest.h>

#include <vector>

#include "pc/frontend/calligraphy.h"

namespace {

using morvek_assets::frontend::Image;
using morvek_pc::frontend::calligraphy::sharpen;

Image uniform(size_t width, size_t height, uint16_t word) {
    return *Image::from_pixels(width, height, std::vector<uint16_t>(width * height, word));
}

TEST(CalligraphySharpen, StripsOfSixteenColumnsFourTimesLarger) {
    EXPECT_TRUE(sharpen(uniform(0, 5, 0)).empty());
    const auto strips = sharpen(uniform(17, 5, 31));
    ASSERT_EQ(strips.size(), 2u);
    EXPECT_EQ(strips[0].width, 64u);
    EXPECT_EQ(strips[1].width, 4u);
    for (const auto& s : strips) {
        EXPECT_EQ(s.height, 20u);
        EXPECT_TRUE(s.palette.empty());
        EXPECT_EQ(s.pixels.size(), s.width * s.height);
    }
}

TEST(CalligraphySharpen, FullRedIsOpaqueWhiteAndFaintRedTransparent) {
    const struct {
        uint16_t word;
        uint16_t out;
    } cases[] = {
        {31, 0xFFFF},
        {0, 0},
        {1, 0},
        {2, 0},                 // grey 16, below the threshold of 20
        {0x7FE0, 0},            // green and blue alone are not read
        {31 | 0x7FE0, 0xFFFF},  // nor change full red
        {31 | 0x8000, 0xFFFF},  // nor does the flag
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        for (const auto& strip : sharpen(uniform(20, 3, c.word)))
            for (uint16_t p : strip.pixels) ASSERT_EQ(p, c.out);
    }
}

TEST(CalligraphySharpen, AnEdgeBetweenLevelsIsSmoothedIntoGreys) {
    // Left half 0, right half 31: the edge gets grey words, each with the
    // flag and equal fields, and the far sides stay as they were.
    std::vector<uint16_t> words;
    for (size_t y = 0; y < 4; ++y)
        for (size_t x = 0; x < 16; ++x) words.push_back(x < 8 ? 0 : 31);
    const auto strips = sharpen(*Image::from_pixels(16, 4, words));
    ASSERT_EQ(strips.size(), 1u);
    const auto& s = strips[0];
    bool grey = false;
    for (size_t y = 0; y < s.height; ++y) {
        EXPECT_EQ(s.pixels[y * s.width], 0);
        EXPECT_EQ(s.pixels[y * s.width + s.width - 1], 0xFFFF);
        for (size_t x = 0; x < s.width; ++x) {
            const uint16_t p = s.pixels[y * s.width + x];
            if (p == 0) continue;
            const uint16_t level = p & 31;
            EXPECT_EQ(p, uint16_t(level | level << 5 | level << 10 | 0x8000));
            grey |= level > 0 && level < 31;
        }
    }
    EXPECT_TRUE(grey);
}

}  // namespace
