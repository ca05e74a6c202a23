// Seams never open: corners that share a position before smoothing or
// refinement share one after, whatever their uv, and both passes are
// deterministic to the byte.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <map>

#include "pc/visuals/refine.h"
#include "pc/visuals/smooth.h"
#include "tests/support/mesh_builder.h"

namespace {

namespace refine = morvek_pc::visuals::refine;
namespace smooth = morvek_pc::visuals::smooth;
namespace meshes = morvek_test::meshes;
using morvek_pc::render_mesh::Vertex;
using morvek_pc::visuals::appearance::skin::Influence;

using Pass = void (*)(std::vector<Vertex>&, std::vector<Influence>&);

// With an infinite limit no move is cut short, so corners at one position must already agree in
// the curve itself.
void curved(std::vector<Vertex>& mesh, std::vector<Influence>& influences) {
    smooth::curve_skinned(mesh, true, 3, 0.7f, std::numeric_limits<float>::infinity(), influences);
}
// The small finite limit brings the cap into play; corners that share a position must also be cut
// back to the same point.
void capped(std::vector<Vertex>& mesh, std::vector<Influence>& influences) {
    smooth::curve_skinned(mesh, true, 2, 1.0f, 0.02f, influences);
}
// Two levels with a fresh budget of 1 << 20 = 1,048,576 for each call, so one run cannot change
// what the next may spend.
void refined(std::vector<Vertex>& mesh, std::vector<Influence>& influences) {
    size_t budget = 1 << 20;
    refine::refine(mesh, 2, 0.03f, budget, false, influences);
}
void flattened(std::vector<Vertex>& mesh, std::vector<Influence>& influences) {
    size_t budget = 1 << 20;
    refine::refine(mesh, 1, 0.03f, budget, true, influences);
}

// Gives each corner two joints with weights 0.6 and 0.4. Corner 7 gets joints 7 and 7 / 3 = 2;
// corner 16 gets 1 and 5. The corners of one triangle differ in the first joint and share the
// second, so new vertices have to blend different influences.
std::vector<Influence> mixed_influences(size_t count) {
    std::vector<Influence> out;
    for (size_t k = 0; k < count; ++k)
        out.push_back({{uint8_t(k % 15), uint8_t((k / 3) % 15), 0, 0}, {0.6f, 0.4f, 0, 0}});
    return out;
}

// Uses uv as a name tag: the passes may reorder and add vertices, but an original corner can still
// be found by its uv, and its old position is then tied to its new one.
TEST(MeshSeams, SharedPositionsStayShared) {
    const struct {
        const char* name;
        Pass pass;
    } passes[] = {{"curved", curved}, {"capped", capped}, {"refined", refined}, {"height kept", flattened}};
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        auto input = meshes::random_closed(seed, 3 + int(seed % 3), 4 + int(seed % 4));
        meshes::split_seams(input);
        for (const auto& p : passes) {
            SCOPED_TRACE(testing::Message() << p.name << " seed " << seed);
            // Each pass works on a copy because the untouched input supplies the positions before
            // the move.
            auto mesh = input;
            auto influences = mixed_influences(input.size());
            p.pass(mesh, influences);
            ASSERT_EQ(influences.size(), mesh.size());
            // Corners keep their uv exactly, and no blend of a triangle's
            // corners lands on another corner's uv.
            std::map<std::array<float, 2>, std::vector<size_t>> by_uv;
            for (size_t k = 0; k < mesh.size(); ++k) by_uv[mesh[k].uv].push_back(k);
            std::map<smooth::PositionKey, smooth::PositionKey> moved_to;
            for (size_t k = 0; k < input.size(); ++k) {
                const auto found = by_uv.find(input[k].uv);
                ASSERT_NE(found, by_uv.end()) << "corner " << k;
                const auto before = smooth::position_key(input[k].position);
                for (size_t out : found->second) {
                    const auto after = smooth::position_key(mesh[out].position);
                    // Only the first corner seen at an old position is stored; try_emplace leaves
                    // that entry alone for later ones, which are then compared with it.
                    const auto [at, fresh] = moved_to.try_emplace(before, after);
                    EXPECT_EQ(at->second, after) << "corner " << k;
                    (void)fresh;
                }
            }
            // Guards against a comparison that covered too few points. Seed 1 builds the mesh from
            // 4 and 5, so 2 + (4 − 1) × 5 = 17 separate positions are expected.
            EXPECT_EQ(moved_to.size(), size_t(2 + (3 + seed % 3 - 1) * (4 + seed % 4)));
        }
    }
}

TEST(MeshSeams, BothPassesAreDeterministic) {
    const Pass passes[] = {curved, capped, refined, flattened};
    auto input = meshes::random_closed(17, 5, 6);
    meshes::split_seams(input);
    for (Pass pass : passes) {
        auto a = input, b = input;
        auto ia = mixed_influences(input.size()), ib = ia;
        pass(a, ia);
        pass(b, ib);
        ASSERT_EQ(a.size(), b.size());
        // Comparing bytes is stricter than comparing floats, since 0 and −0 would differ. The
        // sizes are asserted equal first because one length is used to read both buffers.
        EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(Vertex)), 0);
        ASSERT_EQ(ia.size(), ib.size());
        EXPECT_EQ(std::memcmp(ia.data(), ib.data(), ia.size() * sizeof(Influence)), 0);
    }
}

}  // namespace
