// Per-frame effect geometry work on the main thread: sorting a heavy combat
// frame's surfaces into batches, stripping the HUD, and asking the effect
// style about every retail sprite of a frame.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/allocations.h"
#include "pc/render_effects/geometry.h"
#include "pc/render_effects/style.h"

namespace {

namespace fx = morvek_pc::render_effects;
namespace rm = morvek_pc::render_mesh;

// 2,000 six-vertex patches at scattered depths in three blends, one in
// twenty a ground stain.
std::vector<fx::Surface> combat_surfaces() {
    std::vector<fx::Surface> out(2000);
    uint32_t seed = 12345;
    for (size_t i = 0; i < out.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        out[i].vertices.resize(6);
        for (auto& v : out[i].vertices) v.flags = (i % 20 == 0) ? rm::STAIN | rm::ALPHA : rm::SOFT | rm::ALPHA;
        out[i].depth = float(seed >> 12) / 64.0f;
        out[i].blend = uint8_t(i % 3 == 0 ? 5 : 1);
    }
    return out;
}

void BM_SurfaceGeometryInto(benchmark::State& state) {
    const auto pristine = combat_surfaces();
    std::vector<rm::Vertex> buffer;
    uint64_t calls = 0, allocated_after_first = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto surfaces = pristine;
        state.ResumeTiming();
        const uint64_t before = morvek_bench::allocations.load();
        fx::Geometry g = fx::surface_geometry_into(std::move(surfaces), std::move(buffer));
        const uint64_t made = morvek_bench::allocations.load() - before;
        // The batch list is the result's own and grows once per frame.
        if (calls > 0) allocated_after_first += made > 1 ? made - 1 : 0;
        benchmark::DoNotOptimize(g.batches.data());
        buffer = std::move(g.vertices);
        state.PauseTiming();
        g = {};  // frees the batch list outside the timing
        state.ResumeTiming();
        ++calls;
    }
    if (allocated_after_first != 0) state.SkipWithError("surface_geometry_into allocated after its first call");
    state.counters["surfaces"] = double(pristine.size());
}
BENCHMARK(BM_SurfaceGeometryInto);

// 30,000 vertices in ordered batches of 300; with a match one triangle in
// ten carries UI.
fx::Geometry hud_geometry(bool match) {
    fx::Geometry g;
    g.vertices.resize(30000);
    for (size_t t = 0; t < 10000; ++t)
        if (match && t % 10 == 0) g.vertices[t * 3].flags = rm::UI;
    for (uint32_t b = 0; b < 100; ++b) g.batches.push_back({{b * 300, b * 300 + 300}, uint8_t(b % 6)});
    return g;
}

void BM_RemoveFlag(benchmark::State& state) {
    const bool match = state.range(0) != 0;
    const fx::Geometry pristine = hud_geometry(match);
    fx::Geometry g = pristine;
    for (auto _ : state) {
        state.PauseTiming();
        g.vertices = pristine.vertices;
        g.batches = pristine.batches;
        state.ResumeTiming();
        g.hide_ui();
        benchmark::DoNotOptimize(g.vertices.data());
    }
    state.counters["vertices_after"] = double(g.vertices.size());
}
BENCHMARK(BM_RemoveFlag)->Arg(0)->Arg(1);

void BM_StyleReplaces(benchmark::State& state) {
    namespace cfx = morvek_core::effects;
    // A frame's 600 drawings of every kind in a few colours.
    std::vector<std::pair<cfx::Graphic, cfx::Colour>> drawings;
    const cfx::Colour colours[] = {{255, 10, 10}, {255, 255, 120}, {0, 127, 255}, {128, 128, 128}};
    for (uint32_t i = 0; i < 600; ++i) {
        cfx::Graphic g;
        switch (i % 6) {
            case 0: g = cfx::Plain{uint8_t(i), 1}; break;
            case 1: g = cfx::Particle{}; break;
            case 2: g = cfx::BloodImage{uint8_t(i), (i & 1) != 0, uint8_t(i & 2), (i & 4) != 0}; break;
            case 3: g = cfx::ImpactImage{uint8_t(i % 3)}; break;
            case 4: g = cfx::GunParticle{}; break;
            default: g = cfx::SmokeImage{uint8_t(i)}; break;
        }
        drawings.push_back({g, colours[i % 4]});
    }
    fx::style::Style style;
    style.sparks = true;
    style.blood.retain_original = true;
    for (auto _ : state) {
        uint32_t replaced = 0;
        for (const auto& [g, c] : drawings) replaced += style.replaces(g, c) ? 1 : 0;
        benchmark::DoNotOptimize(replaced);
    }
    state.counters["drawings"] = double(drawings.size());
}
BENCHMARK(BM_StyleReplaces);

}  // namespace
