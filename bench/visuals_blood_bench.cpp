// The cosmetic blood's store and patches. A bloody fight stores a few marks
// per update and the view tests every attached patch each frame, so: a
// retain of a small ground mark with the store at its 8,192 limit (insert
// plus the steady-state trim; under 5 µs: 4.2–4.7 µs at load about 20, 6.6
// before a new page reserved its array), a kind filter over a full store
// (a settings change) and 1,000 patch visibility tests (under 0.2 ms). Each
// update also places the parts blood follows (60 parts over 40 actors) and
// builds the receivers of a busy stage (20 moving objects, 10 doors): each
// under 1 ms. The update's drops (128 over a 20,000-triangle stage), runoff
// (32 trails down a slope) and pools (8 growing) under 1 ms together;
// drawing 128 drops under 0.2 ms a frame. The bleeding steps of an update
// (64 wounds, 8 flowing gushes, 128 weapon coats) under 1 ms together, and
// drawing 16 coats of 2,000 vertices under 1 ms a frame. Measured (Release,
// one core, load about 20): 8.5 µs, 1.4 µs and 104 µs; the drawing 0.86–0.87
// ms at load about 33 (1.06 ms when each vertex was pushed).
// Each displayed frame draws the animated blood (200 attached marks of 300
// vertices over 30 parts, 16 coats, 128 drops and 100 kept billboards at
// 1280 × 720) within its share of the 33 ms frame, and each update bleeds
// eight severed sources.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat4x4.hpp>

#include "core/game/game.h"
#include "pc/render_mesh/culling.h"
#include "pc/visuals/appearance/visit.h"
#include "pc/visuals/blood/blood.h"
#include "pc/visuals/blood/body.h"
#include "pc/visuals/death/death.h"
#include "pc/visuals/surfaces/surfaces.h"
#include "pc/visuals/models/models.h"
#include "tests/support/blood_pages.h"
#include "tests/support/mission_kit.h"
#include "tests/support/vertex_builder.h"

namespace {

namespace storage = morvek_pc::visuals::blood::storage;
using morvek_test::MarkBuilder;

constexpr size_t kLimit = 8'192;

// A splat-sized ground mark: 24 triangles over one receiver.
storage::Mark small_mark(float tag) {
    static const auto floor = morvek_test::floor_source({0, 0, 0}, 100);
    return MarkBuilder().patch(72, tag).range(floor, 0, 72).build();
}

// 10,000 marks retained in a row, the first 8,192 filling the store and the
// rest each evicting the oldest.
void BM_BloodRetainAtTheLimit(benchmark::State& state) {
    std::vector<storage::Mark> marks;
    for (int i = 0; i < 10'000; ++i) marks.push_back(small_mark(float(i)));
    for (auto _ : state) {
        state.PauseTiming();
        auto blood = std::make_unique<morvek_pc::visuals::blood::Blood>();
        std::vector<storage::Mark> fresh = marks;
        state.ResumeTiming();
        for (auto& m : fresh) blood->retain(std::move(m), kLimit);
        benchmark::DoNotOptimize(blood->marks.count);
        // Freeing the store and the spent marks is not a retain's cost.
        state.PauseTiming();
        blood.reset();
        fresh.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 10'000);
}
BENCHMARK(BM_BloodRetainAtTheLimit)->Unit(benchmark::kMillisecond);

// A full store whose every page holds one death pool among ground marks:
// each page is rebuilt.
void BM_BloodRetainKindOverAFullStore(benchmark::State& state) {
    storage::Marks full;
    for (size_t i = 0; i < kLimit; ++i) {
        const storage::Kind kind =
            i % 64 == 0 ? storage::Kind(storage::kind::Death{false}) : storage::Kind(storage::kind::Ground{});
        storage::Mark m = small_mark(float(i));
        m.kind = kind;
        full.insert(std::move(m), kLimit);
    }
    for (auto _ : state) {
        state.PauseTiming();
        storage::Marks m = full;
        state.ResumeTiming();
        m.retain_kind([](const storage::Kind& k) { return !std::holds_alternative<storage::kind::Death>(k); });
        benchmark::DoNotOptimize(m.count);
    }
}
BENCHMARK(BM_BloodRetainKindOverAFullStore)->Unit(benchmark::kMillisecond);

// 1,000 attached patches of 72 vertices around a camera, half in view.
void BM_BloodPatchVisible1000(benchmark::State& state) {
    std::vector<morvek_pc::visuals::blood::Patch> patches;
    for (int i = 0; i < 1000; ++i) patches.push_back(small_mark(float(i * 10 - 5000)).patches[0]);
    const glm::mat4 projection = glm::perspective(1.0f, 16.0f / 9.0f, 10.0f, 20000.0f);
    const glm::mat4 view = glm::lookAt(glm::vec3(0, -500, -2000), glm::vec3(0, 0, 0), glm::vec3(0, -1, 0));
    const auto frustum = morvek_pc::renderer::culling::Frustum::create(projection * view);
    const glm::mat3 rotation(1.0f);
    for (auto& p : patches) (void)p.bounds();
    for (auto _ : state) {
        int seen = 0;
        for (const auto& p : patches) seen += p.visible(frustum, rotation, glm::vec3(0, 0, 100), nullptr, 0.3f);
        benchmark::DoNotOptimize(seen);
    }
}
BENCHMARK(BM_BloodPatchVisible1000)->Unit(benchmark::kMicrosecond);

// The posed kit game grown to 40 drawn actors of five parts each, 20
// moving placed objects and 10 doors of two leaves.
morvek_core::game::Game busy_stage() {
    morvek_core::game::Game g = morvek_test::posed_game();
    const morvek_core::actor::Actor model = g.roster.get(g.roster.live[1])->clone();
    while (g.roster.live.size() < 40) {
        morvek_core::actor::Actor a = model.clone();
        a.id = g.roster.slots.size();
        for (auto& node : a.models) {
            g.scene.models.push_back(morvek_core::scene::Model{});
            node = g.scene.models.size() - 1;
        }
        g.roster.slots.push_back(std::move(a));
        g.roster.live.push_back(g.roster.slots.size() - 1);
        g.visible_actors.push_back(g.roster.slots.size() - 1);
    }
    auto& assets = g.assets;
    const auto placed = assets.placements[1];
    assets.placements.edit().clear();
    assets.trial_setup->marked.clear();
    for (int32_t i = 0; i < 20; ++i) {
        auto p = placed;
        p.position = {1000 * i, -10, 500};
        p.facing = 100 * i;
        assets.placements.edit().push_back(p);
        assets.trial_setup->marked.push_back(uint64_t(i));
    }
    const auto door = g.misc.objects[0];
    g.misc.objects.clear();
    for (int32_t i = 0; i < 10; ++i) {
        auto d = door;
        d.position = {2000 * i, -100, -3000};
        d.angle = int16_t(100 * i);
        g.misc.objects.push_back(d);
    }
    return g;
}

void BM_BloodTransforms60PartsOf40Actors(benchmark::State& state) {
    const morvek_core::game::Game g = busy_stage();
    std::vector<morvek_pc::visuals::interpolation::Part> drawn;
    morvek_pc::visuals::appearance::visit_parts(g, false, nullptr, nullptr,
                                                [&](const auto& key, auto, const auto&) { drawn.push_back(key); });
    std::set<morvek_pc::visuals::interpolation::Part> wanted;
    for (size_t i = 0; i < drawn.size() && wanted.size() < 60; i += 3)
        wanted.insert(morvek_pc::visuals::blood::body::normalised(drawn[i]));
    if (wanted.size() < 60) state.SkipWithError("fewer than 60 parts drawn");
    for (auto _ : state) {
        auto out = morvek_pc::visuals::blood::body::transforms(g, nullptr, nullptr, false, wanted);
        if (!out || out->size() != wanted.size()) state.SkipWithError("parts missing");
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_BloodTransforms60PartsOf40Actors)->Unit(benchmark::kMicrosecond);

void BM_BloodReceivers20ObjectsAnd10Doors(benchmark::State& state) {
    const morvek_core::game::Game g = busy_stage();
    const morvek_pc::visuals::surfaces::Surfaces stage;
    for (auto _ : state) {
        auto out = morvek_pc::visuals::blood::Receivers::build(g, nullptr, stage);
        if (!out || out->list.size() != 40) state.SkipWithError("receivers missing");
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_BloodReceivers20ObjectsAnd10Doors)->Unit(benchmark::kMicrosecond);

namespace blood = morvek_pc::visuals::blood;
using blood::Point;
using morvek_pc::visuals::surfaces::Surfaces;

// A 100 × 100 grid of 40-unit quads at Y 0 around the origin (20,000
// triangles), with a 45° slope along its +x edge.
Surfaces grid_stage() {
    morvek_test::VertexBuilder b;
    for (int i = 0; i < 100; ++i)
        for (int j = 0; j < 100; ++j) {
            const float x = float(i * 40 - 2000), z = float(j * 40 - 2000);
            if (i == 99)
                b.quad({x, 0, z}, {x + 40, 40, z}, {x + 40, 40, z + 40}, {x, 0, z + 40});
            else
                b.quad({x, 0, z}, {x + 40, 0, z}, {x + 40, 0, z + 40}, {x, 0, z + 40});
        }
    return Surfaces::make(b.build());
}

blood::Blood modern_blood() {
    blood::Blood b;
    morvek_pc::settings::blood::Blood g;
    g.ground = g.death = g.drips = g.gush_style = morvek_pc::settings::blood::Style::Modern;
    g.runoff = true;
    b.settings = g;
    return b;
}

// 128 drops over the grid at heights 40 to 1,300, so a few land each
// update, as in a fight.
std::vector<blood::Drop> flying_drops() {
    std::vector<blood::Drop> drops;
    for (int i = 0; i < 128; ++i) {
        const Point at{float((i * 131) % 3600 - 1800), -40.0f - float((i * 37) % 1260), float((i * 71) % 3600 - 1800)};
        drops.push_back({blood::DropOrigin(i % 4), at, at, {float(i % 7) - 3.0f, float(i % 11), 2.0f}, 90});
    }
    return drops;
}

void BM_BloodAdvanceDrops128(benchmark::State& state) {
    const Surfaces stage = grid_stage();
    const blood::Receivers receivers{&stage, {}};
    const std::vector<blood::OriginalTexture> sprites(3);
    blood::Blood b = modern_blood();
    const std::vector<blood::Drop> drops = flying_drops();
    uint64_t update = 0;
    for (auto _ : state) {
        b.drops = drops;
        b.sound_requests.clear();
        b.advance_drops(update++, sprites, receivers);
        benchmark::DoNotOptimize(b.drops.size());
    }
}
BENCHMARK(BM_BloodAdvanceDrops128)->Unit(benchmark::kMicrosecond);

// A 45° slope of 40-unit quads, 400 across and 6,800 long, falling along +x:
// room for 32 trails kept 200 units apart.
Surfaces slope_stage() {
    morvek_test::VertexBuilder b;
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 170; ++j) {
            const float x = float(i * 40), y = float(i * 40), z = float(j * 40 - 3400);
            b.quad({x, y, z}, {x + 40, y + 40, z}, {x + 40, y + 40, z + 40}, {x, y, z + 40});
        }
    return Surfaces::make(b.build());
}

void BM_BloodAdvanceRunoff32(benchmark::State& state) {
    const Surfaces stage = slope_stage();
    const blood::Receivers receivers{&stage, {}};
    const std::vector<blood::OriginalTexture> sprites(3);
    blood::Blood b = modern_blood();
    for (int i = 0; i < 32; ++i) {
        const float z = float(i * 210 - 3300);
        const auto hit = stage.cast({100, -1000, z}, {100, 1000, z});
        if (!hit) state.SkipWithError("no slope");
        if (hit) b.start_runoff(receivers, std::nullopt, *hit, 80);
    }
    if (b.runoff.size() != 32) state.SkipWithError("fewer than 32 trails");
    const auto trails = b.runoff;
    for (auto _ : state) {
        b.runoff = trails;
        b.advance_runoff(sprites, receivers, 8192);
        if (b.runoff.size() != 32) state.SkipWithError("a trail ended");
        benchmark::DoNotOptimize(b.runoff.size());
    }
}
BENCHMARK(BM_BloodAdvanceRunoff32)->Unit(benchmark::kMicrosecond);

// The eight bodies' pools at age 40, laid once.
blood::Blood growing_pools(const morvek_core::game::Game& g, const blood::Receivers& receivers,
                           benchmark::State& state) {
    blood::Blood b = modern_blood();
    b.start_pools(g, nullptr);
    if (b.pools.size() != 8) state.SkipWithError("fewer than 8 pools");
    for (auto& [body, pool] : b.pools) pool.age = 40;
    b.update_pools(g, nullptr, receivers, 1.0f, 8192);
    for (const auto& [body, pool] : b.pools)
        if (pool.patches.empty() || pool.patches[0].vertices.empty()) state.SkipWithError("a pool off the stage");
    return b;
}

// Eight dead guards at rest on the grid, 400 units apart.
morvek_core::game::Game eight_corpses() {
    morvek_core::game::Game g = morvek_test::posed_game();
    const morvek_core::actor::Actor model = g.roster.get(g.roster.live[1])->clone();
    g.roster.live.clear();
    for (size_t i = 0; i < 8; ++i) {
        morvek_core::actor::Actor a = model.clone();
        a.id = g.roster.slots.size();
        a.root_model = 1000 + i;
        a.health = 0;
        a.status = morvek_core::actor::state::State::Dead;
        a.motion.loops = -1;
        a.velocity = {0, 0, 0};
        a.motion.action = 0x1107;
        a.map.attributes = 0;
        a.position = {int32_t(i * 400) - 1600, 0, 300};
        g.roster.slots.push_back(std::move(a));
        g.roster.live.push_back(g.roster.slots.size() - 1);
    }
    return g;
}

// One update_pools a measured iteration, each from `pools` (copied
// untimed).
void update_from(benchmark::State& state, const morvek_core::game::Game& g, const blood::Receivers& receivers,
                 blood::Blood& b, const std::map<uint64_t, blood::Pool>& pools) {
    for (auto _ : state) {
        state.PauseTiming();
        b.pools = pools;
        state.ResumeTiming();
        b.update_pools(g, nullptr, receivers, 1.0f, 8192);
        benchmark::DoNotOptimize(b.pools.size());
    }
}

// Each pool laid afresh, as on its first showing.
void BM_BloodUpdatePools8Growing(benchmark::State& state) {
    const morvek_core::game::Game g = eight_corpses();
    const Surfaces stage = grid_stage();
    const blood::Receivers receivers{&stage, {}};
    blood::Blood b = growing_pools(g, receivers, state);
    std::map<uint64_t, blood::Pool> pools = b.pools;
    for (auto& [body, pool] : pools) {
        pool.age = 40;
        pool.patches.clear();
    }
    update_from(state, g, receivers, b, pools);
}
BENCHMARK(BM_BloodUpdatePools8Growing)->Unit(benchmark::kMicrosecond);

// Each pool laid again over its last update's splat, as it grows from one
// update to the next.
void BM_BloodUpdatePools8Regrowing(benchmark::State& state) {
    const morvek_core::game::Game g = eight_corpses();
    const Surfaces stage = grid_stage();
    const blood::Receivers receivers{&stage, {}};
    blood::Blood b = growing_pools(g, receivers, state);
    const std::map<uint64_t, blood::Pool> pools = b.pools;
    update_from(state, g, receivers, b, pools);
}
BENCHMARK(BM_BloodUpdatePools8Regrowing)->Unit(benchmark::kMicrosecond);

void BM_BloodAppendDrops128(benchmark::State& state) {
    blood::Blood b = modern_blood();
    b.drops = flying_drops();
    const morvek_core::math::Matrix camera{{{{4096, 0, 0}, {0, 3849, -1401}, {0, 1401, 3849}}}, {0, 500, 3000}};
    const blood::OriginalTexture sprite{16, 16, 0x40, 0x50, 0, 0};
    std::vector<morvek_pc::render_mesh::Vertex> vertices;
    for (auto _ : state) {
        vertices.clear();
        b.append_drops(camera, 0.5f, sprite, vertices);
        benchmark::DoNotOptimize(vertices.data());
    }
    if (vertices.size() != 128 * 6) state.SkipWithError("drops missing");
}
BENCHMARK(BM_BloodAppendDrops128)->Unit(benchmark::kMicrosecond);

// ---- Wounds, gushes and weapon coats ----------------------------------------

namespace wounds_bench {

using morvek_core::math::Matrix;
using morvek_pc::visuals::interpolation::Part;
namespace part = morvek_pc::visuals::interpolation::part;

morvek_pc::settings::blood::Blood bleeding() {
    morvek_pc::settings::blood::Blood s;
    s.drips = morvek_pc::settings::blood::Style::Modern;
    s.seconds = 60;
    s.spurts = 200;
    s.amount = 200;
    s.death_gush = 200;
    s.gush_seconds = 15;
    s.weapon_flow = 100;
    return s;
}

// A part turned a little off the axes, so no matrix is trivial.
Matrix turned(int32_t i) {
    return Matrix{morvek_core::math::Rotation{{{4000, 500, 0}, {-500, 4000, 300}, {0, -300, 4050}}}, {i * 10, -500, i}};
}

// 64 wounds on 16 parts, each part drawn; the drop list emptied each time so
// every pulse has room.
void BM_BloodEmitWounds64(benchmark::State& state) {
    blood::Blood b;
    blood::Matrices transforms;
    for (int i = 0; i < 64; ++i) {
        const Part key = part::Actor{size_t(i / 16), size_t(i % 16), 900, false};
        transforms[key] = turned(i);
        b.wounds.push_back({key, {1, 2, 3}, {0, 0, -1}, uint16_t(i % 18)});
    }
    const auto s = bleeding();
    const auto wounds = b.wounds;
    uint64_t update = 0;
    for (auto _ : state) {
        b.wounds = wounds;
        b.drops.clear();
        b.emit_wounds(update, s, transforms);
        update = (update + 8) % 64;  // every call drips
        benchmark::DoNotOptimize(b.drops.size());
    }
}
BENCHMARK(BM_BloodEmitWounds64)->Unit(benchmark::kMicrosecond);

void BM_BloodEmitGushes8(benchmark::State& state) {
    blood::Blood b;
    blood::Matrices transforms;
    for (int i = 0; i < 8; ++i) {
        const Part key = part::Actor{size_t(i), 1, 900, false};
        transforms[key] = turned(i);
        b.gushes[uint64_t(i)] = blood::gush::Flowing{key, {0, -100, 0}, 0};
    }
    const auto s = bleeding();
    const auto gushes = b.gushes;
    for (auto _ : state) {
        b.gushes = gushes;
        b.drops.clear();
        b.emit_gushes(s, transforms);
        benchmark::DoNotOptimize(b.drops.size());
    }
}
BENCHMARK(BM_BloodEmitGushes8)->Unit(benchmark::kMicrosecond);

// A metal blade of `triangles` triangles along +x.
std::vector<morvek_pc::render_mesh::Vertex> blade(int triangles) {
    morvek_test::VertexBuilder b;
    b.flags(morvek_pc::render_mesh::WEAPON_METAL);
    for (int i = 0; i < triangles; ++i) {
        const float x = float(i * 4);
        b.triangle({x, 0, 0}, {x + 4, 0, 0}, {x, 30, float(i % 3)});
    }
    return b.build();
}

blood::weapons::Weapons coats(size_t count, int triangles, blood::Matrices& transforms,
                              blood::weapons::Present& present) {
    blood::weapons::Weapons w;
    const auto mesh = blade(triangles);
    const auto s = bleeding();
    for (size_t i = 0; i < count; ++i) {
        const Part key = part::Actor{i, 40, 9, false};
        transforms[key] = turned(int32_t(i));
        present[key] = i % 2 == 0;
        w.contact(key, transforms[key], i, s, [&] { return mesh; });
    }
    return w;
}

// 128 coats of 60 triangles, half of them swung 100 units a tick, on a
// tick where every coat drips or flings.
void BM_BloodWeaponsAdvance128(benchmark::State& state) {
    blood::Matrices transforms;
    blood::weapons::Present present;
    const blood::weapons::Weapons start = coats(128, 60, transforms, present);
    blood::Matrices moved = transforms;
    for (auto& [key, m] : moved) m.translation.x += 100;
    const auto s = bleeding();
    blood::weapons::Weapons w = start;
    std::vector<blood::Drop> drops;
    for (auto _ : state) {
        state.PauseTiming();
        w = start;
        drops.clear();
        state.ResumeTiming();
        w.advance(60, present, moved, drops, s);
        benchmark::DoNotOptimize(drops.size());
    }
    if (w.coatings.size() != 128) state.SkipWithError("coats missing");
}
BENCHMARK(BM_BloodWeaponsAdvance128)->Unit(benchmark::kMicrosecond);

// 16 coats of about 2,000 vertices (a blade of 666 triangles).
void BM_BloodWeaponsAppend16(benchmark::State& state) {
    blood::Matrices transforms;
    blood::weapons::Present present;
    const blood::weapons::Weapons w = coats(16, 666, transforms, present);
    const auto s = bleeding();
    std::vector<morvek_pc::render_mesh::Vertex> vertices;
    for (auto _ : state) {
        vertices.clear();
        w.append(vertices, transforms, s, 0.5f);
        benchmark::DoNotOptimize(vertices.data());
    }
    if (vertices.size() != 16 * 1998) state.SkipWithError("coat vertices missing");
}
BENCHMARK(BM_BloodWeaponsAppend16)->Unit(benchmark::kMicrosecond);

}  // namespace wounds_bench

// ---- The frame's animated blood and severed bleeding ------------------------

namespace animated_bench {

using morvek_core::math::Matrix;
using morvek_pc::visuals::interpolation::Part;
namespace part = morvek_pc::visuals::interpolation::part;
using wounds_bench::turned;

// A 1280 × 720 perspective view from z -3000 looking down +z at the origin.
glm::mat4 wide_view() {
    return glm::perspective(glm::radians(60.0f), 1280.0f / 720.0f, 10.0f, 100000.0f) *
           glm::lookAt(glm::vec3(0, 0, -3000), glm::vec3(0, 0, 0), glm::vec3(0, -1, 0));
}

// 200 wound marks of 300 vertices spread over `parts`.
void wound_marks(blood::Blood& b, const std::vector<Part>& parts) {
    for (int i = 0; i < 200; ++i)
        b.marks.insert(MarkBuilder(storage::kind::Model{}).patch(300, float(i % 40), parts[size_t(i) % parts.size()]).build(),
                       8192);
}

// The attached marks alone: 200 marks over 30 parts, each part placed.
void BM_BloodAppendAttached200Over30Parts(benchmark::State& state) {
    blood::Blood b;
    std::vector<Part> parts;
    std::map<Part, blood::Attached> lookup;
    for (size_t i = 0; i < 30; ++i) {
        parts.push_back(part::Actor{i / 15, i % 15, 900, false});
        lookup[parts.back()] = {nullptr, 0, turned(int32_t(i))};
    }
    wound_marks(b, parts);
    const glm::mat4 view = wide_view();
    std::vector<morvek_pc::render_mesh::Vertex> vertices;
    for (auto _ : state) {
        vertices.clear();
        b.append_attached(view, lookup, nullptr, vertices);
        benchmark::DoNotOptimize(vertices.data());
    }
    if (vertices.size() != 200 * 300) state.SkipWithError("attached vertices missing");
}
BENCHMARK(BM_BloodAppendAttached200Over30Parts)->Unit(benchmark::kMicrosecond);

// A whole frame on the posed kit game: 200 marks over its drawn body parts,
// 16 coats of 2,000 vertices, 128 drops and 100 kept billboards.
void BM_BloodAnimatedGeometry(benchmark::State& state) {
    morvek_core::game::Game game = morvek_test::posed_game();
    game.assets.images.edit().assign(62, {});
    for (auto& image : game.assets.images.edit()) image.width = image.height = 16;
    const morvek_pc::visuals::models::Models models;
    std::vector<Part> parts;
    morvek_pc::visuals::appearance::visit_parts(game, false, nullptr, nullptr,
                                                [&](const Part& key, morvek_pc::render_mesh::Geometries, const Matrix&) {
                                                    if (std::holds_alternative<part::Actor>(key))
                                                        parts.push_back(blood::body::normalised(key));
                                                });
    if (parts.empty()) {
        state.SkipWithError("no drawn parts");
        return;
    }
    blood::Blood b;
    wound_marks(b, parts);
    blood::Matrices transforms;
    blood::weapons::Present present;
    b.weapons = wounds_bench::coats(16, 666, transforms, present);
    for (int i = 0; i < 128; ++i) {
        const std::array<float, 3> p{float(i * 10), -200, 100};
        b.drops.push_back({blood::DropOrigin::Wound, p, p, {1, 5, 0}, 90});
    }
    for (int i = 0; i < 100; ++i) {
        morvek_core::effects::Billboard kept;
        kept.position = {i * 20 - 1000, 0, 500};
        kept.scale = {4096, 4096};
        kept.graphic = morvek_core::effects::BloodImage{uint8_t(i % 4)};
        kept.colour = {128, 128, 128};
        b.billboards.push_back(kept);
    }
    const blood::FrameView view{wide_view(), std::nullopt, 0.5f, 0.1f};
    std::vector<morvek_pc::render_mesh::Vertex> reused;
    size_t drawn = 0;
    for (auto _ : state) {
        auto g = b.animated_geometry(game, models, nullptr, view, std::move(reused));
        drawn = g.vertices.size();
        reused = std::move(g.vertices);
        benchmark::DoNotOptimize(reused.data());
    }
    state.counters["vertices"] = double(drawn);
    state.counters["parts"] = double(parts.size());
}
BENCHMARK(BM_BloodAnimatedGeometry)->Unit(benchmark::kMicrosecond);

// Eight loose cuts bleeding in an update where every piece drips and every
// stump spurts, the drops emptied each time.
void BM_BloodEmitSevered8(benchmark::State& state) {
    std::vector<blood::severed::Source> sources;
    blood::Matrices transforms;
    for (size_t i = 0; i < 8; ++i) {
        blood::severed::Source s;
        s.part = part::Actor{i, 10, 900, false};
        s.stump = part::Actor{i, 11, 900, false};
        s.joint = turned(int32_t(i));
        s.actor = 100 + i;
        transforms[s.part] = turned(int32_t(i));
        transforms[*s.stump] = turned(int32_t(i + 8));
        sources.push_back(s);
    }
    auto settings = wounds_bench::bleeding();
    settings.severed = 200;
    blood::Blood b;
    for (auto _ : state) {
        state.PauseTiming();
        b.drops.clear();
        b.severed.clear();
        state.ResumeTiming();
        b.emit_severed_sources(sources, transforms, settings);
        benchmark::DoNotOptimize(b.drops.size());
    }
    if (b.drops.empty()) state.SkipWithError("severed drops missing");
}
BENCHMARK(BM_BloodEmitSevered8)->Unit(benchmark::kMicrosecond);

}  // namespace animated_bench

// The cosmetic blood's update of the posed kit game, its 200 effect slots
// all holding blood in flight and the store full (8,192 marks): the common
// update, which follows each effect and finds nothing new, and one in which
// twelve of them land and stain the ground. Measured (Release, one core,
// load 27 to 37): 7 to 13 µs and 10 to 16 µs, far inside the 33 ms update.
namespace tick_bench {

namespace fx = morvek_core::effects;

struct Scene {
    morvek_core::game::Game game = morvek_test::posed_game();
    morvek_pc::visuals::models::Models models;
    morvek_test::ReceiverFloor floor;
    morvek_pc::visuals::surfaces::Surfaces surfaces = morvek_pc::visuals::surfaces::Surfaces::make(floor.vertices);
    morvek_pc::settings::blood::Blood settings;
    morvek_pc::visuals::blood::Blood blood;

    Scene() {
        settings.ground = morvek_pc::settings::blood::Style::Modern;
        for (size_t slot = 0; slot < 200; ++slot) flying(slot, 0, -100);
    }
    // After the first update, which starts afresh with an empty store.
    void fill() {
        for (int i = 0; i < 8192; ++i) blood.marks.insert(small_mark(float(i)), 8192);
    }
    void flying(size_t slot, uint8_t phase, int32_t y) {
        fx::blood::Blood b;
        b.position = {int32_t(slot % 20) * 8 - 80, y, int32_t(slot / 20) * 8 - 40};
        b.state = phase;
        b.timer = 10;
        b.scale = 4096;
        game.effects.slots.at(slot) = fx::Effect{b};
    }
    bool at(uint64_t update) {
        game.tick = update;
        return blood.tick(game, models, surfaces, settings, nullptr).ok();
    }
};

void BM_BloodTickCommonUpdate(benchmark::State& state) {
    Scene s;
    uint64_t update = 10;
    if (!s.at(update)) state.SkipWithError("blood tick failed");
    s.fill();
    for (auto _ : state) {
        if (!s.at(++update)) {
            state.SkipWithError("blood tick failed");
            break;
        }
        benchmark::DoNotOptimize(s.blood.marks.count);
    }
    if (s.blood.marks.count < 8192) state.SkipWithError("store not full");
}
BENCHMARK(BM_BloodTickCommonUpdate)->Unit(benchmark::kMicrosecond);

void BM_BloodTickTwelveStains(benchmark::State& state) {
    Scene s;
    if (!s.at(10) || !s.at(11)) state.SkipWithError("blood tick failed");
    s.fill();
    // Twelve land (phase 0 to 1, through the floor at y 0) in the next update.
    const morvek_pc::visuals::blood::Blood before = s.blood;
    for (size_t slot = 0; slot < 12; ++slot) s.flying(slot, 1, -5);
    for (auto _ : state) {
        state.PauseTiming();
        s.blood = before;
        state.ResumeTiming();
        if (!s.at(12)) {
            state.SkipWithError("blood tick failed");
            break;
        }
        benchmark::DoNotOptimize(s.blood.marks.count);
    }
    if (s.blood.marks.count < 8192) state.SkipWithError("store not full");
    size_t marked = 0;
    for (const auto& sample : s.blood.samples) marked += sample && sample->marked;
    if (marked < 12) state.SkipWithError("no stains");
}
BENCHMARK(BM_BloodTickTwelveStains)->Unit(benchmark::kMicrosecond);

}  // namespace tick_bench

// An alternate death of the kit's hero, one update of its replay: the
// frame number, the slide's terrain probe, the sampled pose, the part map
// and its own blood. A replay lasts about a second, so it only needs its
// small share of the 33 ms update. Measured (Release, one core, load 27 to
// 37): 7 to 13 µs.
namespace death_bench {

void BM_DeathsTickDuringAReplay(benchmark::State& state) {
    morvek_core::game::Game game = morvek_test::MissionKit::shared();
    auto& p = game.player_actor();
    p.health = 0;
    p.status = morvek_core::actor::state::State::Dead;
    p.motion.action = 0x1100;
    p.motion.clip = morvek_test::clip_index(game.assets, morvek_test::clip::kDeath);
    p.motion.count = 5;
    p.motion.loops = 0;
    p.map.height = 0;
    p.velocity = {0, 0, 0};
    p.position = {20000, 0, -20000};
    game.cinematic.active = false;
    game.tick = 1000;
    const auto loaded = morvek_pc::visuals::death::Deaths::load(morvek_test::CountedKit::shared().assets());
    if (!loaded) {
        state.SkipWithError(loaded.error().c_str());
        return;
    }
    morvek_pc::visuals::death::Deaths deaths = *loaded;
    // Each run replays the same 20 updates of the clip from its start.
    uint64_t step = 0;
    for (auto _ : state) {
        game.tick = 1000 + step % 20;
        if (step % 20 == 0) deaths.reset();
        ++step;
        const auto ticked = deaths.tick(game, 100);
        if (!ticked.ok()) {
            state.SkipWithError(ticked.error().c_str());
            break;
        }
        benchmark::DoNotOptimize(deaths.frame);
    }
    if (!deaths.frame) state.SkipWithError("no replay frame");
}
BENCHMARK(BM_DeathsTickDuringAReplay)->Unit(benchmark::kMicrosecond);

}  // namespace death_bench

}  // namespace
