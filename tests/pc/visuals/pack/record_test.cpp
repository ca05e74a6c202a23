/*
 * Checks the binary record of a whole pack: written with codec_write, decoded into a shared pack,
 * and compared either by field or by bytes. Two small helpers, stored and read_back, carry nearly
 * all tests, and full_pack supplies a pack with something in each field. The recorded selection
 * stays out of the record and out of same_bytes. Images are checked against their size when
 * written and when read, while rules that span fields, such as a material's texture or the skin
 * weight total, are shown here as refusals on reading.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "assets/codec.h"
#include "pc/visuals/pack/pack.h"
#include "tests/support/codec_checks.h"
#include "tests/support/material_builder.h"
#include "tests/support/pack_builder.h"

namespace morvek_pc::visuals::pack {
namespace {

namespace codec = morvek_assets::codec;
using morvek_test::obj_triangle;
using morvek_test::PackBuilder;

// Meant for packs that can be written: a failure is reported, but the bytes so far are still
// returned. The explicit move is needed because a member of a local object is not moved on return
// by itself.
std::vector<uint8_t> stored(const Pack& pack) {
    codec::Writer w;
    const auto written = pack.codec_write(w);
    EXPECT_TRUE(written.ok()) << written.error();
    return std::move(w.bytes);
}

// Decodes through the shared pointer form, so a pack comes back as a new object and a refusal as
// an error.
Result<std::shared_ptr<const Pack>> read_back(std::span<const uint8_t> bytes) {
    return codec::decode<std::shared_ptr<const Pack>>(bytes);
}

pixels::SharedImage shared(pixels::Image image) { return std::make_shared<const pixels::Image>(std::move(image)); }

// Used as the key of several tables and as the texture the material names, so the parts of a test
// pack refer to each other.
const std::string kTexture = "0123456789abcdef0123456789abcdef";

// One entry in every field, lights present, and a selection recorded.
Pack full_pack() {
    // Each call builds new images, so two results have equal content but share no image. The
    // fields must agree with each other or the record would not read back: the material names a
    // texture that is among the images, and the skin has three influences for the three vertices
    // of the triangle.
    const pixels::SharedImage picture = shared(morvek_test::image(3, 2));
    motion::Rule swing;
    swing.axis = {0, 1, 0};
    swing.start = 0;
    swing.end = 10;
    swing.limit = 2;
    swing.materials = {kTexture};
    model_patch::Patch patch;
    patch.texture = kTexture;
    patch.translation = {1, 2, 3};
    lights::Rule lamp;
    lamp.model = "actors/0001/2";
    relief::Surface surface;
    surface.height = shared(morvek_test::image(2, 2, morvek_test::Alpha::Opaque, 9));
    surface.strength = 1.5f;
    surface.world_tile = std::pair{4.0f, 8.0f};
    surface.uv_tile = true;
    surface.snow = false;
    // The whole weight lies on the first slot, joint 3; the other slots have weight 0.
    appearance::skin::Influence bone;
    bone.joints = {3, 0, 0, 0};
    bone.weights = {1, 0, 0, 0};
    Pack pack = PackBuilder()
                    .image(kTexture, morvek_test::image(4, 4))
                    .material("skin", {.texture = kTexture, .blend = 2, .double_sided = true})
                    .model("player/hero/0", {obj_triangle({{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}}, "skin")})
                    .skin("player/hero/0", {bone, bone, bone})
                    .patches("actors/0001/2", {patch})
                    .lights({lamp})
                    .water(kTexture, water::Kind::Waterfall)
                    .vegetation(kTexture, vegetation::Kind::Bamboo)
                    .motion("actors/0001/2", {swing})
                    .surface(kTexture, surface)
                    .build();
    // The remaining fields are set on the finished pack. The texture has its own key and size,
    // apart from the entry in images.
    pack.textures["fedcba9876543210fedcba9876543210"] = picture;
    pack.player_models["hero"] = appearance::Body{};
    // Recorded so that later tests can show it is dropped by the record and ignored by the
    // comparison.
    pack.selection = Inputs{{kTexture}, {"actors/0001/2"}, true};
    return pack;
}

// Fixes the layout the damage test below cuts into. Bytes 0 to 7 are zero, starting with empty
// table counts; byte 8 is the length 2 of the JSON text {} for model_patches at 9 and 10; byte 11
// is zero; byte 12 is the tag for no lights; byte 13 is again a length of 2, for the player_models
// text at 14 and 15.
TEST(PackRecord, TheEmptyPackIsSixteenBytes) {
    const std::vector<uint8_t> bytes = stored(Pack{});
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 2, 123, 125, 0, 0, 2, 123, 125}));
    const auto back = read_back(bytes);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_FALSE((*back)->selection);
    EXPECT_EQ(stored(**back), bytes);
}

// A pack with a selection comes back without one, and with everything else equal.
TEST(PackRecord, EveryFieldComesBackAndTheSelectionDoesNot) {
    const Pack pack = full_pack();
    const std::vector<uint8_t> bytes = stored(pack);
    const auto back = read_back(bytes);
    ASSERT_TRUE(back.ok()) << back.error();
    const Pack& read = **back;
    EXPECT_FALSE(read.selection);
    ASSERT_EQ(read.textures.size(), 1u);
    // Images are held by pointer, and decoding makes new objects, so the pixels are compared by
    // following the pointers. Comparing the pointers themselves would fail.
    EXPECT_EQ(*read.textures.begin()->second, *pack.textures.begin()->second);
    ASSERT_EQ(read.images.size(), 1u);
    EXPECT_EQ(*read.images.at(kTexture), *pack.images.at(kTexture));
    const relief::Surface& surface = read.surfaces.at(kTexture);
    const relief::Surface& wrote = pack.surfaces.at(kTexture);
    // The height is an optional that holds a pointer, so both layers are checked before the double
    // dereference below.
    ASSERT_TRUE(surface.height && *surface.height);
    EXPECT_EQ(**surface.height, **wrote.height);  // an optional shared image
    EXPECT_EQ(surface.strength, wrote.strength);
    EXPECT_EQ(surface.world_tile, wrote.world_tile);
    EXPECT_EQ(surface.uv_tile, wrote.uv_tile);
    EXPECT_EQ(surface.snow, wrote.snow);
    EXPECT_EQ(read.water, pack.water);
    EXPECT_EQ(read.vegetation, pack.vegetation);
    EXPECT_EQ(read.motion, pack.motion);
    EXPECT_EQ(read.models, pack.models);
    EXPECT_EQ(read.skins, pack.skins);
    EXPECT_EQ(read.model_patches, pack.model_patches);
    EXPECT_EQ(read.materials, pack.materials);
    EXPECT_EQ(read.lights, pack.lights);
    EXPECT_EQ(read.player_models, pack.player_models);
    // Written again, the same bytes: nothing was lost or reordered.
    EXPECT_EQ(stored(read), bytes);
}

// Sharing is not recorded: one picture used in two tables is written twice and becomes two
// separate objects with equal content.
TEST(PackRecord, ASharedImageIsWrittenAtEveryPlaceAndReadBackApart) {
    const pixels::SharedImage picture = shared(morvek_test::image(8, 8));
    Pack once;
    once.images[kTexture] = picture;
    Pack twice = once;
    twice.textures[kTexture] = picture;
    // 8 × 8 pixels of 4 bytes make 256, a count that takes two bytes, so the image needs 260. With
    // the 33 bytes of the key, the second use adds 293. The table's own count adds nothing, since
    // it takes one byte for 0 entries as well as for 1.
    const size_t image_bytes = 1 + 1 + 2 + 8 * 8 * 4;  // width, height, count, pixels
    const size_t key_bytes = 1 + kTexture.size();
    EXPECT_EQ(stored(twice).size(), stored(once).size() + key_bytes + image_bytes);
    const auto back = read_back(stored(twice));
    ASSERT_TRUE(back.ok()) << back.error();
    const Pack& read = **back;
    EXPECT_NE(read.textures.at(kTexture).get(), read.images.at(kTexture).get());
    EXPECT_EQ(*read.textures.at(kTexture), *read.images.at(kTexture));
}

TEST(PackRecord, ByteComparisonTellsContentApart) {
    const Pack a = full_pack();
    const Pack b = full_pack();  // built apart: no image shared with a
    // Makes sure the equality below comes from content and not from both packs pointing at the
    // same image.
    ASSERT_NE(a.images.at(kTexture).get(), b.images.at(kTexture).get());
    EXPECT_EQ(same_bytes(a, b).value(), true);
    Pack c = full_pack();
    // Shared images are const, so the change is made on a copy that then replaces the entry. Byte
    // 5 is the green value of the second pixel; one flipped bit is enough to tell the packs apart.
    pixels::Image changed = *c.images.at(kTexture);
    changed.pixels[5] ^= 1;
    c.images[kTexture] = shared(changed);
    EXPECT_EQ(same_bytes(a, c).value(), false);
    // The recorded selection is no resource.
    c = full_pack();
    c.selection.reset();
    EXPECT_EQ(same_bytes(a, c).value(), true);
}

// Writing can fail, and the error is passed on and not turned into a partial record or a plain
// "different". One image is a byte short and one a byte long: 2 × 2 needs 16 bytes and has 15, 1 ×
// 3 needs 12 and has 13.
TEST(PackRecord, AnImageThatCannotBeWrittenIsAWriterError) {
    struct Case {
        const char* name;
        Pack pack;
        const char* message;
    };
    Pack null_image;
    null_image.textures[kTexture] = nullptr;
    Pack short_image;
    short_image.images[kTexture] = shared(pixels::Image{2, 2, std::vector<uint8_t>(15)});
    Pack short_height;
    short_height.surfaces[kTexture].height = shared(pixels::Image{1, 3, std::vector<uint8_t>(13)});
    const Case cases[] = {
        {"a null image", null_image, "Asset pack holds an empty image reference"},
        {"15 bytes for 2 × 2", short_image, "Image pixel bytes do not match its size"},
        {"a height image of 13 bytes for 1 × 3", short_height, "Image pixel bytes do not match its size"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        codec::Writer w;
        EXPECT_EQ(c.pack.codec_write(w).error(), c.message);
        // Tried on both sides, because same_bytes has to report the error whichever argument holds
        // the bad image.
        EXPECT_EQ(same_bytes(c.pack, Pack{}).error(), c.message);
        EXPECT_EQ(same_bytes(Pack{}, c.pack).error(), c.message);
    }
}

// Taken from the full pack, so that cuts fall inside keys, images, numbers and JSON text and not
// only in empty tables.
TEST(PackRecord, EveryTruncationEndsEarly) {
    morvek_test::expect_truncations_end_early<std::shared_ptr<const Pack>>(stored(full_pack()));
}

// Two kinds of bad input: bytes that no field accepts, made by splicing the empty record, and
// records that are well formed but whose contents contradict each other, made by writing such a
// pack.
TEST(PackRecord, DamagedOrImpossibleRecordsAreRefused) {
    const std::vector<uint8_t> empty = stored(Pack{});
    // The empty pack with its bytes from `at` to `resume` replaced.
    const auto spliced = [&](size_t at, std::vector<uint8_t> middle, size_t resume) {
        // Keeps the first `at` bytes, adds the new ones and continues from `resume`. With 12, {2},
        // 13 only the lights tag changes and the length stays 16; with equal positions bytes would
        // be inserted and none removed.
        std::vector<uint8_t> bytes(empty.begin(), empty.begin() + std::ptrdiff_t(at));
        bytes.insert(bytes.end(), middle.begin(), middle.end());
        bytes.insert(bytes.end(), empty.begin() + std::ptrdiff_t(resume), empty.end());
        return bytes;
    };
    // One surface "T": no height, strength 1, no world tile, uv_tile 2.
    const std::vector<uint8_t> surface = {1, 1, 'T', 0, 0, 0, 0x80, 0x3F, 0, /*uv_tile*/ 2, 0};
    // One entry "T", width 2, height 2, and a count of 15 that matches the 15 bytes added next.
    // The record is thus complete in itself, and only the comparison with 2 × 2 × 4 = 16 can
    // refuse it.
    std::vector<uint8_t> image = {1, 1, 'T', 2, 2, 15};
    image.resize(image.size() + 15, 7);
    // The write must succeed here: these contradictions are accepted by the writer and refused by
    // the reader, so the error in the table comes from decoding.
    const auto offending = [](Pack pack) {
        codec::Writer w;
        EXPECT_TRUE(pack.codec_write(w).ok());
        return std::move(w.bytes);
    };
    appearance::skin::Influence bone;
    bone.weights = {1, 0, 0, 0};

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* message;
    };
    // Replacing {} with [] keeps the length byte before it correct and the text valid JSON, so the
    // refusal is about the wrong kind of value. The lone { needs its length byte replaced as well,
    // hence the start at 13. In the skin case the corners begin at index 1 and reach 3, while
    // three influences cover only 0 to 2.
    const std::vector<Case> cases = {
        {"lights tag 2", spliced(12, {2}, 13), "Invalid option byte 2"},
        {"a surface's uv_tile byte 2", spliced(1, surface, 2), "Invalid bool byte 2"},
        {"a key with the byte 0xFF", spliced(0, {1, 1, 0xFF}, 1),
         "Binary record text is not valid UTF-8"},
        {"model_patches as []", spliced(9, {'[', ']'}, 11),
         "Binary record holds text that is not valid JSON for its field"},
        {"player_models as {", spliced(13, {1, '{'}, 16),
         "Binary record holds text that is not valid JSON for its field"},
        {"an image of 2 × 2 with 15 bytes", spliced(0, image, 1), "Image pixel bytes do not match its size"},
        {"a corner at vertex 3 with 3 influences",
         offending(PackBuilder()
                       .model("player/a/0", {obj_triangle({{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}}, "", 1)})
                       .skin("player/a/0", {bone, bone, bone})
                       .build()),
         "player/a/0: missing skin weights for an OBJ vertex"},
        {"a material of blend 5",
         offending(PackBuilder().material("m", {std::nullopt, 5, false}).build()),
         "Invalid blend mode or missing texture in material m"},
        {"a material naming an absent texture",
         offending(PackBuilder().material("m", {.texture = kTexture}).build()),
         "Invalid blend mode or missing texture in material m"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(read_back(c.bytes).error(), c.message);
        // Read into a record that holds something: nothing of the damaged
        // one is kept.
        Pack target = full_pack();
        // Reads straight into an existing pack, which decoding to a new object cannot show. Some
        // cases fail only near the end of the record, so the fields read before that must not
        // reach the target either.
        codec::Reader r(c.bytes);
        EXPECT_FALSE(target.codec_read(r).ok());
        EXPECT_EQ(stored(target), stored(full_pack()));
    }
}

// The triangle bound is the same check over `models`.
TEST(PackRecord, TheSkinWeightBoundOverAllBodies) {
    // The bound is on the sum over all bodies and is inclusive: 999,999 and 1 make exactly one
    // million and are accepted, and one more in a third body is refused, though no single body
    // exceeds the bound. No models are needed for these skins to be read.
    appearance::skin::Influence bone;
    bone.weights = {1, 0, 0, 0};
    Pack at_bound;
    at_bound.skins["player/a/0"].assign(999'999, bone);
    at_bound.skins["player/a/1"].assign(1, bone);
    ASSERT_TRUE(read_back(stored(at_bound)).ok());
    Pack over = at_bound;
    over.skins["player/a/2"].assign(1, bone);
    EXPECT_EQ(read_back(stored(over)).error(), "Asset pack exceeds one million skin weights");
}

}  // namespace
}  // namespace morvek_pc::visuals::pack
