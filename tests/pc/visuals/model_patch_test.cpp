// Model patches: their strict JSON, validation, application and the
// built-in corrections.
#include "pc/visuals/model_patch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

#include "assets/codec_json.h"
#include "tests/support/json_checks.h"
#include "tests/support/process.h"
#include "tests/support/python_json.h"
#include "tests/support/test_paths.h"

namespace {

using morvek_pc::render_mesh::Vertex;
using morvek_pc::visuals::catalog::Region;
using morvek_pc::visuals::model_patch::Corner;
using morvek_pc::visuals::model_patch::Patch;
using morvek_pc::visuals::models::Material;
namespace codec = morvek_assets::codec;
namespace model_patch = morvek_pc::visuals::model_patch;

// The texture most tests patch; kStone is the other name, used to show that a patch leaves foreign
// textures alone.
constexpr char kWood[] = "0123456789abcdef0123456789abcdef";
constexpr char kStone[] = "fedcba9876543210fedcba9876543210";
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kQuietNaN = std::numeric_limits<float>::quiet_NaN();

// The defaults lie inside the valid ranges, so a case spells out only the value it is about.
Corner corner(std::array<float, 3> position, std::array<float, 2> uv = {0.5f, 0.5f},
              std::array<float, 3> color = {1, 1, 1}) {
    return {position, uv, color};
}

TEST(ModelPatch, ValidationReportsTheTranslationFirst) {
    // Just under the lower uv bound of 0, and shared by the uv case and by the case where the
    // translation is wrong as well.
    const Corner bad = corner({0, 0, 0}, {-0.001f, 0});
    // Bounds are inclusive: 1,000,000 passes and 1,000,001, which a float still holds exactly,
    // does not. uv runs from 0 to 1 and colour from 0 to 2. NaN needs its own cases because
    // comparisons such as x > bound are false for it. Where translation and corners are both bad,
    // the translation message is the one reported.
    const struct {
        const char* name;
        Patch patch;
        const char* message;  // empty: valid
    } cases[] = {
        {"translation at the bound", {kWood, {}, {1'000'000, -1'000'000, 0}}, ""},
        {"translation past it", {kWood, {}, {0, 1'000'001, 0}}, "Invalid model patch translation"},
        {"infinite translation", {kWood, {}, {kInf, 0, 0}}, "Invalid model patch translation"},
        {"NaN translation", {kWood, {}, {0, 0, kQuietNaN}}, "Invalid model patch translation"},
        {"translation before corners", {kWood, {{bad, bad, bad}}, {0, 0, 2e6f}}, "Invalid model patch translation"},
        {"uv and colour at their bounds",
         {kWood, {{corner({0, 0, 0}, {0, 1}, {0, 2}), corner({1e6f, 0, 0}, {1, 0}, {2, 0}), corner({0, 0, 0})}}},
         ""},
        {"uv below 0", {kWood, {{corner({0, 0, 0}), corner({0, 0, 0}), bad}}},
         "Invalid model patch position, UV or color"},
        {"colour above 2", {kWood, {{corner({0, 0, 0}, {0, 0}, {1, 2.001f, 1}), corner({}), corner({})}}},
         "Invalid model patch position, UV or color"},
        {"position past the bound", {kWood, {{corner({0, -1'000'001, 0}), corner({}), corner({})}}},
         "Invalid model patch position, UV or color"},
        {"NaN uv", {kWood, {{corner({}), corner({}, {kQuietNaN, 0}), corner({})}}},
         "Invalid model patch position, UV or color"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto status = c.patch.validate();
        if (*c.message == 0)
            EXPECT_TRUE(status.ok()) << status.error();
        else
            EXPECT_EQ(status.error(), c.message);
    }
}

// Covers both accepted forms, an object with named fields in any order and an array in field
// order, and then the refusals with their exact text and column.
TEST(ModelPatch, JsonIsStrictAndTakesTheArrayForm) {
    // In the array form trailing fields may be left out, and null stands for absent corners so
    // that a translation can still follow. The two forms may be mixed inside one corner list, as
    // the last case does.
    morvek_test::expect_json_reads<Patch>({
        {R"({"texture": "0123456789abcdef0123456789abcdef"})", Patch{kWood, {}, {}}},
        {R"({"texture": "0123456789abcdef0123456789abcdef", "translation": [1, 2, 3]})", Patch{kWood, {}, {1, 2, 3}}},
        {R"(["0123456789abcdef0123456789abcdef"])", Patch{kWood, {}, {}}},
        {R"(["0123456789abcdef0123456789abcdef", null, [1, 2, 3]])", Patch{kWood, {}, {1, 2, 3}}},
        {R"({"texture": "0123456789abcdef0123456789abcdef", "corners": [
             {"position": [1, 2, 3], "uv": [0, 1], "color": [1, 1, 1]},
             [[4, 5, 6], [0.5, 0.5], [2, 0, 1]],
             {"color": [0, 0, 0], "uv": [1, 0], "position": [7, 8, 9]}]})",
         Patch{kWood, {{corner({1, 2, 3}, {0, 1}), corner({4, 5, 6}, {0.5f, 0.5f}, {2, 0, 1}),
                        corner({7, 8, 9}, {1, 0}, {0, 0, 0})}}}},
    });
    // Columns count from 1 and show where the reader noticed the problem. A missing field is known
    // only at the closing brace, which is column 26 of the first text, while an unknown field is
    // reported at the end of its name, column 24 of the second. The translation case shows that
    // validation runs as part of reading and gets a position too.
    morvek_test::expect_json_refused<Patch>({
        {R"({"translation": [0, 0, 1]})", "missing field `texture` at line 1 column 26"},
        {R"({"texture": "a", "scale": 2})",
         "unknown field `scale`, expected one of `texture`, `corners`, `translation` at line 1 column 24"},
        {R"({"texture": "a", "texture": "b"})", "duplicate field `texture` at line 1 column 26"},
        {R"({"texture": "a", "corners": [[[0, 0, 0], [0, 0], [1, 1, 1]]]})",
         "invalid length 1, expected an array of length 3 at line 1 column 60"},
        {R"({"texture": "a", "corners": [{"position": [0, 0, 0], "uv": [0, 0]}, 0, 0]})",
         "missing field `color` at line 1 column 66"},
        {R"({"texture": "a", "translation": [0, 0, 2000000]})",
         "Invalid model patch translation at line 1 column 48"},
        {R"([])", "invalid length 0, expected struct Patch with 3 elements at line 1 column 2"},
    });
    // The writer leaves absent corners out and keeps them when given.
    EXPECT_EQ(codec::compact(codec::to_json(Patch{kWood, {}, {0, 0, 1}})),
              R"({"texture":"0123456789abcdef0123456789abcdef","translation":[0.0,0.0,1.0]})");
    EXPECT_TRUE(codec::to_json(Patch{kWood, {{corner({}), corner({}), corner({})}}}).contains("corners"));
}

// Two triangles of wood, one of stone, one of an unknown material and a
// trailing vertex; a region of 64 x 32 at (16, 8).
struct Scene {
    // Vertices name a material by its index plus one: 1 is wood, 2 is stone and 3 is the stone
    // entry without a region. The 9 used below lies past the end of this list.
    std::vector<Material> materials{{kWood, nullptr, {}, Region{1, 0, 16, 8, 64, 32}},
                                    {kStone, nullptr, {}, Region{1, 0, 0, 0, 8, 8}},
                                    {kStone, nullptr, {}, std::nullopt}};
    std::vector<Vertex> vertices;

    Scene() {
        // Fills the other fields with recognisable values, so that comparing whole vertices also
        // shows a write to a field the patch should leave alone.
        const auto add = [&](std::array<float, 3> p, uint32_t material) {
            Vertex v;
            v.position = p;
            v.material = material;
            v.uv = {3, 4};
            v.color = {0.5f, 0.5f, 0.5f};
            v.page = 0x123;
            v.palette = 0x45;
            v.flags = 0x21;
            v.normal = {0, -1, 0};
            vertices.push_back(v);
        };
        // Vertices 0 to 2 lie exactly where the corner patch looks for them.
        for (const auto& p : {std::array<float, 3>{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}) add(p, 1);
        // Vertices 3 to 5 are wood as well, but (5, 0, 0) keeps this triangle from matching a
        // corner patch in full.
        for (const auto& p : {std::array<float, 3>{5, 0, 0}, {1, 0, 0}, {0, 1, 0}}) add(p, 1);
        // Vertices 6 to 8 repeat the matching positions in stone, and the next line repeats them
        // for the unknown material, so only the texture can rule them out.
        for (const auto& p : {std::array<float, 3>{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}) add(p, 2);
        for (const auto& p : {std::array<float, 3>{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}) add(p, 9);
        // No region: never selected.
        for (const auto& p : {std::array<float, 3>{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}) add(p, 3);
        // Vertex 15 is wood and at a matching position but completes no triangle, so it must stay
        // as it is.
        add({0, 0, 0}, 1);
    }
};

// Without corners a patch picks triangles by texture alone, wherever they lie, and adds the
// translation to all three vertices.
TEST(ModelPatch, TranslationMovesWholeTrianglesOfItsTexture) {
    Scene scene;
    const auto before = scene.vertices;
    Patch{kWood, {}, {0, 0, 256}}.apply(scene.vertices, scene.materials);
    for (size_t i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(i);
        Vertex expected = before[i];
        // Vertices 0 to 5 are the two complete wood triangles; the lone wood vertex 15 is expected
        // unchanged along with the rest.
        if (i < 6) expected.position[2] += 256;
        EXPECT_EQ(scene.vertices[i], expected);
    }
    // A texture no material has changes nothing, nor does a short list.
    scene.vertices = before;
    Patch{"ffffffffffffffffffffffffffffffff", {}, {1, 1, 1}}.apply(scene.vertices, scene.materials);
    EXPECT_EQ(scene.vertices, before);
    // Two vertices are less than one triangle, so there is nothing to move even though both are
    // wood.
    std::vector<Vertex> two(before.begin(), before.begin() + 2);
    Patch{kWood, {}, {1, 1, 1}}.apply(two, scene.materials);
    EXPECT_EQ(two, std::vector<Vertex>(before.begin(), before.begin() + 2));
}

// With corners given, a triangle changes only if each of its vertices finds a corner at its own
// position. The uv, the colour and the translation then apply together, or none of them does.
TEST(ModelPatch, CornersRemapOnlyFullyMatchedTriangles) {
    Scene scene;
    const auto before = scene.vertices;
    // The first corner at (1, 0, 0) wins over the second one there; the
    // second triangle's (5, 0, 0) matches none, and a NaN never matches.
    const Patch patch{kWood,
                      {{corner({0, 0, 0}, {0, 1}, {2, 0, 1}), corner({1, 0, 0}, {1, 0}, {0, 1, 0}),
                        corner({0, 1, 0}, {0.25f, 0.5f}, {1, 1, 1})}},
                      {0, 10, 0}};
    Patch twice = patch;
    twice.corners->at(2) = corner({1, 0, 0}, {0, 0}, {0, 0, 0});
    ASSERT_TRUE(patch.validate().ok());
    patch.apply(scene.vertices, scene.materials);
    // uv = (u × 64 + 16 − 0.5, (1 − v) × 32 + 8 − 0.5)
    const std::array<std::array<float, 2>, 3> uvs{{{15.5f, 7.5f}, {79.5f, 39.5f}, {31.5f, 23.5f}}};
    const std::array<std::array<float, 3>, 3> colors{{{2, 0, 1}, {0, 1, 0}, {1, 1, 1}}};
    for (size_t i = 0; i < 3; ++i) {
        Vertex expected = before[i];
        // The first corner's uv (0, 1) gives 0 × 64 + 16 − 0.5 = 15.5 and (1 − 1) × 32 + 8 − 0.5 =
        // 7.5. The third's (0.25, 0.5) gives 16 + 16 − 0.5 = 31.5 and 16 + 8 − 0.5 = 23.5. v is
        // flipped, so v = 1 is the top row of the region.
        expected.uv = uvs[i];
        // The corner's colour replaces the vertex colour of 0.5 and is not multiplied with it.
        expected.color = colors[i];
        expected.position[1] += 10;
        EXPECT_EQ(scene.vertices[i], expected) << i;
    }
    // The second wood triangle has two vertices on patch corners and is still left alone,
    // translation included.
    for (size_t i = 3; i < before.size(); ++i) EXPECT_EQ(scene.vertices[i], before[i]) << i;

    scene.vertices = before;
    scene.vertices[2].position = {0, 1, 0};
    Patch nan = patch;
    // NaN compares unequal to everything, so the vertex at (0, 0, 0) loses its partner and the
    // whole triangle stays put. The patch goes to apply without validate, which would have refused
    // it.
    nan.corners->at(0).position = {kQuietNaN, 0, 0};
    nan.apply(scene.vertices, scene.materials);
    EXPECT_EQ(scene.vertices, before);
}

// Checks the built-in table entry by entry, then applies it to one triangle per listed texture and
// one of another texture as a control.
TEST(ModelPatch, TheCorrectionsMoveFourTexturesOfOneModel) {
    const auto& table = model_patch::corrections();
    // The table is a result that may hold an error, so it is asserted before the lines below reach
    // into it.
    ASSERT_TRUE(table.ok()) << table.error();
    ASSERT_EQ(table->size(), 1u);
    const auto& patches = table->at("actors/0094/0");
    const char* textures[] = {"a518880edf0eedc6595709758e889fe4", "f50ea08b4d22da75b867b8abb08e701f",
                              "1857872f41c40487a5a64586501193c0", "199df0af4bdf4b468852f9f9c5bcd8e2"};
    ASSERT_EQ(patches.size(), 4u);
    std::vector<Material> materials;
    std::vector<Vertex> vertices;
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(patches[i], (Patch{textures[i], {}, {0, 0, 256}}));
        // The default region matters: a material without one is not selected by a patch, and
        // nothing would move.
        materials.push_back({textures[i], nullptr, {}, Region{}});
        for (int k = 0; k < 3; ++k) {
            Vertex v;
            v.position = {float(i), float(k), -5};
            v.material = uint32_t(i + 1);
            vertices.push_back(v);
        }
    }
    materials.push_back({kWood, nullptr, {}, Region{}});
    // The control triangle uses the fifth material, wood, which none of the four patches names;
    // its vertices keep their default z of 0.
    vertices.insert(vertices.end(), 3, Vertex{.material = 5});
    for (const auto& p : patches) p.apply(vertices, materials);
    // −5 + 256 = 251 shows that each triangle was moved exactly once, although all four patches
    // ran over the whole vertex list.
    for (size_t i = 0; i < 12; ++i) EXPECT_EQ(vertices[i].position[2], 251) << i;
    for (size_t i = 12; i < 15; ++i) EXPECT_EQ(vertices[i].position[2], 0) << i;
    // Every thread sees the one table.
    const model_patch::Patches* seen[4] = {};
    std::vector<std::thread> threads;
    // Each thread writes its own slot, and the slots are read only after the joins, so they need
    // no lock.
    for (auto& s : seen) threads.emplace_back([&s] { s = &model_patch::corrections().value(); });
    for (auto& t : threads) t.join();
    for (const auto* s : seen) EXPECT_EQ(s, &table.value());
}

TEST(ModelPatch, PythonReadsTheTextsAsTheReaderDoes) {
    if (!morvek_test::have_tool("python3")) GTEST_SKIP() << "python3 not installed";
    // The corrections text and the table written back hold equal values.
    const auto& table = model_patch::corrections().value();
    // Compares parsed values and not text, so layout, key order and 256 against 256.0 make no
    // difference. With -c the script's own arguments start at sys.argv[1].
    const auto equal = morvek_test::run({"python3", "-c",
                                         "import json, sys\n"
                                         "print(json.loads(sys.argv[1]) == json.loads(sys.argv[2]))",
                                         std::string(model_patch::kCorrections), codec::pretty(codec::to_json(table))});
    EXPECT_EQ(equal.status, 0) << equal.err;
    EXPECT_EQ(equal.out, "True\n");
    // A written patch, as python writes it again, reads back the same.
    const Patch patch{kWood,
                      {{corner({1.5f, -2, 1e6f}, {0.1f, 1}, {0, 2, 0.3f}), corner({}), corner({0, 0, -0.25f})}},
                      {0, -7.125f, 256}};
    // Values such as 0.1f and 0.3f have no exact binary form, so this also checks that the written
    // digits come back to the same float after python has held them as doubles; the comparison
    // below is exact.
    const auto again = codec::read_json<Patch>(morvek_test::python_json_dump(codec::pretty(codec::to_json(patch)), true));
    ASSERT_TRUE(again.ok()) << again.error();
    EXPECT_EQ(*again, patch);
}

}  // namespace
