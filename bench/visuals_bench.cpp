// Mesh preparation at mission load: damped subdivision of a 3,000-vertex
// part by three levels (192,000 vertices out), curved smoothing of the same
// part at four segments with skin influences, and one influence blend; the
// strict OBJ reader over a 500,000-triangle file, the kit mission's model
// listing with its texture catalog, one patch over 100,000 vertices, and
// the kit mission's region meshes with every option off and every option on.
// The model set of the kit's full-cast mission, every option off and on,
// with its peak; per drawn part its lookups and a 2,000-vertex visit.
// Per displayed frame: 30 actors of 15 parts placed on the CPU, one vertex
// transformed rigidly, skinned and as a plant, and a 15-part pose set.
// Per update: the contact layer's full update, 2,048 particles each casting
// once over a 20,000-triangle stage, and a spark burst at density 300; the
// footprints of 20 walking actors over that stage. Per frame: 512 prints'
// geometry and the braided rope at 96 segments.
#include <benchmark/benchmark.h>

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>

#include <algorithm>
#include <limits>
#include <string>

#include "core/effects/effects.h"
#include "core/game/game.h"
#include "pc/settings/graphics.h"
#include "pc/settings/presets.h"
#include "pc/settings/weather.h"
#include "pc/visuals/catalog.h"
#include "pc/visuals/contact/contact.h"
#include "pc/visuals/contact/rope.h"
#include "pc/visuals/footprints.h"
#include "pc/visuals/mesh/indexed.h"
#include "pc/visuals/model_patch.h"
#include "pc/visuals/models/meshes.h"
#include "pc/visuals/models/models.h"
#include "pc/visuals/obj.h"
#include "pc/visuals/pack/pack.h"
#include "pc/visuals/refine.h"
#include "pc/visuals/smooth.h"
#include "pc/visuals/surfaces/surfaces.h"
#include "pc/visuals/weather/weather.h"
#include "tests/support/mesh_builder.h"
#include "tests/support/mission_kit.h"
#include "tests/support/peak_memory.h"
#include "tests/support/vertex_builder.h"

namespace {

namespace refine = morvek_pc::visuals::refine;
namespace smooth = morvek_pc::visuals::smooth;
using morvek_pc::visuals::appearance::skin::Influence;

// 1,000 triangles: 2 × 25 × (21 − 1).
morvek_test::meshes::Mesh part() { return morvek_test::meshes::random_closed(1, 21, 25); }

// Joint numbers stay below 15, so that they fit the 15-part rig further down as well as the plain
// mesh runs. Vertex 22 gets joints 7, 3 and 7: a joint may repeat within one influence. The
// weights add up to 1 and the fourth slot is left empty.
std::vector<Influence> influences(size_t count) {
    std::vector<Influence> out;
    for (size_t k = 0; k < count; ++k)
        out.push_back({{uint8_t(k % 15), uint8_t((k / 7) % 15), uint8_t((k / 3) % 15), 0}, {0.5f, 0.3f, 0.2f, 0}});
    return out;
}

// Times only the refinement itself. The call works on the mesh in place, so each pass needs fresh
// copies of both the vertices and their influences.
void RefineThreeLevels(benchmark::State& state) {
    const auto source = part();
    auto source_influences = influences(source.size());
    for (auto _ : state) {
        // The copies are made with the clock stopped. Without them the second pass would subdivide
        // the 192,000 vertices of the first.
        state.PauseTiming();
        auto mesh = source;
        auto skin = source_influences;
        state.ResumeTiming();
        // Set anew in each pass and handed over as a variable, so no pass starts with what an
        // earlier one left of the 1,048,576.
        size_t budget = 1 << 20;
        refine::refine(mesh, 3, 0.035f, budget, false, skin);
        benchmark::DoNotOptimize(mesh.data());
    }
    // Worked out, not measured: a level splits each triangle into four, so three levels give 4 × 4
    // × 4 = 64 times the source vertices.
    state.counters["vertices_out"] = double(source.size() * 64);
}
BENCHMARK(RefineThreeLevels)->Unit(benchmark::kMillisecond);

void CurveFourSegments(benchmark::State& state) {
    const auto source = part();
    auto source_influences = influences(source.size());
    for (auto _ : state) {
        // Smoothing edits the mesh and its influences too, so both are restored off the clock as
        // in RefineThreeLevels.
        state.PauseTiming();
        auto mesh = source;
        auto skin = source_influences;
        state.ResumeTiming();
        smooth::curve_skinned(mesh, true, 4, 0.7f, std::numeric_limits<float>::infinity(), skin);
        benchmark::DoNotOptimize(mesh.data());
    }
}
BENCHMARK(CurveFourSegments)->Unit(benchmark::kMillisecond);

// Twelve joint slots name nine joints: joint 1 carries weight in the first and third influence
// (0.3 and 0.25), and joint 0 comes back with weight 0 in the last two.
void InfluenceBlend(benchmark::State& state) {
    // Nine distinct joints, so the table sorts nine entries.
    const std::array<Influence, 3> three{Influence{{0, 1, 2, 3}, {0.4f, 0.3f, 0.2f, 0.1f}},
                                         Influence{{4, 5, 6, 0}, {0.5f, 0.3f, 0.2f, 0}},
                                         Influence{{7, 8, 1, 0}, {0.6f, 0.25f, 0.15f, 0}}};
    // The factors add up to 1. They are left non-const because the loop hands them to
    // DoNotOptimize as something that may change.
    std::array<float, 3> factors{0.25f, 0.35f, 0.4f};
    for (auto _ : state) {
        // Makes the compiler treat the factors as unknown in each pass; otherwise it could work
        // out the blend once, ahead of time, and leave nothing to measure.
        benchmark::DoNotOptimize(factors);
        benchmark::DoNotOptimize(Influence::blend(three, factors));
    }
}
BENCHMARK(InfluenceBlend);

// A grid of positions with uvs and normals and 500,000 faces over it, as a
// modelling tool writes them.
std::string obj_file() {
    // The header lines, the object name and the later usemtl and s lines give the decoder
    // statements to get past that carry no geometry.
    std::string text = "# exported\nmtllib pack.mtl\no part\n";
    constexpr int kSide = 501;  // 501 x 501 positions, 2 x 500 x 500 triangles
    for (int z = 0; z < kSide; ++z)
        for (int x = 0; x < kSide; ++x)
            text += "v " + std::to_string(x * 0.5) + " -" + std::to_string((x * z) % 97) + ".125 " +
                    std::to_string(z * 0.5) + "\n";
    // The 501 uvs and 501 normals are far fewer than the positions, so faces have to index the
    // three lists separately. The digits follow the point as they are: 5, 50 and 500 all read as
    // 0.5.
    for (int i = 0; i < kSide; ++i) text += "vt 0." + std::to_string(i) + " 0.5\nvn 0 -1 0\n";
    text += "usemtl wood\ns off\n";
    for (int z = 0; z + 1 < kSide; ++z) {
        for (int x = 0; x + 1 < kSide; ++x) {
            // OBJ indices count from 1, hence the + 1. For the last cell, x = z = 499, a is
            // 250,499 and b is 251,000, so b + 1 is 251,001 = 501 × 501, exactly the last
            // position.
            const int a = z * kSide + x + 1;
            const int b = a + kSide;
            // The uv and normal part is shared by all six corners of a cell. Both numbers run from
            // 1 to 500 and so stay within the 501 entries written above.
            const std::string t = "/" + std::to_string(x + 1) + "/" + std::to_string(z + 1);
            // The two triangles of a cell share the diagonal from a + 1 to b and are wound the
            // same way.
            text += "f " + std::to_string(a) + t + " " + std::to_string(b) + t + " " + std::to_string(a + 1) + t + "\n";
            text += "f " + std::to_string(a + 1) + t + " " + std::to_string(b) + t + " " + std::to_string(b + 1) + t +
                    "\n";
        }
    }
    return text;
}

// The text is built once, before the loop, so the cost of writing the numbers out does not enter
// the decode time.
void ObjDecode500kTriangles(benchmark::State& state) {
    const std::string text = obj_file();
    for (auto _ : state) {
        auto triangles = morvek_pc::visuals::obj::decode(text);
        // An error or any other triangle count is reported as a failure, so a decoder that stops
        // early cannot pass for a fast one. The ok check has to come first, as the size exists
        // only on success.
        if (!triangles.ok() || triangles->size() != 500'000) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(triangles);
    }
    // The total over all passes; the library divides it by the measured time to show bytes per
    // second.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.counters["file_mb"] = double(text.size()) / 1e6;
}
BENCHMARK(ObjDecode500kTriangles)->Unit(benchmark::kMillisecond);

// Both steps are timed together, as the region map is built from the listing that the first step
// returns.
void CatalogKitMission(benchmark::State& state) {
    const auto& assets = morvek_test::MissionKit::shared().assets;
    size_t regions = 0;
    for (auto _ : state) {
        const auto sources = morvek_pc::visuals::catalog::models(assets);
        const auto map = morvek_pc::visuals::catalog::model_regions(assets.vram, sources);
        regions = map.size();
        benchmark::DoNotOptimize(map);
    }
    state.counters["regions"] = double(regions);
}
BENCHMARK(CatalogKitMission)->Unit(benchmark::kMillisecond);

void PatchApply100kVertices(benchmark::State& state) {
    namespace model_patch = morvek_pc::visuals::model_patch;
    // The patch and the second material share this key and the first material has another, so the
    // patch has to tell the two apart.
    const std::string wood(32, 'a');
    const std::vector<morvek_pc::visuals::models::Material> materials{
        {std::string(32, 'b'), nullptr, {}, morvek_pc::visuals::catalog::Region{0, 0, 0, 0, 64, 64}},
        {wood, nullptr, {}, morvek_pc::visuals::catalog::Region{0, 0, 0, 0, 64, 64}}};
    // 100,002 is the first multiple of three above 100,000, which gives 33,334 whole triangles.
    std::vector<morvek_pc::render_mesh::Vertex> vertices(100'002);
    for (size_t i = 0; i < vertices.size(); ++i) {
        // Dividing by 3 first gives all corners of a triangle the same material: vertices 0 to 2
        // get 1, vertices 3 to 5 get 2, vertices 6 to 8 get 1 again.
        vertices[i].material = uint32_t(1 + (i / 3) % 2);
        // Corner 0, 1 or 2 of a triangle lies at (0,0,0), (1,1,1) or (2,2,2), the very positions
        // the patch lists below.
        const float p = float(i % 3);
        vertices[i].position = {p, p, p};
    }
    // Half the triangles are of the patch's texture; each corner position
    // is one of the three it names, so every selected triangle is remapped.
    const std::array<model_patch::Corner, 3> corners{model_patch::Corner{{0, 0, 0}, {0, 0}, {1, 1, 1}},
                                                     model_patch::Corner{{1, 1, 1}, {1, 0}, {1, 1, 1}},
                                                     model_patch::Corner{{2, 2, 2}, {0, 1}, {1, 1, 1}}};
    // No translation: positions stay, so every pass matches alike.
    const model_patch::Patch patch{wood, corners, {}};
    for (auto _ : state) {
        patch.apply(vertices, materials);
        benchmark::DoNotOptimize(vertices.data());
    }
}
BENCHMARK(PatchApply100kVertices)->Unit(benchmark::kMicrosecond);

// Every graphics option the mesh build reads, off or on (refinement,
// smoothing at detail 2, heroes, the hook, water, snow, foliage, wind and
// motion); the pack switch stays off, as the kit has no pack.
morvek_pc::settings::Graphics mesh_graphics(bool on) {
    // Starts from a preset so that options not set below have the same value in the off and the on
    // run, and the difference between the two comes from the listed ones alone.
    auto g = morvek_pc::settings::presets::preset(0);
    g.asset_pack = false;
    g.smooth_models = on;
    g.model_detail = on ? 2 : 0;
    g.models.characters = on ? 2 : 0;
    g.models.heroes = on;
    g.models.grapple = on;
    g.models.foliage = on ? 4 : 0;
    g.models.variation = on;
    g.water.enabled = on;
    g.weather.baked_snow = on;
    g.effects.leaves = on;
    g.effects.scatter = on;
    g.motion.wind = on ? 20 : 0;
    g.motion.hair = g.motion.cloth = g.motion.equipment = on;
    return g;
}

// The argument picks the options: 0 for off, 1 for on. Listing and regions are prepared before the
// loop, so their cost, which CatalogKitMission measures, is not counted again here.
void MeshesBuildKitMission(benchmark::State& state) {
    const bool on = state.range(0) != 0;
    const auto& assets = morvek_test::MissionKit::shared().assets;
    const auto sources = morvek_pc::visuals::catalog::models(assets);
    const auto regions = morvek_pc::visuals::catalog::model_regions(assets.vram, sources);
    const auto graphics = mesh_graphics(on);
    const morvek_pc::visuals::pack::Pack pack;
    size_t meshes = 0;
    size_t triangles = 0;
    for (auto _ : state) {
        auto built = morvek_pc::visuals::models::Meshes::build_regions(assets.vram, pack, graphics, sources, false,
                                                                        regions);
        if (!built.ok()) state.SkipWithError("build failed");
        meshes = built->meshes.size();
        // Back to zero in each pass, so the counter gives the triangles of one build and not a sum
        // that grows with the number of passes.
        triangles = 0;
        for (const auto& [id, mesh] : built->meshes) triangles += mesh.triangles.size();
        benchmark::DoNotOptimize(built);
    }
    state.counters["meshes"] = double(meshes);
    state.counters["triangles"] = double(triangles);
    if (on) {
        // Memory is measured on one further build after the timed loop, in a child, so that the
        // builds already done do not blur the figure. The lambda hands back the error text if that
        // build fails.
        const auto peak = morvek_test::peak_in_child(
            [&] {
                auto built = morvek_pc::visuals::models::Meshes::build_regions(assets.vram, pack, graphics, sources,
                                                                                false, regions);
                return std::string(built.ok() ? "" : built.error());
            },
            uint64_t(2) << 30);
        state.counters["peak_mb"] = double(peak.growth) / 1e6;
    }
}
BENCHMARK(MeshesBuildKitMission)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

namespace mesh_frame {

namespace models = morvek_pc::visuals::models;
using morvek_core::math::Matrix;

// A 15-part rig in a chain, each part 20 units below its parent.
std::vector<morvek_assets::model::Part> rig() {
    std::vector<morvek_assets::model::Part> parts(15);
    for (size_t i = 0; i < parts.size(); ++i) {
        // Part 0 gets parent -1 and is the root; each later part hangs from the one before it.
        parts[i].parent = int16_t(i) - 1;
        parts[i].number = int16_t(i);
        parts[i].offset = {0, 20, 3};
        // Each part needs its own geometry list, since models::identity of that list is the key
        // under which its mesh is stored and found.
        parts[i].geometry.resize(1);
    }
    return parts;
}

// The seed moves the whole rig in x and z. With seed 5, part 3 lands at (26, -60, 1005); with seed
// 9 it lands at (30, -60, 1009).
std::vector<Matrix> rig_matrices(int32_t seed) {
    std::vector<Matrix> out(15);
    for (size_t i = 0; i < out.size(); ++i) {
        out[i].rotation = {{{4000, 300, -200}, {-300, 4000, 100}, {200, -100, 4050}}};
        out[i].translation = {seed + int32_t(i) * 7, -int32_t(i) * 20, 1000 + seed};
    }
    return out;
}

// One actor's meshes: a 100-vertex, 120-triangle mesh per part.
models::Meshes actor_meshes(const std::vector<morvek_assets::model::Part>& parts, bool skinned) {
    // Keys come from the geometry lists of the parts passed in, so a caller has to look meshes up
    // through that same vector and not through a second rig().
    models::Meshes meshes;
    const auto source = part();
    for (const auto& p : parts) {
        models::Mesh mesh;
        for (size_t k = 0; k < 100; ++k) mesh.vertices.push_back(source[k]);
        // The three corners always differ: triangle 0 is 0, 1, 2 and triangle 99 is 99, 94, 89.
        // From 100 on the pattern starts over, so the last 20 triangles repeat the first 20.
        for (uint32_t t = 0; t < 120; ++t) mesh.triangles.push_back({t % 100, (t * 7 + 1) % 100, (t * 13 + 2) % 100});
        if (skinned) mesh.skin = influences(100);
        meshes.meshes[models::identity(p.geometry)] = std::move(mesh);
    }
    // Runs after the loop, when every mesh is in the map with its influences.
    if (skinned) meshes.skin(parts);
    return meshes;
}

// A pass handles 30 × 15 × 100 = 45,000 source vertices. All actors use the same matrices, as only
// the amount of work matters here, not where they stand.
void AppendIndexed30Actors(benchmark::State& state) {
    const auto parts = rig();
    const auto meshes = actor_meshes(parts, false);
    const auto matrices = rig_matrices(5);
    morvek_pc::render_mesh::Indexed out;
    for (auto _ : state) {
        // One output object serves all passes; clearing it keeps a pass from adding to the
        // geometry of the one before.
        out.clear();
        for (size_t actor = 0; actor < 30; ++actor)
            for (size_t i = 0; i < parts.size(); ++i)
                meshes.append_indexed(out, models::identity(parts[i].geometry), matrices[i], true, nullptr, {});
        benchmark::DoNotOptimize(out.vertices.data());
    }
    state.counters["vertices"] = double(out.vertices.size());
}
BENCHMARK(AppendIndexed30Actors)->Unit(benchmark::kMicrosecond);

void TransformPerVertex(benchmark::State& state) {
    const int kind = int(state.range(0));  // 0 rigid, 1 skinned, 2 plant
    const auto parts = rig();
    auto meshes = actor_meshes(parts, kind == 1);
    const auto id = models::identity(parts[3].geometry);
    // An entry in shapes, even a default one, is what turns this mesh into the plant case.
    if (kind == 2) meshes.shapes[id] = {};
    // The pose can be set only once actor_meshes has called skin. It is done outside the loop, so
    // the skinned case measures applying a pose and not setting one, which PoseSet15Parts covers.
    if (kind == 1) meshes.pose_skin(rig_matrices(5), std::nullopt);
    const auto& mesh = meshes.meshes.at(id);
    auto vertices = mesh.vertices;
    const auto matrix = rig_matrices(9)[3];
    for (auto _ : state) {
        // transform overwrites its vertices, so they go back to the source positions first;
        // otherwise each pass would move the result of the last. This copy is part of the measured
        // time, alike for all three kinds.
        vertices = mesh.vertices;
        meshes.transform(id, mesh, matrix, false, nullptr, vertices);
        benchmark::DoNotOptimize(vertices.data());
    }
    // Counts 100 vertices a pass, so the rate shown is per vertex.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(vertices.size()));
    state.SetLabel(kind == 0 ? "rigid" : kind == 1 ? "skinned" : "plant");
}
BENCHMARK(TransformPerVertex)->Arg(0)->Arg(1)->Arg(2);

// The rig is taken in once by create; the loop measures only the repeated set, as it happens with
// each new set of matrices.
void PoseSet15Parts(benchmark::State& state) {
    auto pose = morvek_pc::visuals::appearance::skin::Pose::create(rig());
    const auto matrices = rig_matrices(5);
    for (auto _ : state) {
        pose.set(matrices);
        benchmark::DoNotOptimize(pose.buffer.data());
    }
}
BENCHMARK(PoseSet15Parts);

}  // namespace mesh_frame

namespace model_set {

namespace models = morvek_pc::visuals::models;

void ModelsBuildKitMission(benchmark::State& state) {
    const bool on = state.range(0) != 0;
    const auto& assets = morvek_test::MissionKit::shared(true).assets;
    const auto graphics = mesh_graphics(on);
    const morvek_pc::visuals::pack::Pack pack;
    for (auto _ : state) {
        // Gets the assets alone, without the ready-made listing and regions that
        // MeshesBuildKitMission passes to build_regions.
        auto built = models::Models::build(assets, pack, graphics);
        if (!built.ok()) state.SkipWithError("build failed");
        benchmark::DoNotOptimize(built);
    }
    // Unlike the region meshes above, the peak is taken for both arguments, again on a build of
    // its own after the timed loop.
    const auto peak = morvek_test::peak_in_child(
        [&] {
            auto built = models::Models::build(assets, pack, graphics);
            return std::string(built.ok() ? "" : built.error());
        },
        uint64_t(2) << 30);
    state.counters["peak_mb"] = double(peak.growth) / 1e6;
}
BENCHMARK(ModelsBuildKitMission)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A set with 450 parts among its maps, and the poses of 30 parts.
models::Models lookup_set(std::vector<std::vector<morvek_assets::model::Geometry>>& lists) {
    models::Models set;
    // The caller owns the lists because it computes the same identities again at lookup. They are
    // sized once, before any key is taken, and must not be rebuilt afterwards.
    lists.assign(450, std::vector<morvek_assets::model::Geometry>(1));
    for (size_t i = 0; i < lists.size(); ++i) {
        // Deals the parts out in turn, 150 to each of the three sets, so a lookup cannot always
        // succeed in the first one.
        auto& target = i % 3 == 0 ? set.actors : i % 3 == 1 ? set.stage : set.metal_weapons;
        target.meshes[models::identity(lists[i])] = {};
        target.bound_rules[models::identity(lists[i])] = {};
    }
    // Takes every fifteenth list, 0, 15 and so on to 435. These numbers are all divisible by 3, so
    // all 30 posed parts belong to set.actors.
    for (size_t i = 0; i < 30; ++i)
        set.poses[morvek_pc::visuals::interpolation::part::Actor{i, 0}] = {{}, models::identity(lists[i * 15])};
    set.use_metal_weapons = true;
    return set;
}

void ModelsSourceLookup(benchmark::State& state) {
    std::vector<std::vector<morvek_assets::model::Geometry>> lists;
    const auto set = lookup_set(lists);
    size_t i = 0;
    for (auto _ : state) {
        // Only the address is kept, so the lookup is measured without copying the meshes it finds.
        benchmark::DoNotOptimize(&set.source(models::identity(lists[i])));
        // 7 and 450 have no common factor, so all 450 lists are visited before one repeats: 441,
        // 448, then 5. Each step also moves on to the next of the three sets.
        i = (i + 7) % lists.size();
    }
}
BENCHMARK(ModelsSourceLookup);

void ModelsDeformationLookup(benchmark::State& state) {
    std::vector<std::vector<morvek_assets::model::Geometry>> lists;
    const auto set = lookup_set(lists);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(set.deformation(morvek_pc::visuals::interpolation::part::Actor{i, 0}, {}));
        // Stays within the 30 actors that lookup_set gave a pose, so each lookup asks for a key
        // that exists.
        i = (i + 1) % 30;
    }
}
BENCHMARK(ModelsDeformationLookup);

void MeshesVisit2000Vertices(benchmark::State& state) {
    models::Meshes meshes;
    models::Mesh mesh;
    const auto source = part();
    for (size_t k = 0; k < 2000; ++k) mesh.vertices.push_back(source[k % source.size()]);
    // The modulo closes the strip: the last triangle is 1999, 0, 1.
    for (uint32_t t = 0; t < 2000; ++t) mesh.triangles.push_back({t, (t + 1) % 2000, (t + 2) % 2000});
    meshes.meshes[1] = std::move(mesh);
    morvek_core::math::Matrix m;
    m.translation = {100, 200, 300};
    std::vector<morvek_pc::render_mesh::Vertex> out;
    // Room for 2,000 triangles of three corners, reserved up front so that growing the vector is
    // not timed.
    out.reserve(6000);
    for (auto _ : state) {
        out.clear();
        // The callback receives a triangle as three finished corners; storing them keeps the work
        // from being dropped as unused.
        meshes.visit(1, m, true, 0, nullptr, [&](const auto& a, const auto& b, const auto& c) {
            out.insert(out.end(), {a, b, c});
        });
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(MeshesVisit2000Vertices)->Unit(benchmark::kMicrosecond);

}  // namespace model_set

namespace contact_layer {

using morvek_pc::visuals::contact::Contact;
using morvek_pc::visuals::contact::Particle;
using morvek_pc::visuals::contact::ParticleKind;

// A floor of 100 × 100 quads (20,000 triangles) over 10,000 units square.
morvek_pc::visuals::surfaces::Surfaces floor_stage() {
    morvek_test::VertexBuilder b;
    for (int z = 0; z < 100; ++z)
        for (int x = 0; x < 100; ++x) {
            // The floor is centred on the origin at height 0: the first column runs from -5000 to
            // -4900, the last from 4900 to 5000. Other stages in these benchmarks place their
            // objects by these limits.
            const float x0 = float(x * 100 - 5000), z0 = float(z * 100 - 5000);
            b.quad({x0, 0, z0}, {x0 + 100, 0, z0}, {x0 + 100, 0, z0 + 100}, {x0, 0, z0 + 100});
        }
    return morvek_pc::visuals::surfaces::Surfaces::make(b.build());
}

morvek_pc::settings::Graphics all_effects() {
    morvek_pc::settings::Graphics g;
    g.effects.sparks = g.effects.splashes = g.effects.scatter = g.effects.leaves = true;
    g.weather.mode = morvek_pc::settings::weather::WeatherMode::Rain;
    return g;
}

// 2,048 particles of every kind in flight above the floor, 12 canopies.
Contact busy_layer() {
    Contact c;
    for (size_t i = 0; i < morvek_pc::visuals::contact::kParticles; ++i) {
        Particle p;
        p.kind = ParticleKind(i % 5);
        // Lays the particles out 64 to a row, x from -4800 to 4650 and, over 32 rows, z from -4800
        // to 4500, all above the floor. The casts to int come before the subtraction, which would
        // wrap around in size_t.
        const float x = float(int(i % 64) * 150 - 4800), z = float(int(i / 64) * 300 - 4800);
        // Up is negative y, so this is 20 to 419 units above the floor. Equal previous and origin
        // positions mean that no particle starts with a movement behind it.
        p.position = p.previous = p.origin = {x, -float(20 + i % 400), z};
        // Sideways speeds lie around zero, while y runs from 0 to 12, so no particle starts out
        // rising.
        p.velocity = {float(i % 7) - 3, float(i % 13), float(i % 5) - 2};
        p.colour = {1, 1, 1};
        p.size = 10;
        p.life = 60;
        c.particles.push_back(p);
    }
    for (int k = 0; k < 12; ++k)
        c.canopies.push_back({{float(k * 500 - 3000), -900, -200}, {float(k * 500 - 2700), -400, 200}, {1, 1, 1}, k % 2 == 0});
    return c;
}

void ContactAdvanceFullLayer(benchmark::State& state) {
    const auto stage = floor_stage();
    const auto g = all_effects();
    const Contact start = busy_layer();
    Contact c = start;
    for (auto _ : state) {
        state.PauseTiming();
        // Restored off the clock, so that each pass advances the same full layer and not one that
        // has already moved on.
        c = start;
        state.ResumeTiming();
        c.advance(stage, g, {0, -500, 0});
        benchmark::DoNotOptimize(c.particles.data());
    }
    state.counters["particles"] = double(start.particles.size());
}
BENCHMARK(ContactAdvanceFullLayer)->Unit(benchmark::kMicrosecond);

void ContactSparkDensity300(benchmark::State& state) {
    Contact c;
    // Reserved once; clear keeps the capacity, so the burst is timed without growing the vector.
    c.particles.reserve(morvek_pc::visuals::contact::kParticles);
    for (auto _ : state) {
        c.particles.clear();
        // Flashes are emptied along with the particles, so that nothing piles up from burst to
        // burst.
        c.flashes.clear();
        c.spark({0, -100, 0}, {0.6f, -0.8f, 0}, 300, {1, 0.64f, 0.2f});
        benchmark::DoNotOptimize(c.particles.data());
    }
}
BENCHMARK(ContactSparkDensity300)->Unit(benchmark::kMicrosecond);

// One main-game update of the layer: a full 200-slot effect table (40
// splashes, 40 clash sparks, 40 metal strikes, 40 hooks and 40 smokes, all
// new) and 40 actors walking over the 20,000-triangle floor.
void ContactTickFullTable(benchmark::State& state) {
    namespace fx = morvek_core::effects;
    const auto stage = floor_stage();
    const auto g = all_effects();
    morvek_core::game::Game game;
    for (size_t i = 0; i < fx::Effects::kLive; ++i) {
        // Spreads the slots over 20 columns and 10 rows, x from -4000 to 3600 and z from -4000 to
        // 3200, within the floor.
        const int32_t x = int32_t(i % 20) * 400 - 4000, z = int32_t(i / 20) * 800 - 4000;
        switch (i % 5) {
            case 0: game.effects.slots[i] = fx::splash::Splash{{x, 0, z}, 8192, 8192, 6, 0, 0}; break;
            case 1: game.effects.slots[i] = fx::blood::Bleed{{x, -300, z}, {}, {0xFF, 0x7F, 0x00}, 20, 0}; break;
            case 2: {
                fx::impact::Impact impact;
                impact.offset = {x, -300, z};
                impact.image = 1;
                impact.counter = 1;
                impact.duration = 9;
                game.effects.slots[i] = impact;
                break;
            }
            case 3: {
                fx::wire::FlyWire rope;
                rope.from = {x, -2000, z};
                // Ropes stand in columns 3, 8, 13 and 18, so the furthest one ends at 3200 + 1500
                // = 4700, still over the floor.
                rope.to = {x + 1500, 0, z};
                rope.landed = 1;
                rope.duration = 10;
                game.effects.slots[i] = rope;
                break;
            }
            default: game.effects.slots[i] = fx::smoke::Smoke{}; break;
        }
    }
    game.roster.slots.resize(40);
    for (size_t i = 0; i < 40; ++i) {
        morvek_core::actor::Actor a;
        a.health = 10;
        a.position = {int32_t(i % 8) * 1000 - 4000, 0, int32_t(i / 8) * 1000 - 4000};
        game.roster.slots[i] = std::move(a);
        // The live list holds slot indices, so each actor is entered under the slot it was just
        // put in.
        game.roster.live.push_back(i);
    }
    morvek_pc::visuals::weather::WeatherSample sample;
    sample.snow = 0.5f;
    Contact c;
    for (auto _ : state) {
        state.PauseTiming();
        // A new layer in each pass, so that no particles or remembered slots carry over. The first
        // tick, off the clock, records where the actors stand; the second, after their step, is
        // the one measured.
        c = Contact{};
        game.tick = 1;
        c.tick(game, stage, g, sample, {0, -500, 0});  // the actors' first samples
        c.splash_slots.clear();                        // every effect new again
        c.grapple_slots.clear();
        c.clash_slots.clear();
        ++game.tick;
        for (size_t i = 0; i < 40; ++i) game.roster.get_mut(i)->position.z += 520;  // every one a footfall
        state.ResumeTiming();
        c.tick(game, stage, g, sample, {0, -500, 0});
        benchmark::DoNotOptimize(c.particles.data());
        state.PauseTiming();
        // Takes the step back, so that every pass begins with the actors in the same place.
        for (size_t i = 0; i < 40; ++i) game.roster.get_mut(i)->position.z -= 520;
        // The clock has to be running when a pass ends, even though the next one stops it at once.
        state.ResumeTiming();
    }
    state.counters["particles"] = double(c.particles.size());
}
BENCHMARK(ContactTickFullTable)->Unit(benchmark::kMicrosecond);

}  // namespace contact_layer

namespace footprint_layer {

namespace fp = morvek_pc::visuals::footprints;
using morvek_pc::settings::weather::WeatherMode;

morvek_pc::settings::weather::Weather snowing() {
    morvek_pc::settings::weather::Weather w;
    w.mode = WeatherMode::Snow;
    w.footprints = true;
    w.amount = 100;
    return w;
}

// One update of 20 of the kit's heroes over the 20,000-triangle floor in
// falling snow. Arg 0: walking 40 units an update, so that each foot
// prints every tenth update (the average over a walk, the prints retiring
// within their budget); arg 1: every foot far enough from its last print
// to lay a new one (40 prints, the most an update of 20 lays).
void FootprintsTickTwentyWalkers(benchmark::State& state) {
    const bool all = state.range(0) == 1;
    const auto stage = contact_layer::floor_stage();
    const auto weather = snowing();
    // A Game of its own, since the roster and the tick are changed below while the kit is shared
    // with other benchmarks.
    morvek_core::game::Game game = morvek_test::MissionKit::shared(true);
    // Cloned before the slots grow, as push_back may move them and leave a reference to the
    // original hanging.
    const morvek_core::actor::Actor hero = game.roster.get(game.player)->clone();
    // Only the live list is emptied. The kit's actors keep their slots, but the 20 walkers are the
    // only live ones.
    game.roster.live.clear();
    for (size_t i = 0; i < 20; ++i) {
        morvek_core::actor::Actor a = hero.clone();
        // Each walker needs an id of its own, as the clones are otherwise the same hero.
        a.id = 9000 + i;
        a.position = {int32_t(i % 5) * 1600 - 3200, 0, int32_t(i / 5) * 1600 - 4000};
        // Read before the push_back below, when the size is still the index that the new slot will
        // get.
        game.roster.live.push_back(game.roster.slots.size());
        game.roster.slots.push_back(std::move(a));
    }
    fp::Footprints start;
    game.tick = 1;
    start.tick(game, nullptr, stage, weather, 0.5f);  // the feet cached, 40 prints laid
    // Forgets where the feet last printed, so that the next update lays a print for every foot.
    if (all) start.previous.clear();
    fp::Footprints f = start;
    size_t prints = 0, updates = 0;
    for (auto _ : state) {
        if (all) {
            state.PauseTiming();
            // With argument 1 each pass starts from the prepared state. With argument 0 the prints
            // carry on from pass to pass, as they would on a real walk.
            f = start;
            game.tick = 1;
            state.ResumeTiming();
        } else if (updates % 150 == 149) {
            state.PauseTiming();  // back to the start of the 6,000-unit walk
            // Updates 0 to 148 each add 40 units, 5,960 in all; update 149 takes exactly that
            // away, and the cycle of 150 begins again.
            for (const size_t index : game.roster.live) game.roster.get_mut(index)->position.z -= 40 * 149;
            state.ResumeTiming();
        } else {
            for (const size_t index : game.roster.live) game.roster.get_mut(index)->position.z += 40;
        }
        // The tick goes forward on every path, also when the walkers are set back to their start.
        ++game.tick;
        const size_t before = f.marks.size();
        f.tick(game, nullptr, stage, weather, 0.5f);
        benchmark::DoNotOptimize(f.marks.data());
        // The sizes are unsigned, so an update that ends with fewer marks than it began with adds
        // 0; a plain difference would wrap around to a huge number.
        prints += f.marks.size() > before ? f.marks.size() - before : 0;
        ++updates;
    }
    // Dividing by at least 1 keeps the counter a number even if no update was made.
    state.counters["prints_per_update"] = double(prints) / double(std::max<size_t>(updates, 1));
}
BENCHMARK(FootprintsTickTwentyWalkers)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// 512 prints of 126 vertices each, all in view: the 65,536-vertex limit
// nearly full.
void FootprintsGeometry512(benchmark::State& state) {
    const auto stage = contact_layer::floor_stage();
    const auto weather = snowing();
    fp::Footprints f;
    f.begun = 0;
    for (size_t i = 0; i < 512; ++i) {
        // 32 columns and 16 rows, x from -4000 to 3750 and z from -4000 to 3500, all on the floor.
        const float x = float(int(i % 32) * 250 - 4000), z = float(int(i / 32) * 500 - 4000);
        morvek_pc::visuals::surfaces::Stamp stamp;
        stamp.direction = {0, 0, 1};
        stamp.aspect = 0.48f;
        stamp.center = {x, 0, z};
        stamp.normal = {0, -1, 0};
        stamp.radius = 190;
        stamp.depth = 30;
        std::vector<morvek_pc::render_mesh::Vertex> vertices = stage.project(stamp);
        // Cuts a print to at most 42 triangles. 512 × 126 is 64,512, just below the limit; one
        // more triangle each would give 66,048 and exceed it.
        vertices.resize(std::min<size_t>(vertices.size(), 126));
        fp::Mark mark;
        mark.vertices = std::make_shared<const std::vector<morvek_pc::render_mesh::Vertex>>(std::move(vertices));
        mark.position = stamp.center;
        f.marks.push_back(std::move(mark));
    }
    size_t vertices = 0;
    for (const auto& m : f.marks) vertices += m.vertices->size();
    // The eye is 6,000 units above the floor, as up is negative y, and looks down at its centre
    // from 7,000 units away.
    const glm::mat4 camera = glm::perspectiveRH_ZO(glm::radians(60.0f), 16.0f / 9.0f, 10.0f, 100000.0f) *
                             glm::lookAtRH(glm::vec3(0, -6000, -7000), glm::vec3(0, 0, 0), glm::vec3(0, -1, 0));
    for (auto _ : state) {
        const auto g = f.geometry(weather, camera, 1.0f);
        benchmark::DoNotOptimize(g.vertices.data());
    }
    state.counters["vertices"] = double(vertices);
}
BENCHMARK(FootprintsGeometry512)->Unit(benchmark::kMicrosecond);

// The main game's flying rope fully flown across 30,000 units: 96 segments.
void RopeNinetySixSegments(benchmark::State& state) {
    morvek_core::game::Game game;
    morvek_core::effects::wire::FlyWire w;
    w.from = {0, 0, 0};
    w.to = {30000, 0, 0};
    w.middle = {15000, 0, 0};
    w.control = {15000, -500, 0};
    // 4096 stands for the whole flight, so the rope spans its full length, 312.5 units to a
    // segment.
    w.progress = 4096;
    w.duration = 10;
    game.effects.slots[0] = w;
    size_t vertices = 0;
    for (auto _ : state) {
        const auto g = morvek_pc::visuals::contact::rope::dravel::geometry(game);
        // Kept outside the loop, because the geometry itself is gone at the end of each pass.
        vertices = g.vertices.size();
        benchmark::DoNotOptimize(g.vertices.data());
    }
    // A segment takes 48 vertices, so 4,608 vertices show as 96. The counter thus confirms that
    // the rope really has the length the benchmark is named for.
    state.counters["segments"] = double(vertices / 48);
}
BENCHMARK(RopeNinetySixSegments)->Unit(benchmark::kMicrosecond);

}  // namespace footprint_layer

}  // namespace
