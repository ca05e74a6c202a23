/*
 * Loads map backgrounds from fabricated volumes and checks which files the flags select, how the
 * layers are placed and how the transparency of faces is settled. A background is a pair of sky
 * layers, whose textures are uploaded with them, and an optional backdrop. `load` builds a volume
 * with chosen files left out and returns the outcome beside the Vram and a count of reads, so
 * tests can see side effects even when loading fails. Expected parts are built from the same model
 * bytes and compared after their transparency marks are evened out.
 */
#include "assets/morvek2/level/background.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "assets/codec.h"
#include "assets/morvek2/level.h"
#include "assets/morvek2/model.h"
#include "assets/morvek2/volume.h"
#include "tests/support/model_files.h"
#include "tests/support/morvek2_disc.h"
#include "tests/support/texture_files.h"

namespace morvek_assets::morvek2::level::background {
namespace {

using morvek_assets::texture::Vram;
using morvek_test::Mdl;
using morvek_test::MdlFace;
using morvek_test::Morvek2Disc;

// Combined with a page column, these two make up a face's page word: 0x100 | 0x20 | 5 = 0x125.
constexpr uint16_t kDirect = 2 << 7;
constexpr uint16_t kBlended = 0x20;

// One joint, three vertices told apart by `tag`, one semi-transparent
// triangle on the page column given.
Bytes sky_model(int16_t tag, uint16_t column = 5) {
    // A page column is 64 texels wide, so the default 5 starts at x 320, where the main archive's
    // picture lies.
    Mdl m;
    m.joints = {{.parent = -1,
                 .offset = {0, 0, 0},
                 .vertices = {{{tag, 0, 0}, 0}, {{0, tag, 0}, 1}, {{0, 0, tag}, 2}}}};
    m.faces = {MdlFace::triangle(0, 1, 2, uint16_t(kDirect | kBlended | column))};
    return morvek_test::mdl(m);
}

// A 16-bit picture at (x, 0) whose texels carry bit 15.
Bytes sky_textures(uint16_t x, uint16_t fill) {
    return morvek_test::arc({morvek_test::tim(2, {{.x = x, .y = 0, .width = 17, .height = 17, .fill = fill}})});
}

// The files in the map's folder. All are there by default, so a case turns off just the ones it
// wants missing.
struct Folder {
    bool archive = true, alternative = true, layer_two = true, layer_one = true, backdrop = true;
};

// The Vram is kept beside the result, not inside it, because the loader fills it through a
// reference and it can be examined after a failure too.
struct Loaded {
    Result<Background> background;
    Vram vram;
    size_t reads = 0;  // image reads after the volume was opened
};

Loaded load(uint32_t map, std::optional<uint32_t> sequence, uint32_t flags, Folder folder = {}) {
    Morvek2Disc game;
    const std::string dir = directory(map);
    // The two archives write to different places, x 320 and x 400, and each picture is 17 wide, so
    // neither covers the other. One texel at each place then tells which archive was uploaded.
    if (folder.archive) game.volume.add(dir, "mapBG.arc", sky_textures(320, 0x8001));
    if (folder.alternative) game.volume.add(dir, "mapBGe.arc", sky_textures(400, 0x8002));
    if (folder.layer_two) game.volume.add(dir, "mapBG2.mdl", sky_model(2));
    if (folder.layer_one) game.volume.add(dir, "mapBG1.mdl", sky_model(1));
    if (folder.backdrop) game.volume.add(dir, "mapBGW.mdl", sky_model(7));
    const auto files = game.files();
    auto log = std::make_shared<morvek_test::ReadList>();
    const auto volume = volume::Volume::open(game.logged_input(files, log)).value();
    // Reads made while opening the volume are counted here and subtracted below, which leaves
    // those of `Background::load`.
    const size_t opened = log->size();
    // Starts as a failure that the loader's own result replaces.
    Loaded out{fail("not loaded"), {}, 0};
    out.background = Background::load(volume, map, sequence, flags, out.vram);
    out.reads = log->size() - opened;
    return out;
}

// The part as built, before the transparency pass decides its marks.
morvek_assets::model::Part expected_part(int16_t tag, int16_t height = 0) {
    // `height` goes into the y of the part's offset and leaves the vertices alone, so a layer that
    // was moved by changing its vertices would not match.
    morvek_assets::model::Part part;
    part.parent = -1;
    part.number = -1;
    part.offset = {0, height, 0};
    part.geometry = {model::background(sky_model(tag)).value()};
    return part;
}

// The part with every face marked as the file has it.
morvek_assets::model::Part unmarked(morvek_assets::model::Part part) {
    // The face in `sky_model` has its blend bit set, so its mark is true when built. The loader
    // may have cleared it after looking at the texels; setting it again makes the parts
    // comparable.
    for (auto& g : part.geometry)
        for (auto& f : g.faces) f.translucent = true;
    return part;
}

TEST(Morvek2Background, FlagsPickTheLayersTheirYawsAndTheBackdrop) {
    struct Case {
        const char* what;
        uint32_t map;
        std::optional<uint32_t> sequence;
        uint32_t flags;
        std::vector<std::pair<int16_t, bool>> layers;  // yaw and spins, layer 2 then layer 1
        bool backdrop;
        uint16_t texel_320, texel_400;  // which archive went into the Vram
    };
    // The flags are bits: 2 asks for the layers, 4 for the backdrop, and 8 makes layer 1 spin. So
    // 10 is layers with spin, 14 is everything, and 8 alone gives nothing because there is no
    // layer to turn. 0xFFFFFFF1 has all three bits clear. On map 3, sequence 117 takes the
    // alternative archive and 118 the main one. An archive is uploaded only with the layers, so
    // the backdrop alone leaves both texels 0.
    const Case cases[] = {
        {"map 16, layers", 16, std::nullopt, 2, {{-1408, false}, {-1408, false}}, false, 0x8001, 0},
        {"map 17, layer 1 spins", 17, std::nullopt, 10, {{0, false}, {1664, true}}, false, 0x8001, 0},
        {"map 21, spin bit alone", 21, 3, 8, {}, false, 0, 0},
        {"map 23 with everything", 23, 16, 14, {{1664, false}, {0, true}}, true, 0, 0x8002},
        {"sequence 117", 3, 117, 2, {{0, false}, {0, false}}, false, 0, 0x8002},
        {"sequence 118", 3, 118, 2, {{0, false}, {0, false}}, false, 0x8001, 0},
        {"only the backdrop", 16, 17, 4, {}, true, 0, 0},
        {"other bits ignored", 16, std::nullopt, 0xFFFFFFF1, {}, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Loaded loaded = load(c.map, c.sequence, c.flags);
        ASSERT_TRUE(loaded.background.ok()) << loaded.background.error();
        const Background& background = *loaded.background;
        // Asserted, because the loop and the part checks below index the layers: layer 2 at 0,
        // layer 1 at 1.
        ASSERT_EQ(background.layers.size(), c.layers.size());
        for (size_t i = 0; i < c.layers.size(); ++i) {
            EXPECT_EQ(background.layers[i].yaw, c.layers[i].first);
            EXPECT_EQ(background.layers[i].spins, c.layers[i].second);
        }
        if (!c.layers.empty()) {
            // Layer 1 is moved after it is built: its vertices are the file's.
            EXPECT_EQ(unmarked(background.layers[0].part), expected_part(2));
            EXPECT_EQ(unmarked(background.layers[1].part), expected_part(1, 300));
        }
        EXPECT_EQ(background.backdrop.has_value(), c.backdrop);
        if (c.backdrop) {
            EXPECT_EQ(unmarked(*background.backdrop), expected_part(7));
        }
        EXPECT_EQ(loaded.vram.pixels[320], c.texel_320);
        EXPECT_EQ(loaded.vram.pixels[400], c.texel_400);
    }
}

TEST(Morvek2Background, ReadsOnlyWhatTheFlagsAskFor) {
    // Flags 0 read nothing and leave the Vram as it was, even with no files.
    const Loaded none = load(16, std::nullopt, 0, {false, false, false, false, false});
    ASSERT_TRUE(none.background.ok());
    EXPECT_EQ(*none.background, Background{});
    EXPECT_EQ(none.reads, 0u);
    EXPECT_EQ(none.vram, Vram{});
    // The backdrop alone needs no other file and uploads nothing.
    const Loaded backdrop = load(16, std::nullopt, 4, {false, false, false, false, true});
    ASSERT_TRUE(backdrop.background.ok()) << backdrop.background.error();
    EXPECT_TRUE(backdrop.background->layers.empty());
    EXPECT_EQ(backdrop.vram.images.size(), 0u);
    // Shows that the counter does register reads, which gives the 0 for flags 0 its meaning.
    EXPECT_GT(backdrop.reads, 0u);
}

TEST(Morvek2Background, AMissingFileNamesItAndKeepsTheUploadedTextures) {
    struct Case {
        const char* what;
        uint32_t flags;
        Folder folder;
        std::string file;
    };
    // The backdrop case uses 6, that is 2 + 4, so the layers' textures are uploaded even though
    // the backdrop is missing.
    const Case cases[] = {
        {"texture archive", 2, {.archive = false}, "mapBG.arc"},
        {"layer 2", 2, {.layer_two = false}, "mapBG2.mdl"},
        {"layer 1", 2, {.layer_one = false}, "mapBG1.mdl"},
        {"backdrop", 6, {.backdrop = false}, "mapBGW.mdl"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Loaded loaded = load(16, std::nullopt, c.flags, c.folder);
        EXPECT_EQ(loaded.background.error(), "Missing Morvek 2 resource o:\\cdimage\\game\\stage\\map16/" + c.file);
        // Whichever model is missing, the texels are already in the Vram. A failed load isn't
        // rolled back, so a caller can't assume that its Vram is unchanged.
        if (c.folder.archive) {
            EXPECT_EQ(loaded.vram.pixels[320], 0x8001);
        }
    }
    // A bad model's own message passes through.
    Morvek2Disc game;
    // The expected message is taken from the model parser on the same three bytes, so this check
    // doesn't depend on its wording.
    game.volume.add(directory(2), "mapBGW.mdl", Bytes{1, 2, 3});
    const auto files = game.files();
    const auto volume = volume::Volume::open(game.input(files)).value();
    Vram vram;
    EXPECT_EQ(Background::load(volume, 2, std::nullopt, 4, vram).error(),
              model::background(Bytes{1, 2, 3}).error());
}

TEST(Morvek2Background, TransparencyFollowsTheUploadedBackgroundTexels) {
    Morvek2Disc game;
    const std::string dir = directory(9);
    // All three models have the blend bit and differ in page column. Column 5 covers x 320 to 383,
    // where the texels have bit 15, so those faces stay translucent. Column 6 starts at 384,
    // beyond the picture's last texel at 336, so the mark of layer 1 is cleared. The backdrop is
    // judged by the same texels as the layers.
    game.volume.add(dir, "mapBG.arc", sky_textures(320, 0x8001));
    game.volume.add(dir, "mapBG2.mdl", sky_model(2, 5));  // over the blended texels
    game.volume.add(dir, "mapBG1.mdl", sky_model(1, 6));  // over texels never written
    game.volume.add(dir, "mapBGW.mdl", sky_model(3, 5));
    const auto files = game.files();
    const auto volume = volume::Volume::open(game.input(files)).value();
    Vram vram;
    const Background background = Background::load(volume, 9, std::nullopt, 6, vram).value();
    EXPECT_TRUE(background.layers[0].part.geometry[0].faces[0].translucent);
    EXPECT_FALSE(background.layers[1].part.geometry[0].faces[0].translucent);
    EXPECT_TRUE(background.backdrop->geometry[0].faces[0].translucent);
}

TEST(Morvek2Background, EqualityAndBinaryForms) {
    // 10 and 14 differ only in the backdrop bit, so taking the backdrop out of the second must
    // give the first.
    const Background layers = load(17, std::nullopt, 10).background.value();
    const Background all = load(17, std::nullopt, 14).background.value();
    EXPECT_EQ(layers, layers);
    EXPECT_NE(layers, all);
    Background no_backdrop = all;
    no_backdrop.backdrop.reset();
    EXPECT_EQ(no_backdrop, layers);
    // The default background covers the stored form with no layers and no backdrop.
    for (const Background& b : {layers, all, Background{}}) EXPECT_EQ(codec::decode<Background>(codec::encode(b)).value(), b);

    // A sky is its part, its yaw, then one byte for spins.
    const Sky sky{expected_part(1), -3, true};
    // Zig-zag coding turns -3 into 2 * 3 - 1 = 5, which fits in one byte, so the yaw is the last
    // byte but one.
    Bytes bytes = codec::encode(sky);
    EXPECT_EQ(bytes.back(), 1);
    EXPECT_EQ(bytes[bytes.size() - 2], 5);  // -3 zig-zag
    // A spins byte of 2 must be refused, not read as true.
    bytes.back() = 2;
    EXPECT_EQ(codec::decode<Sky>(bytes).error(), "Invalid bool byte 2");
}

}  // namespace
}  // namespace morvek_assets::morvek2::level::background
