// The whole stage map: Level and its loaders.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "assets/checkpoint.h"
#include "assets/codec.h"
#include "assets/model/arc.h"
#include "assets/morvek2/executable.h"
#include "assets/morvek2/level.h"
#include "assets/morvek2/model.h"
#include "assets/morvek2/volume.h"
#include "tests/support/capture.h"
#include "tests/support/model_files.h"
#include "tests/support/morvek2_disc.h"
#include "tests/support/texture_files.h"

namespace morvek_assets::morvek2::level {
namespace {

namespace shared = morvek_assets::model;
using morvek_assets::texture::Image;
using morvek_assets::texture::TextureScroll;
using morvek_assets::texture::Vram;
using edition::Edition;
using morvek_test::Morvek2Disc;
using morvek_test::StageFiles;

// Joined with 2 << 7 to form the value given to mapBG2's model in full_stage. The load test then
// expects that layer's first face to be translucent.
constexpr uint16_t kSemiTransparent = 0x20;

// A 16-bit picture of one row at (x, 500).
Bytes texture_at(uint16_t x, uint16_t fill) {
    // Row 500 lies below the rows the water pictures and their copies use, so these textures never
    // disturb them. Each is four words wide, so x must not exceed 1020 if it is to stay inside the
    // 1024-word row.
    return morvek_test::tim(2, {{.x = x, .y = 500, .width = 4, .height = 1, .fill = fill}});
}

// Map 16: a 2 x 1 x 2 grid with cells 1 and 3, one texture, water, a shade
// table, both sky layers and a backdrop; two object models, two trees of
// model 1, a door of model 0 with trigger 0 and a static of model 0.
StageFiles full_stage() {
    // The two kind 14 entries both refer to model 1, which lets the load test see that they yield
    // a single stump. The kind 5 entry uses model 0, so a stump for model 0 would show that doors
    // are wrongly counted as trees.
    morvek_test::Osd placements{
        .statics = {{.position = {10, 20, 30}, .flag = 1, .value = 0}},
        .dynamics = {{.kind = 14, .reference = 1}, {.kind = 5, .reference = 0x0000}, {.kind = 14, .reference = 1}},
        .triggers = {{.position = {1, 2, 3}, .kind = 7}},
    };
    // Each entry differs from its neighbours, so a shifted or reordered table cannot pass. Entry
    // 9, for example, is {9, 3, 255 - 9 = 246}, the value the load test looks up.
    std::array<std::array<uint8_t, 3>, 256> fog{};
    for (size_t i = 0; i < 256; ++i) fog[i] = {uint8_t(i), 3, uint8_t(255 - i)};
    // Grid origin and occupancy are chosen so that both scenery parts get different offsets and
    // the first cell is empty. That separates the cell number, which names the model file, from
    // the part's index in the scenery list.
    return {
        .draw_distance = 9000,
        .background_flags = 6,
        .grid = {.origin = {-40, 10, 20}, .counts = {2, 1, 2}, .occupied = {1, 3}},
        .textures = {texture_at(0, 0x0100)},
        .water = true,
        .fog = morvek_test::fog_tim(fog),
        .background = {{"mapBG.arc", morvek_test::arc({morvek_test::tim(
                                          2, {{.x = 0, .y = 0, .width = 17, .height = 17, .fill = 0x8300}})})},
                       {"mapBG2.mdl", morvek_test::tagged_model(50, (2 << 7) | kSemiTransparent)},
                       {"mapBG1.mdl", morvek_test::tagged_model(60)},
                       {"mapBGW.mdl", morvek_test::tagged_model(70)}},
        .variants = {{Variant::Base,
                      {{morvek_test::tagged_model(-300), morvek_test::tagged_model(41)}, placements}}},
        .collision = {{"map.mcd", morvek_test::flat_mcd(5)}},
    };
}

// Keeps the disc builder, the files made from it and the input over them together, so a test can
// hold all three for as long as it reads the disc.
struct Written {
    Morvek2Disc game;
    Morvek2Disc::Files files;
    DiscInput input;
};

// With a log, the input records its reads there; without one it is a plain input. The input is
// made before game and files are moved into the result, because making it needs both.
Written written(Morvek2Disc game, std::shared_ptr<morvek_test::ReadList> log = nullptr) {
    auto files = game.files();
    DiscInput input = log ? game.logged_input(files, log) : game.input(files);
    return {std::move(game), std::move(files), std::move(input)};
}

// Builds a disc that holds a single map. Any other map number is therefore absent from it, which
// the missing-map test relies on.
Written with_stage(uint32_t map, const StageFiles& stage, Edition edition = Edition::Japan,
                   std::shared_ptr<morvek_test::ReadList> log = nullptr) {
    Morvek2Disc game(edition);
    game.add_stage(map, stage);
    return written(std::move(game), std::move(log));
}

// The temporary disc lives until the end of the return expression, so it is still there while
// load_variant reads from it.
Result<Level> load(uint32_t map, const StageFiles& stage, std::optional<uint32_t> sequence = std::nullopt,
                   Variant variant = Variant::Base) {
    return Level::load_variant(with_stage(map, stage).input, map, variant, sequence);
}

// The resource of the folder each logged read falls in, repeats merged.
std::vector<std::string> resources_read(const Written& disc, const std::string& folder,
                                        const std::vector<std::string>& names, const morvek_test::ReadList& log) {
    // Opening the volume reads through disc.input again and can add to that input's own log.
    // Callers therefore pass a copy of the log taken right after the load under test, not the live
    // list.
    const auto opened = volume::Volume::open(disc.input).value();
    // Extents and directory entries count sectors of 2048 bytes, while the log holds byte offsets
    // into the image. A resource starts at (volume extent + its sector) * 2048.
    const uint64_t base = uint64_t(opened.file().entry().extent) * 2048;
    std::vector<std::string> out;
    for (const auto& [offset, length] : log) {
        for (const std::string& name : names) {
            const auto at = opened.directory().find({volume::hash(folder), volume::hash(name)});
            if (at == opened.directory().end()) continue;
            const uint64_t start = base + uint64_t(at->second.sector) * 2048;
            // A read is assigned by where it starts; its length is not looked at. Only
            // neighbouring repeats merge, so reads in a, a, b, a come out as a, b, a and a return
            // to an earlier file stays visible.
            if (offset >= start && offset < start + at->second.size && (out.empty() || out.back() != name))
                out.push_back(name);
        }
    }
    // Reads outside the named resources leave no trace here, so the result speaks only for the
    // names passed in.
    return out;
}

// Builds the expected part for one geometry. The load tests use parent -1000 for scenery and -1
// for object models and stumps, and number is -1 in both cases.
shared::Part part_of(shared::Geometry geometry, int16_t parent, shared::Short3 offset) {
    shared::Part part;
    part.parent = parent;
    part.number = -1;
    part.offset = offset;
    part.geometry = {std::move(geometry)};
    return part;
}

// Loads the full stage once, then rebuilds each piece with the module's own parser and compares.
// Nearly every field gets its own expectation, so a failure names the piece that went wrong.
TEST(Morvek2Stage, AWholeLoadIsItsPiecesReadInOrder) {
    const StageFiles stage = full_stage();
    auto log = std::make_shared<morvek_test::ReadList>();
    const Written disc = with_stage(16, stage, Edition::Japan, log);
    const auto loaded = Level::load_variant(disc.input, 16, Variant::Base, std::nullopt);
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    const Level& level = *loaded;
    // The copy is taken before the volume is opened again through the same input further down,
    // which would mix its reads with those of the load.
    const std::vector<morvek_test::ReadList::value_type> reads = *log;

    EXPECT_EQ(level.index, 16u);
    // A level loaded from the disc carries no stage record. That field belongs to imported stages,
    // whose index follows a different rule in the decode test.
    EXPECT_EQ(level.stage, std::nullopt);
    EXPECT_EQ(level.draw_distance, 9000);
    EXPECT_EQ(level.grid, grid::Grid::parse(morvek_test::msd(stage.grid), 16).value());
    // Offsets are cell centres times 100. Cells are 16 wide: cell 1 has x -40 + 8 = -32, giving
    // -3200, and z 20 + 16 + 8 = 44, giving 4400. Along y the half cell is subtracted: 10 - 8 = 2,
    // giving 200. Model files carry the cell number plus one as their tag, hence 2 and 4.
    ASSERT_EQ(level.scenery->size(), 2u);
    // Cell 1: x index 0, z index 1; cell 3: x index 1, z index 1.
    EXPECT_EQ((*level.scenery)[0], part_of(model::scenery(morvek_test::tagged_model(2)).value(), -1000,
                                        {-3200, 200, 4400}));
    EXPECT_EQ((*level.scenery)[1], part_of(model::scenery(morvek_test::tagged_model(4)).value(), -1000,
                                        {-1600, 200, 4400}));
    // The two tags also fix the object sizes checked below, which are half the vertical span
    // rounded down: 300 / 2 = 150 and 41 / 2 = 20.
    const auto& models = stage.variants.at(Variant::Base).models;
    ASSERT_EQ(level.object_models->size(), 2u);
    for (size_t i = 0; i < 2; ++i)
        EXPECT_EQ((*level.object_models)[i], part_of(model::scenery(models[i]).value(), -1, {}));
    // Vertex y 0 and -300, then 41 and 0.
    EXPECT_EQ(level.object_sizes, (std::vector<int32_t>{150, 20}));
    // Stumps are keyed by object model index. Two trees of model 1 give one entry, and the door
    // and static of model 0 give none.
    ASSERT_EQ(level.stumps.size(), 1u);
    EXPECT_EQ(level.stumps.at(1), part_of(model::stump(models[1]).value(), -1, {}));
    // The table needs one bounds record for each object model, here two. A table with a different
    // count is refused as a mismatch, as the placements case in the next test shows.
    const Bytes placements = morvek_test::osd({.bounds = std::vector<morvek_test::OsdBounds>(2),
                                               .statics = stage.variants.at(Variant::Base).placements.statics,
                                               .dynamics = stage.variants.at(Variant::Base).placements.dynamics,
                                               .triggers = stage.variants.at(Variant::Base).placements.triggers});
    EXPECT_EQ(level.objects, objects::Objects::parse(placements, Variant::Base, 2).value());
    EXPECT_EQ(level.collision, collision::Collision::parse(morvek_test::flat_mcd(5)).value());

    // The Vram: map textures, then the background's, then the water copies.
    Vram vram;
    // The expected Vram has to be built in the loader's order, since later uploads can overwrite
    // earlier texels. The two water pictures follow the stage's own textures in the same archive.
    std::vector<Bytes> textures = stage.textures;
    textures.push_back(morvek_test::water_picture(0, 0x1000));
    textures.push_back(morvek_test::water_picture(64, 0x2000));
    ASSERT_TRUE(upload_textures(morvek_test::arc(textures), vram).ok());
    const auto volume = volume::Volume::open(disc.input).value();
    // The background load takes the Vram and adds its own picture, so it has to come after the map
    // textures and before the water copies.
    const auto background = background::Background::load(volume, 16, std::nullopt, 6, vram).value();
    ASSERT_TRUE(initialize_water(16, vram).ok());
    EXPECT_EQ(level.vram, vram);
    // Pixels are addressed as row * 1024 + column. This is row 256, column 960, where the first
    // water picture is copied. Index 0 belongs to the backdrop picture, which was filled with
    // 0x8300.
    EXPECT_EQ(level.vram->pixels[256 * 1024 + 960], 0x1000);
    EXPECT_EQ(level.vram->pixels[0], 0x8300);
    EXPECT_EQ(level.background, background);
    // The sky layer's mark was decided on the background texels.
    EXPECT_TRUE(level.background.layers[0].part.geometry[0].faces[0].translucent);
    EXPECT_EQ(level.shading, shading::Shading::load(volume, directory(16)).value());
    // A hand-written value next to the comparison with Shading::load, so a mistake shared by the
    // loader and that function would still show.
    EXPECT_EQ(level.shading.entries[9], (shading::Entry{9, 3, 246}));

    // The expected order of first reads. The object archive comes before the placements, whose
    // table is checked against the number of models in that archive. Scenery files are named after
    // occupied cells, so cells 0 and 2 have no entry.
    const std::vector<std::string> names = {"mapfog.tim", "map.msd",    "map0001.mdl", "map0003.mdl",
                                            "mapTEX.arc", "mapBG.arc",  "mapBG2.mdl",  "mapBG1.mdl",
                                            "mapBGW.mdl", "mapOBJ.arc", "map.osd",     "map.mcd"};
    // Exact equality also shows that the load never returns to one of these files after moving on,
    // as that would add a second entry for it.
    EXPECT_EQ(resources_read(disc, directory(16), names, reads), names);
}

// Each row changes one thing in an otherwise loadable stage and names the message expected. Limits
// are tested in pairs, with the last accepted value beside the first refused one.
TEST(Morvek2Stage, StepsAndTheirMessages) {
    // The tags run from 1 to 100 and then repeat, so they stay in the int16_t range however many
    // models are asked for.
    const auto many = [](size_t n) {
        std::vector<Bytes> list;
        for (size_t i = 0; i < n; ++i) list.push_back(morvek_test::tagged_model(int16_t(i % 100 + 1)));
        return list;
    };
    // Positions wrap after 256 pictures, so number 256 lands on x 0 again and overwrites number 0.
    // This keeps 4,097 pictures inside one row, and their count is the only thing that can fail.
    const auto textures = [](size_t n) {
        std::vector<Bytes> list;
        for (size_t i = 0; i < n; ++i) list.push_back(texture_at(uint16_t(i % 256 * 4), uint16_t(i)));
        return list;
    };
    const std::string folder = directory(3) + "/";
    struct Case {
        const char* what;
        StageFiles stage;
        std::string message;  // empty: loads
    };
    // The bounds rows follow from the half cell: x 320 + 8 = 328 would become offset 32800, past
    // the int16_t maximum of 32767, while 319 + 8 = 327 gives 32700. For y the half cell is
    // subtracted, so -320 already reaches -328. The order matters too: "cell 5 alone" must stay at
    // index 5, because it is picked by position after the loop.
    const Case cases[] = {
        {"plain", {}, ""},
        {"draw distance 32,767", {.draw_distance = 32767}, ""},
        {"draw distance 32,768", {.draw_distance = 32768}, "Invalid Morvek 2 draw distance"},
        {"draw distance 0", {.draw_distance = 0}, "Invalid Morvek 2 draw distance"},
        {"no occupied cell", {.grid = {.counts = {2, 2, 2}, .occupied = {}}}, "Morvek 2 map has no geometry"},
        {"cell 5 alone", {.grid = {.counts = {1, 8, 1}, .occupied = {5}}}, ""},
        {"centre x 328", {.grid = {.origin = {320, 0, 0}, .occupied = {0}}}, "Morvek 2 map exceeds world bounds"},
        {"centre x 327", {.grid = {.origin = {319, 0, 0}, .occupied = {0}}}, ""},
        {"centre y -328", {.grid = {.origin = {0, -320, 0}, .occupied = {0}}}, "Morvek 2 map exceeds world bounds"},
        {"no map.msd", {.replace = {{"map.msd", std::nullopt}}}, "Missing Morvek 2 resource " + folder + "map.msd"},
        {"short map.msd", {.replace = {{"map.msd", Bytes(11, 0)}}}, "Missing asset bytes 6+6, length 11"},
        {"no scenery model", {.replace = {{"map0000.mdl", std::nullopt}}},
         "Missing Morvek 2 resource " + folder + "map0000.mdl"},
        {"no mapTEX.arc", {.replace = {{"mapTEX.arc", std::nullopt}}},
         "Missing Morvek 2 resource " + folder + "mapTEX.arc"},
        {"4,096 textures", {.textures = textures(4096)}, ""},
        {"4,097 textures", {.textures = textures(4097)}, "Excessive Morvek 2 texture count"},
        {"sky layers without files", {.background_flags = 2}, "Missing Morvek 2 resource " + folder + "mapBG.arc"},
        {"1,024 object models", {.variants = {{Variant::Base, {many(1024), {}}}}}, ""},
        {"1,025 object models", {.variants = {{Variant::Base, {many(1025), {}}}}}, "Excessive Morvek 2 object count"},
        {"bad object model", {.variants = {{Variant::Base, {{Bytes{1, 2}}, {}}}}},
         model::scenery(Bytes{1, 2}).error()},
        {"no placements", {.replace = {{"map.osd", std::nullopt}}}, "Missing Morvek 2 resource " + folder + "map.osd"},
        {"placements for another archive", {.replace = {{"map.osd", morvek_test::empty_osd(1)}}},
         "Morvek 2 object table mismatch"},
        {"no collision", {.collision = {}}, "Missing Morvek 2 resource " + folder + "map.mcd"},
    };
    // Every row is loaded from a fresh disc as map 3, so rows cannot affect each other and the
    // folder in the messages stays the same.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto level = load(3, c.stage);
        if (c.message.empty()) {
            EXPECT_TRUE(level.ok()) << level.error();
        } else {
            EXPECT_EQ(level.error(), c.message);
        }
    }
    // A grid cell stores the index of its scenery part, not its own number. Cell 5 is the only
    // occupied one, so it holds 0, while its model still comes from the file for cell 5 and
    // carries tag 6.
    const Level alone = load(3, cases[5].stage).value();
    EXPECT_EQ(alone.scenery->size(), 1u);
    EXPECT_EQ(alone.grid->cells[5], 0u);
    EXPECT_EQ((*alone.scenery)[0].geometry[0], model::scenery(morvek_test::tagged_model(6)).value());
}

// A map the disc does not hold has an empty record in the level table: it is
// named as missing, while a held map's empty record stays a bad record.
TEST(Morvek2Stage, AMapTheDiscLacksIsNamed) {
    const Written disc = with_stage(3, {});
    EXPECT_EQ(Level::load_variant(disc.input, 8, Variant::Base, std::nullopt).error(),
              "Missing Morvek 2 map " + directory(8));
    // Here the disc does hold map 8's files, so the zero draw distance is reported as a bad record
    // instead of a missing map.
    EXPECT_EQ(load(8, {.draw_distance = 0}).error(), "Invalid Morvek 2 draw distance");
}

TEST(Morvek2Stage, RefusalsBeforeTheVolumeIsOpened) {
    // Index 24 touches nothing.
    auto log = std::make_shared<morvek_test::ReadList>();
    const Written disc = with_stage(3, {}, Edition::Japan, log);
    // Building the input can already have read the disc. Clearing the log means that what is found
    // afterwards comes from the refused call.
    log->clear();
    EXPECT_EQ(Level::load_variant(disc.input, 24, Variant::Base, std::nullopt).error(),
              "Morvek 2 map index must be 0–23");
    EXPECT_TRUE(log->empty());

    // A GAME.EXE of another revision fails on verification, before any
    // resource of the volume is read.
    Morvek2Disc other;
    // One changed word is enough to give this second disc a different profile. Its files serve
    // only to make that profile and are never read as a disc here.
    other.game.poke_u32(0x80012000, 1);
    const auto other_files = other.files();
    // Pairs the first disc's image with the second disc's profile, so the executable found on the
    // image no longer matches what the profile expects.
    DiscInput mismatched = disc.input;
    mismatched.profile = other.profile(other_files);
    // The expected message is taken from the verification itself. This call reads the disc as
    // well, which is why the log is cleared again before the load.
    const std::string expected = executable(mismatched).error();
    log->clear();
    EXPECT_EQ(Level::load_variant(mismatched, 3, Variant::Base, std::nullopt).error(), expected);
    // Copied before resources_read opens the volume through an input that shares this log.
    const morvek_test::ReadList reads = *log;
    EXPECT_EQ(resources_read(disc, directory(3), {"map.msd", "mapfog.tim"}, reads), std::vector<std::string>{});
}

// Calls stumps directly with hand-made objects, which reaches states that are awkward to produce
// through a whole disc, such as a tree without a model.
TEST(Morvek2Stage, TreesNeedAModelAndShareTheirStump) {
    const Bytes archive = morvek_test::arc({morvek_test::tagged_model(10), morvek_test::tagged_model(20)});
    objects::Objects objects;
    objects.bounds.resize(2);
    const auto tree = [](std::optional<uint32_t> model) {
        objects::Dynamic d;
        d.kind = objects::kTreeKind;
        d.model = model;
        return d;
    };
    objects::Dynamic door;
    door.kind = 3;
    door.model = 0u;
    // Three trees over two models, out of model order and with a door between them. The result has
    // two entries, so the number of stumps follows the distinct models that trees use.
    objects.dynamics = {tree(1u), door, tree(1u), tree(0u)};
    const Vram vram;
    const Stumps built = stumps(objects, archive, vram).value();
    ASSERT_EQ(built.size(), 2u);
    EXPECT_EQ(built.at(0), part_of(model::stump(morvek_test::tagged_model(10)).value(), -1, {}));
    EXPECT_EQ(built.at(1), part_of(model::stump(morvek_test::tagged_model(20)).value(), -1, {}));

    // The three valid trees before it do not help: one tree without a model fails the whole call.
    objects.dynamics.push_back(tree(std::nullopt));
    EXPECT_EQ(stumps(objects, archive, vram).error(), "Missing Morvek 2 tree model");
    // The archive holds models 0 and 1, so 2 is the first index past its end. The error of the
    // archive lookup is passed on unchanged.
    objects.dynamics = {tree(2u)};
    EXPECT_EQ(stumps(objects, archive, vram).error(), morvek_assets::model::arc_entry(archive, 2).error());
}

// The collision file follows the sequence number, while the variant picks the objects. Sequence
// 245 appears with two variants and leads to the same file both times.
TEST(Morvek2Stage, TheSequencePicksTheCollisionFile) {
    struct Case {
        std::optional<uint32_t> sequence;
        Variant variant;
        std::string file;
    };
    // Without a sequence the load falls back to map.mcd, as it does for a number with no special
    // file, such as 17.
    const Case cases[] = {
        {179, Variant::Base, "map2.mcd"},   {216, Variant::Alternate, "map2.mcd"}, {245, Variant::Extra, "map3.mcd"},
        {245, Variant::ExtraAlternate, "map3.mcd"}, {17, Variant::Base, "map.mcd"}, {std::nullopt, Variant::Base, "map.mcd"},
    };
    const std::map<std::string, Bytes> all = {
        {"map.mcd", morvek_test::flat_mcd(1)}, {"map2.mcd", morvek_test::flat_mcd(2)}, {"map3.mcd", morvek_test::flat_mcd(3)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + " " + std::to_string(c.sequence.value_or(0)));
        // All three files are on the disc, so a wrong choice loads without error and shows up only
        // in the contents. Each file carries its own number as x, which the check below reads
        // back.
        StageFiles stage{.variants = {{c.variant, {}}}, .collision = all};
        const Level level = load(2, stage, c.sequence, c.variant).value();
        EXPECT_EQ(level.collision, collision::Collision::parse(all.at(c.file)).value());
        EXPECT_EQ(level.collision->x, c.file == "map.mcd" ? 1 : c.file == "map2.mcd" ? 2 : 3);
        EXPECT_EQ(level.objects.variant, c.variant);
        // With only that file present the load still succeeds.
        stage.collision = {{c.file, all.at(c.file)}};
        EXPECT_TRUE(load(2, stage, c.sequence, c.variant).ok());
    }
}

// The variant depends on map, sequence and story flag together, so the table repeats values on
// purpose. Map 23 with sequence 245 is Base in the story and Extra outside it; sequence 47 outside
// the story is Alternate on map 6 but Base on maps 8 and 23.
TEST(Morvek2Stage, JapaneseSceneVariants) {
    struct Case {
        uint32_t map;
        uint32_t sequence;
        bool story;
        Variant expected;
    };
    const Case cases[] = {
        {19, 17, true, Variant::Base},          {23, 245, true, Variant::Base},
        {2, 1, true, Variant::Extra},           {4, 1, true, Variant::Extra},
        {8, 28, true, Variant::Extra},          {11, 1, true, Variant::Extra},
        {13, 1, true, Variant::Extra},          {15, 1, true, Variant::Extra},
        {17, 1, true, Variant::Extra},          {18, 1, true, Variant::Extra},
        {0, 17, true, Variant::ExtraAlternate}, {0, 117, true, Variant::ExtraAlternate},
        {0, 3, true, Variant::Extra},           {5, 120, true, Variant::Extra},
        {5, 121, true, Variant::Base},          {1, 47, true, Variant::Base},
        {8, 28, false, Variant::Alternate},     {8, 30, false, Variant::Alternate},
        {8, 128, false, Variant::ExtraAlternate}, {8, 29, false, Variant::Base},
        {8, 47, false, Variant::Base},          {23, 92, false, Variant::Alternate},
        {23, 94, false, Variant::Alternate},    {23, 96, false, Variant::Alternate},
        {23, 243, false, Variant::Extra},       {23, 245, false, Variant::Extra},
        {23, 1, false, Variant::Base},          {23, 47, false, Variant::Base},
        {6, 47, false, Variant::Alternate},     {6, 58, false, Variant::Alternate},
        {6, 64, false, Variant::Alternate},     {6, 72, false, Variant::Alternate},
        {6, 74, false, Variant::Alternate},     {6, 79, false, Variant::Alternate},
        {6, 144, false, Variant::Alternate},    {6, 48, false, Variant::Base},
        {0, 17, false, Variant::Base},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.map) + " " + std::to_string(c.sequence) + (c.story ? " story" : ""));
        EXPECT_EQ(scene_variant(c.map, c.sequence, c.story), c.expected);
    }

    // The disc offers just the Extra placements and map3.mcd. The load can succeed only if the
    // scene picks Extra and also passes sequence 245 on to the choice of collision file.
    const StageFiles extra{.variants = {{Variant::Extra, {}}}, .collision = {{"map3.mcd", morvek_test::flat_mcd(3)}}};
    const auto level = Level::japanese_scene(with_stage(23, extra).input, 23, 245, false);
    ASSERT_TRUE(level.ok()) << level.error();
    EXPECT_EQ(level->objects.variant, Variant::Extra);
    EXPECT_EQ(level->index, 23u);
    // The same files on a European disc are refused, so the edition alone causes the error.
    EXPECT_EQ(Level::japanese_scene(with_stage(23, extra, Edition::Europe).input, 23, 245, false).error(),
              "Japanese Morvek 2 scene selection requires the Japanese disc");
    EXPECT_EQ(Level::japanese_scene(with_stage(23, extra).input, 24, 245, true).error(),
              "Morvek 2 map index must be 0–23");
}

TEST(Morvek2Stage, EuropeanDiscsLoadThroughTheirOwnMapTable) {
    // A distinctive draw distance shows that the record read through the European table is the one
    // written for map 7.
    const StageFiles stage{.draw_distance = 1234};
    const auto level = Level::load_variant(with_stage(7, stage, Edition::Europe).input, 7, Variant::Base, 5);
    ASSERT_TRUE(level.ok()) << level.error();
    EXPECT_EQ(level->draw_distance, 1234);
}

// Fails every read that overlaps [start, end).
class FailingRange final : public ReadAt {
public:
    // Takes over the image bytes. The range is half open, so end is the first offset that can be
    // read again.
    FailingRange(Bytes bytes, uint64_t start, uint64_t end) : inner_(std::move(bytes)), start_(start), end_(end) {}
    uint64_t len() const override { return inner_.len(); }
    Status read_exact_at(uint64_t offset, std::span<uint8_t> buffer) const override {
        // Two half-open ranges overlap when each starts before the other ends. With start 4096, a
        // 2048-byte read at 2048 ends exactly there and passes, while one byte more would fail.
        if (offset < end_ && offset + buffer.size() > start_) return fail("Injected read failure");
        return inner_.read_exact_at(offset, buffer);
    }

private:
    MemoryReadAt inner_;
    uint64_t start_, end_;
};

// Availability depends on map.msd and its length, not on whether the map would load. The first
// disc covers a folder without the file, the second the length limit, the third a read error.
TEST(Morvek2Stage, AvailableListsTheMapsWithAGrid) {
    Morvek2Disc game;
    game.add_stage(0, {}).add_stage(3, {}).add_stage(23, {});
    game.volume.add(directory(5), "map.mdl", Bytes(20, 0));  // a folder without a grid
    EXPECT_EQ(Level::available(written(game).input).value(), (std::vector<uint32_t>{0, 3, 23}));

    // Eleven bytes leave map 3 out of the list without an error, while twelve zero bytes are
    // enough to list map 4. Twelve is also the length implied by the "6+6" message for a short
    // grid.
    Morvek2Disc eleven;
    eleven.add_stage(0, {}).add_stage(3, {.replace = {{"map.msd", Bytes(11, 0)}}}).add_stage(4, {.replace = {{"map.msd", Bytes(12, 0)}}});
    EXPECT_EQ(Level::available(written(eleven).input).value(), (std::vector<uint32_t>{0, 4}));

    // A failing read of map 5's grid ends the whole call.
    Morvek2Disc failing;
    // Map 2 comes before the failing grid and map 7 after it, so a partial list or a skipped map
    // would be noticed. The expected result is the error itself.
    failing.add_stage(2, {}).add_stage(5, {}).add_stage(7, {});
    const auto files = failing.files();
    // An undamaged input over the same files is used to find where map 5's grid lies in the image.
    const DiscInput plain = failing.input(files);
    const auto volume = volume::Volume::open(plain).value();
    const auto at = volume.directory().at({volume::hash(directory(5)), volume::hash("map.msd")});
    const uint64_t start = uint64_t(volume.file().entry().extent) * 2048 + uint64_t(at.sector) * 2048;
    auto source = std::make_unique<FailingRange>(failing.iso(files).image, start, start + at.size);
    // Detection runs on the failing source too. It succeeds because the injected failure covers
    // nothing but the sectors of map 5's grid file.
    const DiscInput broken{disc::Disc::detect(std::move(source)).value(), failing.profile(files)};
    EXPECT_EQ(Level::available(broken).error(), "Injected read failure");
}

Image image(uint16_t page, uint8_t u, uint8_t v, uint16_t width, uint16_t height) {
    return {page, 0, {u, v}, width, height};
}

TEST(Morvek2Stage, WaterScrollsTwoPicturesOnWaterMaps) {
    // Word (x, y) = x + y, so each copy shows where it came from.
    Vram patterned;
    // The stored word is x + 3 * y, so column 384 of row 64 holds 384 + 192 = 576. The largest
    // value is 1023 + 3 * 511 = 2556, which fits in 16 bits.
    for (size_t y = 0; y < 512; ++y)
        for (size_t x = 0; x < 1024; ++x) patterned.pixels.set(y * 1024 + x, uint16_t(x + 3 * y));
    // The low four bits of the page word give the column, 6 * 64 = 384, and 2 << 7 marks 16-bit
    // texels, so width counts whole words. The two pictures lie one above the other, at rows 0 and
    // 64.
    const Image first = image(6 | (2 << 7), 0, 0, 16, 64);
    const Image second = image(6 | (2 << 7), 0, 64, 16, 64);

    struct Case {
        uint32_t map;
        std::optional<std::pair<int16_t, int16_t>> speeds;
    };
    // The last two rows have no speeds: map 1 is an ordinary map without water, and 24 lies just
    // past the disc's own maps.
    const Case cases[] = {{0, {{-4, -8}}}, {9, {{-4, -12}}}, {16, {{-4, -4}}}, {17, {{-4, -8}}},
                          {18, {{-1, -3}}}, {19, {{-4, -12}}}, {1, {}},         {24, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.map);
        Vram vram = patterned;
        // The first image starts at the right place but is one word too wide. It must be passed
        // over, which shows that the size has to match as well as the position.
        vram.images = {image(6 | (2 << 7), 0, 0, 17, 64), first, second};
        const Vram before = vram;
        ASSERT_TRUE(initialize_water(c.map, vram).ok());
        if (!c.speeds) {
            // Maps without water leave the Vram untouched even when matching pictures are present,
            // and they do not ask for the pictures either, as the empty Vram shows.
            EXPECT_EQ(vram, before);
            Vram empty;
            EXPECT_TRUE(initialize_water(c.map, empty).ok());
            continue;
        }
        EXPECT_EQ(vram.scrolls, (std::vector<TextureScroll>{{first, {0, c.speeds->first}, 5, true},
                                                            {second, {0, c.speeds->second}, 5, true}}));
        // The four checks take the first and last word of each copy. Columns 384 to 399 move to
        // 960 to 975 for the first picture and to 976 to 991 for the second, and both copies start
        // at row 256.
        EXPECT_EQ(vram.pixels[256 * 1024 + 960], patterned.pixels[384]);
        EXPECT_EQ(vram.pixels[(256 + 63) * 1024 + 975], patterned.pixels[63 * 1024 + 399]);
        EXPECT_EQ(vram.pixels[256 * 1024 + 976], patterned.pixels[64 * 1024 + 384]);
        EXPECT_EQ(vram.pixels[(256 + 63) * 1024 + 991], patterned.pixels[127 * 1024 + 399]);
    }

    // Rectangles from 4-bit and 8-bit page words: (P & 15) x 64 + u >> s.
    Vram depths = patterned;
    // Four texels share a word here, so u 3 gives 384 + (3 >> 2) = 384 and width 66 >> 2 = 16.
    // With two texels per word, the next one gives 5 * 64 + (129 >> 1) = 384 and 33 >> 1 = 16.
    // Both match the same rectangles as the 16-bit pictures. The first image in the list is 62 >>
    // 2 = 15 words wide and is passed over.
    const Image four = image(6, 3, 0, 66, 64);
    const Image eight = image(5 | (1 << 7), 129, 64, 33, 64);
    depths.images = {image(6, 3, 0, 62, 64), four, eight};
    ASSERT_TRUE(initialize_water(18, depths).ok());
    ASSERT_EQ(depths.scrolls.size(), 2u);
    EXPECT_EQ(depths.scrolls[0].image, four);
    EXPECT_EQ(depths.scrolls[1].image, eight);

    // Row bit 4 of the page word moves the rectangle 256 rows down.
    Vram low = patterned;
    // Without its first picture the call stops before it registers the second, although that one
    // is present, so no scroll is left behind.
    low.images = {image(6 | 16 | (2 << 7), 0, 0, 16, 64), second};
    EXPECT_EQ(initialize_water(16, low).error(), "Missing Morvek 2 scrolling water texture");
    EXPECT_TRUE(low.scrolls.empty());

    Vram only_first = patterned;
    only_first.images = {first};
    EXPECT_EQ(initialize_water(16, only_first).error(), "Missing Morvek 2 scrolling water texture");
    // The call is not undone on failure: the first picture's scroll stays in the Vram. A caller
    // that gets this error must not go on using the Vram as if nothing had been changed.
    EXPECT_EQ(only_first.scrolls.size(), 1u);

    // A water map without the pictures fails the load.
    EXPECT_EQ(load(17, {}).error(), "Missing Morvek 2 scrolling water texture");
    EXPECT_TRUE(load(17, {.water = true}).ok());
}

// Ties the two ways of writing a level together: encoding must survive a round trip, and a flat
// capture must produce exactly the same bytes in the same order.
TEST(Morvek2Stage, BinaryFormAndCapture) {
    const Level level = Level::load_variant(with_stage(16, full_stage()).input, 16, Variant::Base, std::nullopt).value();
    const Bytes bytes = codec::encode(level);
    EXPECT_EQ(codec::decode<Level>(bytes).value(), level);
    Level with_stage_record = level;
    with_stage_record.stage = morvek_assets::game::Stage{};
    with_stage_record.stage->index = 3;
    // An imported stage needs its stage number plus 24 as index, so stage 3 goes with 27. Decoding
    // refuses other combinations.
    with_stage_record.index = 27;
    with_stage_record.stage->title = "Dock";
    EXPECT_EQ(codec::decode<Level>(codec::encode(with_stage_record)).value(), with_stage_record);

    morvek_test::FlatCapture flat;
    ASSERT_TRUE(level.capture(flat).ok());
    EXPECT_EQ(flat.bytes(), bytes);

    morvek_test::FrameCapture frames;
    ASSERT_TRUE(level.capture(frames).ok());
    const auto first = frames.log();
    frames.next_frame();
    // The same level is captured twice. Parts stored as shared in the first frame must become
    // references in the second, and all other operations must repeat unchanged.
    ASSERT_TRUE(level.capture(frames).ok());
    const auto second = frames.log();
    ASSERT_EQ(second.size(), first.size());
    size_t shared_first = 0;
    for (size_t i = 0; i < first.size(); ++i) {
        if (first[i] == "shared") {
            ++shared_first;
            EXPECT_EQ(second[i], "reference") << i;
        } else {
            EXPECT_EQ(second[i], first[i]) << i;
        }
    }
    // Grid, scenery, object models, Vram and collision are the parts that copies of a level share,
    // which accounts for at least five.
    EXPECT_GE(shared_first, 5u);
    // The scenery is the fifth operation: a changed scenery is stored anew.
    Level moved = level;
    // edit() gives moved its own scenery before the write, so level keeps its offsets and is still
    // fit for the checks that follow.
    moved.scenery.edit()[0].offset[0] += 1;
    frames.next_frame();
    ASSERT_TRUE(moved.capture(frames).ok());
    EXPECT_EQ(frames.log()[4], "shared");

    // Lets the capture fail at each operation in turn. The log must hold exactly n entries, so the
    // level stops at the first error and writes nothing more.
    for (size_t n = 0; n < first.size(); ++n) {
        SCOPED_TRACE(n);
        morvek_test::FlatCapture failing;
        failing.fail_after = n;
        EXPECT_EQ(level.capture(failing).error(), "Capture full");
        EXPECT_EQ(failing.log().size(), n);
    }
}

TEST(Morvek2Stage, SurfaceTablesStartEmptyAndTravelAsValues) {
    Level level = Level::load_variant(with_stage(16, full_stage()).input, 16, Variant::Base, std::nullopt).value();
    EXPECT_TRUE(level.conveyors.empty());
    EXPECT_EQ(level.conveyor(0), std::nullopt);
    const Bytes bare = codec::encode(level);

    // Index 3 is one past the last entry and gives no value, so callers can look up a surface
    // number without checking the size first.
    level.conveyors = {{0, 0}, {kConveyorKind, 3072}, {7, 0xFFFF}};
    EXPECT_EQ(level.conveyor(1), (Conveyor{kConveyorKind, 3072}));
    EXPECT_EQ(level.conveyor(3), std::nullopt);

    const Bytes bytes = codec::encode(level);
    EXPECT_GT(bytes.size(), bare.size());
    EXPECT_EQ(codec::decode<Level>(bytes).value(), level);
    Level other = level;
    // The tables take part in comparison: a single changed direction makes two levels unequal.
    other.conveyors[1].direction = 1024;
    EXPECT_NE(other, level);

    // A rewind frame stores them as values every time.
    morvek_test::FlatCapture flat;
    ASSERT_TRUE(level.capture(flat).ok());
    EXPECT_EQ(flat.bytes(), bytes);
    morvek_test::FrameCapture frames;
    ASSERT_TRUE(level.capture(frames).ok());
    frames.next_frame();
    ASSERT_TRUE(level.capture(frames).ok());
    const auto log = frames.log();
    ASSERT_GE(log.size(), 2u);
    // The second frame is inspected, where an unchanged shared part would appear as a reference.
    // The last two operations are still values, so a change to the tables between frames cannot be
    // missed.
    EXPECT_EQ(log[log.size() - 2], "value");
    EXPECT_EQ(log[log.size() - 1], "value");
}

TEST(Morvek2Stage, CopiesShareTheLargePartsUntilOneIsWritten) {
    const Level level = Level::load_variant(with_stage(16, full_stage()).input, 16, Variant::Base, std::nullopt).value();
    // Compares addresses, not contents, in the order grid, scenery, object models, Vram,
    // collision. The parameters are const, so looking at the parts cannot separate them.
    const auto same_parts = [](const Level& a, const Level& b) {
        return std::array{&*a.grid == &*b.grid, &*a.scenery == &*b.scenery, &*a.object_models == &*b.object_models,
                          &*a.vram == &*b.vram, &*a.collision == &*b.collision};
    };
    Level copy = level;
    EXPECT_EQ(same_parts(copy, level), (std::array{true, true, true, true, true}));

    // A writer gets its own image; the original keeps its texel.
    const uint16_t texel = level.vram->pixels[0];
    // edit() separates this part from the original before the write. The texel was read
    // beforehand, so the check below can tell whether the original changed.
    copy.vram.edit().pixels.set(0, uint16_t(texel + 1));
    copy.collision.edit().x += 1;
    EXPECT_EQ(same_parts(copy, level), (std::array{true, true, true, false, false}));
    EXPECT_EQ(level.vram->pixels[0], texel);
    EXPECT_NE(copy, level);

    // A decoded level shares nothing and still compares by content, in a
    // rewind frame too.
    const Level decoded = codec::decode<Level>(codec::encode(level)).value();
    // All five addresses differ although the levels are equal, so equality cannot rest on shared
    // storage.
    EXPECT_EQ(same_parts(decoded, level), (std::array{false, false, false, false, false}));
    EXPECT_EQ(decoded, level);
    morvek_test::FrameCapture frames;
    ASSERT_TRUE(level.capture(frames).ok());
    // decoded has equal contents in its own storage and still gets references, so frames compare
    // by content. copy comes second, and its edited image and collision are stored anew.
    for (const Level* next : std::array<const Level*, 2>{&decoded, &copy}) {
        frames.next_frame();
        ASSERT_TRUE(next->capture(frames).ok());
        const auto log = frames.log();
        // The image and the collision are the tenth and eleventh operations.
        EXPECT_EQ(log[9], next == &copy ? "shared" : "reference");
        EXPECT_EQ(log[10], next == &copy ? "shared" : "reference");
    }
}

// Decoding repeats the checks that tie the parts of a level together. Each row breaks or changes
// one of them in a loaded level, and two rows hold unusual but valid levels.
TEST(Morvek2Stage, DecodedLevelsKeepTheLoadsCrossReferences) {
    const Level level = Level::load_variant(with_stage(16, full_stage()).input, 16, Variant::Base, std::nullopt).value();
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas in the table cannot capture anything and must
        // work on the level they are given.
        void (*damage)(Level&);
        std::string message;
    };
    // Occupied cells must number the scenery parts in ascending order: cells 1 and 3 hold 0 and 1,
    // so a third number or a swap is refused. The bounds row clears statics and dynamics so that
    // no placement points past the shortened list. The table holds at most 16 conveyors.
    const Case cases[] = {
        {"index 24", [](Level& l) { l.index = 24; }, "Morvek 2 map index must be 0–23"},
        {"draw distance 0", [](Level& l) { l.draw_distance = 0; }, "Invalid Morvek 2 draw distance"},
        {"draw distance 32,768", [](Level& l) { l.draw_distance = 32768; }, "Invalid Morvek 2 draw distance"},
        {"one more occupied cell", [](Level& l) { l.grid.edit().cells[0] = 2; }, "Inconsistent Morvek 2 stage record"},
        {"cells numbered out of order", [](Level& l) { std::swap(l.grid.edit().cells[1], l.grid.edit().cells[3]); },
         "Inconsistent Morvek 2 stage record"},
        {"one scenery part fewer", [](Level& l) { l.scenery.edit().pop_back(); }, "Inconsistent Morvek 2 stage record"},
        {"a stump key past the models", [](Level& l) { l.stumps[2] = l.stumps.at(1); },
         "Inconsistent Morvek 2 stage record"},
        {"object sizes one short", [](Level& l) { l.object_sizes.pop_back(); }, "Inconsistent Morvek 2 stage record"},
        {"bounds one short", [](Level& l) { l.objects.bounds.pop_back(); l.objects.statics.clear(); l.objects.dynamics.clear(); },
         "Inconsistent Morvek 2 stage record"},
        {"a grid's own check first", [](Level& l) { l.grid.edit().cells.pop_back(); }, "Invalid Morvek 2 map dimensions"},
        {"the objects' own check", [](Level& l) { l.objects.dynamics[1].trigger = 5; },
         "Invalid Morvek 2 interactive object reference"},
        {"an imported stage numbered after its stage", [](Level& l) { l.stage = morvek_assets::game::Stage{}; l.index = 24; }, ""},
        {"an imported stage numbered otherwise", [](Level& l) { l.stage = morvek_assets::game::Stage{}; },
         "Imported Morvek 2 map index must be its stage number + 24"},
        {"a full conveyor table", [](Level& l) { l.conveyors.resize(16); }, ""},
        {"a seventeenth conveyor", [](Level& l) { l.conveyors.resize(17); }, "Inconsistent Morvek 2 stage record"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Parts written through edit() are separated first, so the damage stays in this copy and
        // the next row starts from the intact level.
        Level damaged = level;
        c.damage(damaged);
        // encode writes the damaged level without objecting; the refusal comes from decode. A
        // level changed in memory is therefore checked when it is read back.
        const auto decoded = codec::decode<Level>(codec::encode(damaged));
        if (c.message.empty()) {
            EXPECT_TRUE(decoded.ok()) << decoded.error();
        } else {
            EXPECT_EQ(decoded.error(), c.message);
        }
    }
}

}  // namespace
}  // namespace morvek_assets::morvek2::level
