/*
 * Tests the map folder name and the upload of an archive's textures into a Vram. small_tim gives
 * each texture its own pixel and value, so the pixels reveal which entries were uploaded. The
 * texture count is judged before the first upload, whereas a bad entry is found on reaching it and
 * leaves earlier uploads in place.
 */
#include "assets/morvek2/level.h"

#include <gtest/gtest.h>

#include "tests/support/model_files.h"
#include "tests/support/texture_files.h"

namespace morvek_assets::morvek2::level {
namespace {

using morvek_assets::texture::Vram;

Bytes small_tim(uint16_t i) {
    // Pixel i receives i + 1, so even texture 0 differs from untouched memory. Texture 1,025 lands
    // at x 1, y 1, which is pixel 1,025 in rows of 1,024.
    return morvek_test::tim(2, {{.x = uint16_t(i % 1024), .y = uint16_t(i / 1024), .width = 1, .height = 1,
                                 .words = {uint16_t(i + 1)}}});
}

TEST(Morvek2Level, DirectoryNamesTheMapFolder) {
    EXPECT_EQ(directory(7), "o:\\cdimage\\game\\stage\\map7");
    EXPECT_EQ(directory(23), "o:\\cdimage\\game\\stage\\map23");
    EXPECT_EQ(directory(0), "o:\\cdimage\\game\\stage\\map0");
}

TEST(Morvek2Level, UploadsEveryTextureOfAnArchive) {
    Vram empty;
    EXPECT_TRUE(upload_textures(morvek_test::arc({}), empty).ok());
    EXPECT_EQ(empty, Vram{});

    std::vector<Bytes> tims;
    for (uint16_t i = 0; i < kMaxTextures; ++i) tims.push_back(small_tim(i));
    Vram full;
    const auto status = upload_textures(morvek_test::arc(tims), full);
    ASSERT_TRUE(status.ok()) << status.error();
    EXPECT_EQ(full.images.size(), kMaxTextures);
    EXPECT_EQ(full.pixels[4095], 4096);

    tims.push_back(small_tim(4096));
    Vram refused;
    EXPECT_EQ(upload_textures(morvek_test::arc(tims), refused).error(), "Excessive Morvek 2 texture count");
    // One texture over the limit leaves the Vram as it was, not filled up to the limit.
    EXPECT_EQ(refused, Vram{});
}

TEST(Morvek2Level, TheFirstBadEntryEndsTheCallKeepingWhatCameBefore) {
    Vram vram;
    const Bytes archive = morvek_test::arc({small_tim(0), small_tim(1), small_tim(2), Bytes{1, 2, 3, 4, 5, 6, 7, 8},
                                            small_tim(4)});
    EXPECT_EQ(upload_textures(archive, vram).error(), "Invalid TIM signature");
    EXPECT_EQ(vram.images.size(), 3u);
    EXPECT_EQ(vram.pixels[2], 3);
    // Entry 4 is well formed but follows the bad one, so its pixel stays 0.
    EXPECT_EQ(vram.pixels[4], 0);
    // A palette too short for its depth is the texture's message.
    const Bytes short_palette =
        morvek_test::tim(8, {{.x = 0, .y = 500, .width = 4, .height = 1}, {.x = 64, .y = 0, .width = 1, .height = 1}});
    Vram second;
    EXPECT_EQ(upload_textures(morvek_test::arc({short_palette}), second).error(),
              "Incomplete Morvek 2 texture palette");
    EXPECT_EQ(upload_textures(Bytes{1, 0}, second).error(), "Missing asset bytes 0+4, length 2");
    // A relocated archive's second half-word makes the count excessive.
    Bytes relocated = morvek_test::arc({small_tim(0)});
    // The count is a little-endian 32-bit word; setting byte 2 adds 65,536 to the single entry,
    // giving 65,537.
    relocated[2] = 1;
    EXPECT_EQ(upload_textures(relocated, second).error(), "Excessive Morvek 2 texture count");
}

}  // namespace
}  // namespace morvek_assets::morvek2::level
