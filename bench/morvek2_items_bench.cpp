// Second-game items: one update of a plain and of a speed-scaled flight over
// flat ground, and an item inserted on a recycled model and removed again.
// Up to 30 items advance per update inside the World step. Then the aim's
// frame in first person with the ledge search (once per frame), the hook
// flying and waiting, and an aimed gun shot's launch.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/morvek2/items/aim.h"
#include "core/morvek2/items/flight.h"
#include "core/morvek2/items/grapple.h"
#include "core/morvek2/items/gun.h"
#include "core/morvek2/items/items.h"
#include "tests/support/math_tables.h"
#include "tests/support/morvek2_world.h"

namespace {

namespace items = morvek_core::morvek2::items;
using items::flight::Flight;

void advance_over_floor(benchmark::State& state, bool scaled, const Flight& start) {
    const auto stage = morvek_test::item_stage();
    const auto& math = morvek_test::synthetic_math();
    morvek_core::morvek2::terrain::Cursor cursor;
    for (auto _ : state) {
        Flight f = start;
        auto step = f.advance(scaled, stage, cursor, math);
        benchmark::DoNotOptimize(step);
        benchmark::DoNotOptimize(f);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Morvek2FlightPlain(benchmark::State& state) {
    advance_over_floor(state, false, {{5000, -2000, 5000}, {40, -30, 20}, 16, 300, 0, false});
}
BENCHMARK(BM_Morvek2FlightPlain);

void BM_Morvek2FlightScaled(benchmark::State& state) {
    advance_over_floor(state, true, {{5000, -2000, 5000}, {2896, 0, 2896}, 16, 300, 0, false});
}
BENCHMARK(BM_Morvek2FlightScaled);

void BM_Morvek2ItemInsertRemoveRecycled(benchmark::State& state) {
    const std::vector<items::State> kinds = morvek_test::every_item_kind();
    morvek_core::scene::Models models(1);
    morvek_core::morvek2::collision::Collision slots;
    items::Items table;
    // 29 live items, the table's usual crowd, and one model to recycle.
    for (size_t i = 0; i < 30; ++i)
        if (!table.insert(kinds[1 + i % 20], models, slots).ok()) state.SkipWithError("insert");
    table.remove(29, slots);
    --slots.count;  // the frame's compute would retire the removed slot
    const items::State dart = kinds[9];
    for (auto _ : state) {
        auto model = table.insert(dart, models, slots);
        benchmark::DoNotOptimize(model);
        table.remove(table.entries.size() - 1, slots);
        --slots.count;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Morvek2ItemInsertRemoveRecycled);

// The view rises over the open lane: the wall walk takes its 62 steps and
// the ledge search its 47 without finding anything, 109 floor queries.
void BM_Morvek2AimLedgeSearch(benchmark::State& state) {
    const auto stage = morvek_test::aim_stage();
    const auto& math = morvek_test::synthetic_math();
    morvek_core::morvek2::terrain::Cursor cursor;
    const items::aim::AimView view{{1000, -2000, morvek_test::kAimOpenLane},
                                   {9000, -2800, morvek_test::kAimOpenLane},
                                   {1200, -1000, morvek_test::kAimOpenLane},
                                   items::aim::kAimingMode,
                                   true};
    items::aim::Aim aim;
    for (auto _ : state) {
        auto reticle = aim.update(view, stage, cursor, math);
        benchmark::DoNotOptimize(reticle);
        benchmark::DoNotOptimize(aim);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Morvek2AimLedgeSearch);

items::grapple::Grapple hook_with_rope(int32_t speed, size_t points) {
    items::grapple::Grapple g;
    g.transform.translation = {0, -1000, 0};
    g.direction = {0, -2896, 2896};
    g.speed = speed;
    g.countdown = speed != 0 ? 50 : 1000000;
    for (size_t i = 0; i < points; ++i) g.rope.push_back({0, -1000 - int32_t(i) * 100, int32_t(i) * 100});
    return g;
}

void advance_hook(benchmark::State& state, const items::grapple::Grapple& start) {
    const auto& math = morvek_test::synthetic_math();
    for (auto _ : state) {
        items::grapple::Grapple g = start;
        auto step = g.advance({0, -9000, 9000}, {0, -900, 0}, math);
        benchmark::DoNotOptimize(step);
        benchmark::DoNotOptimize(g);
    }
    state.SetItemsProcessed(state.iterations());
}

// Flying out with half its rope recorded; waiting with a full rope of 62.
void BM_Morvek2GrappleFlying(benchmark::State& state) { advance_hook(state, hook_with_rope(600, 30)); }
BENCHMARK(BM_Morvek2GrappleFlying);
void BM_Morvek2GrappleWaiting(benchmark::State& state) { advance_hook(state, hook_with_rope(0, 62)); }
BENCHMARK(BM_Morvek2GrappleWaiting);

// Aimed along the open lane with the full reach: 60 probes, no wall.
void BM_Morvek2GunshotAimed(benchmark::State& state) {
    const auto stage = morvek_test::aim_stage();
    const auto& math = morvek_test::synthetic_math();
    morvek_core::morvek2::terrain::Cursor cursor;
    for (auto _ : state) {
        auto shot = items::gun::Gunshot::launch(1, {1000, -500, morvek_test::kAimOpenLane}, {4000, 0, 0}, true,
                                                16000, stage, cursor, math);
        benchmark::DoNotOptimize(shot);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Morvek2GunshotAimed);

}  // namespace

// ---- Placed items: one update of a mine, a caltrop and a resurrection leaf --

#include "core/morvek2/items/caltrop.h"
#include "core/morvek2/items/mine.h"
#include "core/morvek2/items/resurrection.h"

namespace {

namespace placed = morvek_core::morvek2::items;

// An armed mine on the floor, touching a resting object that does not set it
// off.
void BM_Morvek2MineAdvance(benchmark::State& state) {
    morvek_test::PlacedScene p;
    p.collider(0, 0x5007);
    p.touch(0, {p.collider(1, 0x1004)});
    placed::mine::Mine mine{1, {morvek_core::math::kIdentityRotation, {5000, 0, 5000}}, 0, 0};
    auto& context = p.context();
    for (auto _ : state) {
        auto effects = p.effects();
        auto alive = mine.advance(0, context, effects, p.random);
        benchmark::DoNotOptimize(alive);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Morvek2MineAdvance);

// A caltrop high in its flight over the floor, beside a passable collider.
void BM_Morvek2CaltropAdvance(benchmark::State& state) {
    morvek_test::PlacedScene p;
    p.collider(0, 0x5005);
    p.touch(0, {p.collider(1, 0x1200)});
    const placed::caltrop::Caltrop start{1, {{5000, -3000, 5000}, {20, -10, 30}, 16, 120, 0, false}, false};
    auto& context = p.context();
    for (auto _ : state) {
        placed::caltrop::Caltrop c = start;
        auto effects = p.effects();
        auto alive = c.advance(0, context, effects, p.random);
        benchmark::DoNotOptimize(alive);
        benchmark::DoNotOptimize(c);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Morvek2CaltropAdvance);

// A leaf with an attacker sinking toward its floor, its rotation rebuilt.
void BM_Morvek2ResurrectionAdvance(benchmark::State& state) {
    const auto& math = morvek_test::synthetic_math();
    placed::resurrection::Resurrection start;
    start.attacker = 2;
    start.age = 5;
    start.rotation = {0, 512, 341};
    start.roll_step = 45;
    start.transform.translation = {5000, -600, 5000};
    morvek_core::morvek2::actor::Actor owner;
    owner.max_health = 100;
    placed::resurrection::ReturnPoint point{{7000, 0, 7000}, 3, 0};
    morvek_core::random::Random random{1};
    for (auto _ : state) {
        placed::resurrection::Resurrection leaf = start;
        auto step = leaf.advance(owner, point, false, math, random);
        benchmark::DoNotOptimize(step);
        benchmark::DoNotOptimize(leaf);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Morvek2ResurrectionAdvance);

}  // namespace

// ---- Arrows and clouds: one update of an arrow flying with three contacts,
// burning, and stuck in the ground, and of a smoke bomb's growing cloud ------

#include "core/morvek2/items/arrow.h"
#include "core/morvek2/items/smoke.h"

namespace {

namespace steps = morvek_core::morvek2::items;

steps::arrow::Arrow bench_arrow(bool fire) {
    steps::arrow::Arrow a;
    a.flight = {{5000, -3000, 5000}, {100, -20, 0}, 4, 400, 0, false};
    a.transform.translation = a.flight.position;
    a.fire_model = fire;
    a.phase = fire ? steps::arrow::Phase{steps::arrow::phase::Flaming{}}
                   : steps::arrow::Phase{steps::arrow::phase::Flying{}};
    return a;
}

void advance_arrow(benchmark::State& state, const steps::arrow::Arrow& start, std::vector<uint16_t> others) {
    morvek_test::PlacedScene p;
    p.collider(0, start.fire_model ? 0x5049 : 0x5056);
    std::vector<size_t> contacts;
    for (size_t i = 0; i < others.size(); ++i) contacts.push_back(p.collider(1 + i, others[i]));
    p.touch(0, contacts);
    auto& context = p.context();
    for (auto _ : state) {
        steps::arrow::Arrow a = start;
        auto effects = p.effects();
        auto alive = a.advance(0, 1, context, effects, p.random);
        benchmark::DoNotOptimize(alive);
        benchmark::DoNotOptimize(a);
    }
    state.SetItemsProcessed(state.iterations());
}

// Past two pass-through objects and a wall that stops it.
void BM_Morvek2ArrowFlyingThreeContacts(benchmark::State& state) {
    advance_arrow(state, bench_arrow(false), {0x1200, 0x0200, 0x1000});
}
BENCHMARK(BM_Morvek2ArrowFlyingThreeContacts);

// Burning on a quiet tick, touching nothing.
void BM_Morvek2ArrowBurning(benchmark::State& state) { advance_arrow(state, bench_arrow(true), {}); }
BENCHMARK(BM_Morvek2ArrowBurning);

void BM_Morvek2ArrowEmbedded(benchmark::State& state) {
    steps::arrow::Arrow a = bench_arrow(false);
    a.phase = steps::arrow::phase::Embedded{20, std::nullopt};
    advance_arrow(state, a, {});
}
BENCHMARK(BM_Morvek2ArrowEmbedded);

// A burst smoke bomb at n = 50, its collider growing, no puff due.
void BM_Morvek2SmokeGrowing(benchmark::State& state) {
    morvek_test::PlacedScene p;
    p.collider(0, 0x500A);
    steps::smoke::Smoke start{1, {{5000, 0, 5000}, {}, 16, 0, 0, false}, {}, 49};
    auto& context = p.context();
    for (auto _ : state) {
        steps::smoke::Smoke s = start;
        auto effects = p.effects();
        auto alive = s.advance(0, context, effects, p.random);
        benchmark::DoNotOptimize(alive);
        benchmark::DoNotOptimize(s);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Morvek2SmokeGrowing);

}  // namespace

// ---- The World's item step ----------------------------------------------------
// `World::advance_items` over a table of 30 entries of the kinds that lie
// in the stage between frames (stage pickups, resting shuriken, dud
// grenades, armed mines, markers, rice), each touched by no one, and over an
// empty table. It runs once inside every World step.

namespace {

// The step's sink, answering every event.
struct QuietSink {
    morvek_assets::Status emit(const morvek_core::morvek2::world::controls::Emitter&,
                               const morvek_core::morvek2::world::controls::Event&, morvek_core::random::Random&) {
        return {};
    }
    void blood(size_t, size_t, const morvek_core::math::Vector3<int32_t>&) {}
    void gunshot(const morvek_core::math::Vector3<int32_t>&, const morvek_core::math::Vector3<int32_t>&, uint8_t) {}
    void melee_hit(size_t) {}
};

morvek_test::ItemStepWorld lying_items(size_t count) {
    morvek_test::ItemStepWorld w = morvek_test::ItemStepWorld::create();
    for (size_t n = 0; n < count; ++n) {
        const int32_t x = 1000 + int32_t(n) * 300;
        const morvek_core::math::Vector3<int32_t> at{x, 0, 2000};
        items::flight::Flight rest{at, {0, 0, -4096}, 0, 0, 0, false};
        switch (n % 6) {
            case 0: w.insert(items::pickup::Pickup::resting(3, at)); break;
            case 1: {
                items::projectile::Projectile p;
                p.owner = 1;
                p.flight = rest;
                p.transform.translation = at;
                p.phase = items::projectile::Phase::Resting;
                w.insert(p);
                break;
            }
            case 2: {
                items::grenade::Grenade g;
                g.owner = 1;
                g.flight = rest;
                g.transform.translation = at;
                g.phase = items::projectile::Phase::Resting;
                w.insert(g);
                break;
            }
            case 3: {
                items::mine::Mine m;
                m.transform.translation = at;
                w.insert(m);
                break;
            }
            case 4: w.insert(items::marker::Marker{1, uint8_t(n % 5), at, 0}); break;
            default: {
                items::rice::Rice r;
                r.owner = 0;
                r.flight = rest;
                r.flight.velocity = {};
                r.transform.translation = at;
                r.floor_initialized = true;
                w.insert(r);
                break;
            }
        }
    }
    return w;
}

void advance_items(benchmark::State& state, size_t count) {
    morvek_test::ItemStepWorld w = lying_items(count);
    QuietSink sink;
    for (auto _ : state) {
        morvek_core::morvek2::world::ItemOutput frame;
        auto status = w.world.advance_items(w.assets, sink, frame);
        if (!status.ok()) state.SkipWithError(status.error().c_str());
        w.world.tick = w.world.tick + 1;
        benchmark::DoNotOptimize(frame);
    }
    if (w.world.items.entries.size() != count) state.SkipWithError("an item left the table");
    state.SetItemsProcessed(state.iterations());
}

void BM_Morvek2AdvanceItemsThirty(benchmark::State& state) { advance_items(state, items::kMaxEntries); }
BENCHMARK(BM_Morvek2AdvanceItemsThirty);
void BM_Morvek2AdvanceItemsEmpty(benchmark::State& state) { advance_items(state, 0); }
BENCHMARK(BM_Morvek2AdvanceItemsEmpty);

}  // namespace
