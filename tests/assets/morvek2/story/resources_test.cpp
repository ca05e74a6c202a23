/*
 * Checks the loading of everything a Morvek 2 story scene needs: models, textures, sprites, faces,
 * weapons, audio, pictures and area. Scene describes a complete, loadable disc as plain data; its
 * disc() writes that into an in-memory Morvek2Disc and load() runs Resources::load on it. The
 * tests take a default Scene, change a field or two and look at the result or the error. Texture
 * blocks in the default scene have their own positions and fill values, so a texel in a loaded
 * image tells which archive it came from. Separate tests cover the helpers for names, strings,
 * bundles, pictures, face patches and uploads.
 */
#include "assets/morvek2/story/resources.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "assets/morvek2/characters.h"
#include "assets/morvek2/texture.h"
#include "assets/morvek2/volume.h"
#include "assets/morvek2/weapons.h"
#include "tests/support/asset_bytes.h"
#include "tests/support/morvek2_disc.h"
#include "tests/support/morvek2_files.h"
#include "tests/support/texture_files.h"

namespace morvek_assets::morvek2::story::resources {
namespace {

using edition::Edition;
using morvek_assets::texture::Vram;
using morvek_test::EventModule;
using morvek_test::FacePatch;
using morvek_test::Morvek2Disc;
using morvek_test::StoryAnimation;
using morvek_test::StoryScript;
using morvek_test::StoryTextureGroups;
using morvek_test::TimBlock;

const std::string kActor(characters::kActorFolder), kWeapon(weapons::kFolder), kScene(kSceneFolder);

// A 16-bit picture of one block.
Bytes picture_tim(TimBlock block) { return morvek_test::tim(2, {block}); }

// A model of two joints whose first vertex carries `tag`.
Bytes two_joints(int16_t tag) {
    // Two joints give a loaded model two parts, so joint 1 is the last that a weapon can be fixed
    // to and joint 2 is refused.
    return morvek_test::mdl({.joints = {{.vertices = {{{tag, 0, 0}, 0}, {{8, 0, 0}, 1}, {{0, 8, 0}, 2}}},
                                        {.parent = 0, .offset = {0, 10, 0}, .vertices = {{{0, 0, 0}, 3}}}},
                             .faces = {morvek_test::MdlFace::triangle(0, 1, 2)}});
}

// Patches stand side by side, two texels apart, so patch 1 is at x 2 and y 3. With the module's
// face origin of 512, patch 255 starts at 512 + 510 = 1022 and ends exactly at the atlas width of
// 1024.
std::vector<FacePatch> patches(size_t count) {
    std::vector<FacePatch> out;
    for (size_t i = 0; i < count; ++i) out.push_back({.x = uint16_t(2 * i), .y = 3, .width = 2, .height = 1});
    return out;
}

// The clothing owner is a model number, not a place in the animation list. A model that names an
// owner is given that model's texture image.
StoryAnimation actor(int16_t model, int16_t clothing_owner = 0) {
    return {.model = model, .clothing_owner = clothing_owner};
}

// The scene number picks the bundle E7.CAB, the script E7.EVT inside it, and the module's scene
// record that gives the area.
constexpr uint16_t kNumber = 7;

// Everything one scene's load reads, for the tests to change.
struct Scene {
    Edition edition = Edition::Japan;
    // Byte 3 of the cue is the channel, and the start and end times begin at bytes 4 and 6.
    // Picture numbers name the files P0.tim and P1.tim, and -1 loads nothing. Portraits are model
    // numbers, whose names give the files char3.tim and venda.tim. A weapon pairs its holder with
    // a row of the registry, counted from zero.
    StoryScript script{
        .cue = {0, 0, 1, 5, 0x01, 0x00, 0x02, 0x00},  // 1 s to 2 s on channel 5, repeating
        .pictures = {0, 1, -1, -1, -1, -1},
        // The camera; 3 (absolute patches), 20 twice and 21 (own groups), 150
        // (weapon folder), 240 (own archive), the sprites 286, 287 and 289,
        // and clothing 291 worn over 20's textures.
        .animations = {StoryAnimation{}, actor(3), actor(20), actor(20), actor(21), actor(150), actor(240), actor(286),
                       actor(287), actor(289), actor(291, 20)},
        .portraits = {3, 20},
        .weapons = {{2, 0}, {3, 0}, {2, 1}},
    };
    // File names are these names in lower case. 289 is named but has no file in the bundle, and 22
    // is named for the failure test that adds a third character. The scene record for 7 gives area
    // 2, whose value is 45; the record for 3 in front of it must be passed over.
    EventModule module{.area_values = {0, 0, 45},
                       .face_origin = {512, 256},
                       .names = {{3, "CHAR3"},
                                 {20, "VENDA"},
                                 {21, "QUIRA"},
                                 {22, "BRENNO"},
                                 {150, "KIBA"},
                                 {240, "BOX"},
                                 {286, "SPARK"},
                                 {287, "DUST"},
                                 {289, "NONE9"},
                                 {291, "COAT"}},
                       .scenes = {{3, 9}, {kNumber, 2}}};
    // The kind 0 group goes into the shared image. The other two are handed to the characters with
    // textures of their own in order of first appearance: 20 takes the one at x 16 and 21 the one
    // at x 24.
    StoryTextureGroups groups{
        .groups = {{.kind = 0, .textures = {picture_tim({.x = 8, .width = 2, .height = 1, .fill = 0x0202})}},
                   {.kind = 1, .textures = {picture_tim({.x = 16, .width = 2, .height = 1, .fill = 0x0303})}},
                   {.kind = 5, .textures = {picture_tim({.x = 24, .width = 2, .height = 1, .fill = 0x0404})}}}};
    // Bundle members beside the script by (folder, name); nothing leaves one out.
    std::map<std::pair<std::string, std::string>, std::optional<Bytes>> members{
        {{kActor, "char3.mdl"}, two_joints(3)},
        {{kActor, "venda.mdl"}, two_joints(20)},
        {{kActor, "quira.mdl"}, two_joints(21)},
        {{kActor, "brenno.mdl"}, two_joints(22)},
        {{kWeapon, "kiba.mdl"}, two_joints(150)},
        {{kActor, "box.mdl"}, two_joints(240)},
        {{kActor, "box.arc"},
         morvek_test::texture_archive({picture_tim({.x = 32, .width = 2, .height = 1, .fill = 0x0505})})},
        {{kActor, "coat.mdl"}, two_joints(291)},
        {{kWeapon, "katana.mdl"}, two_joints(1)},
        {{kScene, "char3.arc"}, morvek_test::face_archive(patches(26))},
        {{kScene, "venda.arc"}, morvek_test::face_archive(patches(26))},
        {{kScene, "dust.spr"}, picture_tim({.x = 40, .width = 2, .height = 1, .fill = 0x0606})},
        {{kScene, "char3.tim"}, picture_tim({.x = 0, .y = 100, .width = 2, .height = 1, .fill = 0x11})},
        {{kScene, "venda.tim"}, picture_tim({.x = 0, .y = 100, .width = 3, .height = 1, .fill = 0x22})},
        {{kScene, "P0.tim"}, picture_tim({.x = 0, .y = 100, .width = 1, .height = 2, .fill = 0x33})},
        {{kScene, "P1.tim"}, picture_tim({.x = 0, .y = 100, .width = 1, .height = 3, .fill = 0x44})},
    };
    // The second row has no model, so a weapon that refers to it loads but adds no attachment.
    std::vector<morvek_test::WeaponRow> registry{{.id = 1, .model = "katana", .joint = 1, .kind = 2}, {.id = 2}};
    // The cue ends at 2 s, which is sector 300 at 150 sectors a second, so this is the exact size
    // it needs.
    uint64_t stream_size = 300 * 2048;
    std::optional<Bytes> bundle{};  // raw bytes in place of the written bundle
    bool script_member = true;
    bool with_bundle = true;
    bool with_module = true;

    // Writes the description out as a disc. Nothing is kept between calls, so a test may change
    // the scene and build again.
    Morvek2Disc disc() const {
        Morvek2Disc game(edition);
        std::vector<morvek_test::CabMember> list;
        for (const auto& [key, bytes] : members) {
            // A member without a value is left out, which is how a test removes a file while its
            // key stays in the map.
            if (bytes) list.push_back({key.first, key.second, *bytes});
        }
        if (with_bundle) {
            // Without a script the bundle is still written with its other members, so the missing
            // script is reported and not a missing bundle.
            game.add_story_scene(
                kNumber, {.script = script_member ? std::optional(morvek_test::story_script(script)) : std::nullopt,
                          .members = list,
                          .textures = morvek_test::story_texture_groups(groups)});
        }
        // The raw bytes go under the same name as the written bundle, so a test that sets them
        // also turns with_bundle off.
        if (bundle) game.volume.add(std::string(kBundleFolder), "E7.CAB", *bundle);
        if (with_module) game.add_event_module(morvek_test::event_module(module));
        game.add_weapon_files({.registry = registry,
                               .textures = morvek_test::texture_archive(
                                   {picture_tim({.x = 0, .width = 2, .height = 1, .fill = 0x0101})})});
        game.add_stream_file("MORVEK2/STORY.XA", stream_size);
        return game;
    }
    // The disc lives just as long as this call. A test that goes on reading the input after
    // loading has to keep a disc of its own, as LoadVariants does for the weapon textures.
    Result<Resources> load() const {
        const Morvek2Disc game = disc();
        return Resources::load(game.input(game.files()), kNumber);
    }
};

TEST(Morvek2StoryResources, ModelNames) {
    // The name table starts at 0x699C with a four-byte address for each model number, counted from
    // kModuleBase. Entry 40 points one byte below the module, and entry 41 at a string inside it
    // that is not a name.
    const Bytes module = morvek_test::event_module(
        {.names = {{0, "A0"}, {105, "B105"}, {106, "C106"}, {293, "D_293"}, {20, "VENDA"}, {30, ""}, {31, "a-b"}},
         .words = {{0x699C + 4 * 40, kModuleBase - 1}, {0x699C + 4 * 41, kModuleBase + 0x094C}}});
    struct Case {
        int32_t number;
        std::string want;
        bool ok;
    };
    const std::string invalid = "Invalid Morvek 2 story model", bad_name = "Invalid Morvek 2 story model name";
    // 293 is the last number accepted. Names come back in lower case and may hold digits and
    // underscores, but an empty name, a hyphen and a backslash are refused. Model 50 has no name
    // written for it. A number out of range and a bad name have different messages.
    const Case cases[] = {
        {0, "a0", true},       {105, "b105", true},   {106, "c106", true},
        {293, "d_293", true},  {20, "venda", true},   {294, invalid, false},
        {-1, invalid, false},  {40, bad_name, false}, {50, bad_name, false},
        {30, bad_name, false}, {31, bad_name, false}, {41, bad_name, false},  // the stream path: a backslash
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        const auto got = model_name(module, c.number);
        if (c.ok) {
            EXPECT_EQ(got.value(), c.want);
        } else {
            EXPECT_EQ(got.error(), c.want);
        }
    }
}

TEST(Morvek2StoryResources, ModuleStrings) {
    // Offset 2 is the first terminator itself and gives an empty string. C3 28 at offset 3 is not
    // well-formed UTF-8, as C3 needs a continuation byte after it. Offset 6 has a letter but no
    // terminator. Offset 7, just past the last byte, still counts as unterminated, and 8 is the
    // first offset outside.
    const Bytes module = {'a', 'b', 0, 0xC3, 0x28, 0, 'c'};
    EXPECT_EQ(module_string(module, 0).value(), "ab");
    EXPECT_EQ(module_string(module, 2).value(), "");
    EXPECT_EQ(module_string(module, 3).error(), "Invalid Morvek 2 story string");
    EXPECT_EQ(module_string(module, 6).error(), "Unterminated Morvek 2 story string");
    EXPECT_EQ(module_string(module, 7).error(), "Unterminated Morvek 2 story string");
    EXPECT_EQ(module_string(module, 8).error(), "Morvek 2 story string outside module");
}

TEST(Morvek2StoryResources, BundleFiles) {
    Bytes bundle(4, 0);
    morvek_test::put_u32(bundle, 0, 4096);
    // 4096 entries is the most accepted, so this count passes and the read of the table fails
    // instead: 4096 entries of 12 bytes are 49152 bytes, starting after the count. One entry more
    // is refused before the table is read, as the next message shows.
    EXPECT_EQ(Files{bundle}.optional(kScene, "E5.EVT").error(), "Missing asset bytes 4+49152, length 4");
    morvek_test::put_u32(bundle, 0, 4097);
    EXPECT_EQ(Files{bundle}.optional(kScene, "E5.EVT").error(), "Excessive Morvek 2 event bundle entries");

    // The two pictures differ in the case of their names and in content, and E5.EVT is put in the
    // actor folder, so that a search in the scene folder must not find it.
    const Files files{morvek_test::cab({{kScene, "A.TIM", {1, 2}}, {kScene, "a.tim", {3}}, {kActor, "E5.EVT", {4}}})};
    // optional() reports an absent file as a success without a value; read() turns the same
    // absence into an error that names the folder and file.
    EXPECT_FALSE(files.optional(kScene, "E5.EVT").value());
    EXPECT_EQ(files.read(kScene, "E5.EVT").error(), "Missing Morvek 2 story resource o:\\cdimage\\game\\event/E5.EVT");
    // The names hash alike in either case; the first match counts.
    const auto first = files.read(kScene, "a.tim");
    ASSERT_TRUE(first.ok()) << first.error();
    EXPECT_EQ(Bytes(first->begin(), first->end()), (Bytes{1, 2}));
    EXPECT_EQ(Bytes(files.read(kActor, "E5.EVT")->begin(), files.read(kActor, "E5.EVT")->end()), Bytes{4});
}

TEST(Morvek2StoryResources, PicturesConvertEveryTexel) {
    // A 4-bit picture over an authored palette (kept as stored).
    std::vector<uint16_t> palette(16, 0x1111);
    // Entry 0 comes out fully transparent. 0x8001 is red 1 with the top bit set, which gives red 8
    // and alpha 0x80. 0x7C1F is full red and blue with the top bit clear, which gives an opaque
    // colour.
    palette[0] = 0;
    palette[1] = 0x8001;
    palette[2] = 0x7C1F;
    const Bytes four = morvek_test::tim(8, {{.x = 0, .y = 480, .width = 16, .height = 1, .words = palette},
                                            {.x = 64, .y = 0, .width = 1, .height = 2, .words = {0x3210, 0x1032}}});
    const auto got = Picture::parse(four);
    ASSERT_TRUE(got.ok()) << got.error();
    EXPECT_EQ(got->width, 4);
    EXPECT_EQ(got->height, 2);
    std::vector<uint8_t> want;
    // A 16-bit word holds four texels, lowest four bits first: 0x3210 reads as 0, 1, 2, 3 and
    // 0x1032 as 2, 3, 0, 1. One word across is thus a width of 4.
    for (int index : {0, 1, 2, 3, 2, 3, 0, 1}) {
        const auto rgba = morvek_assets::texture::rgba8(palette[size_t(index)]);
        want.insert(want.end(), rgba.begin(), rgba.end());
    }
    EXPECT_EQ(got->pixels, want);
    // The wanted pixels above come from rgba8 as well, so the first three texels are also checked
    // against plain numbers.
    EXPECT_EQ((std::vector<uint8_t>(got->pixels.begin(), got->pixels.begin() + 12)),
              (std::vector<uint8_t>{0, 0, 0, 0, 8, 0, 0, 0x80, 255, 0, 255, 0xFF}));

    // 16-bit pictures reaching past their texture page, across and down.
    struct Case {
        TimBlock block;
    };
    // A page is 256 by 256 texels for 16-bit pictures. The first runs to x 320, the second to y
    // 340, and the third crosses both edges, to x 550 and y 300.
    const Case cases[] = {{{.x = 0, .y = 0, .width = 320, .height = 2, .fill = 1}},
                          {{.x = 0, .y = 100, .width = 16, .height = 240, .fill = 1}},
                          {{.x = 250, .y = 200, .width = 300, .height = 100, .fill = 7}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.block.width << " x " << c.block.height);
        const auto picture = Picture::parse(picture_tim(c.block));
        ASSERT_TRUE(picture.ok()) << picture.error();
        ASSERT_EQ(picture->pixels.size(), size_t(c.block.width) * c.block.height * 4);
        const std::vector<uint16_t> words = morvek_test::block_words(c.block);
        // Wrong texels are counted and checked once, since a check on each would print thousands
        // of failures for a single fault.
        size_t wrong = 0;
        for (size_t i = 0; i < words.size(); ++i) {
            const auto rgba = morvek_assets::texture::rgba8(words[i]);
            wrong += !std::equal(rgba.begin(), rgba.end(), picture->pixels.begin() + ptrdiff_t(4 * i));
        }
        EXPECT_EQ(wrong, 0u);
    }
}

TEST(Morvek2StoryResources, FacePatches) {
    // The block is filled with values counting up from 9, so a swap of rows and columns would show
    // in the order of the pixels.
    const auto parsed = faces::Patch::parse(
        morvek_test::face_tim({.x = 5, .y = 6, .width = 2, .height = 2, .fill = 9, .palette = true}), {0, 0});
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    EXPECT_EQ(*parsed, (faces::Patch{.pixels = {9, 10, 11, 12}, .x = 5, .y = 6, .width = 2, .height = 2}));

    Bytes wrong = morvek_test::face_tim({});
    // A TIM file starts with the word 0x10, so 0x11 makes the header wrong.
    morvek_test::put_u32(wrong, 0, 0x11);
    EXPECT_EQ(faces::Patch::parse(wrong, {0, 0}).error(), "Invalid Morvek 2 facial texture");

    struct Case {
        FacePatch patch;
        std::array<uint16_t, 2> origin;
        bool fits;
    };
    // The atlas is 1024 by 512 texels, and a patch may touch its edge: 1016 + 4 + 4 = 1024 fits
    // and 1017 does not. Downwards, 500 + 12 = 512 fits, while 250 + 251 + 12 = 513 does not. The
    // origin is part of the sum.
    const Case cases[] = {
        {{.x = 1020, .width = 4}, {0, 0}, true},         {{.x = 1021, .width = 4}, {0, 0}, false},
        {{.x = 1016, .width = 4}, {4, 0}, true},         {{.x = 1017, .width = 4}, {4, 0}, false},
        {{.y = 500, .height = 12}, {0, 0}, true},        {{.y = 250, .height = 12}, {0, 251}, false},
        {{.x = 0xFFFF, .width = 1}, {0xFFFF, 0}, false},  // the sum in 32 bits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.patch.x << " " << c.patch.y << " + " << c.origin[0] << " " << c.origin[1]);
        const auto got = faces::Patch::parse(morvek_test::face_tim(c.patch), c.origin);
        if (c.fits) {
            ASSERT_TRUE(got.ok()) << got.error();
            // The stored position already includes the origin, so applying the patch later needs
            // no origin.
            EXPECT_EQ(got->x, c.patch.x + c.origin[0]);
        } else {
            EXPECT_EQ(got.error(), "Morvek 2 facial texture outside atlas");
        }
    }

    Vram vram;
    parsed->apply(vram);
    EXPECT_EQ(vram.revision, 1u);
    // Pixels are stored in rows of 1024, so the patch at (5, 6) begins at 6 * 1024 + 5 and its
    // second row lies one full row further on.
    EXPECT_EQ(vram.pixels[6 * 1024 + 5], 9);
    EXPECT_EQ(vram.pixels[6 * 1024 + 6], 10);
    EXPECT_EQ(vram.pixels[7 * 1024 + 5], 11);
    EXPECT_EQ(vram.pixels[7 * 1024 + 6], 12);
    EXPECT_EQ(vram.pixels[7 * 1024 + 7], 0);
    const Vram before = vram;
    // A patch without rows writes no texel but still counts as a change, so the revision moves on
    // while the pixels stay equal.
    faces::Patch{.x = 3, .y = 3, .width = 2, .height = 0}.apply(vram);
    EXPECT_EQ(vram.revision, 2u);
    EXPECT_EQ(vram.pixels, before.pixels);
}

TEST(Morvek2StoryResources, UploadArchive) {
    Vram vram;
    // 256 pictures is the most one archive may hold. The last of them lands at texel 255, which
    // shows that the whole archive was uploaded.
    EXPECT_TRUE(upload(vram, morvek_test::texture_archive(morvek_test::small_tims(256))).ok());
    EXPECT_EQ(vram.pixels[255], 0x100 + 255);
    EXPECT_EQ(upload(vram, morvek_test::texture_archive(morvek_test::small_tims(257))).error(),
              "Excessive Morvek 2 story texture count");
    // The picture count is a two-byte read at the start of the archive, and one byte is too short
    // for it.
    EXPECT_EQ(upload(vram, Bytes{1}).error(), "Missing asset bytes 0+2, length 1");
}

TEST(Morvek2StoryResources, LoadsAWholeScene) {
    const Scene scene;
    const Morvek2Disc game = scene.disc();
    const auto input = game.input(game.files());
    const auto got = Resources::load(input, kNumber);
    ASSERT_TRUE(got.ok()) << got.error();
    const Resources& r = *got;

    EXPECT_EQ(r.script, Script::parse(morvek_test::story_script(scene.script)).value());
    std::vector<int16_t> keys;
    for (const auto& [m, model] : r.models) keys.push_back(m);
    // Sprites 286, 287 and 289 are not among the models, and the two animations of model 20 share
    // one entry.
    EXPECT_EQ(keys, (std::vector<int16_t>{3, 20, 21, 150, 240, 291}));
    EXPECT_EQ(r.models.at(20).name, "venda");
    EXPECT_EQ(r.models.at(291).name, "coat");
    for (const auto& [m, model] : r.models) EXPECT_EQ(model.parts.size(), 2u) << m;

    // The shared image: the weapon textures and the kind-0 group.
    const Vram& shared = r.models.at(3).vram;
    // Texel 16 belongs to the first character's own group and has to stay empty here.
    EXPECT_EQ(shared.pixels[0], 0x0101);
    EXPECT_EQ(shared.pixels[8], 0x0202);
    EXPECT_EQ(shared.pixels[16], 0);
    EXPECT_EQ(r.models.at(150).vram, shared);
    // The own groups in order of first appearance; the second 20 takes none.
    EXPECT_EQ(r.models.at(20).vram.pixels[16], 0x0303);
    // An image with textures of its own starts out empty: the weapon texture at texel 0 is not in
    // it, nor in that of 21 or 240.
    EXPECT_EQ(r.models.at(20).vram.pixels[0], 0);
    EXPECT_EQ(r.models.at(21).vram.pixels[24], 0x0404);
    EXPECT_EQ(r.models.at(21).vram.pixels[16], 0);
    EXPECT_EQ(r.models.at(240).vram.pixels[32], 0x0505);
    EXPECT_EQ(r.models.at(240).vram.pixels[0], 0);
    // The clothing is given the same image as its owner and uses up no texture group.
    EXPECT_EQ(r.models.at(291).vram, r.models.at(20).vram);

    ASSERT_EQ(r.sprites.size(), 3u);
    // This sprite loads without an image, so there need be no file for it in the bundle.
    EXPECT_EQ(r.sprites.at(286), (Sprite{.name = "spark", .image = std::nullopt, .size = 32}));
    const auto& dust = r.sprites.at(287);
    ASSERT_TRUE(dust && dust->image);
    EXPECT_EQ(dust->name, "dust");
    EXPECT_EQ(dust->size, 8);
    EXPECT_EQ(dust->image->vram.pixels[40], 0x0606);
    EXPECT_EQ(dust->image->placement.width, 2);
    // The entry for 289 exists but is empty. Were it absent, at() would throw.
    EXPECT_FALSE(r.sprites.at(289));

    // Absolute patches for 3, the module's origin for 20, none for 21.
    ASSERT_EQ(r.faces.size(), 2u);
    ASSERT_EQ(r.faces.at(3).size(), 26u);
    EXPECT_EQ(r.faces.at(3)[1].x, 2);
    EXPECT_EQ(r.faces.at(3)[1].y, 3);
    EXPECT_EQ(r.faces.at(20)[1].x, 514);
    EXPECT_EQ(r.faces.at(20)[1].y, 259);

    EXPECT_EQ(r.weapon_models.size(), 1u);
    EXPECT_EQ(r.weapon_models.at("katana").vram, shared);
    EXPECT_EQ(r.weapon_models.at("katana").name, "katana");
    // The first weapon's holder is 2 and the second's is 3, and the owner kept is one less. Joint
    // and slot match the joint 1 and kind 2 of the registry row. The third weapon uses the row
    // without a model and leaves nothing here.
    EXPECT_EQ(r.attachments, (std::vector<Attachment>{{.model = "katana", .owner = 1, .joint = 1, .slot = 2},
                                                      {.model = "katana", .owner = 2, .joint = 1, .slot = 2}}));

    // One second is 150 sectors, so 1 s to 2 s becomes sectors 150 to 300, and the end is not
    // itself played.
    EXPECT_EQ(r.audio, (morvek_assets::audio::stream::Track{
                           .path = "MORVEK2/STORY.XA", .channel = 5, .start = 150, .end = 300, .repeat = true}));
    ASSERT_EQ(r.portraits.size(), 2u);
    // The files differ in size, venda.tim being 3 texels wide and P1.tim 3 high, so these checks
    // show that the order of the script is kept.
    EXPECT_EQ(r.portraits[1].width, 3);
    ASSERT_EQ(r.pictures.size(), 2u);
    EXPECT_EQ(r.pictures[1].height, 3);
    EXPECT_EQ(r.pictures[1].pixels,
              (Picture::parse(picture_tim({.y = 100, .width = 1, .height = 3, .fill = 0x44}))->pixels));
    // The script names no area of its own here, so the area comes from the module's record for
    // scene 7 and the value from that area's entry.
    EXPECT_EQ(r.area, 2);
    EXPECT_EQ(r.area_value, 45);
}

TEST(Morvek2StoryResources, LoadVariants) {
    // No texture groups: the shared image is the weapon textures alone.
    Scene plain;
    // Model 3 uses the shared image and takes no own group, so the scene still loads when there
    // are no groups at all.
    plain.script.animations = {StoryAnimation{}, actor(3)};
    plain.script.weapons = {};
    plain.groups = {};
    plain.members[{kScene, "char3.arc"}] = std::nullopt;
    const Morvek2Disc game = plain.disc();
    const auto input = game.input(game.files());
    const auto got = Resources::load(input, kNumber);
    ASSERT_TRUE(got.ok()) << got.error();
    EXPECT_EQ(got->models.at(3).vram, weapons::textures(input).value());
    EXPECT_TRUE(got->faces.empty());

    // A character without a face archive loads without patches.
    Scene faceless = plain;
    faceless.script.animations.push_back(actor(21));
    // Model 21 takes a group of its own, so one has to be there even though it holds no textures.
    faceless.groups.groups = {{.kind = 1, .textures = {}}};
    const auto loaded = faceless.load();
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    EXPECT_TRUE(loaded->models.contains(21));
    EXPECT_TRUE(loaded->faces.empty());

    // End bytes 00 00: no audio, whatever the other bytes hold.
    Scene silent;
    // The other bytes would be refused if they were read, since channel 0xEE is above the limit of
    // 31.
    silent.script.cue = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0, 0};
    const auto quiet = silent.load();
    ASSERT_TRUE(quiet.ok()) << quiet.error();
    EXPECT_FALSE(quiet->audio);

    // The script's own area wins over the table; 26 and 256 patches load.
    Scene own_area;
    // 23 is the highest area accepted. The module still says area 2 for this scene, so the result
    // shows which of the two is used.
    own_area.script.area = 23;
    own_area.module.area_values[23] = -4;
    own_area.members[{kScene, "venda.arc"}] = morvek_test::face_archive(patches(256));
    const auto area = own_area.load();
    ASSERT_TRUE(area.ok()) << area.error();
    EXPECT_EQ(area->area, 23);
    EXPECT_EQ(area->area_value, -4);
    EXPECT_EQ(area->faces.at(20).size(), 256u);

    // A stream file ending inside the cue's last sector is long enough.
    Scene short_stream;
    // The last sector of the cue is 299, and a single byte of it is enough for the file to count
    // as 300 sectors. One byte less is among the failures below.
    short_stream.stream_size = 299 * 2048 + 1;
    EXPECT_TRUE(short_stream.load().ok());
}

TEST(Morvek2StoryResources, LoadFailures) {
    struct Case {
        const char* name;
        std::function<void(Scene&)> change;
        std::string want;  // or the start of the message, ending in "…"
    };
    // Returns a change for the table that leaves one member out. The names are captured by copy,
    // because the change runs after this call has ended.
    const auto remove = [](std::string folder, std::string name) {
        return [=](Scene& s) { s.members[{folder, name}] = std::nullopt; };
    };
    const std::string cue = "Invalid Morvek 2 story audio cue", area = "Missing Morvek 2 story area";
    // The size of each of the default scene's texture groups (one texture each).
    const auto group = uint32_t(morvek_test::texture_archive({picture_tim({.x = 8, .width = 2, .height = 1})}).size());
    // The cases change one thing in a scene that otherwise loads, or the few things needed to
    // reach one check, so the message names the check under test.
    const std::vector<Case> cases = {
        {"European disc", [](Scene& s) { s.edition = Edition::Europe; },
         "Native Morvek 2 story requires the Japanese disc"},
        {"no bundle", [](Scene& s) { s.with_bundle = false; },
         "Missing Morvek 2 resource o:\\cdimage\\game\\cab\\event/E7.CAB"},
        {"no script", [](Scene& s) { s.script_member = false; },
         "Missing Morvek 2 story resource o:\\cdimage\\game\\event/E7.EVT"},
        {"crowded bundle",
         [](Scene& s) {
             s.with_bundle = false;
             // The count is stored low byte first: 01 10 00 00 is 0x1001, or 4097 entries, one
             // above the limit.
             s.bundle = Bytes{0x01, 0x10, 0, 0};
         },
         "Excessive Morvek 2 event bundle entries"},
        {"script fault", [](Scene& s) { s.script.area = 24; }, "Invalid Morvek 2 story area"},
        {"no module", [](Scene& s) { s.with_module = false; },
         "Missing Morvek 2 resource o:\\cdimage\\game\\module/event.bin"},
        {"cue ends at its start", [](Scene& s) { s.script.cue[6] = 0x01; }, cue},
        {"channel 32", [](Scene& s) { s.script.cue[3] = 32; }, cue},
        {"cue one sector past the file", [](Scene& s) { s.stream_size = 299 * 2048; }, cue},
        {"bad cue time", [](Scene& s) { s.script.cue[4] = 0x0A; }, "Invalid Morvek 2 music time"},
        {"no stream file", [](Scene& s) { s.module.stream_path = "\\MORVEK2\\NONE.XA;1"; }, "…"},
        {"no scene record",
         [](Scene& s) {
             s.module.scenes = {{3, 9}};
         },
         area},
        {"negative first record",
         [](Scene& s) {
             // The first record for the scene decides. The valid one behind it is not tried.
             s.module.scenes = {{kNumber, -1}, {kNumber, 2}};
         },
         area},
        {"table area 24",
         [](Scene& s) {
             // An area from the table has the same limit of 23 as one from the script, but is
             // reported as missing, while 24 in the script itself is an invalid area.
             s.module.scenes = {{kNumber, 24}};
         },
         area},
        {"33 texture groups", [](Scene& s) { s.groups.count = 33; }, "Excessive Morvek 2 story texture groups"},
        {"truncated texture groups", [](Scene& s) { s.groups = {.count = 2}; }, "Truncated Morvek 2 story textures"},
        {"mismatched texture groups", [](Scene& s) { s.groups.repeated = 2; },
         "Mismatched Morvek 2 story texture groups"},
        {"reversed texture groups",
         [=](Scene& s) {
             // The third group starts one byte before the second.
             s.groups.starts = std::vector<uint32_t>{16, 16 + group, 15 + group};
         },
         "Reversed Morvek 2 story texture groups"},
        {"group past the file",
         [=](Scene& s) {
             // The starts rise here, so the check on their order passes and the read past the end
             // is what fails.
             s.groups.starts = std::vector<uint32_t>{16, 16 + group, 0xFFFFFFF0};
         },
         "Missing asset bytes …"},
        {"three characters for two groups", [](Scene& s) { s.script.animations.push_back(actor(22)); },
         "Missing Morvek 2 story character textures"},
        {"25 face patches",
         [](Scene& s) {
             // 26 is the fewest patches accepted for a character, and 256 the most.
             s.members[{kScene, "venda.arc"}] = morvek_test::face_archive(patches(25));
         },
         "Invalid Morvek 2 facial texture count"},
        {"257 face patches",
         [](Scene& s) {
             // Patch 256 would also lie outside the atlas, at 512 + 512, so the message shows that
             // the count is checked before the patches.
             s.members[{kScene, "venda.arc"}] = morvek_test::face_archive(patches(257));
         },
         "Invalid Morvek 2 facial texture count"},
        {"patch outside the atlas",
         [](Scene& s) {
             // 26 patches satisfy the count, which leaves the position of the last one as the sole
             // fault.
             auto list = patches(26);
             list[25].x = 511;  // 512 + 511 + 2 > 1024
             s.members[{kScene, "venda.arc"}] = morvek_test::face_archive(list);
         },
         "Morvek 2 facial texture outside atlas"},
        {"unnamed model", [](Scene& s) { s.script.animations.push_back(actor(50)); },
         "Invalid Morvek 2 story model name"},
        {"missing portrait", remove(kScene, "venda.tim"),
         "Missing Morvek 2 story resource o:\\cdimage\\game\\event/venda.tim"},
        {"missing picture", remove(kScene, "P1.tim"),
         "Missing Morvek 2 story resource o:\\cdimage\\game\\event/P1.tim"},
        {"missing sprite", remove(kScene, "dust.spr"),
         "Missing Morvek 2 story resource o:\\cdimage\\game\\event/dust.spr"},
        {"missing model", remove(kWeapon, "kiba.mdl"),
         "Missing Morvek 2 story resource o:\\cdimage\\game\\weapon/kiba.mdl"},
        {"model parse failure",
         [](Scene& s) {
             // A model's own parse error is passed on with the model's name in front, so a scene
             // with many models tells which one failed.
             s.members[{kActor, "quira.mdl"}] = Bytes{1, 2, 3};
         },
         "quira: …"},
        {"missing own archive", remove(kActor, "box.arc"),
         "Missing Morvek 2 story resource o:\\cdimage\\game\\actor/box.arc"},
        {"excessive own archive",
         [](Scene& s) {
             // A model's own archive has the same limit of 256 pictures as any archive given to
             // upload().
             s.members[{kActor, "box.arc"}] = morvek_test::texture_archive(morvek_test::small_tims(257));
         },
         "Excessive Morvek 2 story texture count"},
        {"missing clothing owner", [](Scene& s) { s.script.animations.back().clothing_owner = 99; },
         "Missing Morvek 2 story clothing owner"},
        {"clothing owner a sprite", [](Scene& s) { s.script.animations.back().clothing_owner = 286; },
         "Missing Morvek 2 story clothing owner"},
        {"weapon row past the registry",
         [](Scene& s) {
             // The registry has rows 0 and 1, so row 2 is the first one past it.
             s.script.weapons.push_back({2, 2});
         },
         "Missing Morvek 2 story weapon"},
        {"sprite holder",
         [](Scene& s) {
             // The holder is a sprite, which has no joints to fix a weapon to.
             s.script.weapons.push_back({8, 0});
         },
         "Missing Morvek 2 story weapon owner"},
        {"joint equal to the part count", [](Scene& s) { s.registry[0].joint = 2; },
         "Missing Morvek 2 story weapon joint"},
        {"missing weapon model", remove(kWeapon, "katana.mdl"),
         "Missing Morvek 2 story resource o:\\cdimage\\game\\weapon/katana.mdl"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh scene for each case keeps one change from reaching the next.
        Scene scene;
        c.change(scene);
        const auto got = scene.load();
        if (c.want.empty()) {
            EXPECT_TRUE(got.ok()) << got.error();
        } else if (c.want.ends_with("…")) {
            // Where the wanted text is nothing but the mark, the start to compare is empty and
            // fits any message, so this line is what proves the failure.
            ASSERT_FALSE(got.ok());
            // The mark takes more than one byte in UTF-8, so its length is measured. rfind from
            // position 0 can match at the start alone, which makes this a test of the prefix.
            EXPECT_EQ(got.error().rfind(c.want.substr(0, c.want.size() - std::string("…").size()), 0), 0u)
                << got.error();
        } else {
            EXPECT_EQ(got.error(), c.want);
        }
    }
}

}  // namespace
}  // namespace morvek_assets::morvek2::story::resources
