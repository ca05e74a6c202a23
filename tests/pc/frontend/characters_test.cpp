// The heroes of the character page from the front-end kit: loading in
// order, the menu motions, the ticks with the weapon sound, projection,
// sorting, the weapons in hand and the textures by identity.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "assets/executable.h"
#include "assets/frontend/tables.h"
#include "pc/frontend/characters.h"
#include "pc/frontend/draw.h"
#include "pc/frontend/raster.h"
#include "pc/visuals/catalog.h"
#include "tests/support/clip_builder.h"
#include "tests/support/fake_assets.h"
#include "tests/support/frontend_kit.h"
#include "tests/support/kit_frontend.h"
#include "tests/support/math_tables.h"
#include "tests/support/model_files.h"
#include "tests/support/png_writer.h"
#include "tests/support/process.h"
#include "tests/support/test_paths.h"

namespace {

namespace model = morvek_assets::model;
using morvek_core::math::Matrix;
using morvek_pc::frontend::characters::Characters;
using morvek_pc::frontend::characters::ScreenTriangle;
using morvek_pc::frontend::raster::Blend;
using morvek_test::FakeAssets;
using morvek_test::FrontendKit;

// The paths in the order Characters::load reads them. One test compares the list with the read
// log, another removes each file in turn and expects it to be the last one read, so a newly loaded
// file must be entered at its exact place.
constexpr const char* kLoadOrder[] = {"HUMAN/VENDARYO.MAD", "HUMAN/QUIRA.MAD",        "HUMAN/VENDARYO.TPD",
                                      "HUMAN/QUIRA.TPD",    "HUMAN/WEAPON/NINJA.TMD", "HUMAN/WEAPON/KODATI.TMD",
                                      "HUMAN/MOTION/STAGE9.AMD"};

// The kit stays beside the heroes because select, confirm and reset ask for its tables again, and
// the game because it holds the read log.
struct Loaded {
    FrontendKit kit;
    FakeAssets game;
    Characters characters;
};

// Changes to the kit must be made before the call, since both the files and the tables come from
// it. A failed load is recorded with EXPECT and the caller gets default Characters, because ASSERT
// cannot be used in a function that returns a value.
Loaded loaded(const FrontendKit& kit = FrontendKit()) {
    Loaded l{kit, {}, {}};
    l.kit.add(l.game);
    auto c = Characters::load(l.game, l.kit.tables());
    EXPECT_TRUE(c.ok()) << c.error();
    if (c.ok()) l.characters = std::move(*c);
    return l;
}

// Both current actions as one value, so a single comparison checks the pair and a failure prints
// both.
std::array<int16_t, 2> actions(const Characters& c) { return {c.motions[0].action, c.motions[1].action}; }

// On the page the selected hero plays 0x0F04 and the other 0x0501. With hero 0 selected after load
// that gives {0x0F04, 0x0501}.
TEST(Characters, LoadReadsTheFilesInOrderAndStandsTheHeroesIdle) {
    auto l = loaded();
    EXPECT_EQ(l.game.reads, std::vector<std::string>(std::begin(kLoadOrder), std::end(kLoadOrder)));
    const auto& c = l.characters;
    EXPECT_EQ(c.models[0].size(), 15u);
    EXPECT_EQ(c.weapons[1].size(), 1u);
    EXPECT_EQ(c.clips.size(), 3u);
    EXPECT_EQ(actions(c), (std::array<int16_t, 2>{0x0F04, 0x0501}));
    EXPECT_EQ(c.motions[0].count, 0);
    EXPECT_EQ(c.selected, 0u);
    EXPECT_FALSE(c.confirmed);
    // Both packs uploaded: a word of each picture.
    EXPECT_NE(c.vram.pixels[384], 0);
    EXPECT_NE(c.vram.pixels[320], 0);
}

TEST(Characters, LoadsWithTheMenuExecutablesRegistries) {
    FrontendKit kit;
    // The two registries now differ in length, and Quira's 0x080E is gone. This has to come before
    // poke, so that the built menu executable holds the shorter list too.
    kit.second_motions.pop_back();
    FakeAssets game;
    kit.add(game);
    morvek_test::ExeBuilder menu;
    kit.poke(menu);
    game.menu = menu.extend_to(0x80060000).build();
    // Nothing is poked into the main executable, so the registries compared below cannot have come
    // from it.
    game.main = morvek_test::ExeBuilder().extend_to(0x80020000).build();
    const auto main = morvek_assets::executable::Executable::create(game.main).value();
    auto tables = morvek_assets::frontend::Tables::load(game, main);
    ASSERT_TRUE(tables.ok()) << tables.error();
    EXPECT_EQ(tables->first_motions, kit.first_motions);
    EXPECT_EQ(tables->second_motions, kit.second_motions);
    auto c = Characters::load(game, *tables);
    ASSERT_TRUE(c.ok()) << c.error();
    // select(1) gives {0x0501, 0x0F04}. confirm then moves Vendaryo to 0x0F04 and asks for 0x080E
    // for Quira, who keeps what she had.
    c->select(1, *tables);
    c->confirm(*tables);
    EXPECT_EQ(actions(*c), (std::array<int16_t, 2>{0x0F04, 0x0F04}));  // Quira has no 0x080E: unchanged
}

TEST(Characters, LoadReturnsTheFirstFailure) {
    for (const char* name : kLoadOrder) {
        FrontendKit kit;
        FakeAssets game;
        kit.add(game);
        game.files.erase(name);
        auto c = Characters::load(game, kit.tables());
        ASSERT_FALSE(c.ok()) << name;
        EXPECT_EQ(c.error(), std::string("Missing AFS asset K:/WORK/CDIMAGE/") + name);
        // The fake logs a read even when the file is missing, so the last entry shows that load
        // stopped at the failure and read nothing after it.
        EXPECT_EQ(game.reads.back(), name);
    }
    FrontendKit kit;
    kit.heroes[1][3].parent = 77;  // no such part
    FakeAssets game;
    kit.add(game);
    auto c = Characters::load(game, kit.tables());
    ASSERT_FALSE(c.ok());
    EXPECT_EQ(c.error(), "Missing model parent");
}

TEST(Characters, ResetRestartsEvenTheCurrentAction) {
    auto l = loaded();
    auto& c = l.characters;
    const auto& math = morvek_test::synthetic_math();
    // Fifty ticks are more than one pass of the first motion, which brings loops below zero.
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(c.tick(math).ok());
    ASSERT_LT(c.motions[0].loops, 0);  // one pass, then held
    // Moves selected and confirmed off their defaults, so the last two checks test reset. It also
    // leaves Vendaryo on 0x0F04, the very action that reset asks for.
    c.select(1, l.kit.tables());
    c.confirm(l.kit.tables());
    c.reset(l.kit.tables());
    EXPECT_EQ(actions(c), (std::array<int16_t, 2>{0x0F04, 0x0501}));
    EXPECT_EQ(c.motions[0].count, 0);
    EXPECT_EQ(c.motions[1].count, 0);
    EXPECT_EQ(c.motions[0].loops, 0);  // changed again although 0x0F04 was current
    EXPECT_EQ(c.selected, 0u);
    EXPECT_FALSE(c.confirmed);
}

TEST(Characters, SelectAndConfirmChangeTheMotions) {
    auto l = loaded();
    auto& c = l.characters;
    const auto tables = l.kit.tables();
    const auto& math = morvek_test::synthetic_math();
    c.select(1, tables);
    EXPECT_EQ(actions(c), (std::array<int16_t, 2>{0x0501, 0x0F04}));
    ASSERT_TRUE(c.tick(math).ok());
    // Taken after a tick, so the comparison covers the playback state as well as the action
    // numbers.
    const auto before = c.motions;
    c.select(1, tables);  // the same actions: nothing changes
    EXPECT_EQ(c.motions, before);
    c.confirm(tables);
    EXPECT_EQ(actions(c), (std::array<int16_t, 2>{0x0F04, 0x080E}));
    EXPECT_TRUE(c.confirmed);

    // reset puts selected back to 0. Without it the choice of hero 1 would still stand and confirm
    // would give 0x080E to Quira again.
    c.reset(tables);
    c.confirm(tables);  // without select: Vendaryo
    EXPECT_EQ(actions(c), (std::array<int16_t, 2>{0x080E, 0x0F04}));
}

TEST(Characters, AMissingActionLeavesTheMotionAndAnUnplayedHeroFails) {
    FrontendKit kit;
    kit.first_motions.pop_back();  // no 0x080E for Vendaryo
    kit.second_motions.clear();    // Quira never receives a clip
    auto l = loaded(kit);
    auto& c = l.characters;
    // An action of -1 marks a motion that never received a clip. Load succeeds all the same, and
    // the gap is only reported by tick.
    EXPECT_EQ(c.motions[1].action, -1);
    const auto before = c.motions[0];
    c.confirm(l.kit.tables());
    EXPECT_EQ(c.motions[0], before);
    auto t = c.tick(morvek_test::synthetic_math());
    ASSERT_FALSE(t.ok());
    EXPECT_EQ(t.error(), "Motion not selected");

    // Vendaryo failing: Quira is not played.
    FrontendKit kit2;
    kit2.first_motions.clear();
    auto l2 = loaded(kit2);
    const auto quira = l2.characters.motions[1];
    ASSERT_FALSE(l2.characters.tick(morvek_test::synthetic_math()).ok());
    EXPECT_EQ(l2.characters.motions[1], quira);
}

TEST(Characters, TheSoundComesOnFrame24OfTheConfirmationAndTheMotionHolds) {
    auto l = loaded();
    auto& c = l.characters;
    const auto& math = morvek_test::synthetic_math();
    // The idle motions give no sound in 60 ticks, so a sound in the second loop belongs to the
    // confirmation.
    for (int i = 0; i < 60; ++i) {
        auto t = c.tick(math);
        ASSERT_TRUE(t.ok()) << t.error();
        EXPECT_FALSE(t->has_value());
    }
    c.select(1, l.kit.tables());
    c.confirm(l.kit.tables());
    std::vector<int> sounds;
    // Runs on well past the point where the motion is held, so a sound repeated on the held frame
    // would be counted and break the check for exactly one.
    for (int i = 0; i < 2 * morvek_test::kChosenFrames; ++i) {
        auto t = c.tick(math);
        ASSERT_TRUE(t.ok()) << t.error();
        // tick returns an optional inside a Result: an error, no sound, or a sound. Hence the two
        // stars below, one for each layer.
        if (t->has_value()) {
            EXPECT_EQ(**t, 82);
            // Read straight after the tick that returned the sound, so 24 is the frame count as
            // that tick left it.
            EXPECT_EQ(c.motions[1].count, 24);
            sounds.push_back(i);
        }
    }
    EXPECT_EQ(sounds.size(), 1u);
    EXPECT_EQ(c.motions[1].loops, -1);
    const auto held = c.motions[1];
    ASSERT_TRUE(c.tick(math).ok());
    // Only the pose has to stay the same while a motion is held; the other fields are not
    // compared.
    EXPECT_EQ(c.motions[1].pose, held.pose);
}

// One face over four vertices. The triangle uses the first three and leaves the fourth unused. The
// corner colours are even numbers, so the halved light in the projection test comes out whole:
// 100, 120, 140 become 50, 60, 70.
model::Geometry square(int16_t half, bool quad) {
    model::Geometry g;
    g.vertices = morvek_test::square_vertices(half);
    g.faces = {morvek_test::polygon_face(quad ? 7 : 5, quad ? std::vector<uint16_t>{0, 1, 2, 3}
                                                             : std::vector<uint16_t>{0, 1, 2})};
    for (auto& corner : g.faces[0].corners) corner.colour = {100, 120, 140};
    return g;
}

// Sets the translation alone and keeps the default rotation, which does not turn anything: a
// vertex at z -100 placed at 100 ends at depth 0.
Matrix placed(int32_t x, int32_t y, int32_t z) {
    Matrix m;
    m.translation = {x, y, z};
    return m;
}

TEST(CharactersCollect, ProjectsCornersAndSplitsQuadsAtOneDepth) {
    auto g = square(100, true);
    // At the origin the corner lands where the translation puts it. The expected numbers fit a
    // centre of (160, 120) and a scale of 300: 160 - 1100 * 300 / 4000 = 77.5 and 120 + 800 * 300
    // / 4000 = 180.
    g.vertices[0] = {0, 0, 0};
    g.normals = {{0, 0, 4096}};
    // Only corner 1 gets a normal, so corner 0 shows the plain colour for comparison.
    g.faces[0].corners[1].normal = 0;
    std::vector<ScreenTriangle> out;
    Characters::collect(g, placed(-1100, 800, 4000), out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_FLOAT_EQ(out[0].vertices[0].position[0], 77.5f);
    EXPECT_FLOAT_EQ(out[0].vertices[0].position[1], 180.0f);
    EXPECT_EQ(out[0].vertices[0].light, (std::array<float, 3>{100, 120, 140}));
    EXPECT_EQ(out[0].vertices[1].light, (std::array<float, 3>{50, 60, 70}));  // a normal halves the light
    EXPECT_EQ(out[0].depth, 4000.0f);
    EXPECT_EQ(out[1].depth, out[0].depth);
    // (1, 3, 2): the second triangle starts at corner 1.
    EXPECT_EQ(out[1].vertices[0].position, out[0].vertices[1].position);
    EXPECT_EQ(out[1].vertices[2].position, out[0].vertices[2].position);
}

TEST(CharactersCollect, DropsFacesBehindTheCameraOrNamingMissingVertices) {
    struct Case {
        const char* what;
        int32_t z;
        uint16_t vertex;
        size_t corners;
        size_t kept;
    };
    // Each row gives the translation's depth, the vertex named by the last corner, the number of
    // corners, and the triangles expected. A bad fourth corner drops the whole quad, although the
    // triangle (0, 1, 2) does not use it.
    const Case cases[] = {
        {"in front", 4000, 3, 4, 2},   {"one corner at depth 0", 100, 3, 4, 0}, {"vertex 999", 4000, 999, 4, 0},
        {"two corners", 4000, 1, 2, 0}, {"triangle", 4000, 2, 3, 1},
    };
    for (const Case& k : cases) {
        auto g = square(100, true);
        // Puts vertex 3 at depth 100 - 100 = 0 in the second case. In the others it stays in the
        // plane of the square.
        g.vertices[3][2] = k.z == 100 ? int16_t(-100) : int16_t(0);
        // Resize comes first, so that back() is the last corner that remains. With three corners
        // and vertex 2 the face is the ordinary triangle (0, 1, 2).
        g.faces[0].corners.resize(k.corners);
        g.faces[0].corners.back().vertex = k.vertex;
        std::vector<ScreenTriangle> out;
        Characters::collect(g, placed(0, 0, k.z), out);
        EXPECT_EQ(out.size(), k.kept) << k.what;
    }
}

TEST(CharactersCollect, TransformsIn64Bits) {
    model::Geometry g = square(32767, false);
    // Three equal vertices make a triangle without area, which collect still keeps, and give every
    // corner the same depth.
    g.vertices = {{32767, 32767, 32767}, {32767, 32767, 32767}, {32767, 32767, 32767}};
    // The translation is added after the shift: 786,384 + 1 is the depth expected below.
    Matrix m = placed(0, 0, 1);
    m.rotation = {{{32767, 32767, 32767}, {32767, 32767, 32767}, {32767, 32767, 32767}}};
    std::vector<ScreenTriangle> out;
    Characters::collect(g, m, out);
    ASSERT_EQ(out.size(), 1u);
    // 3 · 32767² >> 12 = 786,384 (a 32-bit sum would have wrapped negative).
    EXPECT_EQ(out[0].depth, 786385.0f);
}

TEST(Characters, SortsFarToNearKeepingEqualDepthsInOrder) {
    Characters c;
    c.models[0] = {morvek_test::part(0, -1, {0, 0, 0})};
    // The near quad is listed first and the far triangle last, so the order must be changed by the
    // sort. The quad's two triangles share a depth and need a stable sort to stay in order.
    c.models[0][0].geometry = {square(50, true), square(50, false)};
    // 1,000 deeper than the quad, so 5,000 against 4,000 once the hero stands at its place.
    c.models[0][0].geometry[1].vertices = {{0, 0, 1000}, {10, 0, 1000}, {0, 10, 1000}};  // farther
    // Each motion is created from its model, so the parts must be filled in first. The second hero
    // has no parts but still gets a motion, as triangles goes over both.
    c.motions[0] = morvek_core::motion::Motion::create(c.models[0]).value();
    c.motions[1] = morvek_core::motion::Motion::create(c.models[1]).value();
    const auto out = c.triangles(morvek_test::synthetic_math());
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].depth, 5000.0f);
    EXPECT_EQ(out[1].depth, 4000.0f);
    EXPECT_EQ(out[2].depth, 4000.0f);
    // The quad's (0, 1, 2) before its (1, 3, 2).
    EXPECT_EQ(out[2].vertices[0].position, out[1].vertices[1].position);
}

// Counts the weapon's triangles as the difference between two full counts. The hero may lose parts
// on the way, and each of the 15 is a box of 12 triangles, so these are added back. With 14 parts
// and one blade the second count equals the first, and 12 - 0 = 12 remain. The characters passed
// in must not be confirmed yet, parts must not exceed 15, and the copy by value keeps the caller's
// heroes unchanged.
size_t weapon_triangles(Characters c, size_t hero, int16_t count, size_t parts, int16_t loops = 0) {
    const auto& math = morvek_test::synthetic_math();
    const size_t bodies = c.triangles(math).size();
    c.models[hero].resize(parts);
    c.motions[hero] = morvek_core::motion::Motion::create(c.models[hero]).value();
    c.selected = hero;
    c.confirmed = true;
    // Set after create, which would otherwise replace the count and loops with those of a new
    // motion.
    c.motions[hero].count = count;
    c.motions[hero].loops = loops;
    const size_t removed = (15 - parts) * 12;
    return c.triangles(math).size() + removed - bodies;
}

TEST(Characters, WeaponsFromFrame24InTheChosenHerosHands) {
    const auto l = loaded();
    constexpr size_t kBlade = 12;  // a box of six quads
    EXPECT_EQ(weapon_triangles(l.characters, 0, 23, 15), 0u);
    EXPECT_EQ(weapon_triangles(l.characters, 0, 24, 15), kBlade);
    // Quira holds a blade at each of her last two parts, indices 13 and 14. With 14 parts one is
    // left, with 15 both, with 13 none.
    EXPECT_EQ(weapon_triangles(l.characters, 1, 24, 14), kBlade);
    EXPECT_EQ(weapon_triangles(l.characters, 1, 24, 15), 2 * kBlade);
    EXPECT_EQ(weapon_triangles(l.characters, 1, 24, 13), 0u);
    EXPECT_EQ(weapon_triangles(l.characters, 0, 3, 15, -1), kBlade);  // a held motion at any frame
    EXPECT_EQ(weapon_triangles(l.characters, 1, 3, 15, 0), 0u);
}

TEST(Characters, BlendFromTheTranslucentFlagAndThePageBits) {
    struct Case {
        bool translucent;
        std::optional<uint16_t> page;
        Blend blend;
    };
    // Bits 5 and 6 of the page choose the blend: 0 average, 1 add, 2 subtract, 3 add a quarter.
    // The row with 0x40 | 5 shows that the low bits do not matter, the first that the page is
    // ignored without the translucent flag. A translucent triangle without a texture averages.
    const Case cases[] = {{false, 0x40, Blend::Opaque},     {true, std::nullopt, Blend::Average},
                          {true, 0x00, Blend::Average},     {true, 0x20, Blend::Add},
                          {true, 0x40 | 5, Blend::Subtract}, {true, 0x60, Blend::AddQuarter}};
    for (const Case& k : cases) {
        ScreenTriangle t;
        t.translucent = k.translucent;
        if (k.page) t.texture = model::Texture{*k.page, 0};
        EXPECT_EQ(morvek_pc::frontend::characters::triangle_blend(t), k.blend) << int(k.page.value_or(999));
    }
}

TEST(Characters, DrawPassesTheBlendAndTheFarTriangleFirst) {
    Characters c;
    c.models[0] = {morvek_test::part(0, -1, {0, 0, 0})};
    auto near = square(50, false);
    near.faces[0].translucent = true;
    // 2 << 5 is 0x40, the subtract setting in the page bits.
    near.faces[0].texture = model::Texture{morvek_test::kQuiraPage | 2 << 5, 0};
    auto far = square(50, false);
    // Listed second but 500 deeper, so it must be drawn first: a blended triangle needs what lies
    // behind it already on the canvas.
    for (auto& v : far.vertices) v[2] = 500;
    c.models[0][0].geometry = {near, far};
    c.motions[0] = morvek_core::motion::Motion::create(c.models[0]).value();
    c.motions[1] = morvek_core::motion::Motion::create(c.models[1]).value();
    auto canvas = morvek_pc::frontend::raster::Canvas::create(320);
    // With a frame attached the drawing is collected in batches, whose order and blend can be read
    // back.
    canvas.frame = morvek_pc::frontend::draw::Frame::create({320, 240}, nullptr);
    c.draw(canvas, morvek_test::synthetic_math());
    ASSERT_EQ(canvas.frame->batches.size(), 2u);
    EXPECT_EQ(canvas.frame->batches[0].blend, Blend::Opaque);
    EXPECT_EQ(canvas.frame->batches[1].blend, Blend::Subtract);
}

TEST(Characters, DrawsBothHeroes) {
    auto l = loaded();
    auto& c = l.characters;
    const auto& math = morvek_test::synthetic_math();
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(c.tick(math).ok());
    auto canvas = morvek_pc::frontend::raster::Canvas::create(320);
    canvas.clear();
    c.draw(canvas, math);
    // Counts the pixels that are not black in columns x0 up to but not including x1. The fourth
    // byte of each pixel is left out.
    const auto lit = [&](uint32_t x0, uint32_t x1) {
        size_t n = 0;
        for (uint32_t y = 0; y < 240; ++y)
            for (uint32_t x = x0; x < x1; ++x) {
                const uint8_t* p = &canvas.pixels[(y * 320 + x) * 4];
                n += (p[0] | p[1] | p[2]) != 0;
            }
        return n;
    };
    EXPECT_GT(lit(0, 160), 1000u);    // Vendaryo on the left
    EXPECT_GT(lit(160, 320), 1000u);  // Quira on the right
    EXPECT_EQ(morvek_test::write_png(morvek_test::output_dir() / "characters.png", 320, 240, canvas.pixels), "");
}

// The page's tables and heroes from the disc kit_disc writes, read from a
// copy of the shared files so that their read log stays as other tests
// expect it.
struct KitPage {
    morvek_assets::frontend::Tables tables;
    Characters characters;
};
// MORVEK_TRY hands the first error to the caller. The local copy of the assets is gone after the
// return, so the page must not hold anything that points into it.
morvek_assets::Result<KitPage> kit_page() {
    const FakeAssets game = morvek_test::kit_frontend_assets();
    const auto main = MORVEK_TRY(morvek_assets::executable::Executable::create(game.main));
    auto tables = MORVEK_TRY(morvek_assets::frontend::Tables::load(game, main));
    auto characters = MORVEK_TRY(Characters::load(game, tables));
    return KitPage{std::move(tables), std::move(characters)};
}

// The disc kit_disc writes: its heroes' cloth lies in their own picture
// packs, the only pictures the page has in video memory.
TEST(Characters, TheMissionKitsHeroesStandLitLeftAndRight) {
    auto page = kit_page();
    ASSERT_TRUE(page.ok()) << page.error();
    Characters* c = &page->characters;
    const auto& math = morvek_test::synthetic_math();
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(c->tick(math).ok());
    auto canvas = morvek_pc::frontend::raster::Canvas::create(320);
    canvas.clear();
    c->draw(canvas, math);
    EXPECT_EQ(morvek_test::write_png(morvek_test::output_dir() / "kit_characters.png", 320, 240, canvas.pixels), "");
    // Lit pixels (not black) in each hero's half, and where the hero's root
    // projects: 1,100 aside and 800 down at 4,000 ahead.
    const auto lit = [&](uint32_t x0, uint32_t x1, uint32_t y0, uint32_t y1) {
        size_t n = 0;
        for (uint32_t y = y0; y < y1; ++y)
            for (uint32_t x = x0; x < x1; ++x) {
                const uint8_t* p = &canvas.pixels[(y * 320 + x) * 4];
                // The comparison adds 0 or 1 per pixel. A sum of 60, such as 20, 20, 20, does not
                // count, which keeps near-black pixels out.
                n += p[0] + p[1] + p[2] > 60;
            }
        return n;
    };
    EXPECT_GT(lit(0, 160, 0, 240), 800u);    // Vendaryo on the left
    EXPECT_GT(lit(160, 320, 0, 240), 800u);  // Quira on the right
    // These windows lie around the projected roots: x 160 - 82.5 = 77.5 on the left, 160 + 82.5 =
    // 242.5 on the right, and y 180 for both.
    EXPECT_GT(lit(60, 100, 120, 200), 50u);
    EXPECT_GT(lit(220, 260, 120, 200), 50u);
}

// The kit's own menu clips: on the page the highlighted hero moves from one
// picture to the next a few updates later while the standing one keeps its
// picture, whichever hero is highlighted.
TEST(Characters, TheMissionKitsHighlightedHeroMovesAndTheOtherStandsStill) {
    auto page = kit_page();
    ASSERT_TRUE(page.ok()) << page.error();
    const auto& tables = page->tables;
    Characters* c = &page->characters;
    const auto& math = morvek_test::synthetic_math();
    // Draws on a fresh canvas without a tick, so two pictures differ only by the ticks run between
    // them.
    const auto picture = [&] {
        auto canvas = morvek_pc::frontend::raster::Canvas::create(320);
        canvas.clear();
        c->draw(canvas, math);
        return canvas.pixels;
    };
    // Pixels that differ between the pictures in columns x0 to x1.
    const auto changed = [](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, uint32_t x0, uint32_t x1) {
        size_t n = 0;
        for (uint32_t y = 0; y < 240; ++y)
            for (uint32_t x = x0; x < x1; ++x) {
                const size_t at = (size_t(y) * 320 + x) * 4;
                // The whole chain yields one true or false, so a pixel counts once however many of
                // its colours differ.
                n += a[at] != b[at] || a[at + 1] != b[at + 1] || a[at + 2] != b[at + 2];
            }
        return n;
    };
    // The second round goes on with the same heroes, so select(1) also has to bring the first hero
    // from moving to standing.
    for (const size_t highlighted : {size_t(0), size_t(1)}) {
        SCOPED_TRACE(highlighted == 0 ? "Vendaryo highlighted" : "Quira highlighted");
        c->select(highlighted, tables);
        // Ten ticks after the selection come before the first picture, so the change of action
        // itself is not measured, only the six ticks that follow.
        for (int i = 0; i < 10; ++i) ASSERT_TRUE(c->tick(math).ok());
        const auto before = picture();
        for (int i = 0; i < 6; ++i) ASSERT_TRUE(c->tick(math).ok());
        const auto after = picture();
        const uint32_t x0 = highlighted == 0 ? 0 : 160;
        const uint32_t other = highlighted == 0 ? 160 : 0;
        EXPECT_GT(changed(before, after, x0, x0 + 160), 150u);
        // Exactly zero also requires that the moving hero stays within its own 160 columns: a
        // single pixel across the middle would fail here.
        EXPECT_EQ(changed(before, after, other, other + 160), 0u);
    }
}

TEST(Characters, TextureImagesOnePerRegion) {
    const auto l = loaded();
    const auto images = l.characters.texture_images();
    // Vendaryo's page (bodies and sword share it) and Quira's; her blade has none.
    ASSERT_EQ(images.size(), 2u);
    for (const auto& [name, image] : images) {
        EXPECT_EQ(name.size(), 32u);
        EXPECT_EQ(image.width, 16u);
        EXPECT_EQ(image.height, 16u);
        // Without python3 only the check of the name is skipped; the sizes above are still tested.
        if (!morvek_test::have_tool("python3")) continue;
        std::string hex;
        // Two hex digits for each byte, high half first, as text that can go through standard
        // input.
        for (const uint8_t b : image.pixels) hex += "0123456789abcdef"[b >> 4], hex += "0123456789abcdef"[b & 15];
        // Works out the name independently of the C++ code: the first 32 hex digits of a SHA-256
        // over width and height, as little-endian 16-bit numbers, and then the pixel bytes.
        // Changing any of these changes the identity of every texture.
        const auto result = morvek_test::run(
            {"python3", "-c",
             "import hashlib, struct, sys\n"
             "data = struct.pack('<HH', 16, 16) + bytes.fromhex(sys.stdin.read())\n"
             "print(hashlib.sha256(data).hexdigest()[:32])\n"},
            {.input = hex});
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(name + "\n", result.out);
    }
}

}  // namespace
