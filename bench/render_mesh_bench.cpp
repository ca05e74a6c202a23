// The render meshes of a mission: the static stage of 10,000 faces (built
// once per stage), and per displayed frame the visible characters, the
// indexed characters and the moving shadow casters of 30 actors of 15
// parts each; one navigation step (the player's movement and the orbit
// camera's five casts) against a wall.
#include <benchmark/benchmark.h>

#include "pc/navigation/navigation.h"
#include "pc/visuals/mesh/characters.h"
#include "pc/visuals/mesh/stage.h"
#include "tests/support/math_tables.h"
#include "tests/support/mission_kit.h"
#include "tests/support/model_files.h"

namespace {

namespace rm = morvek_pc::render_mesh;
namespace nav = morvek_pc::navigation;
using morvek_core::game::Game;

constexpr size_t kCast = 30;
// Must stay below the bit width of unsigned int, because cast_game shifts 1u by it to build the
// render mask.
constexpr size_t kParts = 15;

// Unlit triangles only, so every face is drawn.
morvek_assets::model::Geometry drawn_strip(size_t faces) {
    auto g = morvek_test::strip_geometry(faces);
    for (auto& face : g.faces) face.flags = 1;
    return g;
}

// Installs a new parts list with a single part in place of the posed game's map, so all 10,000
// faces sit in one geometry.
Game stage_game() {
    Game g = morvek_test::posed_game();
    morvek_assets::model::Part part;
    part.geometry = {drawn_strip(10000)};
    g.assets.map = std::make_shared<const morvek_assets::stage::Parts>(morvek_assets::stage::Parts{part});
    return g;
}

// The posed game with 30 actors of the 15-part model, each part 20
// triangles, every actor shown and in the roster order.
Game cast_game() {
    Game g = morvek_test::posed_game();
    // The model table is copied, one entry is replaced, and the copy is then put in place, so the
    // table that posed_game came with is not edited.
    auto bodies = std::make_shared<morvek_assets::stage::CharacterModels>(g.assets.character_models());
    morvek_assets::stage::Parts parts(kParts);
    for (auto& p : parts) p.geometry = {drawn_strip(20)};
    (*bodies)[morvek_test::kPosedModels[0]] = parts;
    g.assets.models = bodies;

    // Has to be cloned before the roster is cleared, since the assignment below wipes the slots.
    const auto model = g.player_actor().clone();
    g.roster.slots.assign(kCast, std::nullopt);
    g.roster.live.clear();
    g.visible_actors.clear();
    for (size_t i = 0; i < kCast; ++i) {
        auto a = model.clone();
        a.id = i;
        a.models.clear();
        a.part_matrices.edit().clear();
        for (size_t k = 0; k < kParts; ++k) {
            // An actor refers to its scene models by index. The new ones go after those already in
            // the scene, hence size() - 1, and the loops add 450 in all. Part k's model index and
            // matrix are pushed together so that both lists keep the same order.
            g.scene.models.push_back(morvek_core::scene::Model{});
            a.models.push_back(g.scene.models.size() - 1);
            a.part_matrices.edit().push_back(
                morvek_core::math::Matrix{morvek_core::math::kIdentityRotation, {int32_t(1000 * i), int32_t(-100 * k), 0}});
        }
        // Sets the low 15 bits, 0x7FFF, one for each part.
        a.render_mask = (1u << kParts) - 1;
        g.roster.slots[i] = std::move(a);
        g.roster.live.push_back(i);
        g.visible_actors.push_back(i);
    }
    // The old player index may not match the rebuilt slots; slot 0 is always filled.
    g.player = 0;
    return g;
}

void BM_Stage(benchmark::State& state) {
    const Game g = stage_game();
    for (auto _ : state) {
        auto mesh = rm::stage(g, morvek_test::synthetic_math(), nullptr);
        benchmark::DoNotOptimize(mesh.data());
    }
    // Written by hand, so it has to follow the face count in stage_game.
    state.counters["faces"] = 10000;
}
BENCHMARK(BM_Stage)->Unit(benchmark::kMillisecond);

void BM_Characters(benchmark::State& state) {
    const Game g = cast_game();
    for (auto _ : state) {
        auto mesh = rm::characters(g, nullptr);
        benchmark::DoNotOptimize(mesh.data());
    }
}
BENCHMARK(BM_Characters)->Unit(benchmark::kMicrosecond);

void BM_UpdateIndexedCharacters(benchmark::State& state) {
    const Game g = cast_game();
    // Kept across iterations, unlike the mesh in BM_Characters, which is built and freed each
    // time; after the first pass this times an update of existing buffers.
    rm::Indexed mesh;
    for (auto _ : state) {
        rm::update_indexed_characters(mesh, g, nullptr, false, nullptr);
        benchmark::DoNotOptimize(mesh.vertices.data());
    }
}
BENCHMARK(BM_UpdateIndexedCharacters)->Unit(benchmark::kMicrosecond);

void BM_UpdateShadowModels(benchmark::State& state) {
    const Game g = cast_game();
    // Also reused between iterations, so the growth from empty belongs to the first one.
    std::vector<rm::Vertex> mesh;
    for (auto _ : state) {
        rm::update_shadow_models(mesh, g, nullptr, nullptr, false);
        benchmark::DoNotOptimize(mesh.data());
    }
}
BENCHMARK(BM_UpdateShadowModels)->Unit(benchmark::kMicrosecond);

// An endless plane at z = -1000 that stands in for real collision geometry and keeps the cost of a
// cast tiny.
struct Wall {
    struct Hit {
        float fraction;
    };
    std::optional<Hit> cast_excluding(const nav::Point& from, const nav::Point& to, uint32_t) const {
        // A segment parallel to the plane counts as a miss, which also avoids dividing by zero
        // below.
        if (from[2] == to[2]) return std::nullopt;
        // The share of the segment covered before the plane: from z 0 to z -4000 it is 0.25. From
        // 0 to -500 it is 2, past the end, so there is no hit; exactly 0 or 1 still counts.
        const float t = (-1000 - from[2]) / (to[2] - from[2]);
        if (t < 0 || t > 1) return std::nullopt;
        return Hit{t};
    }
};

void BM_NavigationStep(benchmark::State& state) {
    const Game g = morvek_test::posed_game();
    const nav::Settings settings;
    const Wall wall;
    nav::Orbit orbit;
    float x = 0.7f;
    for (auto _ : state) {
        const nav::Movement m = orbit.movement(g, 0, x, 0.3f, settings);
        const morvek_pc::debug::camera::Camera c = orbit.camera(0.5f, 0.016f, settings, wall);
        benchmark::DoNotOptimize(m);
        benchmark::DoNotOptimize(c);
        // One orbit serves the whole run, so any state it holds carries over. Flipping the sign
        // makes the input alternate between 0.7 and -0.7 instead of pushing one way throughout.
        x = -x;
    }
}
BENCHMARK(BM_NavigationStep)->Unit(benchmark::kNanosecond);

}  // namespace
