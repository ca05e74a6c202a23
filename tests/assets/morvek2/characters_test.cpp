/*
 * Puts models, texture archives and a game module on a synthetic disc and checks the characters
 * read back from it. Some tests call read_model through the helper read, which lets them choose a
 * rigged or unrigged result; others call rig or load on the disc input. The cast tests share
 * cast_disc, whose models each carry a number in a vertex, so expect_characters can tell which
 * model a character received. Two tests log the disc reads to show what was read and how often.
 */
#include "assets/morvek2/characters.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "assets/codec.h"
#include "assets/morvek2/model.h"
#include "assets/morvek2/motions.h"
#include "assets/morvek2/volume.h"
#include "assets/morvek2/weapons.h"
#include "tests/support/codec_checks.h"
#include "tests/support/model_files.h"
#include "tests/support/morvek2_disc.h"
#include "tests/support/morvek2_files.h"
#include "tests/support/texture_files.h"

namespace morvek_assets::morvek2::characters {
namespace {

using morvek_test::Mdl;
using morvek_test::MdlFace;
using morvek_test::Morvek2Disc;
using morvek_test::texture_archive;
using texture::Vram;

constexpr uint16_t kPaletteRow = 480;
// A palette word holds the row above six bits of x / 16, so (0, 480) gives 480 * 64 + 0 = 30720.
constexpr uint16_t kPalette = kPaletteRow * 64;        // palette word of (0, 480)
constexpr uint16_t kBlendedIndexed = 0x20 | 1;        // 4-bit page at x 64, semi-transparent
constexpr uint16_t kBlendedDirect = 0x20 | (2 << 7);  // 15-bit page at x 0, semi-transparent

// Fifteen joints hanging from joint 0, joint j at (10 j, 0, 0) with one
// vertex; two semi-transparent triangles, one over a palette whose entry 1
// is 0x0001, one over 15-bit texels without bit 15.
Bytes body_model() {
    Mdl m;
    // Each offset names its joint: a part found at x = 70 is rooted at joint 7. The tests use this
    // to see which joint a part came from.
    for (int16_t j = 0; j < 15; ++j)
        m.joints.push_back({.parent = int16_t(j == 0 ? -1 : 0),
                            .offset = {int16_t(10 * j), 0, 0},
                            .vertices = {{{1, 2, 3}, uint16_t(j)}}});
    MdlFace indexed = MdlFace::triangle(0, 1, 2, kBlendedIndexed);
    indexed.palette = kPalette;
    MdlFace direct = MdlFace::triangle(3, 4, 5, kBlendedDirect);
    // Coordinates run from 0 to 4, so each face needs five texels both ways, which the images of
    // body_textures cover.
    for (MdlFace* face : {&indexed, &direct}) face->uv = {{{0, 0}, {4, 0}, {0, 4}, {0, 0}}};
    m.faces = {indexed, direct};
    return morvek_test::mdl(m);
}

// Two TIM images for the faces of body_model. The first has 4-bit texels with a palette: 0x1111
// makes every texel use entry 1, and two words of four texels give a width of 8. The second has
// 15-bit texels, all 0x0100, with bit 15 clear. On the PlayStation that bit decides whether a
// texel of a semi-transparent face is blended, so whether the palette rule sets it decides what
// becomes of the indexed face.
std::vector<Bytes> body_textures() {
    std::vector<uint16_t> palette(16, 0x0002);
    palette[0] = 0;
    palette[1] = 0x0001;
    return {
        morvek_test::tim(8, {{.x = 0, .y = kPaletteRow, .width = 16, .height = 1, .words = palette},
                             {.x = 64, .y = 0, .width = 2, .height = 5, .words = std::vector<uint16_t>(10, 0x1111)}}),
        morvek_test::tim(2, {{.x = 0, .y = 0, .width = 5, .height = 5, .words = std::vector<uint16_t>(25, 0x0100)}}),
    };
}

// Keeps the files of a disc beside the input made from them, so both last as long as the caller's
// object.
struct Opened {
    Morvek2Disc::Files files;
    DiscInput input;
};

Opened opened(const Morvek2Disc& disc) {
    auto files = disc.files();
    DiscInput input = disc.input(files);
    return {std::move(files), std::move(input)};
}

// Opens the volume and calls read_model directly, since the tests need to choose the rigged flag.
// If the volume doesn't open, MORVEK_TRY passes that error on as the result.
Result<Rig> read(const Morvek2Disc& disc, std::string_view name, bool rigged) {
    const Opened o = opened(disc);
    return read_model(MORVEK_TRY(volume::Volume::open(o.input)), name, rigged);
}

TEST(Morvek2Characters, HeroNames) {
    const std::optional<uint8_t> none;
    // Names match whole and with case: a capital or a trailing space is enough to miss. The _m
    // ending belongs to the brena names, so quira_m is no hero.
    const std::vector<std::pair<std::string, std::optional<uint8_t>>> cases = {
        {"venda", 0},   {"vend2", 0},   {"vend3", 0},       {"venda2", 0},      {"venda3", 0},
        {"vendaryo", 0}, {"quira", 1},  {"quiraa", 1},      {"brena", 2},       {"bren2", 2},
        {"brena_m", 2}, {"bren2_m", 2}, {"brenomar", 2},    {"Venda", none},    {"quira_m", none},
        {"", none},     {"venda ", none}, {"brenomar2", none},
    };
    for (const auto& [name, number] : cases) EXPECT_EQ(hero(name), number) << name;
}

TEST(Morvek2Characters, RiggedAndUnriggedPartsOfOneModel) {
    Morvek2Disc disc;
    disc.add_actor("venda", body_model(), texture_archive(body_textures()));

    for (const bool rigged : {true, false}) {
        SCOPED_TRACE(rigged ? "rigged" : "unrigged");
        const auto rig = read(disc, "venda", rigged);
        ASSERT_TRUE(rig.ok()) << rig.error();
        ASSERT_EQ(rig->parts.size(), 15u);
        for (size_t i = 0; i < 15; ++i) {
            SCOPED_TRACE(i);
            // Rigged: one part per joint, in the model's own hierarchy.
            // Unrigged: the main game's body part i, rooted at joint
            // kCharacterRoots[i].
            const int16_t joint = int16_t(rigged ? i : kCharacterRoots[i]);
            // Every joint hangs from joint 0, so the parents agree in both readings, and the
            // offset below is what tells the two apart.
            EXPECT_EQ(rig->parts[i].parent, i == 0 ? -1 : 0);
            EXPECT_EQ(rig->parts[i].offset, (model::Short3{int16_t(10 * joint), 0, 0}));
        }
    }
}

TEST(Morvek2Characters, OnlyRiggedReadsApplyTheSecondGamePaletteRule) {
    Morvek2Disc disc;
    disc.add_actor("venda", body_model(), texture_archive(body_textures()));
    const auto rigged = read(disc, "venda", true);
    const auto unrigged = read(disc, "venda", false);
    ASSERT_TRUE(rigged.ok()) << rigged.error();
    ASSERT_TRUE(unrigged.ok()) << unrigged.error();

    // The image is 1024 words wide, so this is entry 1 of the palette at (0, 480). The rigged read
    // sets bit 15 there, turning 0x0001 into 0x8001; the unrigged read leaves the word alone.
    const size_t entry = size_t(kPaletteRow) * 1024 + 1;
    EXPECT_EQ(rigged->vram.pixels[entry], 0x8001);
    EXPECT_EQ(unrigged->vram.pixels[entry], 0x0001);
    // Transparency is resolved against the rig's own image after the
    // uploads: the indexed face keeps its mark only where the palette gained
    // bit 15; the face over clear 15-bit texels loses it in both.
    EXPECT_EQ(morvek_test::translucent_marks(rigged->parts), (std::vector<bool>{true, false}));
    EXPECT_EQ(morvek_test::translucent_marks(unrigged->parts), (std::vector<bool>{false, false}));
}

TEST(Morvek2Characters, TextureArchives) {
    // A TIM file starts with 0x10. The third entry gets 0x11, after two good ones, so a single bad
    // entry must fail the whole read.
    std::vector<Bytes> broken_third = morvek_test::small_tims(3);
    broken_third[2] = morvek_test::tim(2, {{.width = 1, .height = 1}}, 0x11);
    struct Case {
        const char* name;
        std::optional<Bytes> archive;
        std::string error;  // empty: read
    };
    // The archive opens with a two-byte count, hence 0+2 for a single byte. The 257 case declares
    // that many but holds two: the limit must be checked before the entries, or the error would be
    // about missing bytes.
    const std::vector<Case> cases = {
        {"one byte", Bytes{0}, "Missing asset bytes 0+2, length 1"},
        {"no entries", texture_archive({}), ""},
        {"256 entries", texture_archive(morvek_test::small_tims(256)), ""},
        {"257 entries", texture_archive(morvek_test::small_tims(2), 257), "Excessive Morvek 2 character textures"},
        {"a bad third entry", texture_archive(broken_third), "Invalid TIM signature"},
        {"no archive", std::nullopt, "Missing Morvek 2 resource o:\\cdimage\\game\\actor/venda.arc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool rigged : {true, false}) {
            Morvek2Disc disc;
            disc.add_actor("venda", morvek_test::tagged_model(3), c.archive);
            const auto rig = read(disc, "venda", rigged);
            if (!c.error.empty()) {
                EXPECT_EQ(rig.error(), c.error);
                continue;
            }
            ASSERT_TRUE(rig.ok()) << rig.error();
            EXPECT_FALSE(rig->parts.empty());
        }
    }

    // No entries: the image stays as new. 256: the last one-word TIM lies at
    // (255, 0).
    Morvek2Disc empty;
    empty.add_actor("venda", morvek_test::tagged_model(3), texture_archive({}));
    // Compares the whole image, so a stray upload or a palette change anywhere in it would show.
    EXPECT_EQ(read(empty, "venda", true).value().vram, Vram{});
    Morvek2Disc full;
    full.add_actor("venda", morvek_test::tagged_model(3), texture_archive(morvek_test::small_tims(256)));
    // Index 255 is x 255 in row 0, and the word there, 0x100 + 255 = 0x1FF, carries the number of
    // the last TIM: the 256th entry is uploaded too.
    EXPECT_EQ(read(full, "venda", false).value().vram.pixels[255], 0x100 + 255);

    Morvek2Disc no_model;
    no_model.add_actor("venda", std::nullopt, texture_archive({}));
    EXPECT_EQ(read(no_model, "venda", true).error(), "Missing Morvek 2 resource o:\\cdimage\\game\\actor/venda.mdl");
}

// The name rules of actor and weapon models, each refusal made before the
// disc is read at all.
TEST(Morvek2Characters, ModelNamesOfActorsAndWeapons) {
    // A capital, an underscore and a digit in one name, 3 + 28 = 31 characters long. That is the
    // most an actor name may have; a weapon name of 32 is still accepted.
    const std::string longest = "Z_9" + std::string(28, 'q');
    const std::string longer = longest + "q";
    ASSERT_EQ(longest.size(), 31u);
    Morvek2Disc disc;
    disc.add_actor(longest, morvek_test::tagged_model(3), texture_archive({}));
    // Both names exist as weapons, so a refusal of the longer one could not be mistaken for a
    // missing file.
    disc.add_weapon_files({.models = {{longest, morvek_test::tagged_model(4)}, {longer, morvek_test::tagged_model(5)}}});
    const auto files = disc.files();
    const auto log = std::make_shared<morvek_test::ReadList>();
    const DiscInput input = disc.logged_input(files, log);

    struct Case {
        std::string name;
        bool actor;   // read by rig
        bool weapon;  // read by weapons::model
    };
    const std::vector<Case> cases = {
        {"", false, false},      {longest, true, true},  {longer, false, true},
        {"a-b", false, false},   {"a.b", false, false}, {"a b", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied before each call, so that an empty log afterwards proves this call refused the
        // name without touching the disc.
        log->clear();
        const auto actor = rig(input, c.name);
        if (c.actor) {
            EXPECT_TRUE(actor.ok()) << actor.error();
        } else {
            EXPECT_EQ(actor.error(), "Invalid Morvek 2 model name");
            EXPECT_TRUE(log->empty());
        }
        log->clear();
        const auto weapon = weapons::model(input, c.name);
        if (c.weapon) {
            EXPECT_TRUE(weapon.ok()) << weapon.error();
        } else {
            EXPECT_EQ(weapon.error(), "Invalid Morvek 2 weapon model name");
            EXPECT_TRUE(log->empty());
        }
    }
}

// Four actors (kinds 3 and 9 share "guard"), a shared list giving motion 0
// to kinds without their own, and the aliases "brena" and "quiraa" on the
// disc. Clips 50, 60 and 70 are in a bundle; 80 is nowhere. A damaged
// actor's model is three bytes.
Morvek2Disc cast_disc(std::string_view damaged = "") {
    Morvek2Disc disc;
    morvek_test::GameModule module;
    // Kind 3 has a motion 1 but no motion 0, so it falls back to clip 50 of the shared list. Kind
    // 9 has its own motion 0, clip 70, which goes unused because the first kind of a name decides
    // the pose.
    module.actors = {{.kind = 3, .name = "guard", .motions = {{1, 51}}},
                     {.kind = 7, .name = "brenomar", .motions = {{0, 60}}},
                     {.kind = 9, .name = "guard", .motions = {{0, 70}}},
                     {.kind = 12, .name = "quira", .motions = {{0, 80}}}};
    module.shared_motions = {{0, 50}};
    module.casts.resize(24);
    disc.module = morvek_test::game_module(module);
    const auto clip = [](int16_t id, uint16_t frames) {
        return morvek_test::MotClip{.id = id, .frames = frames, .root = morvek_test::ramp(int16_t(frames)),
                                    .joints = {morvek_test::ramp(int16_t(frames))}};
    };
    disc.add_motions(0, 0, morvek_test::mot({.clips = {clip(50, 20), clip(60, 30), clip(70, 40)}}));
    // Tags follow the order of the names: guard 1, brenomar 2, quira 3, brena 4, quiraa 5. A
    // damaged actor uses up no tag, so with quira damaged brena gets 3 and quiraa 4.
    int16_t tag = 1;
    for (const char* name : {"guard", "brenomar", "quira", "brena", "quiraa"})
        disc.add_actor(name, name == damaged ? Bytes{1, 2, 3} : morvek_test::tagged_model(tag++),
                       texture_archive({}));
    return disc;
}

struct Expected {
    std::string name;
    std::vector<int16_t> kinds;
    int16_t tag;                   // of its model
    std::optional<int16_t> pose;   // the clip's id
};

// Compares the lists in order. A failed ASSERT here leaves this helper but not the test that
// called it.
void expect_characters(const std::vector<Character>& got, const std::vector<Expected>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(want[i].name);
        EXPECT_EQ(got[i].name, want[i].name);
        EXPECT_EQ(got[i].kinds, want[i].kinds);
        // Unrigged: fifteen parts, the one joint's vertices in the first.
        ASSERT_EQ(got[i].rig.parts.size(), 15u);
        ASSERT_FALSE(got[i].rig.parts[0].geometry.empty());
        // The tag was stored as the x of the model's first vertex, so this shows that the right
        // model was read for the name.
        EXPECT_EQ(got[i].rig.parts[0].geometry[0].vertices[0][0], want[i].tag);
        // Must hold before the pose is looked into: want may ask for none, as with a clip that
        // isn't on the disc.
        ASSERT_EQ(got[i].pose.has_value(), want[i].pose.has_value());
        if (want[i].pose) {
            EXPECT_EQ(got[i].pose->id, *want[i].pose);
            EXPECT_EQ(got[i].pose->bones.size(), kCharacterRoots.size());
        }
    }
}

TEST(Morvek2Characters, LoadListsTheRegistryAndTheAliasesInNameOrder) {
    const Opened o = opened(cast_disc());
    const auto all = load(o.input, std::nullopt);
    ASSERT_TRUE(all.ok()) << all.error();
    // "guard" takes kind 3's clip, from the shared list; "quira"'s clip 80 is
    // not on the disc. An alias borrows its registry name's clip.
    expect_characters(*all, {{"brena", {}, 4, 60},
                             {"brenomar", {7}, 2, 60},
                             {"guard", {3, 9}, 1, 50},
                             {"quira", {12}, 3, std::nullopt},
                             {"quiraa", {}, 5, std::nullopt}});

    // Kind 9 alone selects guard, but the character is the same as in the full list: both kinds,
    // and still the pose of kind 3. The aliases have no kinds of their own and drop out.
    const auto second_kind = load(o.input, std::set<int16_t>{9});
    ASSERT_TRUE(second_kind.ok()) << second_kind.error();
    expect_characters(*second_kind, {{"guard", {3, 9}, 1, 50}});

    // An empty set keeps nobody, while nullopt keeps everybody, so the two must not be treated
    // alike.
    const auto none = load(o.input, std::set<int16_t>{});
    ASSERT_TRUE(none.ok()) << none.error();
    EXPECT_TRUE(none->empty());
}

TEST(Morvek2Characters, LoadReadsOnlyTheKeptModelsAndStopsAtTheFirstFailure) {
    const Opened o = opened(cast_disc("quira"));
    const auto damaged = load(o.input, std::nullopt);
    ASSERT_FALSE(damaged.ok());
    // The parser's own message comes through unchanged, without the name of the actor.
    EXPECT_EQ(damaged.error(), morvek2::model::parse(Bytes{1, 2, 3}).error());
    // Kinds 3 and 7 select guard and brenomar. The damaged model of quira is still on the disc, so
    // success shows that it was not read.
    EXPECT_TRUE(load(o.input, std::set<int16_t>{3, 7}).ok());
    EXPECT_TRUE(load(o.input, std::set<int16_t>{}).ok());
}

TEST(Morvek2Characters, AnAliasOnTheDiscNeedsItsRegistryName) {
    // "bren2_m" stands for "bren2", which the registry lacks.
    Morvek2Disc disc = cast_disc();
    // The alias is present with a good model and textures, so what fails is the lookup of the name
    // it stands for. The whole load is refused, not just this character.
    disc.add_actor("bren2_m", morvek_test::tagged_model(9), texture_archive({}));
    EXPECT_EQ(load(opened(disc).input, std::nullopt).error(), "Missing Morvek 2 character bren2");

    // Without "brena"'s model, "brenomar" is never looked for.
    Morvek2Disc without;
    morvek_test::GameModule module;
    // Clip 50 is asked for, but no motions are added to this disc; the character is listed all the
    // same.
    module.actors = {{.kind = 3, .name = "guard", .motions = {{0, 50}}}};
    module.casts.resize(24);
    without.module = morvek_test::game_module(module);
    without.add_actor("guard", morvek_test::tagged_model(1), texture_archive({}));
    // Textures without a model: an alias counts as present by its model, so this one is passed
    // over without an error.
    without.add_actor("brena", std::nullopt, texture_archive({}));
    const auto listed = load(opened(without).input, std::nullopt);
    ASSERT_TRUE(listed.ok()) << listed.error();
    ASSERT_EQ(listed->size(), 1u);
    EXPECT_EQ((*listed)[0].name, "guard");
}

TEST(Morvek2Characters, LoadCollectsEveryClipInOnePass) {
    const Morvek2Disc disc = cast_disc();
    const auto files = disc.files();
    const auto log = std::make_shared<morvek_test::ReadList>();
    const DiscInput input = disc.logged_input(files, log);
    const auto volume = volume::Volume::open(input).value();
    // The directory is keyed by the hashes of folder and name, and the sector it gives counts from
    // the start of the volume file.
    const auto at = volume.directory().at(
        {volume::hash(motions::kBundleFolder), volume::hash(motions::bundle_name(0, 0))});
    // Turns the sector into a byte offset on the disc, 2048 bytes to a sector. Widening to 64 bits
    // first keeps the product from wrapping, which a 32-bit one would do from sector 2097152 on.
    const uint64_t start = (uint64_t(volume.file().entry().extent) + at.sector) * 2048;

    // Opening the volume above was logged as well and must not be counted.
    log->clear();
    ASSERT_TRUE(load(input, std::nullopt).ok());
    size_t bundle_reads = 0;
    // Counts the reads that begin exactly at the bundle. Guard, brenomar and brena all take clips
    // from it, so a load that fetched clips one character at a time would give more than one.
    for (const auto& [offset, length] : *log) bundle_reads += offset == start ? 1 : 0;
    EXPECT_EQ(bundle_reads, 1u);
}

TEST(Morvek2Characters, RigBinaryForm) {
    Morvek2Disc disc;
    disc.add_actor("venda", body_model(), texture_archive(body_textures()));
    Rig rig = read(disc, "venda", true).value();
    // Negative offsets of growing size, down to the lowest a 16-bit number can hold, to test the
    // signed coding at its edge.
    rig.parts[1].offset = {-5, -300, -32768};
    const std::vector<uint8_t> bytes = codec::encode(rig);
    const auto back = codec::decode<Rig>(bytes);
    ASSERT_TRUE(back.ok()) << back.error();
    // Equality covers the parts and the video memory image together.
    EXPECT_EQ(*back, rig);
}

}  // namespace
}  // namespace morvek_assets::morvek2::characters
