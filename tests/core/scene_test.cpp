/*
 * Checks how a Scene composes a model's local matrix with those of its ancestors into a world
 * matrix, and when it reuses the result cached in the model. A model's tick names the update that
 * computed its cache, and 0 marks it changed: set_local leaves 0, a query stamps the scene's
 * current tick, and finish_tick starts the next update. The caching tests query once to fill the
 * caches, end the tick, change something and query again. Two sweeps with fixed seeds hold
 * cached_world and Scene::world to detail::walk, comparing whole scenes so that a wrong stamp
 * fails as well as a wrong matrix.
 */
#include "core/scene.h"

#include <gtest/gtest.h>

#include <random>

#include "core/scene_world.h"

#include "assets/codec_json.h"
#include "tests/support/printers.h"

namespace morvek_core::scene {
namespace {

using math::Vector3;

// A pure move: the rotation keeps its default, so chains of these frames simply add their
// translations.
Matrix at(int32_t x, int32_t y = 0, int32_t z = 0) {
    Matrix m;
    m.translation = {x, y, z};
    return m;
}

// A quarter turn about Y with a translation.
Matrix turned(int32_t x) {
    Matrix m = at(x);
    // 4096 stands for one, so (x, y, z) turns into (z, y, -x).
    m.rotation = {{{0, 0, 4096}, {0, 4096, 0}, {-4096, 0, 0}}};
    return m;
}

// root (model 0) <- a <- b <- c
struct Chain3 {
    Scene scene;
    size_t a, b, c;
    Chain3() {
        // Each add returns the new model's index, so a, b and c are 1, 2 and 3 below the root that
        // a new scene already holds.
        a = scene.add(0, at(100));
        b = scene.add(a, turned(10));
        c = scene.add(b, at(1, 2, 3));
    }
};

TEST(Scene, NewSceneHasTheRoot) {
    Scene scene;
    ASSERT_EQ(scene.models.size(), 1u);
    EXPECT_EQ(scene.tick, 1u);
    EXPECT_EQ(scene.models[0].tick, 0u);
    EXPECT_EQ(scene.world(0).value(), Matrix::identity());
    // The query itself stamped the root; it was 0 until then although its cached world already
    // held the identity.
    EXPECT_EQ(scene.models[0].tick, 1u);

    EXPECT_EQ(scene.add(0, at(1)), 1u);
    EXPECT_EQ(scene.add(1, at(2)), 2u);
    const Model& m = scene.models[2];
    EXPECT_EQ(m.parent, std::optional<size_t>(1));
    EXPECT_EQ(m.local, at(2));
    // add does not compose anything: the world stays at the identity, and tick 0 makes the first
    // query compute it.
    EXPECT_EQ(m.world, Matrix::identity());
    EXPECT_EQ(m.tick, 0u);
    EXPECT_EQ(m.flags, 0);
    EXPECT_FALSE(m.slot);
}

TEST(Scene, ComposesTheChain) {
    Chain3 t;
    // a moves by 100, b by 10 and the turned offset of c by 3, which gives x = 113.
    const Matrix world = t.scene.world(t.c).value();
    // c's offset (1, 2, 3) turned a quarter about Y is (3, 2, -1).
    EXPECT_EQ(world.translation, (Vector3<int32_t>{113, 2, -1}));
    EXPECT_EQ(world.rotation, turned(0).rotation);
    // One query of c fills and stamps the caches of its ancestors too, which the later tests rely
    // on.
    for (size_t n : {size_t{0}, t.a, t.b, t.c}) EXPECT_EQ(t.scene.models[n].tick, 1u) << n;
    EXPECT_EQ(t.scene.models[t.b].world.translation, (Vector3<int32_t>{110, 0, 0}));
}

TEST(Scene, BrokenChainsFailAndChangeNothing) {
    struct Case {
        const char* name;
        std::vector<std::optional<size_t>> parents;  // of models 1..
        size_t query;
        const char* message;
    };
    const Case cases[] = {
        {"unknown model", {0}, 5, "Missing coordinate"},
        {"parent beyond the list", {0, 9}, 2, "Missing coordinate"},
        {"own parent", {1}, 1, "Cyclic coordinate hierarchy"},
        {"two-model loop", {2, 1}, 1, "Cyclic coordinate hierarchy"},
        {"loop above a valid child", {0, 3, 2, 2}, 4, "Cyclic coordinate hierarchy"},
    };
    for (const auto& c : cases) {
        Scene scene;
        for (const auto& p : c.parents) scene.add(p, at(1));
        // The copy also holds ticks and cached worlds, so a query that stamps part of the chain
        // before it finds the broken link fails the comparison.
        const Scene before = scene;
        auto world = scene.world(c.query);
        ASSERT_FALSE(world.ok()) << c.name;
        EXPECT_EQ(world.error(), c.message) << c.name;
        EXPECT_EQ(scene, before) << c.name;
    }
}

TEST(Scene, DeepChainsAndLongLoops) {
    Scene deep;
    size_t last = 0;
    for (int i = 0; i < 200; ++i) last = deep.add(last, at(1));
    EXPECT_EQ(deep.world(last).value().translation.x, 200);

    // A loop of 100 models that no short scan would see.
    Scene loop;
    // Model i points to i + 1 and model 100 back to 1, so the loop closes only after 100 links and
    // never reaches the root.
    for (size_t i = 1; i <= 100; ++i) loop.add(i == 100 ? 1 : i + 1, at(1));
    const Scene before = loop;
    EXPECT_EQ(loop.world(1).error(), "Cyclic coordinate hierarchy");
    EXPECT_EQ(loop, before);
}

TEST(Scene, CachedWorldIsReturnedWithoutRecomputation) {
    Chain3 t;
    const Matrix first = t.scene.world(t.c).value();
    // Moves the scene to tick 2, so the stamps of 1 belong to an earlier update and no longer
    // count as fresh.
    t.scene.finish_tick();
    // A local written without marking it changed is not seen: the cache rules.
    t.scene.models[t.a].local = at(5000);
    EXPECT_EQ(t.scene.world(t.c).value(), first);
    for (size_t n : {t.a, t.b, t.c}) EXPECT_EQ(t.scene.models[n].tick, 1u) << n;
}

TEST(Scene, ChangedChildRecomputesFromItsParentsCache) {
    Chain3 t;
    t.scene.world(t.c).value();
    t.scene.finish_tick();
    t.scene.models[t.a].local = at(5000);  // unmarked: b's cache stays as it was
    t.scene.models[t.c].set_local(at(0, 0, 7));
    const Matrix world = t.scene.world(t.c).value();
    // b's cached x of 110 plus 7, since the turn carries c's z offset onto x. Recomputing from a
    // would have brought in the 5000.
    EXPECT_EQ(world.translation, (Vector3<int32_t>{117, 0, 0}));
    EXPECT_EQ(t.scene.models[t.c].tick, 2u);
    EXPECT_EQ(t.scene.models[t.b].tick, 1u);
    EXPECT_EQ(t.scene.models[t.a].tick, 1u);
}

TEST(Scene, HighestChangedModelDecidesTheRecomputation) {
    Chain3 t;
    t.scene.world(t.c).value();
    t.scene.finish_tick();
    t.scene.models[t.b].set_local(turned(20));
    t.scene.models[t.c].set_local(at(1, 2, 3));
    // b moves to 120 and c adds 3. Starting at c, the nearest changed model, would use b's old 110
    // and give 113.
    EXPECT_EQ(t.scene.world(t.c).value().translation, (Vector3<int32_t>{123, 2, -1}));
    EXPECT_EQ(t.scene.models[t.b].tick, 2u);
    EXPECT_EQ(t.scene.models[t.a].tick, 1u);
}

TEST(Scene, ChangedRootRecomputesTheWholeChain) {
    Chain3 t;
    t.scene.world(t.c).value();
    t.scene.finish_tick();
    t.scene.models[0].set_local(at(0, 1000));
    EXPECT_EQ(t.scene.world(t.c).value().translation, (Vector3<int32_t>{113, 1002, -1}));
    // Only the root was marked, yet the models below it are recomputed and stamped as well,
    // because their caches were built on its old world.
    for (size_t n : {size_t{0}, t.a, t.b, t.c}) EXPECT_EQ(t.scene.models[n].tick, 2u) << n;
}

TEST(Scene, ModelStampedThisUpdateStopsTheWalk) {
    Chain3 t;
    t.scene.world(t.c).value();
    t.scene.finish_tick();
    t.scene.models[t.b].set_local(turned(10));
    t.scene.world(t.b).value();  // b is recomputed from a's cache and stamped 2
    // The root moves after b was stamped in this update: c stops at b.
    t.scene.models[0].set_local(at(0, 1000));
    t.scene.models[t.c].set_local(at(1, 2, 3));
    EXPECT_EQ(t.scene.world(t.c).value().translation, (Vector3<int32_t>{113, 2, -1}));
    // Still 0: the root's change stays pending, since the walk from c never got as far as the
    // root.
    EXPECT_EQ(t.scene.models[0].tick, 0u);
}

TEST(Scene, UnqueriedDescendantKeepsItsOlderWorld) {
    Chain3 t;
    const Matrix old = t.scene.world(t.c).value();
    t.scene.finish_tick();
    t.scene.models[0].set_local(at(0, 1000));
    // Stamps the root, a and b with 2 while c keeps 1. The next finish_tick then makes those
    // stamps old, so nothing tells c that its ancestors moved.
    EXPECT_EQ(t.scene.world(t.b).value().translation, (Vector3<int32_t>{110, 1000, 0}));
    t.scene.finish_tick();
    // c was not queried while its ancestors were recomputed: its cache is stale
    // and stays so, because nothing on its chain is changed or stamped now.
    EXPECT_EQ(t.scene.world(t.c).value(), old);
    EXPECT_EQ(t.scene.models[t.c].tick, 1u);
    // Marking it changed brings it up to date from b's cache.
    t.scene.models[t.c].set_local(at(1, 2, 3));
    EXPECT_EQ(t.scene.world(t.c).value().translation, (Vector3<int32_t>{113, 1002, -1}));
}

TEST(Scene, RootQueriesFollowTheRootRules) {
    Scene scene;
    scene.world(0).value();
    scene.finish_tick();
    scene.models[0].local = at(9);  // unmarked
    EXPECT_EQ(scene.world(0).value(), Matrix::identity());
    EXPECT_EQ(scene.models[0].tick, 1u);
    scene.models[0].set_local(at(9));
    EXPECT_EQ(scene.world(0).value(), at(9));
    EXPECT_EQ(scene.models[0].tick, 2u);
}

// The shortcut answers exactly as the walk: the same frame or message
// and the same stamps, over random trees with every kind of stale, changed,
// missing and looping link.
TEST(Scene, CachedWorldAnswersAsTheWalk) {
    std::mt19937 rng(35);
    // Uniform enough for a sweep, in 0 to n - 1; n must be positive.
    const auto pick = [&](int n) { return int(rng() % uint32_t(n)); };
    const auto random_frame = [&] {
        Matrix m;
        if (pick(3) != 0)
            for (auto& row : m.rotation)
                for (auto& e : row) e = int16_t(pick(3) == 0 ? 0 : int(rng() % 65536) - 32768);
        // One frame in eight spreads x and z over the 32-bit range, so both paths must also agree
        // where composed translations grow too large for it.
        const bool far = pick(8) == 0;
        m.translation = {int32_t(rng() % (far ? 0xFFFFFFFFu : 40000u)), int32_t(rng() % 4000) - 2000,
                         far ? int32_t(rng()) : int32_t(rng() % 40000)};
        return m;
    };
    for (int round = 0; round < 20000; ++round) {
        Scene scene;
        // A quarter of the scenes sit at the largest tick. The others start at 3, which keeps the
        // previous tick, at least 2, distinct from the old stamp 1 and the changed mark 0.
        scene.tick = pick(4) == 0 ? 0xFFFFFFFFu : uint32_t(3 + pick(5));
        const int count = 1 + pick(7);
        // Drops the ready-made root, so model 0 gets a random link like the others and may itself
        // be missing a parent or lie on a loop.
        scene.models.clear();
        for (int i = 0; i < count; ++i) {
            Model m;
            const int link = pick(10);
            if (link < 3) m.parent.reset();
            else if (link == 3) m.parent = size_t(count + pick(3));  // missing
            else m.parent = size_t(pick(count));                     // loops too
            m.local = random_frame();
            m.world = random_frame();
            const uint32_t ticks[] = {0, scene.tick, scene.tick - 1, scene.tick == 1 ? 5u : 1u};
            m.tick = ticks[pick(4)];
            scene.models.push_back(m);
        }
        // Runs one past the last index on purpose, to query a model that does not exist.
        for (size_t number = 0; number <= size_t(count); ++number) {
            // Both calls may write stamps and caches, so each works on its own fresh copy and no
            // query profits from the one before.
            Scene walked = scene;
            Scene shortcut = scene;
            const auto expected = detail::walk(walked, number);
            const auto got = cached_world(shortcut, number);
            ASSERT_EQ(got.ok(), expected.ok()) << round << " " << number;
            if (expected.ok()) ASSERT_EQ(*got, *expected) << round << " " << number;
            else ASSERT_EQ(got.error(), expected.error());
            ASSERT_EQ(shortcut, walked) << round << " " << number;
        }
    }
}

// Sequences of changes, unmarked writes, tick ends and queries: Scene::world
// leaves the scene and answers as the walk alone would.
TEST(Scene, WorldFollowsTheWalkOnRandomForests) {
    uint32_t seed = 7;
    const auto draw = [&](int32_t lo, int32_t hi) {
        // Unsigned arithmetic wraps by definition. The low 8 bits are dropped because they repeat
        // with short periods. From seed 7 the state becomes 3429651764, shifted 13397077, so the
        // first draw(1, 9) gives 1 + 1 = 2.
        seed = seed * 1103515245u + 12345u;
        return lo + int32_t((seed >> 8) % uint32_t(hi - lo + 1));
    };
    const auto frame = [&] {
        Matrix m = at(draw(-3000, 3000), draw(-3000, 3000), draw(-3000, 3000));
        if (draw(0, 2) != 0) m.rotation = {{{3547, 0, 2048}, {0, 4096, 0}, {-2048, 0, int16_t(draw(3000, 3547))}}};
        return m;
    };
    size_t queries = 0, answered = 0;
    for (int forest = 0; forest < 1500; ++forest) {
        Scene live;
        const int32_t count = draw(1, 9);
        for (int32_t k = 0; k < count; ++k) {
            // Mostly earlier models (chains of any depth), sometimes none (a
            // root), a later model (loops) or one past the list (missing).
            const int32_t kind = draw(0, 9);
            std::optional<size_t> parent;
            // The model being added gets index k + 1, because the root takes 0, so 0 to k are the
            // models already there and this link cannot loop.
            if (kind < 7) parent = size_t(draw(0, k));
            else if (kind == 7) parent = size_t(draw(0, count));
            else if (kind == 8) parent = size_t(count + 1 + draw(0, 2));
            live.add(parent, frame());
        }
        // From here on both scenes receive the same operations and differ only in how queries are
        // answered.
        Scene walked = live;
        for (int op = 0; op < 60; ++op) {
            const size_t n = size_t(draw(0, int32_t(live.models.size()) - 1));
            switch (draw(0, 9)) {
            case 0: case 1: {
                // Drawn once and given to both scenes; a second draw would advance the seed and
                // make them diverge.
                const Matrix m = frame();
                live.models[n].set_local(m);
                walked.models[n].set_local(m);
                break;
            }
            case 2: {  // a local written without marking it changed
                const Matrix m = frame();
                live.models[n].local = m;
                walked.models[n].local = m;
                break;
            }
            case 3:
                live.finish_tick();
                walked.finish_tick();
                break;
            // Six draws in ten are queries, so caches are often reused between changes.
            default: {
                const Result<Matrix> got = live.world(n);
                const Result<Matrix> want = detail::walk(walked, n);
                ASSERT_EQ(got.ok(), want.ok()) << forest << " " << op;
                if (got.ok()) {
                    EXPECT_EQ(*got, *want) << forest << " " << op;
                    ++answered;
                } else {
                    EXPECT_EQ(got.error(), want.error()) << forest << " " << op;
                }
                ++queries;
            }
            }
            // Compared after each operation, so a wrong cache or stamp is caught where it arises,
            // not when a later query happens to read it.
            ASSERT_EQ(live, walked) << forest << " " << op;
        }
    }
    // Two paths that only agree on errors would prove little, so more than half of the queries
    // must yield a matrix.
    EXPECT_GT(answered, queries / 2);
}

TEST(Scene, FinishTickSkipsZero) {
    Scene scene;
    scene.finish_tick();
    EXPECT_EQ(scene.tick, 2u);
    scene.tick = 0xFFFFFFFFu;
    // Adding one wraps to 0, which would make changed models look stamped in this update, so the
    // tick goes on to 1.
    scene.finish_tick();
    EXPECT_EQ(scene.tick, 1u);
}

TEST(Scene, SavedSceneContinuesWithTheSameCacheDecisions) {
    auto play = [](Scene& s, size_t c, int from, int to) {
        std::vector<Matrix> seen;
        for (int i = from; i < to; ++i) {
            // The root changes at 9, an odd step without a query, so the scene is saved with that
            // change pending and its tick of 0 must survive encoding.
            if (i % 3 == 0) s.models[0].set_local(at(i));
            if (i % 5 == 0) s.models[c].set_local(at(0, i));
            if (i % 2 == 0) seen.push_back(s.world(c).value());
            s.finish_tick();
        }
        return seen;
    };
    Chain3 live;
    play(live.scene, live.c, 0, 10);
    const auto bytes = morvek_assets::codec::encode(live.scene);
    auto restored = morvek_assets::codec::decode<Scene>(bytes);
    ASSERT_TRUE(restored.ok()) << restored.error();
    EXPECT_EQ(*restored, live.scene);
    // Steps 10 to 39 span 30, the common period of 2, 3 and 5, so each combination of changes and
    // queries occurs after the restore.
    EXPECT_EQ(play(*restored, live.c, 10, 40), play(live.scene, live.c, 10, 40));
    EXPECT_EQ(*restored, live.scene);
}

TEST(Scene, BinaryFormAndRefusedTick) {
    Scene scene;
    // One model: no parent, identity local and world, tick 0, flags 0, no
    // slot, point (0, 0, 0); then the scene tick.
    const std::vector<uint8_t> identity = {0x80, 0x40, 0, 0, 0, 0x80, 0x40, 0, 0, 0, 0x80, 0x40, 0, 0, 0};
    // The bytes are spelled out because a round trip alone would still pass if encode and decode
    // changed together.
    std::vector<uint8_t> expected = {0x01, 0x00};
    expected.insert(expected.end(), identity.begin(), identity.end());
    expected.insert(expected.end(), identity.begin(), identity.end());
    expected.insert(expected.end(), {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01});
    EXPECT_EQ(morvek_assets::codec::encode(scene), expected);

    scene.tick = 0;
    // encode writes a tick of 0 without complaint; the refusal comes from decode.
    EXPECT_EQ(morvek_assets::codec::decode<Scene>(morvek_assets::codec::encode(scene)).error(), "Scene tick is 0");
}

}  // namespace
}  // namespace morvek_core::scene
