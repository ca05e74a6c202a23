// Front-end TIM pictures: modes, palettes, faults, recolouring; decoded
// pictures are also written as PNG files into the test output folder.
#include "assets/frontend/image.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/png_writer.h"
#include "tests/support/test_paths.h"
#include "tests/support/texture_files.h"

namespace morvek_assets::frontend {
namespace {

using morvek_test::TimBlock;
using morvek_test::word_bytes;

std::vector<uint16_t> gradient(size_t n) {
    std::vector<uint16_t> out;
    for (size_t i = 0; i < n; ++i) out.push_back(uint16_t(0x8000 | i));
    return out;
}

TEST(FrontendImage, FourBitPixelsTakeLowNibblesFirst) {
    const auto tim = morvek_test::tim(8, {TimBlock{.width = 16, .height = 1, .data = word_bytes(gradient(16))},
                                          TimBlock{.width = 1, .height = 1, .data = Bytes{0x21, 0x43}}});
    auto image = Image::parse(tim);
    ASSERT_TRUE(image.ok()) << image.error();
    EXPECT_EQ(image->width, 4u);
    EXPECT_EQ(image->height, 1u);
    EXPECT_EQ(image->indices, (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(image->pixels, (std::vector<uint16_t>{0x8001, 0x8002, 0x8003, 0x8004}));
    EXPECT_EQ(image->palette, gradient(16));
}

TEST(FrontendImage, PaletteIndicesReachIntoTheWholePaletteBlock) {
    // Two palette rows: an 8-bit picture may use entries of the second row;
    // every row is kept.
    const auto tim = morvek_test::tim(9, {TimBlock{.width = 16, .height = 2, .data = word_bytes(gradient(32))},
                                          TimBlock{.width = 1, .height = 2, .data = Bytes{0, 31, 16, 5}}});
    auto image = Image::parse(tim);
    ASSERT_TRUE(image.ok()) << image.error();
    EXPECT_EQ(image->width, 2u);
    EXPECT_EQ(image->height, 2u);
    EXPECT_EQ(image->pixels, (std::vector<uint16_t>{0x8000, 0x801F, 0x8010, 0x8005}));
    EXPECT_EQ(image->palette.size(), 32u);
}

TEST(FrontendImage, DirectColourKeepsAnyPaletteButNoIndices) {
    const auto words3 = word_bytes({0x7FFF, 0x001F, 0x8000, 0x03E0});
    for (uint32_t flags : {2u, 0x0Au}) {
        std::vector<TimBlock> blocks;
        if (flags & 8) blocks.push_back(TimBlock{.width = 2, .height = 1, .data = word_bytes({7, 9})});
        blocks.push_back(TimBlock{.width = 2, .height = 2, .data = words3});
        auto image = Image::parse(morvek_test::tim(flags, blocks));
        ASSERT_TRUE(image.ok()) << image.error();
        EXPECT_EQ(image->pixels, (std::vector<uint16_t>{0x7FFF, 0x001F, 0x8000, 0x03E0}));
        EXPECT_TRUE(image->indices.empty());
        EXPECT_EQ(image->palette, (flags & 8 ? std::vector<uint16_t>{7, 9} : std::vector<uint16_t>{}));
    }
}

TEST(FrontendImage, Faults) {
    const TimBlock pal16{.width = 16, .height = 1, .data = word_bytes(gradient(16))};
    const TimBlock one{.width = 1, .height = 1, .data = Bytes{20, 0}};
    const struct {
        std::vector<uint8_t> tim;
        std::string message;
    } cases[] = {
        {morvek_test::tim(9, {pal16, one}), "Missing asset bytes 40+2, length 32"},
        {morvek_test::tim(1, {one}), "Missing asset bytes 40+2, length 0"},
        {morvek_test::tim(0, {TimBlock{.width = 1, .height = 1, .data = Bytes{0, 0}}}),
         "Missing asset bytes 0+2, length 0"},
        {morvek_test::tim(2, {one}, 0x11), "Invalid frontend TIM signature"},
        {morvek_test::tim(3, {one}), "Unsupported frontend TIM mode"},
        {morvek_test::tim(4, {one}), "Unsupported frontend TIM mode"},
        {morvek_test::tim(0x12, {one}), "Unsupported frontend TIM mode"},
        {morvek_test::tim(0, {TimBlock{.width = 1025, .height = 1, .data = Bytes{}}}),
         "Invalid frontend image dimensions"},
        {morvek_test::tim(2, {TimBlock{.width = 4097, .height = 1, .data = Bytes{}}}),
         "Invalid frontend image dimensions"},
        {morvek_test::tim(2, {TimBlock{.width = 1, .height = 0, .data = Bytes{}}}),
         "Invalid frontend image dimensions"},
        {morvek_test::tim(2, {TimBlock{.width = 1, .height = 513, .data = Bytes{}}}),
         "Invalid frontend image dimensions"},
        {morvek_test::tim(2, {TimBlock{.width = 0, .height = 1, .data = Bytes{}}}),
         "Invalid frontend image dimensions"},
        // The data must lie inside the block, and the block inside the file.
        {morvek_test::tim(2, {TimBlock{.width = 2, .height = 1, .data = Bytes{1, 2, 3}}}),
         "Missing asset bytes 12+4, length 15"},
        {morvek_test::tim(2, {TimBlock{.width = 1, .height = 1, .data = Bytes{1, 2}, .length = 13}}),
         "Missing asset bytes 12+2, length 13"},
        {morvek_test::tim(2, {TimBlock{.width = 1, .height = 1, .data = Bytes{1, 2}, .length = 15}}),
         "Missing asset bytes 8+15, length 22"},
        {morvek_test::tim(2, {TimBlock{.width = 1, .height = 1, .data = Bytes{1, 2}, .length = 10}}),
         "Missing asset bytes 10+2, length 10"},
        {{16, 0, 0, 0, 2, 0}, "Missing asset bytes 4+4, length 6"},
        {{}, "Missing asset bytes 0+4, length 0"},
    };
    for (const auto& c : cases) EXPECT_EQ(Image::parse(c.tim).error(), c.message);
}

TEST(FrontendImage, LargestPictures) {
    // 1024 units of 4-bit pixels are 4096 pixels; 512 rows.
    auto wide = Image::parse(
        morvek_test::tim(8, {TimBlock{.width = 16, .height = 1, .data = word_bytes(gradient(16))},
                             TimBlock{.width = 1024, .height = 1, .data = std::vector<uint8_t>(2048, 0x10)}}));
    ASSERT_TRUE(wide.ok()) << wide.error();
    EXPECT_EQ(wide->width, 4096u);
    EXPECT_EQ(wide->pixels[4095], 0x8001);
    auto tall =
        Image::parse(morvek_test::tim(2, {TimBlock{.width = 1, .height = 512, .data = std::vector<uint8_t>(1024, 1)}}));
    ASSERT_TRUE(tall.ok()) << tall.error();
    EXPECT_EQ(tall->height, 512u);
}

TEST(FrontendImage, RecolourRepaintsOnlyThatEntrysPixels) {
    auto image =
        *Image::parse(morvek_test::tim(9, {TimBlock{.width = 4, .height = 1, .data = word_bytes({10, 20, 30, 40})},
                                           TimBlock{.width = 2, .height = 1, .data = Bytes{0, 1, 2, 1}}}));
    image.recolor(1, 99);
    EXPECT_EQ(image.palette, (std::vector<uint16_t>{10, 99, 30, 40}));
    EXPECT_EQ(image.pixels, (std::vector<uint16_t>{10, 99, 30, 99}));

    // An entry outside the palette changes nothing.
    const Image before = image;
    image.recolor(4, 5);
    EXPECT_EQ(image, before);

    // The present colour again: pixels edited directly stay as they are.
    image.pixels[1] = 1234;
    image.recolor(1, 99);
    EXPECT_EQ(image.pixels[1], 1234);
    image.recolor(1, 98);
    EXPECT_EQ(image.pixels, (std::vector<uint16_t>{10, 98, 30, 98}));

    // Only positions covered by both lists are repainted.
    Image partial = image;
    partial.indices.resize(2);
    partial.recolor(1, 7);
    EXPECT_EQ(partial.pixels, (std::vector<uint16_t>{10, 7, 30, 98}));
}

TEST(FrontendImage, FromPixelsChecksTheCount) {
    auto ok = Image::from_pixels(2, 1, {1, 2});
    ASSERT_TRUE(ok.ok());
    EXPECT_EQ(ok->pixels, (std::vector<uint16_t>{1, 2}));
    EXPECT_TRUE(ok->palette.empty());
    EXPECT_TRUE(ok->indices.empty());
    EXPECT_EQ(Image::from_pixels(2, 2, {1, 2}).error(), "Image of 2 x 2 pixels given 2 colour words");
    EXPECT_FALSE(Image::from_pixels(SIZE_MAX, 2, {}).ok());
    EXPECT_TRUE(Image::from_pixels(0, 5, {}).ok());
}

// Writes the picture for a person to look at, and checks it is a PNG.
void write_for_review(const Image& image, const std::string& name) {
    const auto path = morvek_test::output_dir() / name;
    ASSERT_EQ(morvek_test::write_console_png(path, uint32_t(image.width), uint32_t(image.height), image.pixels), "");
    std::ifstream in(path, std::ios::binary);
    char magic[8] = {};
    in.read(magic, 8);
    EXPECT_EQ(std::string(magic, 8), "\x89PNG\r\n\x1A\n");
}

uint16_t rgb(unsigned r, unsigned g, unsigned b) { return uint16_t(r | (g << 5) | (b << 10)); }

TEST(FrontendImage, DecodedPicturesAsPng) {
    // 8-bit: 128 x 64, a 256-entry palette of hues, diagonal bands.
    std::vector<uint16_t> palette;
    for (unsigned i = 0; i < 256; ++i) palette.push_back(rgb(i % 32, (i / 8) % 32, 31 - i % 32));
    std::vector<uint8_t> indices;
    for (unsigned y = 0; y < 64; ++y)
        for (unsigned x = 0; x < 128; ++x) indices.push_back(uint8_t((x + 2 * y) & 0xFF));
    auto eight = Image::parse(morvek_test::tim(9, {TimBlock{.width = 256, .height = 1, .data = word_bytes(palette)},
                                                   TimBlock{.width = 64, .height = 64, .data = indices}}));
    ASSERT_TRUE(eight.ok()) << eight.error();
    write_for_review(*eight, "frontend_tim_8bit.png");

    // 4-bit: 64 x 64 checkerboard of 16 greys.
    std::vector<uint16_t> greys;
    for (unsigned i = 0; i < 16; ++i) greys.push_back(rgb(2 * i + 1, 2 * i + 1, 2 * i + 1));
    std::vector<uint8_t> nibbles;
    for (unsigned y = 0; y < 64; ++y)
        for (unsigned x = 0; x < 64; x += 2) {
            auto v = [&](unsigned px) { return uint8_t(((px / 8 + y / 8) % 2) ? (px / 4) % 16 : 15 - (y / 4) % 16); };
            nibbles.push_back(uint8_t(v(x) | (v(x + 1) << 4)));
        }
    auto four = Image::parse(morvek_test::tim(8, {TimBlock{.width = 16, .height = 1, .data = word_bytes(greys)},
                                                  TimBlock{.width = 16, .height = 64, .data = nibbles}}));
    ASSERT_TRUE(four.ok()) << four.error();
    write_for_review(*four, "frontend_tim_4bit.png");

    // 16-bit: a red-green ramp with a transparent border.
    std::vector<uint16_t> direct;
    for (unsigned y = 0; y < 32; ++y)
        for (unsigned x = 0; x < 32; ++x) direct.push_back(x == 0 || y == 0 ? 0 : rgb(x, y, 8));
    auto sixteen = Image::parse(morvek_test::tim(2, {TimBlock{.width = 32, .height = 32, .data = word_bytes(direct)}}));
    ASSERT_TRUE(sixteen.ok()) << sixteen.error();
    write_for_review(*sixteen, "frontend_tim_16bit.png");
}

}  // namespace
}  // namespace morvek_assets::frontend
