// The stage-surface tree over a stage of 20,000 triangles: building it (paid
// once as a stage loads; under 20 ms so the first frame does not hitch),
// the per-query cost of the casts, blocked segments and shelter tests that
// every rain, contact, foot and blood query of an update makes (none may
// allocate), and laying a wet mark and a footprint onto it.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "bench/allocations.h"
#include "pc/visuals/surfaces/surfaces.h"
#include "tests/support/vertex_builder.h"

namespace {

using morvek_pc::render_mesh::Vertex;
using morvek_pc::visuals::surfaces::Stamp;
using morvek_pc::visuals::surfaces::Surfaces;
using Point = Surfaces::Point;

constexpr int kColumns = 100, kRows = 90;  // 18,000 ground triangles
constexpr float kCell = 100;
constexpr int kBoxes = 166;                // 1,992 more in crates and walls

// A stateless integer hash, so each run builds the same stage and asks the same queries. Its
// xor-shifts and odd multipliers are reversible, so different inputs never collide; zero maps to
// zero.
uint32_t mix(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    return x ^ (x >> 16);
}
// Keeps the top 24 bits, which a float holds exactly, so the result starts at 0 and never reaches
// 1. With all 32 bits the conversion could round up to 1.
float unit(uint32_t x) { return float(mix(x) >> 8) / float(1u << 24); }

// Heights lie between -60 and 0, and negative y is up. A height depends on its grid corner alone,
// so neighbouring cells agree on the corners they share and the ground has no cracks. Rows stay
// far below 7,919, so each corner has its own key.
float ground(int column, int row) { return -60.0f * unit(uint32_t(column * 7919 + row)); }

// Rolling ground on a grid and boxes standing on it.
std::vector<Vertex> stage_mesh() {
    morvek_test::VertexBuilder b;
    b.flags(morvek_pc::render_mesh::SCENERY);
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c) {
            const float x = float(c) * kCell, z = float(r) * kCell;
            b.quad({x, ground(c, r), z}, {x + kCell, ground(c + 1, r), z}, {x + kCell, ground(c + 1, r + 1), z + kCell},
                   {x, ground(c, r + 1), z + kCell});
        }
    for (int i = 0; i < kBoxes; ++i) {
        const float x = unit(3 * i) * kColumns * kCell, z = unit(3 * i + 1) * kRows * kCell;
        const float w = 100 + 400 * unit(3 * i + 2), h = 100 + 900 * unit(7 * i);
        // Boxes reach down to y = 0, at or below the rolling ground, so no gap opens under them;
        // at least 100 tall, they rise clear of its 60. Near the far edges a box may extend past
        // the ground.
        const Point lo{x, -h, z}, hi{x + w, 0, z + w * 0.5f};
        b.quad({lo[0], lo[1], lo[2]}, {hi[0], lo[1], lo[2]}, {hi[0], lo[1], hi[2]}, {lo[0], lo[1], hi[2]});  // top
        b.quad({lo[0], hi[1], lo[2]}, {lo[0], lo[1], lo[2]}, {lo[0], lo[1], hi[2]}, {lo[0], hi[1], hi[2]});
        b.quad({hi[0], hi[1], lo[2]}, {hi[0], lo[1], lo[2]}, {hi[0], lo[1], hi[2]}, {hi[0], hi[1], hi[2]});
        b.quad({lo[0], hi[1], lo[2]}, {hi[0], hi[1], lo[2]}, {hi[0], lo[1], lo[2]}, {lo[0], lo[1], lo[2]});
        b.quad({lo[0], hi[1], hi[2]}, {hi[0], hi[1], hi[2]}, {hi[0], lo[1], hi[2]}, {lo[0], lo[1], hi[2]});
        b.quad({lo[0], hi[1], lo[2]}, {hi[0], hi[1], lo[2]}, {hi[0], hi[1], hi[2]}, {lo[0], hi[1], hi[2]});  // bottom
    }
    return b.build();
}

const std::vector<Vertex>& shared_mesh() {
    static const std::vector<Vertex> mesh = stage_mesh();
    return mesh;
}
// Built on first use, then reused by the query and stamp benchmarks, which fetch it before their
// loops so that the build stays out of their figures.
const Surfaces& shared_tree() {
    static const Surfaces tree = Surfaces::make(shared_mesh());
    return tree;
}

// A point over the stage, up to 1,500 above the ground.
Point over_stage(uint32_t i) {
    return {unit(11 * i) * kColumns * kCell, -1500 * unit(11 * i + 1), unit(11 * i + 2) * kRows * kCell};
}
// A segment of 1,000 units from there, mostly downward.
std::pair<Point, Point> segment(uint32_t i) {
    const Point from = over_stage(i);
    // y runs from 0.3 to 1.3, so every segment descends and the length divided by below is never
    // zero.
    Point d{unit(13 * i) - 0.5f, 0.3f + unit(13 * i + 1), unit(13 * i + 2) - 0.5f};
    const float scale = 1000 / std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    return {from, {from[0] + d[0] * scale, from[1] + d[1] * scale, from[2] + d[2] * scale}};
}

void BM_SurfacesBuild(benchmark::State& state) {
    const std::vector<Vertex>& mesh = shared_mesh();
    // The tree's destruction is timed too, as the temporary dies at the end of the statement.
    for (auto _ : state) benchmark::DoNotOptimize(Surfaces::make(mesh));
    state.counters["triangles"] = double(mesh.size() / 3);
}
BENCHMARK(BM_SurfacesBuild)->Unit(benchmark::kMillisecond);

template <class Query>
void per_query(benchmark::State& state, Query&& query) {
    const Surfaces& tree = shared_tree();
    uint32_t i = 0;
    uint64_t met = 0, queries = 0;
    // Read once the tree exists, so that its build does not count.
    const uint64_t before = morvek_bench::allocations.load();
    for (auto _ : state) {
        met += query(tree, i++ % 4096);
        ++queries;
    }
    // Taken before the counters are filled in, since adding those can allocate.
    const uint64_t allocated = morvek_bench::allocations.load() - before;
    state.counters["met"] = double(met) / double(queries ? queries : 1);
    state.counters["allocations_per_query"] = double(allocated) / double(queries ? queries : 1);
    if (allocated != 0) state.SkipWithError("a query allocates");
}

void BM_SurfacesCastExcluding(benchmark::State& state) {
    per_query(state, [](const Surfaces& tree, uint32_t i) {
        const auto [from, to] = segment(i);
        const auto hit = tree.cast_excluding(from, to, morvek_pc::render_mesh::WATER);
        benchmark::DoNotOptimize(hit);
        return hit.has_value();
    });
}
BENCHMARK(BM_SurfacesCastExcluding);

void BM_SurfacesBlocked(benchmark::State& state) {
    per_query(state, [](const Surfaces& tree, uint32_t i) {
        const auto [from, to] = segment(i);
        return tree.blocked(from, to);
    });
}
BENCHMARK(BM_SurfacesBlocked);

void BM_SurfacesExposed(benchmark::State& state) {
    per_query(state, [](const Surfaces& tree, uint32_t i) {
        return tree.exposed(over_stage(i), {0.1f, 1, 0.05f});
    });
}
BENCHMARK(BM_SurfacesExposed);

// A stamp on the ground under a point over the stage.
template <class Make>
void projection(benchmark::State& state, Make&& make) {
    const Surfaces& tree = shared_tree();
    std::vector<Stamp> stamps;
    // Misses are passed over until 256 stamps exist, so `i` can run past 256. The cast goes
    // straight down to y = 1000, well under the ground and the box bottoms.
    for (uint32_t i = 0; stamps.size() < 256; ++i) {
        const Point p = over_stage(i);
        if (const auto hit = tree.cast(p, {p[0], 1000, p[2]})) stamps.push_back(make(*hit, i));
    }
    size_t i = 0, vertices = 0, stamped = 0;
    for (auto _ : state) {
        const auto decal = tree.project(stamps[i++ % stamps.size()]);
        vertices += decal.size();
        ++stamped;
        benchmark::DoNotOptimize(decal.data());
    }
    state.counters["vertices"] = double(vertices) / double(stamped ? stamped : 1);
}

void BM_SurfacesProjectRound90(benchmark::State& state) {
    projection(state, [](const Surfaces::Hit& hit, uint32_t i) {
        return Stamp{std::nullopt, 0, hit.point, hit.normal, 90, 30, i};
    });
}
BENCHMARK(BM_SurfacesProjectRound90);

void BM_SurfacesProjectDirectional190(benchmark::State& state) {
    projection(state, [](const Surfaces::Hit& hit, uint32_t) {
        // Each stamp has the same direction and last value, so only the point and normal under it
        // vary the work.
        return Stamp{Point{0, 0, 1}, 0.48f, hit.point, hit.normal, 190, 30, 0};
    });
}
BENCHMARK(BM_SurfacesProjectDirectional190);

}  // namespace
