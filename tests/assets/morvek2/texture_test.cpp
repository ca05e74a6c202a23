/*
 * Checks how Morvek 2 TIM textures are placed in the Vram image and how their palettes are changed
 * on the way. If none of the palette entries in use is above 0x8000, the palette is blendable: its
 * non-zero entries gain bit 15, and the file's value of an entry that changed is kept in
 * vram.authored under its pixel index. A palette with such an entry is authored and stays as
 * stored. Later uploads over the same pixels must drop old records, since authored_texel reads
 * them back. The image function applies the same palette rule to front-end pictures, without a
 * Vram.
 */
#include "assets/morvek2/texture.h"

#include <gtest/gtest.h>

#include "tests/support/texture_files.h"

namespace morvek_assets::morvek2::texture {
namespace {

using morvek_assets::texture::Vram;
using morvek_test::tim;
using morvek_test::TimBlock;

// The CLUT word is y * 64 + x / 16, so x has to be a multiple of 16. This position gives 480 * 64
// + 2 = 30722.
constexpr uint16_t kClutX = 32, kClutY = 480;

// A palette TIM of the depth (0: 4-bit, 1: 8-bit) with its CLUT block at
// (x, y) and a small pixel block at (512, 0).
Bytes palette_tim(unsigned depth, std::vector<uint16_t> entries, uint16_t width, uint16_t height,
                  uint16_t x = kClutX, uint16_t y = kClutY) {
    // Pads the block to its full size with zeros. Zero entries neither gain bit 15 nor leave a
    // record, so the padding does not disturb the expected maps.
    entries.resize(size_t(width) * height, 0);
    // Bit 3 of the TIM flags says that a CLUT block comes before the pixel block; the low bits
    // give the depth.
    return tim(8 | depth, {{.x = x, .y = y, .width = width, .height = height, .words = entries},
                           {.x = 512, .y = 0, .width = 2, .height = 2, .words = {0x3210, 0x7654, 0xBA98, 0xFEDC}}});
}

// Index into the 1024-wide image of palette entry k. With width 8, entry 15 is at row 481, x 39.
// It does not wrap at the right edge, so the edge test works out its own positions.
size_t clut_index(size_t k, uint16_t width = 256) { return (kClutY + k / width) * 1024 + kClutX + k % width; }

TEST(Morvek2Texture, BlendablePalettesGainBit15AndRecordTheFileValues) {
    for (unsigned depth : {0u, 1u}) {
        const uint16_t used = depth ? 256 : 16;
        SCOPED_TRACE(used);
        const std::vector<uint16_t> plain = {0x0000, 0x1234, 0x7FFF, 0x8000, 0x0001};
        {
            Vram vram;
            const auto placed = upload(vram, palette_tim(depth, plain, used, 1));
            ASSERT_TRUE(placed.ok()) << placed.error();
            EXPECT_EQ(placed->clut, uint16_t(kClutY * 64 + kClutX / 16));
            EXPECT_EQ(vram.pixels[clut_index(0)], 0x0000);
            EXPECT_EQ(vram.pixels[clut_index(1)], 0x9234);
            EXPECT_EQ(vram.pixels[clut_index(2)], 0xFFFF);
            EXPECT_EQ(vram.pixels[clut_index(3)], 0x8000);
            EXPECT_EQ(vram.pixels[clut_index(4)], 0x8001);
            // Entries 0 and 3 are absent because 0x0000 and 0x8000 are stored unchanged; a record
            // exists just where bit 15 was added.
            EXPECT_EQ(vram.authored, (std::map<size_t, uint16_t>{
                                         {clut_index(1), 0x1234}, {clut_index(2), 0x7FFF}, {clut_index(4), 0x0001}}));
        }
        {
            // One authored entry: the palette is written as stored.
            std::vector<uint16_t> authored = plain;
            authored.resize(used, 0);
            // The deciding entry is the last one in use, so the whole palette must be examined
            // before any entry is changed.
            authored[used - 1] = 0x8001;
            Vram vram;
            ASSERT_TRUE(upload(vram, palette_tim(depth, authored, used, 1)).ok());
            EXPECT_EQ(vram.pixels[clut_index(1)], 0x1234);
            EXPECT_EQ(vram.pixels[clut_index(used - 1)], 0x8001);
            EXPECT_TRUE(vram.authored.empty());
        }
        {
            // Too few entries for the depth: the upload stays.
            Vram vram;
            EXPECT_EQ(upload(vram, palette_tim(depth, plain, uint16_t(used / 2), 1)).error(),
                      "Incomplete Morvek 2 texture palette");
            // An error does not mean an untouched Vram: palette and pixels are already written and
            // the image is listed, but the palette has its raw values without bit 15.
            EXPECT_EQ(vram.pixels[clut_index(1)], 0x1234);
            EXPECT_EQ(vram.pixels[512], 0x3210);
            EXPECT_EQ(vram.images.size(), 1u);
        }
    }
}

TEST(Morvek2Texture, OnlyTheFirstPaletteRowOfAn8BitTimIsConsidered) {
    std::vector<uint16_t> entries(512, 0x1111);
    Vram vram;
    ASSERT_TRUE(upload(vram, palette_tim(1, entries, 256, 2)).ok());
    // Entry 255 ends the first row and gains the bit (0x1111 becomes 0x9111); entry 256 starts the
    // second row and does not.
    EXPECT_EQ(vram.pixels[clut_index(255)], 0x9111);
    EXPECT_EQ(vram.pixels[clut_index(256)], 0x1111);
    EXPECT_EQ(vram.pixels[clut_index(511)], 0x1111);
    EXPECT_EQ(vram.authored.size(), 256u);
    // A second-row entry above 0x8000 does not make the palette authored.
    entries[300] = 0x8001;
    Vram second;
    ASSERT_TRUE(upload(second, palette_tim(1, entries, 256, 2)).ok());
    EXPECT_EQ(second.authored.size(), 256u);
    // A 4-bit TIM whose 16 entries span two rows of 8.
    Vram rows;
    ASSERT_TRUE(upload(rows, palette_tim(0, std::vector<uint16_t>(16, 0x0421), 8, 2)).ok());
    // For 4-bit the limit is 16 entries in storage order, not one row, so the last entry, in the
    // second row, is changed too.
    EXPECT_EQ(rows.pixels[clut_index(15, 8)], 0x8421);
    EXPECT_EQ(rows.authored.size(), 16u);
}

TEST(Morvek2Texture, PalettePositionsWrapAtTheImageEdge) {
    Vram vram;
    ASSERT_TRUE(upload(vram, palette_tim(0, std::vector<uint16_t>(16, 0x0042), 16, 1, 1020, 511)).ok());
    // Of the 16 entries, four fill x 1020 to 1023 and the other twelve continue at x 0 to 11 of
    // the same row. Records must use the wrapped index, or lookups would miss them.
    for (size_t x : {1020u, 1023u, 0u, 11u}) {
        EXPECT_EQ(vram.pixels[511 * 1024 + x], 0x8042) << x;
        EXPECT_EQ(vram.authored.at(511 * 1024 + x), 0x0042) << x;
    }
    EXPECT_EQ(vram.pixels[511 * 1024 + 12], 0);
    // Running straight on from the end of row 511 would wrap to row 0 and write here, so this
    // pixel shows that x wraps within its row.
    EXPECT_EQ(vram.pixels[11], 0);
    EXPECT_EQ(vram.authored.size(), 16u);
}

TEST(Morvek2Texture, LaterUploadsDropRecordsUnlessTheyRecordAgain) {
    const std::vector<uint16_t> colours(16, 0x0123);
    Vram vram;
    ASSERT_TRUE(upload(vram, palette_tim(0, colours, 16, 1)).ok());
    ASSERT_EQ(vram.authored.size(), 16u);
    // A 16-bit picture over the first four entries.
    ASSERT_TRUE(upload(vram, tim(2, {{.x = kClutX, .y = kClutY, .width = 4, .height = 1, .fill = 0x0777}})).ok());
    // The picture covers 4 of the 16 recorded entries. Had their records stayed, authored_texel
    // would return old palette colours for pixels that now belong to the picture.
    EXPECT_EQ(vram.authored.size(), 12u);
    EXPECT_FALSE(vram.authored.contains(clut_index(3)));
    // The fill counts up from its start value, so the fourth pixel is 0x0777 + 3.
    EXPECT_EQ(vram.pixels[clut_index(3)], 0x077A);
    // The same blendable palette again records every entry again.
    ASSERT_TRUE(upload(vram, palette_tim(0, colours, 16, 1)).ok());
    EXPECT_EQ(vram.authored.size(), 16u);
    // An authored palette over it leaves no record.
    std::vector<uint16_t> authored = colours;
    authored[0] = 0x8421;
    ASSERT_TRUE(upload(vram, palette_tim(0, authored, 16, 1)).ok());
    // The new palette is written raw, so the records of the earlier one must go even where the
    // colour is the same, as in entry 1.
    EXPECT_TRUE(vram.authored.empty());
    EXPECT_EQ(vram.pixels[clut_index(1)], 0x0123);
}

TEST(Morvek2Texture, AuthoredTexelGivesTheFileValueWhereTexelShowsBit15) {
    std::vector<uint16_t> colours(16);
    // Sixteen different colours, so a wrong palette index shows up as a wrong value.
    for (size_t i = 0; i < 16; ++i) colours[i] = uint16_t(0x0100 + i);
    Vram vram;
    const auto placed = upload(vram, palette_tim(0, colours, 16, 1));
    ASSERT_TRUE(placed.ok());
    // First texel of the pixel block: index 0 of word 0x3210; u = 1 gives 1.
    EXPECT_EQ(vram.texel(placed->page, placed->clut, 1, 0), 0x8101);
    // Both calls resolve to the same palette entry: texel returns the changed pixel, 0x8101, and
    // authored_texel the recorded 0x0101.
    EXPECT_EQ(vram.authored_texel(placed->page, placed->clut, 1, 0), 0x0101);
    EXPECT_EQ(vram.texel(placed->page, placed->clut, 0, 0), 0x8100);
    EXPECT_EQ(vram.authored_texel(placed->page, placed->clut, 0, 0), 0x0100);
}

TEST(Morvek2Texture, UploadPassesTheVramMessagesOnAndLeavesPlainTimsAlone) {
    Vram vram;
    EXPECT_EQ(upload(vram, tim(8, {}, 0x11)).error(), "Invalid TIM signature");
    EXPECT_EQ(upload(vram, tim(3, {{.width = 1, .height = 1}})).error(), "24-bit TIM textures are not supported");
    // A 16-bit TIM has no palette, so 0x0001 does not gain bit 15 although it is non-zero.
    ASSERT_TRUE(upload(vram, tim(2, {{.x = 0, .y = 0, .width = 2, .height = 1, .words = {0x0001, 0x0002}}})).ok());
    EXPECT_EQ(vram.pixels[0], 0x0001);
    EXPECT_TRUE(vram.authored.empty());
}

TEST(Morvek2Texture, FrontEndPictures) {
    // 16-bit: unchanged.
    const Bytes direct = tim(2, {{.x = 0, .y = 0, .width = 2, .height = 1, .words = {0x0000, 0x1234}}});
    EXPECT_EQ(image(direct).value(), frontend::Image::parse(direct).value());
    // 4-bit with a blendable palette: every non-zero pixel gains bit 15.
    std::vector<uint16_t> palette = {0x0000, 0x1234, 0x8000};
    // Entry 3 comes from this padding, which is why the fourth pixel is expected as 0x8042.
    palette.resize(16, 0x0042);
    const Bytes indexed = tim(8, {{.x = 0, .y = 480, .width = 16, .height = 1, .words = palette},
                                  {.x = 0, .y = 0, .width = 1, .height = 1, .words = {0x3210}}});
    const frontend::Image blended = image(indexed).value();
    // The one word 0x3210 holds four pixels, lowest nibble first, with indexes 0 to 3. Bit 15 goes
    // into the pixels, while the palette kept beside them still has the file's values.
    EXPECT_EQ(blended.pixels, (std::vector<uint16_t>{0x0000, 0x9234, 0x8000, 0x8042}));
    EXPECT_EQ(blended.palette, palette);
    // An authored palette: unchanged.
    palette[5] = 0x8001;
    const Bytes authored = tim(8, {{.x = 0, .y = 480, .width = 16, .height = 1, .words = palette},
                                   {.x = 0, .y = 0, .width = 1, .height = 1, .words = {0x3210}}});
    EXPECT_EQ(image(authored).value().pixels, (std::vector<uint16_t>{0x0000, 0x1234, 0x8000, 0x0042}));
    EXPECT_EQ(image(tim(2, {}, 0x12)).error(), "Invalid frontend TIM signature");
}

}  // namespace
}  // namespace morvek_assets::morvek2::texture
