/*
 * Builds TIM and TPD files in memory, uploads them into a Vram and compares the words written, the
 * Image records, the revision counter and the exact error texts. Later tests set words directly
 * and check how a page, a palette and a texture coordinate lead to one word, how a texel becomes
 * RGBA, and how rectangle copies feed the offsets of scrolling images. The last ones encode,
 * decode and capture a filled Vram from sample_vram. State builds up inside a test's own Vram, so
 * the order of calls within a test matters, while tests do not depend on one another.
 */
#include "assets/texture/vram.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/support/capture.h"
#include "tests/support/texture_files.h"

namespace morvek_assets::texture {
namespace {

using morvek_test::Bytes;
using morvek_test::put_u16;
using morvek_test::put_u32;
using morvek_test::TimBlock;

// Rows lie one after another, kVramWidth words each. There is no wrapping or bounds check here, so
// callers pass coordinates already inside the memory, even in the tests about wrapping.
uint16_t word(const Vram& vram, size_t x, size_t y) { return vram.pixels[y * kVramWidth + x]; }

// A block is given as x, y, width in words, height and, last, its first word; the words count up
// from there. The 16-word palette therefore runs from 0x1000 to 0x100F.
TEST(TimUpload, PaletteAndImageBlocksPlaceThePicture) {
    Vram vram;
    const TimBlock palette{0, 480, 16, 1, {}, 0x1000};
    const TimBlock image{640, 256, 16, 64, {}, 0x0100};
    auto r = vram.upload_tim(morvek_test::tim(0x08, {palette, image}));
    ASSERT_TRUE(r.ok()) << r.error();
    // Page 0x1A is 640 / 64 = 10 in the low four bits plus 0x10 for the lower half at y 256. The
    // palette id is 480 * 64 + 0 / 16 = 30720. At 4 bits a word holds four texels, so 16 words
    // give a width of 64.
    EXPECT_EQ(*r, (Image{0x1A, 30720, {0, 0}, 64, 64}));
    EXPECT_EQ(vram.images, std::vector<Image>{*r});
    EXPECT_EQ(vram.revision, 1u);
    EXPECT_EQ(word(vram, 0, 480), 0x1000);
    EXPECT_EQ(word(vram, 15, 480), 0x100F);
    EXPECT_EQ(word(vram, 640, 256), 0x0100);
    EXPECT_EQ(word(vram, 655, 319), 0x0100 + 16 * 64 - 1);
    // The column just right of the picture must stay untouched, which catches a row written too
    // wide.
    EXPECT_EQ(word(vram, 656, 256), 0);
}

// No palette flag is set in these files, so the single block is the picture and the palette field
// stays 0.
TEST(TimUpload, ImageFieldsFollowDepthAndPosition) {
    struct Case {
        uint32_t flags;
        uint16_t x, y, width;
        Image want;
    };
    // Word x 100 is page 1 with 36 words left over, and u is that rest times the texels per word:
    // 144 at 4 bits, 72 at 8 bits, 36 at 15 bits. The width of 8 words scales likewise to 32, 16
    // and 8. Depth goes into the page from bit 7 up, and y 300 sets bit 4 and leaves v 44.
    const std::vector<Case> cases = {
        // 8-bit at x 100: page X 1, u = 200 mod 128.
        {0x01, 100, 0, 8, Image{0x0081, 0, {72, 0}, 16, 2}},
        {0x00, 100, 300, 8, Image{0x0011, 0, {144, 44}, 32, 2}},
        {0x02, 100, 511, 8, Image{0x0111, 0, {36, 255}, 8, 2}},
        // Only the low 10 bits of x count.
        {0x02, 1024 + 70, 0, 8, Image{0x0101, 0, {6, 0}, 8, 2}},
        // Flag bits other than depth and palette are ignored.
        {0xFFF0, 64, 0, 4, Image{0x0001, 0, {0, 0}, 16, 2}},
    };
    for (const auto& c : cases) {
        Vram vram;
        auto r = vram.upload_tim(morvek_test::tim(c.flags, {{c.x, c.y, c.width, 2, {}, 0}}));
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_EQ(*r, c.want) << c.flags << " " << c.x << "," << c.y;
    }
}

// Flags 0x0A are depth 2 plus the palette bit 8. The palette block is still read, stored and named
// in the Image although direct colour does not look anything up in it; skipping it would take the
// wrong block for the picture.
TEST(TimUpload, DirectColourWithPaletteFlagReadsTwoBlocks) {
    Vram vram;
    auto r = vram.upload_tim(morvek_test::tim(0x0A, {{32, 2, 4, 1, {}, 7}, {128, 0, 2, 2, {}, 9}}));
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(*r, (Image{0x0102, 2 * 64 + 2, {0, 0}, 2, 2}));
    EXPECT_EQ(word(vram, 32, 2), 7);
    // The picture is two words wide, so the second word of its second row is 9 + 2 + 1 = 12.
    EXPECT_EQ(word(vram, 129, 1), 12);
}

// Wrapping keeps the row when x runs over and the column when y runs over; a plain linear index
// would spill into the next row instead.
TEST(TimUpload, BlocksWrapAroundTheRightAndBottomEdges) {
    Vram vram;
    ASSERT_TRUE(vram.upload_tim(morvek_test::tim(0x02, {{1020, 10, 8, 1, {}, 1}})).ok());
    // Eight words start at column 1020: values 1 to 4 fill columns 1020 to 1023, and 5 to 8
    // continue at columns 0 to 3 of the same row 10.
    for (uint16_t c = 0; c < 4; ++c) {
        EXPECT_EQ(word(vram, 1020 + c, 10), 1 + c);
        EXPECT_EQ(word(vram, c, 10), 5 + c);
    }
    ASSERT_TRUE(vram.upload_tim(morvek_test::tim(0x02, {{0, 510, 1, 4, {}, 100}})).ok());
    EXPECT_EQ(word(vram, 0, 510), 100);
    EXPECT_EQ(word(vram, 0, 511), 101);
    EXPECT_EQ(word(vram, 0, 0), 102);
    EXPECT_EQ(word(vram, 0, 1), 103);
}

// The good file has 28 bytes: 8 of file header, 12 of block header, then four words. The flags are
// at offset 4, the block length at 8, the width at 16 and the height at 18, which are the places
// the edits below change.
TEST(TimUpload, Refusals) {
    const Bytes good = morvek_test::tim(0x02, {{0, 0, 2, 2, {}, 1}});
    struct Case {
        const char* name;
        std::function<void(Bytes&)> edit;
        std::string want;
    };
    // Offsets in the messages are relative to the span being read. A block length of 8 makes the
    // block its own 8-byte span, so its width at offset 8 is reported as 8+2. A height of 3 needs
    // 2 * 3 * 2 = 12 bytes at file offset 20, where only 8 remain.
    const std::vector<Case> cases = {
        {"identifier 0x11", [](Bytes& b) { put_u32(b, 0, 0x11); }, "Invalid TIM signature"},
        {"24-bit", [](Bytes& b) { put_u32(b, 4, 0x03); }, "24-bit TIM textures are not supported"},
        {"width 1025", [](Bytes& b) { put_u16(b, 16, 1025); }, "TIM block exceeds VRAM dimensions"},
        {"height 513", [](Bytes& b) { put_u16(b, 18, 513); }, "TIM block exceeds VRAM dimensions"},
        {"block longer than the file", [](Bytes& b) { put_u32(b, 8, 100); }, "Missing asset bytes 8+100, length 28"},
        {"block too short for its header", [](Bytes& b) { put_u32(b, 8, 8); }, "Missing asset bytes 8+2, length 8"},
        {"words past the file", [](Bytes& b) { put_u16(b, 18, 3); }, "Missing asset bytes 20+12, length 28"},
    };
    for (const auto& c : cases) {
        // A fresh copy per case keeps one edit from showing up in the next.
        Bytes b = good;
        c.edit(b);
        Vram vram;
        auto r = vram.upload_tim(b);
        ASSERT_FALSE(r.ok()) << c.name;
        EXPECT_EQ(r.error(), c.want) << c.name;
        EXPECT_TRUE(vram.images.empty());
        EXPECT_EQ(vram.revision, 0u);
    }
    // 24-bit is refused before any block is read.
    Vram vram;
    EXPECT_EQ(vram.upload_tim(Bytes{0x10, 0, 0, 0, 0x03, 0, 0, 0}).error(), "24-bit TIM textures are not supported");
    // The words are checked against the file, not against the block length.
    Bytes loose = good;
    // A length of 12 covers just the block header, yet the four words behind it are still found in
    // the file.
    put_u32(loose, 8, 12);
    EXPECT_TRUE(vram.upload_tim(loose).ok());
    // A block of the full width is accepted.
    EXPECT_TRUE(vram.upload_tim(morvek_test::tim(0x02, {{0, 0, 1024, 1, {}, 0}})).ok());
}

// The palette flag promises two blocks but the file ends after the first, at 8 + 12 + 32 = 52
// bytes. The palette is written before the missing picture is noticed, and there is no rollback;
// an image record and a new revision come only with a finished upload.
TEST(TimUpload, AFailedUploadKeepsWhatItWrote) {
    Vram vram;
    // Keyed by word index like the pixels. Column 3 of row 480 lies under the palette, so the
    // write must drop this entry.
    vram.authored[480 * kVramWidth + 3] = 0x1234;
    auto r = vram.upload_tim(morvek_test::tim(0x08, {{0, 480, 16, 1, {}, 0x2000}}));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "Missing asset bytes 52+4, length 52");
    EXPECT_EQ(word(vram, 3, 480), 0x2003);
    EXPECT_TRUE(vram.authored.empty());
    EXPECT_TRUE(vram.images.empty());
    EXPECT_EQ(vram.revision, 0u);
}

// The authored map overlays the pixels: authored_texel prefers its entry and otherwise gives the
// same as texel. An upload has to erase the entries it covers, or the old colour would hide the
// new word.
TEST(TimUpload, WritesForgetTheAuthoredValue) {
    Vram vram;
    ASSERT_TRUE(vram.upload_tim(morvek_test::tim(0x02, {{0, 0, 4, 1, {}, 0x10}})).ok());
    vram.authored[2] = 0x7FFF;
    // Word 5000 is outside the four words uploaded again below, so this entry must survive and
    // still differ from the pixel set next.
    vram.authored[5000] = 0x0421;
    vram.pixels.set(5000, 0x8421);
    const uint16_t direct = 0x0100;  // 15-bit page 0
    EXPECT_EQ(vram.authored_texel(direct, 0, 2, 0), 0x7FFF);
    EXPECT_EQ(vram.texel(direct, 0, 2, 0), 0x12);
    ASSERT_TRUE(vram.upload_tim(morvek_test::tim(0x02, {{0, 0, 4, 1, {}, 0x20}})).ok());
    EXPECT_EQ(vram.authored.count(2), 0u);
    EXPECT_EQ(vram.authored_texel(direct, 0, 2, 0), vram.texel(direct, 0, 2, 0));
    EXPECT_EQ(vram.authored_texel(0x010E, 0, 8, 4), 0x0421);  // word 4 × 1024 + 14 × 64 + 8
    EXPECT_EQ(vram.texel(0x010E, 0, 8, 4), 0x8421);
}

// Each picture counts as an upload of its own, so two of them bring the revision to 2.
TEST(TpdUpload, UploadsEveryPictureInTableOrder) {
    Vram vram;
    const Bytes first = morvek_test::tim(0x02, {{0, 0, 2, 1, {}, 1}});
    const Bytes second = morvek_test::tim(0x02, {{64, 0, 2, 1, {}, 5}});
    auto r = vram.upload_tpd_images(morvek_test::tpd({first, second}));
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(*r, (std::vector<Image>{{0x100, 0, {0, 0}, 2, 1}, {0x101, 0, {0, 0}, 2, 1}}));
    EXPECT_EQ(vram.images, *r);
    EXPECT_EQ(vram.revision, 2u);
    EXPECT_EQ(word(vram, 65, 0), 6);

    // A pack without pictures is valid and gives an empty list, not an error.
    Vram none;
    EXPECT_EQ(none.upload_tpd_images(morvek_test::tpd({})).value(), std::vector<Image>{});
}

TEST(TpdUpload, Refusals) {
    Vram vram;
    Bytes bad = morvek_test::tpd({});
    put_u32(bad, 0, 0x96082200);
    EXPECT_EQ(vram.upload_tpd(bad).error(), "Invalid TPD signature");
    Bytes many = morvek_test::tpd({});
    // The count at offset 4 is checked before the table is read; this file has no table at all and
    // still gets the count message.
    put_u32(many, 4, 65537);
    EXPECT_EQ(vram.upload_tpd(many).error(), "Excessive TPD image count");
    Bytes cut = morvek_test::tpd({});
    // Two table entries of 4 bytes need 8 bytes at offset 8, where the 8-byte file already ends.
    put_u32(cut, 4, 2);
    EXPECT_EQ(vram.upload_tpd(cut).error(), "Missing asset bytes 8+8, length 8");

    // A failing picture keeps the ones before it.
    Bytes broken = morvek_test::tim(0x02, {{0, 0, 1, 1, {}, 0}});
    put_u32(broken, 0, 0);
    auto r = vram.upload_tpd(morvek_test::tpd({morvek_test::tim(0x02, {{0, 0, 1, 1, {}, 3}}), broken}));
    EXPECT_EQ(r.error(), "Invalid TIM signature");
    EXPECT_EQ(vram.images.size(), 1u);
    EXPECT_EQ(vram.revision, 1u);
}

// Cuts both files at every length short of the whole. A cut anywhere must end in the bounded read
// message, so the readers may not touch bytes past the span or report success early.
TEST(TextureReaders, EveryPrefixGivesABoundedReadMessage) {
    const Bytes picture = morvek_test::tim(0x08, {{0, 480, 16, 1, {}, 0}, {640, 256, 4, 3, {}, 0}});
    const Bytes pack = morvek_test::tpd({picture, morvek_test::tim(0x01, {{0, 0, 3, 2, {}, 0}})});
    for (const Bytes* file : {&picture, &pack}) {
        for (size_t n = 0; n < file->size(); ++n) {
            Vram vram;
            const ByteSpan prefix = ByteSpan(*file).first(n);
            auto r = file == &picture ? vram.upload_tim(prefix).take_error() : vram.upload_tpd(prefix).take_error();
            ASSERT_TRUE(morvek_test::bounded_read_message(r.message)) << n << ": " << r.message;
        }
    }
}

// For paletted pages the result is the address of the palette entry, not of the word holding the
// index; for direct colour it is the texel's own word.
TEST(TexelAddress, PalettedAndDirectPages) {
    Vram vram;
    // 4-bit page 2 (x 128) with a palette at (32, 500); 8-bit page 15.
    vram.pixels.set(3 * kVramWidth + 129, 0xABCD);
    // Page 15 starts at column 960, and at two texels per word u 4 and u 5 share the word at 962:
    // the low byte 0x12 serves u 4, the high byte 0x34 serves u 5.
    vram.pixels.set(3 * kVramWidth + 960 + 2, 0x3412);
    // The row sits above bit 6 and the column below it in steps of 16 words, so 2 means column 32.
    const uint16_t clut = (500 << 6) | 2;
    struct Case {
        const char* name;
        uint16_t page, clut, u, v;
        size_t want;
    };
    // In the first case u 5 is word 128 + 5 / 4 = 129 and its second nibble, 0xC of 0xABCD.
    // Wrapping stays in the row: palette column 63 * 16 + 0x34 = 1060 becomes 36, as does direct
    // column 960 + 100.
    const std::vector<Case> cases = {
        {"4-bit u 5 takes bits 4-7 of the second word", 0x0002, clut, 5, 3, 500 * 1024 + 32 + 0xC},
        {"4-bit u 4 takes bits 0-3", 0x0002, clut, 4, 3, 500 * 1024 + 32 + 0xD},
        {"4-bit u 7 takes bits 12-15", 0x0002, clut, 7, 3, 500 * 1024 + 32 + 0xA},
        {"only the low 8 bits of u and v count", 0x0002, clut, 0x105, 0x203, 500 * 1024 + 32 + 0xC},
        {"8-bit even u takes the low byte", 0x008F, clut, 4, 3, 500 * 1024 + 32 + 0x12},
        {"8-bit odd u takes the high byte", 0x008F, clut, 5, 3, 500 * 1024 + 32 + 0x34},
        {"8-bit palette wraps at the right edge", 0x008F, uint16_t((500 << 6) | 63), 5, 3,
         500 * 1024 + (63 * 16 + 0x34) % 1024},
        {"15-bit wraps at the right edge", 0x010F, 0, 100, 7, 7 * 1024 + 36},
        {"page bit 4 moves to row 256", 0x0113, 0, 10, 1, 257 * 1024 + 192 + 10},
        {"depth 3 reads as direct colour", 0x0180, 0, 1, 1, 1024 + 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Vram::texel_address(vram.pixels, c.page, c.clut, c.u, c.v), c.want) << c.name;
    // A short pixel list is never read past its end.
    const std::vector<uint16_t> few(10, 0xFFFF);
    // The index word lies beyond the ten given, so it counts as 0 and the first palette entry
    // results.
    EXPECT_EQ(Vram::texel_address(few, 0x0002, clut, 5, 3), 500 * 1024 + 32u);
}

// Red is in the lowest five bits. The channel values fit n * 255 / 31 rounded down, so 16 gives
// 131, where repeating the high bits would give 132. The top bit sets alpha to 128, and only the
// all-zero word is fully transparent.
TEST(Rgba8, ChannelsAndAlpha) {
    struct Case {
        uint16_t texel;
        std::array<uint8_t, 4> want;
    };
    const std::vector<Case> cases = {
        {0x0000, {0, 0, 0, 0}},        {0x8000, {0, 0, 0, 128}},      {0x7FFF, {255, 255, 255, 255}},
        {0x0001, {8, 0, 0, 255}},      {0x0010, {131, 0, 0, 255}},    {0x03E0, {0, 255, 0, 255}},
        {0x7C00, {0, 0, 255, 255}},    {0xFFFF, {255, 255, 255, 128}}, {0x0421, {8, 8, 8, 255}},
    };
    for (const auto& c : cases) EXPECT_EQ(rgba8(c.texel), c.want) << c.texel;
}

// Source and destination overlap by four words. Copying forward in place would read words already
// overwritten and repeat 1, 2 all the way.
TEST(CopyRect, CopiesAsFromASnapshot) {
    Vram vram;
    for (uint16_t i = 0; i < 8; ++i) vram.pixels.set(i, uint16_t(i + 1));
    ASSERT_TRUE(vram.copy_rect(0, 0, 6, 1, 2, 0).ok());
    EXPECT_EQ(std::vector<uint16_t>(vram.pixels.begin(), vram.pixels.begin() + 8),
              (std::vector<uint16_t>{1, 2, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(vram.revision, 1u);
}

TEST(CopyRect, BoundsAndEmptyCopies) {
    Vram vram;
    // Ends exactly at column 1024 and row 512, the furthest a copy may reach; unlike uploads,
    // copies do not wrap.
    EXPECT_TRUE(vram.copy_rect(0, 0, 24, 2, 1000, 510).ok());
    EXPECT_EQ(vram.copy_rect(0, 0, 24, 2, 1001, 0).error(), "Texture copy outside VRAM");
    EXPECT_EQ(vram.copy_rect(0, 0, 1, 3, 0, 510).error(), "Texture copy outside VRAM");
    EXPECT_EQ(vram.copy_rect(1001, 0, 24, 1, 0, 0).error(), "Texture copy outside VRAM");
    EXPECT_EQ(vram.copy_rect(0, 511, 1, 2, 0, 0).error(), "Texture copy outside VRAM");
    // In 16 bits 65535 + 2 would come out as 1 and pass, so the sum has to be made in a wider
    // type.
    EXPECT_EQ(vram.copy_rect(65535, 0, 2, 1, 0, 0).error(), "Texture copy outside VRAM");
    EXPECT_EQ(vram.revision, 1u);

    vram.pixels.set(7, 9);
    vram.scrolling.push_back({Image{0x0100, 0, {0, 0}, 4, 4}, {7, 0}, {1, 1}});
    const Vram before = vram;
    // A copy of height 0 succeeds and raises the revision, but moves no words and leaves the
    // scrolling offset at {1, 1}.
    ASSERT_TRUE(vram.copy_rect(7, 0, 4, 0, 0, 0).ok());
    EXPECT_EQ(vram.pixels, before.pixels);
    EXPECT_EQ(vram.scrolling, before.scrolling);
    EXPECT_EQ(vram.revision, 2u);
}

// A scrolling entry holds its image, the origin of its source area and the current offset. A copy
// onto the place where the image is shown sets the offset to the distance of the copy's source
// from that origin, in texels.
TEST(CopyRect, MovesTheOffsetOfTheScrollingImageShownAtTheDestination) {
    Vram vram;
    // A 4-bit picture of 64 × 32 texels (16 words) at page 3, u 32 (word 200).
    const Image shown{0x0003, 0, {32, 16}, 64, 32};
    vram.scrolling.push_back({shown, {300, 40}, {}});
    // This one starts one word later, at 201, and the next is direct colour, where u 32 means word
    // 192 + 32 = 224. Neither is at the destination, so both keep their zero offset.
    vram.scrolling.push_back({Image{0x0003, 0, {36, 16}, 64, 32}, {300, 40}, {}});
    vram.scrolling.push_back({Image{0x0183, 0, {32, 16}, 16, 32}, {300, 40}, {}});
    ASSERT_TRUE(vram.copy_rect(308, 43, 16, 32, 200, 16).ok());
    // The source is 308 - 300 = 8 words in, which is 32 texels at 4 bits, and 43 - 40 = 3 rows
    // down.
    EXPECT_EQ(vram.scrolling[0].offset, (std::array<uint16_t, 2>{32, 3}));
    EXPECT_EQ(vram.scrolling[1].offset, (std::array<uint16_t, 2>{0, 0}));
    EXPECT_EQ(vram.scrolling[2].offset, (std::array<uint16_t, 2>{0, 0}));

    // A source before the origin wraps at 16 bits before the remainder.
    ASSERT_TRUE(vram.copy_rect(296, 39, 16, 32, 200, 16).ok());
    EXPECT_EQ(vram.scrolling[0].offset, (std::array<uint16_t, 2>{(65532 % 16) * 4, 65535 % 32}));
}

// The offset is step times (count - start), wrapped into the image size. With a start of 5 and a
// step of -4, count 6 gives -4, which wraps to 60 of 64, and count 21 is 16 steps, a full turn
// back to 0.
TEST(TextureScroll, OffsetRunsFromTheStartAndWraps) {
    const TextureScroll down{Image{0, 0, {}, 32, 64}, {0, -4}, 5, false};
    const std::vector<std::pair<uint32_t, std::array<uint16_t, 2>>> cases = {
        {0, {0, 0}}, {5, {0, 0}}, {6, {0, 60}}, {7, {0, 56}}, {21, {0, 0}}, {22, {0, 60}},
    };
    for (const auto& [count, want] : cases) EXPECT_EQ(down.offset(count), want) << count;
    const TextureScroll across{Image{0, 0, {}, 48, 16}, {7, 3}, 0, true};
    EXPECT_EQ(across.offset(10), (std::array<uint16_t, 2>{22, 14}));
    // The product exceeds 32 bits, so it must be formed in 64 before the remainder is taken.
    EXPECT_EQ(across.offset(0xFFFFFFFF), (std::array<uint16_t, 2>{uint16_t(7 * 4294967295ull % 48),
                                                                   uint16_t(3 * 4294967295ull % 16)}));
    // With a size of 0 there is nothing to take a remainder by; the offset is 0 rather than a
    // division by zero.
    const TextureScroll flat{Image{0, 0, {}, 0, 0}, {7, 3}, 0, false};
    EXPECT_EQ(flat.offset(10), (std::array<uint16_t, 2>{0, 0}));
}

// Fills all the lists so the stored form has something of each. It uses EXPECT because ASSERT
// needs a function returning void.
Vram sample_vram() {
    Vram vram;
    EXPECT_TRUE(vram.upload_tim(morvek_test::tim(0x08, {{0, 480, 16, 1, {}, 0x8000}, {640, 256, 4, 3, {}, 1}})).ok());
    vram.scrolling.push_back({vram.images[0], {700, 256}, {4, 1}});
    vram.scrolls.push_back({vram.images[0], {-2, 1}, 30, true});
    vram.authored[12345] = 0x7C00;
    return vram;
}

TEST(VramRecord, BinaryFormRoundTripsAndRefusesABrokenImage) {
    const Vram vram = sample_vram();
    const Bytes bytes = codec::encode(vram);
    auto back = codec::decode<Vram>(bytes);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, vram);
    EXPECT_EQ(back->revision, 1u);

    Vram small = vram;
    small.pixels.resize(3);
    EXPECT_EQ(codec::decode<Vram>(codec::encode(small)).error(), "Invalid VRAM pixel count 3");
    Vram large = vram;
    // Exactly kVramWords pixels are accepted: one more, 524289, is refused like the much too short
    // list above.
    large.pixels.resize(kVramWords + 1);
    EXPECT_EQ(codec::decode<Vram>(codec::encode(large)).error(), "Invalid VRAM pixel count 524289");

    Vram other = vram;
    ++other.revision;
    EXPECT_FALSE(other == vram);

    Bytes scroll = codec::encode(TextureScroll{});
    // The bool is the last field and takes one byte, so changing the final byte reaches it.
    scroll.back() = 2;
    EXPECT_EQ(codec::decode<TextureScroll>(scroll).error(), "Invalid bool byte 2");
    // Numbers are stored seven bits at a time, low part first, with the top bit marking more to
    // come: 30720 = 240 * 128 becomes 80 F0 01. Fields follow in order without names or padding.
    EXPECT_EQ(codec::encode(Image{0x1A, 30720, {1, 2}, 64, 3}), (Bytes{0x1A, 0x80, 0xF0, 0x01, 1, 2, 0x40, 3}));
    EXPECT_EQ(codec::encode(ScrollingImage{Image{}, {1, 2}, {3, 4}}), (Bytes{0, 0, 0, 0, 0, 0, 1, 2, 3, 4}));
}

TEST(VramRecord, CaptureGivesTheBinaryFormWithTheListsShared) {
    const Vram vram = sample_vram();
    morvek_test::FlatCapture capture;
    ASSERT_TRUE(vram.capture(capture).ok());
    EXPECT_EQ(capture.bytes(), codec::encode(vram));
    // The order of the pieces is part of what is checked, since joined together they must equal
    // the encoded bytes.
    EXPECT_EQ(capture.log(), (std::vector<std::string>{"words", "value", "shared", "value", "shared", "shared"}));

    morvek_test::FlatCapture full;
    // An error from the capture has to stop the walk at once: the log ends at three pieces, not
    // six.
    full.fail_after = 3;
    EXPECT_EQ(vram.capture(full).error(), "Capture full");
    EXPECT_EQ(full.log().size(), 3u);
}

}  // namespace
}  // namespace morvek_assets::texture
