// Front-end TIM pictures: modes, palettes, faults, archives, pictures read
// back from video memory and recolouring; decoded pictures are also written
// as PNG files into the test output folder.
#include "assets/frontend/image.h"

#include <gtest/gtest.h>

#include "assets/texture/vram.h"
#include "tests/support/asset_bytes.h"
#include "tests/support/files.h"
#include "tests/support/model_files.h"
#include "tests/support/png_writer.h"
#include "tests/support/test_paths.h"
#include "tests/support/texture_files.h"

namespace morvek_assets::frontend {
namespace {

using morvek_test::put_u32;
using morvek_test::tim;
using morvek_test::TimBlock;

// Entry i holds 0x8000 | i, so a decoded colour tells which palette entry it came from: entry 4 is
// 0x8004. The top bit keeps entry 0 distinct from a plain zero pixel.
std::vector<uint16_t> gradient(size_t n) {
    std::vector<uint16_t> out;
    for (size_t i = 0; i < n; ++i) out.push_back(uint16_t(0x8000 | i));
    return out;
}

// Bytes of 4-bit or 8-bit pixel data as the block's words.
std::vector<uint16_t> packed(const std::vector<uint8_t>& bytes) {
    std::vector<uint16_t> out;
    // The first byte of each pair becomes the low half of the word, so {0x21, 0x43} gives 0x4321.
    // An odd last byte is paired with zero.
    for (size_t i = 0; i < bytes.size(); i += 2)
        out.push_back(uint16_t(bytes[i] | ((i + 1 < bytes.size() ? bytes[i + 1] : 0) << 8)));
    return out;
}

// Width counts 16-bit words, not pixels: one word is four 4-bit pixels, two 8-bit pixels or one
// direct colour. The word count is not checked against width times height, which lets the fault
// cases declare sizes without supplying data.
TimBlock rect(uint16_t width, uint16_t height, std::vector<uint16_t> words) {
    return TimBlock{.width = width, .height = height, .words = std::move(words)};
}

// The single picture word is 0x4321. Read from its lowest nibble up it gives indices 1, 2, 3, 4,
// and a block width of 1 becomes an image width of 4.
TEST(FrontendImage, FourBitPixelsTakeLowNibblesFirst) {
    auto image = Image::parse(tim(8, {rect(16, 1, gradient(16)), rect(1, 1, packed({0x21, 0x43}))}));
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
    auto image = Image::parse(tim(9, {rect(16, 2, gradient(32)), rect(1, 2, packed({0, 31, 16, 5}))}));
    ASSERT_TRUE(image.ok()) << image.error();
    EXPECT_EQ(image->width, 2u);
    EXPECT_EQ(image->height, 2u);
    // Indices run on across palette rows of 16: 16 is the first entry of the second row (0x8010)
    // and 31 its last (0x801F).
    EXPECT_EQ(image->pixels, (std::vector<uint16_t>{0x8000, 0x801F, 0x8010, 0x8005}));
    EXPECT_EQ(image->palette.size(), 32u);
}

TEST(FrontendImage, DirectColourKeepsAnyPaletteButNoIndices) {
    const std::vector<uint16_t> colours = {0x7FFF, 0x001F, 0x8000, 0x03E0};
    // Flag value 2 selects direct colour and bit 3 announces a palette block ahead of the picture,
    // so 0x0A is the same picture with a palette that its pixels do not use.
    for (uint32_t flags : {2u, 0x0Au}) {
        std::vector<TimBlock> blocks;
        if (flags & 8) blocks.push_back(rect(2, 1, {7, 9}));
        blocks.push_back(rect(2, 2, colours));
        auto image = Image::parse(tim(flags, blocks));
        ASSERT_TRUE(image.ok()) << image.error();
        EXPECT_EQ(image->pixels, colours);
        EXPECT_TRUE(image->indices.empty());
        EXPECT_EQ(image->palette, (flags & 8 ? std::vector<uint16_t>{7, 9} : std::vector<uint16_t>{}));
    }
}

// Takes the file by value, so one_word can be damaged differently in several cases. Offset 0 is
// the signature and offset 8 the length of the first block.
Bytes patched(Bytes bytes, size_t at, uint32_t value) {
    put_u32(bytes, at, value);
    return bytes;
}

TEST(FrontendImage, Faults) {
    const TimBlock pal16 = rect(16, 1, gradient(16));
    // The value 20 overruns a 16-entry palette when read as an 8-bit index: entry 20 starts at
    // byte 40, while the palette holds 32 bytes. With no palette block the same read reports
    // length 0.
    const TimBlock index20 = rect(1, 1, {20});
    const Bytes one_word = tim(2, {rect(1, 1, {7})});  // 22 bytes, block length 14
    const struct {
        Bytes tim;
        // In the "Missing asset bytes" texts, the offset and length are relative to the range
        // being read. That is the palette for a bad index, the block for its size fields and data,
        // and the file for the block itself. A block length of 10, for instance, ends just before
        // the height field at 10+2.
        std::string message;
    } cases[] = {
        {tim(9, {pal16, index20}), "Missing asset bytes 40+2, length 32"},
        {tim(1, {index20}), "Missing asset bytes 40+2, length 0"},
        {tim(0, {rect(1, 1, {0})}), "Missing asset bytes 0+2, length 0"},
        {patched(one_word, 0, 0x11), "Invalid frontend TIM signature"},
        {tim(3, {index20}), "Unsupported frontend TIM mode"},
        {tim(4, {index20}), "Unsupported frontend TIM mode"},
        {tim(0x12, {index20}), "Unsupported frontend TIM mode"},
        {tim(0, {rect(1025, 1, {})}), "Invalid frontend image dimensions"},
        {tim(2, {rect(4097, 1, {})}), "Invalid frontend image dimensions"},
        {tim(2, {rect(1, 0, {})}), "Invalid frontend image dimensions"},
        {tim(2, {rect(1, 513, {})}), "Invalid frontend image dimensions"},
        {tim(2, {rect(0, 1, {})}), "Invalid frontend image dimensions"},
        // The data must lie inside the block, and the block inside the file.
        {patched(tim(2, {rect(2, 1, {1, 2})}), 8, 15), "Missing asset bytes 12+4, length 15"},
        {patched(one_word, 8, 13), "Missing asset bytes 12+2, length 13"},
        {patched(one_word, 8, 15), "Missing asset bytes 8+15, length 22"},
        {patched(one_word, 8, 10), "Missing asset bytes 10+2, length 10"},
        // A palette block too short for its own entries.
        {patched(tim(9, {pal16, index20}), 8, 40), "Missing asset bytes 12+32, length 40"},
        {{16, 0, 0, 0, 2, 0}, "Missing asset bytes 4+4, length 6"},
        {{}, "Missing asset bytes 0+4, length 0"},
    };
    for (const auto& c : cases) EXPECT_EQ(Image::parse(c.tim).error(), c.message);
}

// Accepts the limits that the fault cases exceed by one: 1025 units would be 4100 pixels, and 513
// rows is one too many.
TEST(FrontendImage, LargestPictures) {
    // 1024 units of 4-bit pixels are 4096 pixels; 512 rows.
    auto wide = Image::parse(tim(8, {rect(16, 1, gradient(16)), rect(1024, 1, std::vector<uint16_t>(1024, 0x1010))}));
    ASSERT_TRUE(wide.ok()) << wide.error();
    EXPECT_EQ(wide->width, 4096u);
    // Each word 0x1010 decodes to indices 0, 1, 0, 1, so the last two pixels of the row use
    // entries 0 and 1.
    EXPECT_EQ(wide->pixels[4094], 0x8000);
    EXPECT_EQ(wide->pixels[4095], 0x8001);
    auto tall = Image::parse(tim(2, {rect(1, 512, std::vector<uint16_t>(512, 1))}));
    ASSERT_TRUE(tall.ok()) << tall.error();
    EXPECT_EQ(tall->height, 512u);
}

TEST(FrontendImage, ArchivesHoldOnePicturePerEntry) {
    const Bytes first = tim(2, {rect(1, 1, {5})});
    const Bytes second = tim(8, {rect(16, 1, gradient(16)), rect(1, 1, packed({0x10, 0x32}))});
    auto images = Image::archive(morvek_test::arc({first, second}));
    ASSERT_TRUE(images.ok()) << images.error();
    ASSERT_EQ(images->size(), 2u);
    EXPECT_EQ((*images)[0].pixels, (std::vector<uint16_t>{5}));
    EXPECT_EQ((*images)[1].indices, (std::vector<uint8_t>{0, 1, 2, 3}));
    // An archive without entries is a success with an empty list, not an error.
    EXPECT_TRUE(Image::archive(morvek_test::arc({}))->empty());

    // One bad entry fails the whole archive, even after a good one, and the picture's own message
    // is passed on unchanged.
    EXPECT_EQ(Image::archive(morvek_test::arc({first, tim(3, {rect(1, 1, {5})})})).error(),
              "Unsupported frontend TIM mode");
    Bytes relocated = morvek_test::arc({first});
    // Byte 2 lies just past the two-byte count at the start of the archive; a nonzero value there
    // gets the archive refused.
    relocated[2] = 1;
    EXPECT_EQ(Image::archive(relocated).error(), "Invalid unrelocated ARC entry");
    EXPECT_EQ(Image::archive(Bytes{2, 0, 0, 0, 8, 0, 0, 0}).error(), "Missing asset bytes 4+8, length 8");
    EXPECT_EQ(Image::archive(Bytes{1}).error(), "Missing asset bytes 0+2, length 1");
}

TEST(FrontendImage, FromVramReadsWhatTexturedDrawingFetches) {
    texture::Vram vram;
    // A 4-bit picture of 8 x 2 pixels at word x 130 (page 2, u 8), row 260,
    // with its palette at (32, 480).
    const Bytes file = tim(8, {TimBlock{.x = 32, .y = 480, .width = 16, .height = 1, .words = gradient(16)},
                               TimBlock{.x = 130, .y = 260, .width = 2, .height = 2,
                                       .words = packed({0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE})}});
    const auto placed = vram.upload_tim(file);
    ASSERT_TRUE(placed.ok()) << placed.error();
    // The placement returned by the upload supplies page, palette position and starting u and v.
    // Row 260 is four rows into the page band that starts at row 256, so v starts at 4.
    auto image = Image::from_vram(vram, {8, 2, placed->page, placed->clut, placed->uv[0], placed->uv[1]});
    ASSERT_TRUE(image.ok()) << image.error();
    // Both routes must agree on the colours. Only final colours are read back from video memory,
    // so the palette and indices stay empty.
    EXPECT_EQ(image->pixels, Image::parse(file)->pixels);
    EXPECT_TRUE(image->palette.empty());
    EXPECT_TRUE(image->indices.empty());

    // Direct colour: u wraps inside the 256-texel page.
    texture::Vram direct;
    // Video memory rows are 1024 words long, so these are columns 255 and 0 of row 5 and column
    // 255 of row 6.
    direct.pixels.set(5 * 1024 + 255, 0x1111);
    direct.pixels.set(5 * 1024 + 0, 0x2222);
    direct.pixels.set(6 * 1024 + 255, 0x3333);
    // The value 2 in bits 7 and 8 of the page word selects direct colour, with the page at the
    // origin. Starting at u 255, the second pixel of each row wraps to u 0: row 5 yields 0x2222,
    // and row 6 yields 0 because that word was never set.
    auto wrapped = Image::from_vram(direct, {2, 2, uint16_t(2 << 7), 0, 255, 5});
    ASSERT_TRUE(wrapped.ok());
    EXPECT_EQ(wrapped->pixels, (std::vector<uint16_t>{0x1111, 0x2222, 0x3333, 0}));

    // A zero size gives an empty picture here, whereas parse refuses a zero width or height. The
    // upper limits are the same in both.
    EXPECT_TRUE(Image::from_vram(direct, {0, 0, 0, 0, 0, 0})->pixels.empty());
    EXPECT_EQ(Image::from_vram(direct, {4097, 1, 0, 0, 0, 0}).error(), "Invalid frontend image dimensions");
    EXPECT_EQ(Image::from_vram(direct, {1, 513, 0, 0, 0, 0}).error(), "Invalid frontend image dimensions");
}

TEST(FrontendImage, RecolourRepaintsOnlyThatEntrysPixels) {
    auto image = *Image::parse(tim(9, {rect(4, 1, {10, 20, 30, 40}), rect(2, 1, packed({0, 1, 2, 1}))}));
    // Indices are 0, 1, 2, 1, so changing entry 1 repaints the second and fourth pixels.
    image.recolor(1, 99);
    EXPECT_EQ(image.palette, (std::vector<uint16_t>{10, 99, 30, 40}));
    EXPECT_EQ(image.pixels, (std::vector<uint16_t>{10, 99, 30, 99}));

    // An entry outside the palette changes nothing.
    const Image before = image;
    // Index 4 is the first one past the four-entry palette.
    image.recolor(4, 5);
    EXPECT_EQ(image, before);

    // The present colour again: pixels edited directly stay as they are.
    image.pixels[1] = 1234;
    image.recolor(1, 99);
    EXPECT_EQ(image.pixels[1], 1234);
    // A colour that really differs repaints by index, so it also overwrites the 1234 put in by
    // hand.
    image.recolor(1, 98);
    EXPECT_EQ(image.pixels, (std::vector<uint16_t>{10, 98, 30, 98}));

    // Only positions covered by both lists are repainted.
    Image partial = image;
    // Two indices now face four pixels. Pixel 3 used entry 1 as well, but it has lost its index
    // and keeps 98.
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
    // The product wraps around to SIZE_MAX - 1, which must not be taken as matching an empty list.
    EXPECT_FALSE(Image::from_pixels(SIZE_MAX, 2, {}).ok());
    // Zero times five is zero pixels, so an empty list is the right count.
    EXPECT_TRUE(Image::from_pixels(0, 5, {}).ok());
}

// Writes the picture for a person to look at, and checks it is a PNG.
void write_for_review(const Image& image, const std::string& name) {
    const auto path = morvek_test::output_dir() / name;
    // The writer returns an empty string on success. A failed ASSERT leaves only this helper, so
    // the calling test goes on to its next picture.
    ASSERT_EQ(morvek_test::write_console_png(path, uint32_t(image.width), uint32_t(image.height), image.pixels), "");
    EXPECT_EQ(morvek_test::read_text(path).substr(0, 8), "\x89PNG\r\n\x1A\n");
}

// Packs five bits per channel with red lowest and leaves bit 15 clear. Arguments must stay within
// 0 to 31, since nothing is masked: a red of 32 would spill into green.
uint16_t rgb(unsigned r, unsigned g, unsigned b) { return uint16_t(r | (g << 5) | (b << 10)); }

TEST(FrontendImage, DecodedPicturesAsPng) {
    // 8-bit: 128 x 64, a 256-entry palette of hues, diagonal bands.
    std::vector<uint16_t> palette;
    for (unsigned i = 0; i < 256; ++i) palette.push_back(rgb(i % 32, (i / 8) % 32, 31 - i % 32));
    std::vector<uint8_t> indices;
    // Each row shifts the bands by two entries. The largest index is 127 + 126 = 253, and the 8192
    // bytes pack into 4096 words, matching the 64 x 64 block.
    for (unsigned y = 0; y < 64; ++y)
        for (unsigned x = 0; x < 128; ++x) indices.push_back(uint8_t((x + 2 * y) & 0xFF));
    auto eight = Image::parse(tim(9, {rect(256, 1, palette), rect(64, 64, packed(indices))}));
    ASSERT_TRUE(eight.ok()) << eight.error();
    write_for_review(*eight, "frontend_tim_8bit.png");

    // 4-bit: 64 x 64 checkerboard of 16 greys.
    std::vector<uint16_t> greys;
    // Levels run 1, 3, up to 31, so no grey is the zero word that the 16-bit picture uses for its
    // transparent border.
    for (unsigned i = 0; i < 16; ++i) greys.push_back(rgb(2 * i + 1, 2 * i + 1, 2 * i + 1));
    std::vector<uint8_t> nibbles;
    for (unsigned y = 0; y < 64; ++y)
        for (unsigned x = 0; x < 64; x += 2) {
            // Squares are eight pixels wide. Odd ones step through the greys across, even ones
            // step down from the brightest: at y 0, pixel 8 gets entry 2 and pixel 0 gets entry
            // 15.
            auto v = [&](unsigned px) { return uint8_t(((px / 8 + y / 8) % 2) ? (px / 4) % 16 : 15 - (y / 4) % 16); };
            // The left pixel goes into the low nibble, the order in which parse takes them out.
            nibbles.push_back(uint8_t(v(x) | (v(x + 1) << 4)));
        }
    auto four = Image::parse(tim(8, {rect(16, 1, greys), rect(16, 64, packed(nibbles))}));
    ASSERT_TRUE(four.ok()) << four.error();
    write_for_review(*four, "frontend_tim_4bit.png");

    // 16-bit: a red-green ramp with a transparent border.
    std::vector<uint16_t> direct;
    // Only the top row and left column are zero. The fixed blue of 8 keeps the other pixels
    // nonzero.
    for (unsigned y = 0; y < 32; ++y)
        for (unsigned x = 0; x < 32; ++x) direct.push_back(x == 0 || y == 0 ? 0 : rgb(x, y, 8));
    auto sixteen = Image::parse(tim(2, {rect(32, 32, direct)}));
    ASSERT_TRUE(sixteen.ok()) << sixteen.error();
    write_for_review(*sixteen, "frontend_tim_16bit.png");
}

}  // namespace
}  // namespace morvek_assets::frontend
