/*
 * Checks that an item table read from a fabricated disc holds the right texture placements, image
 * memory and models, and that bad files are refused with exact messages. The loading tests
 * describe a set of files, which `load` turns into a disc and passes to the real loader. The other
 * tests fill an `Items` by hand, without a disc, to try the lookup by kind, the capture into
 * shared parts and the stored form. Models are told apart by a tag of id + 1, so parts filed under
 * the wrong id compare unequal.
 */
#include "assets/morvek2/items.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "assets/codec.h"
#include "assets/morvek2/model.h"
#include "assets/morvek2/texture.h"
#include "tests/support/asset_bytes.h"
#include "tests/support/capture.h"
#include "tests/support/morvek2_disc.h"
#include "tests/support/model_files.h"
#include "tests/support/texture_files.h"

namespace morvek_assets::morvek2::items {
namespace {

using morvek_test::ItemFiles;
using morvek_test::Morvek2Disc;

// Each call builds its own disc, so the replaced files of one case can't reach the next. `game`
// and `built` are gone by the time a test looks at the result, which must therefore own its data.
Result<Items> load(const ItemFiles& files) {
    Morvek2Disc game;
    game.add_item_files(files);
    const auto built = game.files();
    return Items::load(game.input(built));
}

// An archive of `count` textures whose first word (count and zero word)
// reads as `first_word`.
Bytes archive_reading(uint32_t first_word, size_t count) {
    Bytes arc = morvek_test::arc(morvek_test::item_textures(count));
    // Overwriting the word after packing lets the header disagree with the entries: 65 + 0x10000
    // puts 65 in the low half and 1 in the high half, while 65 textures are still packed.
    morvek_test::put_u32(arc, 0, first_word);
    return arc;
}

// One part whose vertices carry `tag`.
std::vector<Part> tagged_parts(int16_t tag) { return model::rig(morvek_test::tagged_model(tag)).value(); }

TEST(Morvek2Items, LoadsTexturesAndModels) {
    const std::vector<Bytes> textures = morvek_test::item_textures(70);
    const auto loaded = load({.textures = textures});
    ASSERT_TRUE(loaded.ok()) << loaded.error();

    // The expected placements come from uploading the same pictures in the same order into an
    // empty Vram.
    morvek_assets::texture::Vram vram;
    std::vector<morvek_assets::texture::Image> placements;
    for (const Bytes& tim : textures) placements.push_back(morvek2::texture::upload(vram, tim).value());
    EXPECT_EQ(loaded->textures, placements);
    EXPECT_EQ(loaded->vram, vram);
    EXPECT_EQ(loaded->textures[69].width, 4);

    // A wrong count stops the test here, before front() and back() are called on a list that might
    // be empty.
    ASSERT_EQ(loaded->models.size(), kModelStems.size());
    std::vector<uint8_t> ids;
    for (const auto& [id, parts] : loaded->models) {
        ids.push_back(id);
        EXPECT_EQ(parts, tagged_parts(int16_t(id + 1))) << int(id);
    }
    EXPECT_EQ(ids.front(), 0);
    EXPECT_EQ(ids.back(), 36);
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
}

TEST(Morvek2Items, RefusesBadFiles) {
    // A 4-bit picture whose palette holds 8 of its 16 colours.
    const Bytes short_palette = morvek_test::tim(
        8, {{.x = 0, .y = 480, .width = 8, .height = 1}, {.x = 64, .y = 0, .width = 1, .height = 1}});
    std::vector<Bytes> bad_entry = morvek_test::item_textures(65);
    bad_entry[40] = short_palette;
    // An entry in `replace` swaps the named file for other bytes, or takes it off the disc when it
    // is nullopt. The counts bracket the accepted range: 64 and 257 are refused, 65 and 256 load.
    // The faults in texture 40 and in the last model show that later entries are checked too.
    const struct {
        const char* what;
        ItemFiles files;
        const char* message;  // nullptr: loads
    } cases[] = {
        {"an archive of 3 bytes", {.replace = {{"item.arc", Bytes{65, 0, 0}}}}, "Missing asset bytes 0+4, length 3"},
        {"no archive", {.replace = {{"item.arc", std::nullopt}}},
         "Missing Morvek 2 resource o:\\cdimage\\game\\item/item.arc"},
        {"64 textures", {.textures = morvek_test::item_textures(64)}, "Invalid Morvek 2 item texture archive"},
        {"65 textures", {.textures = morvek_test::item_textures(65)}, nullptr},
        {"256 textures", {.textures = morvek_test::item_textures(256)}, nullptr},
        {"257 textures", {.replace = {{"item.arc", archive_reading(257, 257)}}}, "Invalid Morvek 2 item texture archive"},
        {"65 and a second word of 1", {.replace = {{"item.arc", archive_reading(65 + 0x10000, 65)}}},
         "Invalid Morvek 2 item texture archive"},
        {"a bad texture in entry 40", {.textures = bad_entry}, "Incomplete Morvek 2 texture palette"},
        {"no nemuri model", {.textures = morvek_test::item_textures(65), .replace = {{"nemuri.mdl", std::nullopt}}},
         "Missing Morvek 2 resource o:\\cdimage\\game\\item/nemuri.mdl"},
        {"a bad last model", {.textures = morvek_test::item_textures(65), .replace = {{"goshiki5.mdl", Bytes(16, 0)}}},
         "Expected an unrelocated Morvek 2 MDL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto loaded = load(c.files);
        if (c.message == nullptr)
            EXPECT_TRUE(loaded.ok()) << loaded.error();
        else
            EXPECT_EQ(loaded.error(), c.message);
    }
}

TEST(Morvek2Items, ModelOfAKind) {
    Items items;
    for (uint8_t id : {4, 7, 22, 36, 3}) items.models[id] = tagged_parts(int16_t(id + 1));
    // The table has no entry 3 when kind 3 is looked up below, and the lookup must land on id 4.
    items.models.erase(3);
    // A kind isn't always its model's id: 12 draws 7, 9 draws 22, and 3 and 8 both draw 4, while 7
    // and 36 draw their own. 37 and 255 have no model and give a null pointer.
    const struct {
        uint8_t kind;
        int drawn;  // the id whose parts are drawn, -1 for none
    } cases[] = {{12, 7}, {9, 22}, {3, 4}, {8, 4}, {7, 7}, {36, 36}, {37, -1}, {255, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.kind));
        // Compared by address below, so it must point into `models` itself; equal parts stored
        // elsewhere would fail.
        const std::vector<Part>* parts = items.model(c.kind);
        if (c.drawn < 0)
            EXPECT_EQ(parts, nullptr);
        else
            EXPECT_EQ(parts, &items.models.at(uint8_t(c.drawn)));
    }
    // With id 4 gone, kind 3 gets null instead of some other model, while kind 12 still finds 7.
    items.models.erase(4);
    EXPECT_EQ(items.model(3), nullptr);
    EXPECT_EQ(items.model(12), &items.models.at(7));
}

// The image, the placements and the models each hold something other than their defaults, so a
// field lost in storing would break the equality checks.
Items small_items() {
    Items items;
    items.textures = {{.page = 0x80, .clut = 0x3C0, .uv = {4, 8}, .width = 16, .height = 2}};
    items.vram.pixels.set(1000, 0x1234);
    items.vram.revision = 3;
    items.models[0] = tagged_parts(1);
    items.models[36] = tagged_parts(37);
    return items;
}

TEST(Morvek2Items, CapturesThreeSharedParts) {
    const Items items = small_items();
    morvek_test::FlatCapture flat;
    ASSERT_TRUE(items.capture(flat).ok());
    EXPECT_EQ(flat.bytes(), codec::encode(items));
    EXPECT_EQ(flat.log(), (std::vector<std::string>{"shared", "shared", "shared"}));

    // The second capture, one frame later, finds the parts again by content: the copy lives at
    // another address and still gives three references.
    morvek_test::FrameCapture frames;
    ASSERT_TRUE(items.capture(frames).ok());
    frames.next_frame();
    const Items copy = items;  // an equal table, not the same one
    ASSERT_TRUE(copy.capture(frames).ok());
    EXPECT_EQ(frames.log(), (std::vector<std::string>{"reference", "reference", "reference"}));

    // Fails the capture at the first, second and third part in turn. The error must come back each
    // time, with only the earlier parts logged: two entries when `after` is 2.
    for (size_t after = 0; after < 3; ++after) {
        SCOPED_TRACE(after);
        morvek_test::FlatCapture full;
        full.fail_after = after;
        EXPECT_EQ(items.capture(full).error(), "Capture full");
        EXPECT_EQ(full.log().size(), after);
    }
}

TEST(Morvek2Items, StoredFormRoundTrips) {
    const Items items = small_items();
    const Bytes stored = codec::encode(items);
    EXPECT_EQ(codec::decode<Items>(stored).value(), items);
    // The whole image makes a full sweep too long: cuts inside each field.
    const size_t image = codec::encode(items.vram).size();
    // The stored order is image, placements, models, so the two sizes mark the borders. A cut at
    // `image` keeps the whole image and no placements; the last cut loses only the final byte.
    const size_t placements = codec::encode(items.textures).size();
    for (size_t cut : {size_t(0), size_t(1), image - 1, image, image + placements - 1, image + placements,
                       stored.size() - 1}) {
        SCOPED_TRACE(cut);
        EXPECT_EQ(codec::decode<Items>(ByteSpan(stored).first(cut)).error(), "Binary record ends early");
    }
}

}  // namespace
}  // namespace morvek_assets::morvek2::items
