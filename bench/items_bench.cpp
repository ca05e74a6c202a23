// The item table's per-update drawing (30 items, each drawn as a model and
// as a sprite), an allocation on a full table, which disposes a slot, the
// per-update dispatch over a full table, a fire breath with a bait and a
// dash, and the projectile aim.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/actor/context.h"
#include "core/items/items.h"
#include "core/items/projectile.h"
#include "tests/support/actor_world.h"

namespace {

using namespace morvek_core;
using morvek_test::ItemWorld;

void check(const morvek_assets::Status& status) {
    if (status.ok()) return;
    std::fprintf(stderr, "%s\n", status.error().c_str());
    std::abort();
}

// Six guards in a line ahead of the player, 10 actors on the roster.
void add_guards(ItemWorld& world) {
    for (int i = 0; i < 6; ++i) (void)world.spawn(morvek_test::kGuardKind, {morvek_test::kFloorX, 0, 8000 + 200 * i});
}

// The start of an update: the tables' per-update state and the drawing.
void begin_update(ItemWorld& world) {
    world.items.begin_tick();
    world.effects.begin_tick();
    world.drawing.bytes = 0;
}

// The effects' own pass is not run here; without it their table fills and
// every spawn scans it whole, which no update does.
void clear_effects(ItemWorld& world) {
    for (auto& effect : world.effects.slots) effect.reset();
}

// 30 items in view, 2,000 to 16,500 units ahead.
void fill(ItemWorld& world) {
    for (size_t s = 0; s < items::kSlots; ++s)
        world.occupy(s, items::state::Behavior{items::state::behavior::Shuriken{world.hero}},
                     items::kind::Kind::Shuriken, {int32_t(s % 5) * 300 - 600, -200, 2000 + int32_t(s) * 500});
}

void BM_ItemsDraw(benchmark::State& state) {
    ItemWorld world;
    fill(world);
    const items::SpriteLook look{effects::Plain{14, 0}, 12288, 0, 128};
    for (auto _ : state) {
        begin_update(world);
        auto ctx = world.context();
        for (size_t s = 0; s < items::kSlots; ++s) {
            check(world.items.draw_model(s, s % 4, ctx));
            check(world.items.draw_sprite(world.items.items[s].model, world.items.icon_models[s % items::kIcons],
                                          look, ctx));
        }
        benchmark::DoNotOptimize(world.drawing.bytes);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(items::kSlots));
}
BENCHMARK(BM_ItemsDraw);

// The two halves apart: 30 models, then 30 sprites.
void BM_ItemsDrawModels(benchmark::State& state) {
    ItemWorld world;
    fill(world);
    for (auto _ : state) {
        world.items.begin_tick();
        world.drawing.bytes = 0;
        auto ctx = world.context();
        for (size_t s = 0; s < items::kSlots; ++s) check(world.items.draw_model(s, s % 4, ctx));
        benchmark::DoNotOptimize(world.drawing.bytes);
    }
}
BENCHMARK(BM_ItemsDrawModels);

void BM_ItemsDrawSprites(benchmark::State& state) {
    ItemWorld world;
    fill(world);
    const items::SpriteLook look{effects::Plain{14, 0}, 12288, 0, 128};
    for (auto _ : state) {
        world.items.begin_tick();
        world.effects.begin_tick();
        auto ctx = world.context();
        for (size_t s = 0; s < items::kSlots; ++s)
            check(world.items.draw_sprite(world.items.items[s].model, world.items.icon_models[s % items::kIcons],
                                          look, ctx));
        benchmark::DoNotOptimize(world.items.drawings.data());
    }
}
BENCHMARK(BM_ItemsDrawSprites);

void BM_ItemsAllocateFull(benchmark::State& state) {
    ItemWorld world;
    fill(world);
    const items::state::Behavior busy{items::state::behavior::Shuriken{world.hero}};
    for (auto _ : state) {
        auto actors = world.actors();
        auto ctx = world.context();
        const auto slot = world.items.allocate(actors, ctx);
        check(world.items.initialize(slot.value(), busy, items::kind::Kind::Shuriken, {0, 0, 3000}, world.math,
                                     world.scene));
        benchmark::DoNotOptimize(world.items.cursor);
    }
}
BENCHMARK(BM_ItemsAllocateFull);

// A full table in the update with 10 actors on the roster: 10 pickups
// rolling over the hole (every update a ground step, three draws and the
// icon), 10 pickups waiting on the floor and 10 armed caltrops (a contact
// query and the icon each).
void BM_ItemsStep(benchmark::State& state) {
    ItemWorld world;
    add_guards(world);
    using namespace items::state;
    for (size_t s = 0; s < items::kSlots; ++s) {
        const int32_t z = 2000 + int32_t(s) * 250;
        if (s < 10) {
            world.occupy(s, Behavior{behavior::Pickup{std::nullopt, pickup::Rolling{}}}, items::kind::Kind::Mine,
                         {morvek_test::kHoleX, -300, z});
        } else if (s < 20) {
            world.occupy(s, Behavior{behavior::Pickup{std::nullopt, pickup::Waiting{}}}, items::kind::Kind::Medicine,
                         {morvek_test::kFloorX - 600, 0, z});
            check(world.items.contact(s, 180, 8, world.scene, world.collision));
        } else {
            world.occupy(s, Behavior{Used<Caltrops>{world.hero, Caltrops::Phase1}}, items::kind::Kind::Caltrops,
                         {morvek_test::kFloorX + 600, 0, z});
            check(world.items.contact(s, 100, 1, world.scene, world.collision));
        }
    }
    check(world.collision.compute(world.scene));
    uint32_t tick = 1;
    for (auto _ : state) {
        begin_update(world);
        auto ctx = world.context();
        check(world.items.step(ctx, world.roster, world.intelligence, world.hero, tick++));
        benchmark::DoNotOptimize(world.items.drawings.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(items::kSlots));
}
BENCHMARK(BM_ItemsStep);

// A full table of thrown, fired and placed items next to 10 actors: blades,
// darts and arrows in flight, gunshots, bolts, fuses and blasts, mines,
// smoke and napalm. A slot whose item ended, or came to rest as a pickup, is
// armed again in the same update, which the figure includes, so the mix
// stays the same however long the run.
void arm(ItemWorld& world, size_t s) {
    using namespace items::state;
    using items::kind::Kind;
    const size_t owner = world.hero;
    const int32_t z = 2000 + int32_t(s) * 250;
    const morvek_core::math::Vector3<int32_t> high{morvek_test::kFloorX, -2500, z};
    const morvek_core::math::Vector3<int32_t> low{morvek_test::kFloorX, 0, z};
    items::Item& item = world.items.items[s];
    switch (s % 10) {
    case 0: world.occupy(s, Behavior{behavior::Shuriken{owner}}, Kind::Shuriken, high); break;
    case 1: world.occupy(s, Behavior{behavior::Darts{owner}}, Kind::Darts, high); break;
    case 2: world.occupy(s, Behavior{Used<Arrow>{owner, Arrow::Phase0}}, Kind::Arrow, high); break;
    case 3: world.occupy(s, Behavior{Used<Gun>{owner, gun::Aimed<0>{{morvek_test::kFloorX, -1000, 9000}}}}, Kind::Gun, high); break;
    case 4:
        world.occupy(s, Behavior{Used<Lightning>{owner, Lightning::Phase0}}, Kind::Lightning, high);
        item.lightning = {high, {-1024, 0, 0}};
        break;
    case 5: world.occupy(s, Behavior{Used<Fire>{owner, Fire::Phase0}}, Kind::Grenade, low); item.count = 40; break;
    case 6: world.occupy(s, Behavior{Used<Mine>{owner, Mine::Phase2}}, Kind::Mine, low); break;
    case 7: world.occupy(s, Behavior{Used<Smoke>{owner, Smoke::Phase0}}, Kind::SmokeBomb, low); item.count = 2; break;
    case 8: world.occupy(s, Behavior{Used<Napalm>{owner, Napalm::Phase0}}, Kind::Napalm, high); item.napalm.velocity = {0, 0, 10}; break;
    default: world.occupy(s, Behavior{Used<Fire>{owner, Fire::Phase1}}, Kind::Grenade, low); break;
    }
    item.flight = items::flight::Flight{items::flight::Ground{}};
    item.rolling = {std::nullopt, {0, 20, 0}, items::rolling::Status::Airborne};
    if (s % 10 < 3) item.count = 5;
}

void BM_ItemsStepBehaviours(benchmark::State& state) {
    ItemWorld world;
    add_guards(world);
    for (size_t s = 0; s < items::kSlots; ++s) arm(world, s);
    uint32_t tick = 1;
    for (auto _ : state) {
        begin_update(world);
        auto ctx = world.context();
        check(world.items.step(ctx, world.roster, world.intelligence, world.hero, tick++));
        check(world.collision.compute(world.scene));
        for (size_t s = 0; s < items::kSlots; ++s)
            if (const auto& b = world.items.items[s].behavior; b.empty() || b.get<items::state::behavior::Pickup>())
                arm(world, s);
        world.intelligence.voices.clear();
        clear_effects(world);
        benchmark::DoNotOptimize(world.items.drawings.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(items::kSlots));
}
BENCHMARK(BM_ItemsStepBehaviours);

// The player's speed dash in progress with 10 actors on the roster: the
// floor probe ahead, the step, the after-image every fourth update, the dash
// camera and the steering. The run starts again from its first point before
// it ends.
void BM_ItemsStepDash(benchmark::State& state) {
    ItemWorld world;
    add_guards(world);
    using namespace items::state;
    actor::Actor& hero = world.actor(world.hero);
    {
        auto ctx = world.context();
        const auto entered = hero.enter(ctx, 0x0F05, 1);
        if (!entered.ok() || !*entered) {
            std::fprintf(stderr, "No dash motion\n");
            std::abort();
        }
    }
    const morvek_core::math::Vector3<int32_t> start{morvek_test::kFloorX, 0, 9000};
    constexpr size_t kDash = 12;
    world.occupy(kDash, Behavior{Used<Speed>{world.hero, Speed::Phase2}}, items::kind::Kind::SpeedScroll, start);
    hero.pad.held = 0x2000;
    uint32_t tick = 1;
    for (auto _ : state) {
        items::Item& dash = world.items.items[kDash];
        if (dash.count <= 1) {
            dash.count = 75;
            dash.rolling.velocity = {0, 0, -60};
            hero.rotation[1] = 0;
            hero.position = start;
            auto& root = world.scene.models[hero.root_model];
            root.set_local({root.local.rotation, start});
            clear_effects(world);  // the after-images go
        }
        world.items.begin_tick();
        world.effects.begin_tick();
        auto ctx = world.context();
        check(world.items.step(ctx, world.roster, world.intelligence, world.hero, tick++));
        benchmark::DoNotOptimize(hero.position);
    }
}
BENCHMARK(BM_ItemsStepDash);

// The fire breath and the bait: eight guards ahead of the breathing player;
// their ids, from left to right.
std::vector<size_t> breath_and_bait(ItemWorld& world) {
    using namespace items::state;
    using items::kind::Kind;
    std::vector<size_t> guards;
    for (int i = 0; i < 8; ++i)
        guards.push_back(world.spawn(morvek_test::kGuardKind, {morvek_test::kFloorX - 800 + 200 * i, 0, 8500}).value());
    morvek_core::actor::Actor& hero = world.actor(world.hero);
    hero.rotation[1] = 2048;  // breathing along +z, over the floor
    auto ctx = world.context();
    (void)hero.enter(ctx, 0x0F04, 1).value();
    for (const size_t id : world.roster.live)
        if (id != world.hero) world.actor(id).target_model = hero.root_model;
    const morvek_core::math::Vector3<int32_t> mouth{hero.position.x, hero.position.y - 1500, hero.position.z};
    world.occupy(0, Behavior{Used<Breath>{world.hero, Breath::Phase2}}, Kind::FireBreath, mouth);
    world.items.items[0].breath = {mouth, 40, world.hero};
    // 1,414 from the two nearest guards: lured, never eaten.
    world.occupy(1, Behavior{Used<Poison>{world.hero, Poison::Phase1}}, Kind::PoisonedFood,
                 {morvek_test::kFloorX + 1000, 0, 6000});
    world.items.items[1].rolling = {std::nullopt, {}, items::rolling::Status::Rest};
    return guards;
}

// One update of the breath and the bait (the blobs stay topped up).
void breath_and_bait_update(ItemWorld& world, uint32_t tick) {
    begin_update(world);
    items::Item& breath = world.items.items[0];
    if (breath.breath.timer < 3) breath.breath.timer = 40;
    auto c = world.context();
    check(world.items.step(c, world.roster, world.intelligence, world.hero, tick));
    check(world.collision.compute(world.scene));
    clear_effects(world);
}

// A fire breath in progress, its blobs filling the table, and a bait
// measured against 10 guards on every second update (each measure hands the
// nearest guard back and takes it over again).
void BM_ItemsStepBreathAndBait(benchmark::State& state) {
    using namespace items::state;
    ItemWorld world;
    breath_and_bait(world);
    uint32_t tick = 1;
    size_t blobs = 0;
    for (auto _ : state) {
        breath_and_bait_update(world, tick++);
        blobs = 0;
        for (const items::Item& i : world.items.items) blobs += i.behavior.get<Used<Napalm>>() != nullptr;
        benchmark::DoNotOptimize(world.items.drawings.data());
    }
    state.counters["blobs"] = double(blobs);
    state.SetItemsProcessed(state.iterations() * int64_t(items::kSlots));
}
BENCHMARK(BM_ItemsStepBreathAndBait);

// The collision pass alone over the breath's bodies, the table held at one
// update's state (the pass rewrites every contact row, so it repeats exactly).
void BM_CollisionComputeBreath(benchmark::State& state) {
    ItemWorld world;
    breath_and_bait(world);
    for (uint32_t tick = 1; tick <= 60; ++tick) breath_and_bait_update(world, tick);
    for (auto _ : state) {
        check(world.collision.compute(world.scene));
        benchmark::DoNotOptimize(world.collision.slots.data());
    }
    int64_t contacts = 0;
    for (size_t i = 0; i < world.collision.used; ++i) contacts += world.collision.slots[i].contact_count;
    state.counters["bodies"] = double(world.collision.used);
    state.counters["pairs"] = double(contacts / 2);
}
BENCHMARK(BM_CollisionComputeBreath);

// The rightmost guard's speed dash (the player is breathing; any user may
// dash, only the player's adds the dash camera), started again before it
// ends: from x 1,600 heading -z and turning right every update, its circle
// stays on the floor and never brings it nearer the bait than the two
// guards nearest it.
struct GuardDash {
    static constexpr size_t kSlot = 2;
    static constexpr morvek_core::math::Vector3<int32_t> kStart{morvek_test::kFloorX + 600, 0, 8500};
    size_t user = 0;

    GuardDash(ItemWorld& world, size_t guard) : user(guard) {
        using namespace items::state;
        actor::Actor& a = world.actor(user);
        auto ctx = world.context();
        const auto entered = a.enter(ctx, 0x0F05, 1);
        if (!entered.ok() || !*entered) {
            std::fprintf(stderr, "No dash motion\n");
            std::abort();
        }
        world.occupy(kSlot, Behavior{Used<Speed>{user, Speed::Phase2}}, items::kind::Kind::SpeedScroll, kStart);
        a.pad.held = 0x2000;
        rearm(world);
    }
    void rearm(ItemWorld& world) const {
        items::Item& dash = world.items.items[kSlot];
        if (dash.count > 1) return;
        dash.count = 75;
        dash.rolling.velocity = {0, 0, -60};
        actor::Actor& a = world.actor(user);
        a.rotation[1] = 0;
        a.position = kStart;
        auto& root = world.scene.models[a.root_model];
        root.set_local({root.local.rotation, kStart});
    }
};

// What the item pass spends in one update on the three together: the fire
// breath in progress with its blobs filling the table, the bait measured
// against the 10 guards, and a guard's speed dash. Only Items::step is
// timed (manual time): the collision pass that refreshes the contacts, the
// effect table's clearing and the re-arming run between the timed steps.
void BM_ItemsStepBreathBaitDash(benchmark::State& state) {
    using namespace items::state;
    ItemWorld world;
    const std::vector<size_t> guards = breath_and_bait(world);
    const GuardDash dash(world, guards.back());
    uint32_t tick = 1;
    for (auto _ : state) {
        begin_update(world);
        items::Item& breath = world.items.items[0];
        if (breath.breath.timer < 3) breath.breath.timer = 40;
        dash.rearm(world);
        auto c = world.context();
        const auto start = std::chrono::steady_clock::now();
        const morvek_assets::Status stepped = world.items.step(c, world.roster, world.intelligence, world.hero, tick++);
        const auto end = std::chrono::steady_clock::now();
        check(stepped);
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        benchmark::DoNotOptimize(world.items.drawings.data());
        check(world.collision.compute(world.scene));
        clear_effects(world);
    }
    size_t blobs = 0;
    for (const items::Item& i : world.items.items) blobs += i.behavior.get<Used<Napalm>>() != nullptr;
    state.counters["blobs"] = double(blobs);
    state.counters["dashing"] = double(world.items.items[GuardDash::kSlot].behavior.get<Used<Speed>>() != nullptr);
}
BENCHMARK(BM_ItemsStepBreathBaitDash)->UseManualTime();

// The cost of the timed region alone: two clock reads around nothing.
void BM_ManualTimeEmpty(benchmark::State& state) {
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}
BENCHMARK(BM_ManualTimeEmpty)->UseManualTime();

// Three standing decoys, each scanning the guards every 30th update, and the
// summoned dog out among 20 guards, re-deciding every 15th: the search for
// the nearest, then the attack it enters.
void BM_ItemsStepSummons(benchmark::State& state) {
    using namespace items::state;
    using items::kind::Kind;
    ItemWorld world;
    for (int i = 0; i < 18; ++i)
        (void)world.spawn(morvek_test::kGuardKind, {300 + (i % 6) * 300, 0, 2000 + (i / 6) * 1500});
    const size_t hero_root = world.actor(world.hero).root_model;
    for (const size_t id : world.roster.live)
        if (world.actor(id).kind == morvek_test::kGuardKind) world.actor(id).target_model = hero_root;
    for (size_t s = 0; s < 3; ++s) {
        world.occupy(s, Behavior{Used<Decoy>{world.hero, Decoy::Phase2}}, Kind::Decoy,
                     {morvek_test::kFloorX, 0, 3500 + 1000 * int32_t(s)});
        items::Item& item = world.items.items[s];
        item.rolling = {std::nullopt, {}, items::rolling::Status::Rest};
        item.count = uint8_t(1 + 10 * s);
        item.decoy = {items::decoy::kUnfolded, world.hero};
        check(world.items.contact(s, 500, 12, world.scene, world.collision));
        ++world.items.decoys;
    }
    actor::Actor& dog = world.actor(world.dog);
    dog.attribute = 0;
    dog.position = {morvek_test::kFloorX, 0, 4200};
    world.scene.models[dog.root_model].set_local(dog.root(world.math));
    world.occupy(3, Behavior{Used<Dog>{world.hero, dog::Summoned{world.dog, 1800, world.hero}}}, Kind::Dog,
                 dog.position);
    check(world.collision.compute(world.scene));
    uint32_t tick = 1;
    for (auto _ : state) {
        // Out for good, and free to choose again.
        world.items.items[3].behavior.value = Used<Dog>{world.hero, dog::Summoned{world.dog, 1800, world.hero}};
        dog.status = actor::state::State::Normal;
        dog.target_model.reset();
        begin_update(world);
        auto ctx = world.context();
        check(world.items.step(ctx, world.roster, world.intelligence, world.hero, tick++));
        benchmark::DoNotOptimize(world.items.models.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(items::kSlots));
}
BENCHMARK(BM_ItemsStepSummons);

// The aim of one shot over 30 actors, all in the roster's list.
void BM_ProjectileTarget(benchmark::State& state) {
    ItemWorld world;
    while (world.roster.live.size() < 30) {
        const int32_t k = int32_t(world.roster.live.size());
        (void)world.spawn(morvek_test::kGuardKind, {morvek_test::kFloorX - 900 + 60 * k, 0, 500 + 300 * k});
    }
    for (auto _ : state) {
        auto actors = world.actors();
        auto ctx = world.context();
        const auto aimed = items::projectile::target(world.hero, {0, 2048, 0}, {morvek_test::kFloorX, -1000, 1000},
                                                     actors, ctx);
        benchmark::DoNotOptimize(aimed.value().aim);
    }
}
BENCHMARK(BM_ProjectileTarget);

}  // namespace
