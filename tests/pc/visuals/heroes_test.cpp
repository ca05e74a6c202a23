// Hero parts: which identities name them, the second game's numbering, and
// their preparation within the refinement budget.
#include "pc/visuals/heroes.h"

#include <gtest/gtest.h>

#include <limits>

#include "pc/visuals/refine.h"
#include "pc/visuals/smooth.h"
#include "tests/support/mesh_builder.h"

namespace {

namespace heroes = morvek_pc::visuals::heroes;
namespace refine = morvek_pc::visuals::refine;
namespace smooth = morvek_pc::visuals::smooth;
using morvek_pc::render_mesh::Vertex;
using morvek_pc::visuals::appearance::skin::Influence;

// Parsing is strict everywhere but in the number. One plus sign and leading zeros are accepted, so
// "+7" and "007" both give 7, while "++1", "-1", "1x", an empty number and one too long for any
// integer type give no part. The highest accepted part is 14. The whole key has to match, so a
// leading "x" or a further "/4" rules it out.
TEST(HeroParts, Keys) {
    const struct {
        const char* key;
        std::optional<size_t> part;
    } cases[] = {
        {"actors/0001/14", 14},
        {"actors/0000/0", 0},
        {"actors/0001/+7", 7},
        {"actors/0001/007", 7},
        {"actors/0001/15", std::nullopt},
        {"actors/0002/3", std::nullopt},
        {"actors/0001/", std::nullopt},
        {"actors/0001/+", std::nullopt},
        {"actors/0001/-1", std::nullopt},
        {"actors/0001/++1", std::nullopt},
        {"actors/0001/1x", std::nullopt},
        {"actors/0001/99999999999999999999999", std::nullopt},
        {"actors/0001", std::nullopt},
        {"xactors/0001/3", std::nullopt},
        {"actors/0001/3/4", std::nullopt},
        {"morvek2/actors/soldier/3", std::nullopt},
        {"morvek2/actors/bren2_m/3", 3},
        {"morvek2/actors/Venda/3", std::nullopt},
        {"weapons/0001", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(heroes::part(c.key), c.part) << c.key;
}

// The same number means different parts for the two actors, so the actor segment picks the
// mapping: 5 under 0000 becomes 13, while 9 under 0001 becomes 5. An actor without a mapping gives
// nullopt instead of its number unchanged.
TEST(HeroParts, SecondGameNumbering) {
    EXPECT_EQ(heroes::native_part("actors/0000/5"), 13u);
    EXPECT_EQ(heroes::native_part("actors/0000/11"), 14u);
    EXPECT_EQ(heroes::native_part("actors/0001/9"), 5u);
    EXPECT_EQ(heroes::native_part("actors/0001/14"), 12u);
    EXPECT_EQ(heroes::native_part("actors/0003/5"), std::nullopt);
}

std::vector<Vertex> refined(std::vector<Vertex> mesh, float limit) {
    // An unlimited budget leaves the limit as the one thing that differs between calls, so the
    // result can serve as the expected mesh. The mesh comes in by value, so the caller's copy
    // stays coarse.
    size_t budget = std::numeric_limits<size_t>::max();
    std::vector<Influence> none;
    refine::refine(mesh, 3, limit, budget, true, none);
    return mesh;
}

TEST(HeroPreparation, WithoutBudgetNothingChanges) {
    const auto sphere = morvek_test::meshes::random_closed(3, 4, 5);
    auto mesh = sphere;
    std::vector<Influence> none;
    // Preparation costs 64 units of budget per input vertex and is all or nothing. A mesh of 60
    // vertices would need 3840, and with 3839 both mesh and budget stay as they were.
    size_t budget = 64 * sphere.size() - 1;
    heroes::prepare(mesh, 2, budget, none);
    EXPECT_EQ(mesh, sphere);
    EXPECT_EQ(budget, 64 * sphere.size() - 1);
    std::vector<Vertex> empty;
    heroes::prepare(empty, 2, budget, none);
    EXPECT_TRUE(empty.empty());
}

TEST(HeroPreparation, LimitsByPart) {
    const auto sphere = morvek_test::meshes::random_closed(3, 4, 5);
    const auto fine = refined(sphere, 0.012f);
    const auto coarse = refined(sphere, 0.035f);
    ASSERT_NE(fine, coarse);  // the limit shows on this mesh
    // Part 2 gets the finer limit of 0.012; parts 0 and 12 stand for those that get 0.035.
    for (const size_t part : {size_t{2}, size_t{0}, size_t{12}}) {
        SCOPED_TRACE(part);
        auto mesh = sphere;
        std::vector<Influence> none;
        size_t budget = 64 * sphere.size();
        heroes::prepare(mesh, part, budget, none);
        EXPECT_EQ(mesh, part == 2 ? fine : coarse);
        // The charge is the full 64 per vertex whatever the limit, since two different refined
        // meshes both bring the budget to exactly zero.
        EXPECT_EQ(budget, 0u);
    }
}

TEST(HeroPreparation, GroovesOnUntexturedLegParts) {
    auto sphere = morvek_test::meshes::random_closed(5, 6, 8);
    // Outward normals, as a disc part carries them.
    for (auto& v : sphere) {
        v.normal = smooth::normalized(v.position);
        // Starting from white gives the groove shading room to show as a lower colour value.
        v.color = {1, 1, 1};
    }
    // This is the same mesh refined without grooves. Refinement has to yield the same vertices in
    // the same order, because the loop below compares the two meshes index by index.
    const auto plain = refined(sphere, 0.035f);
    auto textured_plain = sphere;
    for (auto& v : textured_plain) v.flags |= morvek_pc::render_mesh::TEXTURED;
    // The flag is set before refining, as it is on the input handed to prepare below, so both
    // meshes go through refinement in the same state.
    textured_plain = refined(textured_plain, 0.035f);
    smooth::curve(textured_plain, true, 1, 0.7f, std::numeric_limits<float>::infinity());

    for (const size_t part : {size_t{13}, size_t{14}}) {
        SCOPED_TRACE(part);
        const float side = part == 13 ? 1.0f : -1.0f;
        auto mesh = sphere;
        std::vector<Influence> none;
        size_t budget = std::numeric_limits<size_t>::max();
        heroes::prepare(mesh, part, budget, none);
        ASSERT_EQ(mesh.size(), plain.size());
        size_t grooved = 0, darkened = 0;
        for (size_t i = 0; i < mesh.size(); ++i) {
            // Multiplying by the side makes inward negative for both parts. On part 14 a vertex
            // going from x = -10 to -9 has moved by +1, which times -1 gives -1.
            const float moved = (mesh[i].position[0] - plain[i].position[0]) * side;
            EXPECT_LE(moved, 0.0f);  // grooves cut inwards on the part's own side
            EXPECT_LE(mesh[i].color[0], plain[i].color[0]);
            grooved += moved < 0.0f;
            darkened += mesh[i].color[0] < plain[i].color[0];
        }
        // The checks in the loop also pass for a mesh that was not touched, so at least one vertex
        // must have moved and one must have darkened.
        EXPECT_GT(grooved, 0u);
        EXPECT_GT(darkened, 0u);

        // Textured vertices are never grooved: only the normals are
        // recomputed.
        auto textured = sphere;
        for (auto& v : textured) v.flags |= morvek_pc::render_mesh::TEXTURED;
        heroes::prepare(textured, part, budget, none);
        EXPECT_EQ(textured, textured_plain);
    }
}

TEST(HeroPreparation, AFlatPartIsRefinedButNotGrooved) {
    auto square = morvek_test::meshes::flat_square();  // y extent 0
    // The normals face +x, the side on which part 13 is grooved in the test above, so a wrong
    // facing cannot be what keeps the square ungrooved.
    for (auto& v : square) v.normal = {1, 0, 0};
    auto mesh = square;
    std::vector<Influence> none;
    size_t budget = std::numeric_limits<size_t>::max();
    heroes::prepare(mesh, 13, budget, none);
    EXPECT_EQ(mesh, refined(square, 0.035f));
}

}  // namespace
