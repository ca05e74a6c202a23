// The HD artwork of the second game's 2-D screens: what a pack supplies for
// a screen's pictures, and how an icon exchange keeps the replacement of the
// exchanged picture right.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "pc/morvek2/native/presentation/artwork.h"
#include "pc/settings/graphics.h"
#include "tests/support/canvas_probe.h"
#include "tests/support/env.h"
#include "tests/support/pack_folder.h"
#include "tests/support/test_paths.h"

namespace morvek_pc::morvek2::native::presentation {
namespace {

namespace fs = std::filesystem;
using morvek_test::image_key;
using morvek_test::PackFolder;
using morvek_test::ScopedEnv;
using visuals::pixels::SharedImage;

// Word i of the picture is i + 1, so every rectangle reads its own.
Image ramp_picture(size_t width, size_t height) {
    // The largest picture built with it here, 72 x 216, has 15552 words, so the values run from 1
    // to 15552 without a repeat. Beyond 65536 pixels the 16-bit value would wrap and two
    // rectangles could read the same.
    std::vector<uint16_t> words(width * height);
    for (size_t i = 0; i < words.size(); ++i) words[i] = uint16_t(i + 1);
    return morvek_test::picture(width, height, std::move(words));
}

// Pixel (x, y) is (x, y, x / 256 + 16 (y / 256), 255).
visuals::pixels::Image coordinate_picture(uint32_t width, uint32_t height) {
    visuals::pixels::Image out{width, height, std::vector<uint8_t>(size_t(width) * height * 4)};
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            // The offset is worked out in size_t, four bytes a pixel, rows one after the other
            // with no padding.
            uint8_t* p = &out.pixels[(size_t(y) * width + x) * 4];
            p[0] = uint8_t(x);
            p[1] = uint8_t(y);
            // The first two bytes hold only the low eight bits of x and y, and this one keeps the
            // rest apart: pixel (287, 863) becomes (31, 95, 49), as 1 + 16 x 3 is 49. Both sides
            // must stay within 4096 for pixels to remain distinct.
            p[2] = uint8_t(x / 256 + 16 * (y / 256));
            p[3] = 255;
        }
    return out;
}

std::array<uint8_t, 4> at(const visuals::pixels::Image& image, uint32_t x, uint32_t y) {
    // Nothing is checked here: x and y must lie inside the image, and its pixels must be complete.
    const uint8_t* p = &image.pixels[(size_t(y) * image.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

// The other graphics settings stay at their defaults, so two loads that differ in this switch
// differ in nothing else.
settings::Graphics with_pack(bool on) {
    settings::Graphics graphics;
    graphics.asset_pack = on;
    return graphics;
}

TEST(Morvek2FrontendArtwork, APackReplacesEachPictureOnceAndOnlyWhileSwitchedOn) {
    morvek_test::TempDir dir;
    const Image plain = ramp_picture(8, 4);
    const Image other = morvek_test::solid_picture(4, 4, 0x1234);
    PackFolder pack(dir.path() / "pack");
    // Four times the size of the 8 x 4 original and of one colour, so the width of 32 and the
    // colour below can only come from the pack's file.
    pack.png("p.png", morvek_test::solid(32, 16, {1, 2, 3, 255}));
    pack.manifest["textures"] = {{image_key(plain), "p.png"}};
    pack.write();
    ScopedEnv env({{"MORVEK2_ASSET_PACK", pack.root().string()}});

    // The replaced picture stands in the list twice and the other has no entry in the manifest, so
    // three pictures must give one replacement.
    const std::vector<Image> pictures{plain, other, plain};
    const auto loaded = artwork::load(pictures, with_pack(true));
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    ASSERT_EQ(loaded->size(), 1u);
    const SharedImage& hd = loaded->at(image_key(plain));
    ASSERT_TRUE(hd);
    EXPECT_EQ(hd->width, 32u);
    EXPECT_EQ(at(*hd, 5, 5), (std::array<uint8_t, 4>{1, 2, 3, 255}));

    // The forms of the other screens gather the same pictures.
    const auto results = artwork::load(other, plain, other, with_pack(true));
    ASSERT_TRUE(results.ok()) << results.error();
    EXPECT_EQ(results->size(), 1u);
    // This form takes one picture and then a span, so the replaced picture is reached through the
    // span alone, again twice.
    const auto prologue = artwork::load(other, std::span<const Image>(pictures), with_pack(true));
    ASSERT_TRUE(prologue.ok()) << prologue.error();
    EXPECT_EQ(prologue->size(), 1u);

    // The variable still names a good pack here. The switch alone must give an empty result, and
    // that is a success, not an error.
    const auto off = artwork::load(pictures, with_pack(false));
    ASSERT_TRUE(off.ok()) << off.error();
    EXPECT_TRUE(off->empty());
}

TEST(Morvek2FrontendArtwork, AnUnreadablePackFailsOnlyWhenItIsUsed) {
    morvek_test::TempDir dir;
    PackFolder broken(dir.path() / "broken");
    // The load repeats this number in its message, which the test compares word for word.
    broken.manifest["version"] = 2;
    broken.write();
    ScopedEnv env({{"MORVEK2_ASSET_PACK", broken.root().string()}});
    const std::vector<Image> pictures{ramp_picture(4, 4)};
    EXPECT_EQ(artwork::load(pictures, with_pack(true)).error(), "Unsupported asset pack version 2");
    // The same broken pack is still named by the environment, so a success shows that the switch
    // is looked at before the pack can do harm.
    const auto off = artwork::load(pictures, with_pack(false));
    ASSERT_TRUE(off.ok()) << off.error();
    EXPECT_TRUE(off->empty());
}

TEST(Morvek2FrontendArtwork, SwappingIconsExchangesTheRectanglesOfACopy) {
    Image sheet = ramp_picture(72, 216);
    // A palette is given to the sheet so that its absence from the exchanged copy can be seen.
    sheet.palette = {1, 2};
    // The rectangles cover columns 7 to 22 and 55 to 70 in rows 197 to 212, which just fits a
    // sheet of 72 x 216. They lie 48 columns apart.
    const auto swapped = swap_menu_icons(sheet, {.columns = {7, 55}, .y = 197, .size = {16, 16}});
    ASSERT_TRUE(swapped.ok()) << swapped.error();
    EXPECT_TRUE(swapped->palette.empty());
    for (size_t y = 0; y < 216; ++y)
        for (size_t x = 0; x < 72; ++x) {
            // Outside both rectangles a pixel must come from its own place. Inside, (10, 200) must
            // hold what (58, 200) held: word 14459 instead of 14411.
            size_t from = x;
            if (y >= 197 && y < 213 && x >= 7 && x < 23) from = x + 48;
            if (y >= 197 && y < 213 && x >= 55 && x < 71) from = x - 48;
            ASSERT_EQ(swapped->pixels[y * 72 + x], sheet.pixels[y * 72 + from]) << x << ", " << y;
        }

    // Without an entry only the picture changes.
    artwork::Replacements none;
    const auto plain = artwork::swap_icons(sheet, none, {.columns = {7, 55}, .y = 197, .size = {16, 16}});
    ASSERT_TRUE(plain.ok()) << plain.error();
    EXPECT_EQ(plain->pixels, swapped->pixels);
    // An exchange for a picture without a replacement must not leave an entry behind.
    EXPECT_TRUE(none.empty());
}

TEST(Morvek2FrontendArtwork, TheReplacementIsExchangedAtItsOwnScale) {
    const Image sheet = ramp_picture(72, 216);
    // The replacement is four times the sheet each way, so the rectangles scale to rows 788 to 851
    // and columns 28 to 91 and 220 to 283, 192 columns apart.
    const auto hd = std::make_shared<const visuals::pixels::Image>(coordinate_picture(288, 864));
    artwork::Replacements map{{image_key(sheet), hd}};
    const auto exchanged = artwork::swap_icons(sheet, map, {.columns = {7, 55}, .y = 197, .size = {16, 16}});
    ASSERT_TRUE(exchanged.ok()) << exchanged.error();
    ASSERT_EQ(map.size(), 2u);
    // Shared pointers compare by address, so this asks for the very same image, not for one with
    // equal pixels.
    EXPECT_EQ(map.at(image_key(sheet)), hd);  // the original entry stays as it was
    const visuals::pixels::Image& copy = *map.at(image_key(*exchanged));
    ASSERT_EQ(copy.width, 288u);
    for (uint32_t y = 0; y < 864; ++y)
        for (uint32_t x = 0; x < 288; ++x) {
            uint32_t from = x;
            if (y >= 788 && y < 852 && x >= 28 && x < 92) from = x + 192;
            if (y >= 788 && y < 852 && x >= 220 && x < 284) from = x - 192;
            ASSERT_EQ(at(copy, x, y), at(*hd, from, y)) << x << ", " << y;
        }
}

TEST(Morvek2FrontendArtwork, ANothingWideExchangeStoresTheReplacementUnchanged) {
    const Image sheet = ramp_picture(72, 216);
    // At 4 pixels for 72 columns an icon of 16 columns is 16 x 4 / 72 wide, less than one pixel,
    // so no whole column is left to exchange.
    const auto hd = std::make_shared<const visuals::pixels::Image>(coordinate_picture(4, 12));
    artwork::Replacements map{{image_key(sheet), hd}};
    const auto exchanged = artwork::swap_icons(sheet, map, {.columns = {7, 55}, .y = 197, .size = {16, 16}});
    ASSERT_TRUE(exchanged.ok()) << exchanged.error();
    // The keys must differ, or the lookup below would find the original entry and prove nothing.
    ASSERT_NE(image_key(*exchanged), image_key(sheet));
    EXPECT_EQ(*map.at(image_key(*exchanged)), *hd);

    // A rectangle exchanged with itself keeps the picture and its entry.
    artwork::Replacements same{{image_key(sheet), hd}};
    // Both columns are the same, so the result has the sheet's pixels and therefore its key. The
    // map must stay at one entry.
    const auto kept = artwork::swap_icons(sheet, same, {.columns = {20, 20}, .y = 3, .size = {16, 16}});
    ASSERT_TRUE(kept.ok()) << kept.error();
    EXPECT_EQ(kept->pixels, sheet.pixels);
    ASSERT_EQ(same.size(), 1u);
    EXPECT_EQ(*same.at(image_key(sheet)), *hd);
}

TEST(Morvek2FrontendArtwork, ExchangesOutsideThePixelsAreRefused) {
    const Image sheet = ramp_picture(72, 216);
    Image short_sheet = sheet;
    // One word short of the 15552 that 72 x 216 asks for, while width and height still claim the
    // full size.
    short_sheet.pixels.pop_back();
    const Image empty = morvek_test::picture(0, 0, {});
    visuals::pixels::Image damaged = coordinate_picture(288, 864);
    // Four bytes are one pixel, so the replacement is damaged by the least amount that leaves
    // whole pixels.
    damaged.pixels.resize(damaged.pixels.size() - 4);
    struct Case {
        const char* name;
        const Image* picture;
        IconSwap swap;
        std::shared_ptr<const visuals::pixels::Image> hd;
    };
    const auto hd = std::make_shared<const visuals::pixels::Image>(coordinate_picture(288, 864));
    // The edge cases miss by one: 57 + 16 is 73 in a width of 72, and 201 + 16 is 217 in a height
    // of 216.
    const Case cases[] = {
        {"pixel count", &short_sheet, {.columns = {7, 55}, .y = 197, .size = {16, 16}}, nullptr},
        {"right edge", &sheet, {.columns = {7, 57}, .y = 197, .size = {16, 16}}, nullptr},
        {"bottom edge", &sheet, {.columns = {7, 55}, .y = 201, .size = {16, 16}}, nullptr},
        {"empty picture", &empty, {}, hd},
        {"damaged replacement", &sheet, {.columns = {7, 55}, .y = 197, .size = {16, 16}},
         std::make_shared<const visuals::pixels::Image>(damaged)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        artwork::Replacements map;
        // Only cases with a replacement get an entry, under the key the exchange looks up.
        if (c.hd) map[image_key(*c.picture)] = c.hd;
        EXPECT_EQ(artwork::swap_icons(*c.picture, map, c.swap).error(), "Invalid Morvek 2 front-end icon exchange");
        // A refused exchange must leave the map as it was, without an entry for a picture that was
        // never made.
        EXPECT_EQ(map.size(), c.hd ? 1u : 0u);
    }
}

}  // namespace
}  // namespace morvek_pc::morvek2::native::presentation
