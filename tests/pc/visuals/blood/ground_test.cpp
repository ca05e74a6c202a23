// Blood at rest and in flight: stains where a segment meets a surface, the
// second game's host pools, the main game's death pools under a scripted
// corpse, flying drops and the quads they are drawn as.
#include "pc/visuals/blood/blood.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "assets/codec.h"
#include "core/game/game.h"
#include "pc/visuals/death/blood.h"
#include "pc/visuals/vec3.h"
#include "tests/support/mission_kit.h"
#include "tests/support/vertex_builder.h"

namespace blood_ground_test {
namespace {

namespace blood = morvek_pc::visuals::blood;
namespace kind = blood::storage::kind;
namespace part = morvek_pc::visuals::interpolation::part;
namespace rm = morvek_pc::render_mesh;
namespace codec = morvek_assets::codec;
using blood::Blood;
using blood::Drop;
using blood::DropOrigin;
using morvek_core::math::Matrix;
using morvek_pc::settings::blood::Style;
using morvek_pc::visuals::surfaces::Surfaces;
using Point = std::array<float, 3>;

// A floor at Y 0 over x and z within ±1000, a wall at z 1000 facing -z, a
// 45° slope falling towards +x beyond x 2000 and a pond at x -3000.
Surfaces stage() {
    // Y grows downwards, so points above the floor have negative Y. On the slope y = x - 2000,
    // which puts its surface at y 1000 where x is 3000.
    morvek_test::VertexBuilder b;
    b.flags(rm::SCENERY)
        .quad({-1000, 0, -1000}, {1000, 0, -1000}, {1000, 0, 1000}, {-1000, 0, 1000})
        .quad({-1000, 0, 1000}, {1000, 0, 1000}, {1000, -2000, 1000}, {-1000, -2000, 1000})
        .quad({2000, 0, -1000}, {4000, 2000, -1000}, {4000, 2000, 1000}, {2000, 0, 1000});
    // The new flags apply to the pond alone; the quads before it were added under SCENERY.
    b.flags(rm::SCENERY | rm::WATER).quad({-3500, 0, -500}, {-2500, 0, -500}, {-2500, 0, 500}, {-3500, 0, 500});
    return Surfaces::make(b.build());
}

// A 400-wide flat box at `y` above the floor's middle, as a moving object.
blood::Receiver plank(float y) {
    // Negative `y` lifts the plank over the floor and positive `y` sinks it below. The identity
    // matrix makes its local coordinates equal to stage coordinates.
    morvek_test::VertexBuilder b;
    b.quad({-200, y, -200}, {200, y, -200}, {200, y, 200}, {-200, y, 200});
    return {part::StageObject{3}, Matrix::identity(), Surfaces::make(b.build())};
}

// Starts from modern stains and pools with runoff on, then lets the caller override any of it. The
// random seed is left at its default of 0, which several tests count from.
Blood with(const std::function<void(morvek_pc::settings::blood::Blood&)>& change) {
    Blood b;
    morvek_pc::settings::blood::Blood g;
    g.ground = Style::Modern;
    g.death = Style::Modern;
    g.runoff = true;
    change(g);
    b.settings = g;
    return b;
}

// Measures how many random numbers were consumed by stepping the generator from the old seed until
// it reaches the new one. Equal seeds give 0. The limit of 100 ends the search when the new seed
// is not met, so an unexpected seed shows up as a count of 100. The unsigned arithmetic wraps at
// 32 bits, as the stepping needs.
uint32_t draws(uint32_t from, uint32_t to) {
    uint32_t n = 0;
    for (; from != to && n < 100; ++n) from = from * 1664525u + 1013904223u;
    return n;
}

// The entries differ in their third value, which reappears as the page of the stain's vertices.
// That lets a test read from a finished mark which sprite was picked.
const std::vector<blood::OriginalTexture> kSprites = {
    {8, 8, 10, 1, 0, 0}, {8, 8, 11, 1, 0, 0}, {8, 8, 12, 1, 0, 0}};

// ---- Stains -----------------------------------------------------------------

TEST(BloodStain, HitsMarksAndTheirGates) {
    const Surfaces s = stage();
    using Change = std::function<void(morvek_pc::settings::blood::Blood&)>;
    const Change none = [](auto&) {};
    // A hit and a mark are separate results: a segment can meet a surface and still leave nothing.
    // The draw count matters too, because an additional random number would shift every later
    // choice made from the same seed.
    struct Case {
        const char* name;
        Point from, to;
        Change settings;
        std::vector<blood::Receiver> receivers;
        bool hit;
        size_t marks, trails;
        std::optional<size_t> on;  // the receiver the mark lies on
        uint32_t draws = 1;
    };
    // Refusals by settings happen before the random draw, so they cost 0, while water costs 1
    // although no mark follows. For the receivers, the segment starts at y -100 and meets the
    // floor after 100 units. The plank at -50 is met after 50 and wins, the one at 0 ties and
    // loses to the stage, and the one at 50 lies behind the floor.
    const std::vector<Case> cases = {
        {"nothing met", {0, -500, -5000}, {0, 500, -5000}, none, {}, false, 0, 0, {}, 0},
        {"the floor", {0, -100, 0}, {0, 100, 0}, none, {}, true, 1, 0, {}},
        // Tried on water too, which the projection leaves bare.
        {"water", {-3000, -100, 0}, {-3000, 100, 0}, none, {}, true, 0, 0, {}},
        {"the slope starts a trail", {3000, 0, 0}, {3000, 2000, 0}, none, {}, true, 1, 1, {}},
        {"ground off", {0, -100, 0}, {0, 100, 0}, [](auto& g) { g.ground = Style::Off; }, {}, true, 0, 0, {}, 0},
        {"amount 0", {0, -100, 0}, {0, 100, 0}, [](auto& g) { g.amount = 0; }, {}, true, 0, 0, {}, 0},
        {"retail without retain_original", {0, -100, 0}, {0, 100, 0},
         [](auto& g) { g.ground = Style::Original; }, {}, true, 0, 0, {}, 0},
        {"a nearer receiver", {0, -100, 0}, {0, 100, 0}, none, {plank(-50)}, true, 1, 0, size_t{0}},
        {"a receiver only as near keeps the stage", {0, -100, 0}, {0, 100, 0}, none, {plank(0)}, true, 1, 0, {}},
        {"a farther receiver", {0, -100, 0}, {0, 100, 0}, none, {plank(50)}, true, 1, 0, {}},
    };
    for (const Case& c : cases) {
        Blood b = with(c.settings);
        b.seed = 77;
        const blood::Receivers receivers{&s, c.receivers};
        EXPECT_EQ(b.stain(kSprites, receivers, c.from, c.to, 60, 100), c.hit) << c.name;
        EXPECT_EQ(b.marks.count, c.marks) << c.name;
        EXPECT_EQ(b.runoff.size(), c.trails) << c.name;
        EXPECT_EQ(draws(77, b.seed), c.draws) << c.name;
        // Without a mark there is no patch whose owner could be checked.
        if (c.marks == 0) continue;
        // A mark on a moving object is also listed in attached, and its patch names that object's
        // part. Marks on the stage must leave the list empty.
        if (c.on) {
            ASSERT_EQ(b.marks.attached.size(), 1u) << c.name;
            EXPECT_EQ(b.marks.attached[0].mark->patches[0].part,
                      (std::optional<morvek_pc::visuals::interpolation::Part>(c.receivers[*c.on].identity)));
        } else {
            EXPECT_TRUE(b.marks.attached.empty()) << c.name;
        }
    }
}

TEST(BloodStain, ConsecutiveRetailStainsAlternateSpritesZeroAndTwo) {
    const Surfaces s = stage();
    const blood::Receivers receivers{&s, {}};
    // Retail ground stains leave marks only with retain_original set; the table in the previous
    // test shows the same style without it giving none.
    Blood b = with([](auto& g) {
        g.ground = Style::Original;
        g.retain_original = true;
    });
    b.seed = 1;
    std::vector<uint32_t> pages;
    for (int i = 0; i < 4; ++i) {
        // The x positions are -400, -200, 0 and 200, all on the floor, so each pass adds one mark.
        ASSERT_TRUE(b.stain(kSprites, receivers, {float(i * 200 - 400), -100, 0}, {float(i * 200 - 400), 100, 0}, 60, 100));
        ASSERT_EQ(b.marks.count, size_t(i + 1));
        // The newest mark lies at the end of the last page, so its last vertex tells which sprite
        // it used.
        pages.push_back(b.marks.pages.back().vertices->back().page);
    }
    EXPECT_TRUE(pages[0] == 10 || pages[0] == 12);
    // 10 + 12 = 22, so subtracting gives the other sprite of the pair: after 10 comes 12, and
    // after 12 comes 10. Page 11, the middle entry, must not appear.
    EXPECT_EQ(pages[1], 22 - pages[0]);
    EXPECT_EQ(pages[2], pages[0]);
    EXPECT_EQ(pages[3], pages[1]);
    // A list without entry 2 makes no stain for the draws that want it,
    // still reporting the hit.
    Blood c = b;
    const size_t before = c.marks.count;
    size_t made = 0;
    for (int i = 0; i < 2; ++i) {
        // The span holds entry 0 alone. Two consecutive draws want entries 0 and 2 in some order,
        // so exactly one of the two hits makes a stain, whichever comes first.
        ASSERT_TRUE(c.stain(std::span(kSprites).first(1), receivers, {0, -100, 0}, {0, 100, 0}, 60, 100));
        made = c.marks.count - before;
    }
    EXPECT_EQ(made, 1u);
}

// ---- The second game's pools --------------------------------------------------

blood::PoolSite site(Point at, float half, bool player, bool finished) {
    // The corners go row by row, (-x, -z), (+x, -z), (-x, +z), (+x, +z), and not around the edge.
    // Identity 9 is the key under which the pool appears in pools and pooled.
    blood::PoolSite p;
    p.corners = {Point{at[0] - half, at[1], at[2] - half}, Point{at[0] + half, at[1], at[2] - half},
                 Point{at[0] - half, at[1], at[2] + half}, Point{at[0] + half, at[1], at[2] + half}};
    p.identity = 9;
    p.texture = {32, 32, 0x77, 0x66, 0, 0};
    p.player = player;
    p.finished = finished;
    return p;
}

// Measures the reach along x alone, as the largest distance of a vertex from `at`. Patches without
// vertices give 0.
float extent(const std::vector<blood::Patch>& patches, Point at) {
    float r = 0;
    for (const auto& p : patches)
        for (const auto& v : p.vertices) r = std::max(r, std::fabs(v.position[0] - at[0]));
    return r;
}

TEST(BloodSurfacePool, GrowsFromOneSeedAndIsStoredWhenFinished) {
    const Surfaces s = stage();
    Blood b = with([](auto&) {});
    b.seed = 5;
    // The first call creates the pool and consumes one random number. The pool keeps the resulting
    // seed, so later calls can rebuild the same shape at another size without drawing again.
    b.surface_pool(s, site({0, 0, 0}, 100, false, false));
    ASSERT_EQ(b.pools.count(9), 1u);
    EXPECT_EQ(draws(5, b.seed), 1u);
    const uint32_t drawn = b.seed;
    const blood::Pool first = b.pools.at(9);
    EXPECT_EQ(first.seed, drawn);
    EXPECT_EQ(first.age, 0u);
    EXPECT_EQ(first.kind, blood::storage::Kind(kind::Death{false}));
    // The modern outline need not match the quad exactly, so any reach between 50 and 150 is
    // accepted for a half width of 100.
    EXPECT_NEAR(extent(first.patches, {0, 0, 0}), 100.0f, 100.0f * 0.5f);
    EXPECT_EQ(b.pooled, (std::map<uint64_t, bool>{{9, false}}));

    // The same identity with a wider quad replaces the patches of the live pool. Its seed stays,
    // and so does the shared one.
    b.surface_pool(s, site({0, 0, 0}, 200, false, false));
    EXPECT_EQ(b.seed, drawn) << "the live pool's seed is kept";
    EXPECT_GT(extent(b.pools.at(9).patches, {0, 0, 0}), extent(first.patches, {0, 0, 0}));

    // Finishing moves the pool out of pools and into the stored marks, with its kind preserved.
    // The entry in pooled outlives it, and that entry is what makes the next call for identity 9
    // do nothing.
    b.surface_pool(s, site({0, 0, 0}, 200, false, true));
    EXPECT_TRUE(b.pools.empty());
    ASSERT_EQ(b.marks.count, 1u);
    EXPECT_EQ(b.marks.pages[0].entries[0].kind, blood::storage::Kind(kind::Death{false}));
    // Pooled without a live pool: finished for good.
    b.surface_pool(s, site({0, 0, 0}, 300, false, false));
    EXPECT_TRUE(b.pools.empty());
    EXPECT_EQ(b.marks.count, 1u);
    EXPECT_EQ(b.seed, drawn);
}

TEST(BloodSurfacePool, TheRetailRectangleAndTheRefusals) {
    const Surfaces s = stage();
    // death_size 200 and amount 100 double the quad: half extents 200.
    Blood retail = with([](auto& g) {
        g.death = Style::OriginalHd;
        g.death_size = 200;
        g.player_death = true;
    });
    // The site's half width of 100 is doubled by death_size 200. The tolerance of 0.05 is far
    // tighter than for the modern look because the retail shape is a plain rectangle.
    retail.surface_pool(s, site({0, 0, 0}, 100, true, false));
    ASSERT_EQ(retail.pools.count(9), 1u);
    const auto& patches = retail.pools.at(9).patches;
    ASSERT_FALSE(patches.empty());
    EXPECT_NEAR(extent(patches, {0, 0, 0}), 200.0f, 0.05f);
    for (const auto& v : patches[0].vertices) {
        // The page comes from the texture in site(), and the HD style adds BLOOD_HD to the retail
        // flags.
        EXPECT_EQ(v.page, 0x77u);
        EXPECT_EQ(v.flags, blood::kRetailFlags | rm::BLOOD_HD);
    }
    EXPECT_EQ(retail.pools.at(9).kind, blood::storage::Kind(kind::Death{true}));

    using Change = std::function<void(morvek_pc::settings::blood::Blood&)>;
    struct Case {
        const char* name;
        Point at;
        bool player;
        Change settings;
    };
    // A refused site leaves no trace: no pool, no entry in pooled and no random draw. The wall row
    // has its centre 5 units behind the wall at z 1000, and the last three rows are refused by
    // settings although they lie over the open floor.
    const std::vector<Case> cases = {
        {"over water", {-3000, 0, 0}, false, [](auto&) {}},
        {"on the wall", {0, -500, 1005}, false, [](auto&) {}},
        {"over nothing", {0, 0, -9000}, false, [](auto&) {}},
        {"the player without player_death", {0, 0, 0}, true, [](auto&) {}},
        {"retail without retain_original", {0, 0, 0}, false, [](auto& g) { g.death = Style::Original; }},
        {"death off", {0, 0, 0}, false, [](auto& g) { g.death = Style::Off; }},
    };
    for (const Case& c : cases) {
        Blood b = with(c.settings);
        b.surface_pool(s, site(c.at, 100, c.player, false));
        EXPECT_TRUE(b.pools.empty()) << c.name;
        EXPECT_TRUE(b.pooled.empty()) << c.name;
        EXPECT_EQ(b.seed, 0u) << c.name;
    }
}

// ---- The main game's pools ----------------------------------------------------

struct Corpse {
    // The game, the chosen body and the floor under it are kept together, so a test can alter the
    // actor between updates. The slot is stored instead of a pointer, and actor() looks the body
    // up again on each use.
    morvek_core::game::Game game = morvek_test::effects_game();
    size_t slot = 0;
    Surfaces floor;

    explicit Corpse(bool player = false) {
        slot = player ? game.player : game.roster.live[1];
        auto& a = actor();
        // The root model number is the key of this body's pool, which is why the tests look up
        // 4242.
        a.root_model = 4242;
        // From here the body is dead and at rest. Tests that need it falling or revived change a
        // single field afterwards.
        a.health = 0;
        a.status = morvek_core::actor::state::State::Dead;
        a.motion.loops = -1;
        a.velocity = {0, 0, 0};
        a.motion.action = 0x1107;
        a.map.attributes = 0;
        a.map.height = 0;
        // The body model's first part 1,000 above its root: a retail pool
        // 4,000 / 4,096 of the model's own size when full grown.
        auto bodies = std::make_shared<morvek_assets::stage::CharacterModels>(game.assets.character_models());
        (*bodies)[a.drawn_mesh_kind][0].offset[1] = -1000;
        // The edited model table is a copy that replaces the game's own, so the original table is
        // not modified.
        game.assets.models = bodies;
        // Everyone else alive in the roster gets health, so that no second corpse can start a pool
        // and disturb the counts.
        for (const size_t i : game.roster.live)
            if (i != slot) game.roster.slots[i]->health = 100;
        // The floor is laid at the actor's own height, so the body rests exactly on it. It reaches
        // 100,000 units to each side, enough for a full-grown pool to stay on it.
        const auto y = float(a.position.y);
        morvek_test::VertexBuilder b;
        b.quad({-100000, y, -100000}, {100000, y, -100000}, {100000, y, 100000}, {-100000, y, 100000});
        floor = Surfaces::make(b.build());
    }
    morvek_core::actor::Actor& actor() { return *game.roster.slots[slot]; }
    // The result points at the floor member, so it must not be used after this Corpse is gone.
    blood::Receivers receivers() const { return {&floor, {}}; }
    // One update as the main game's blood runs it.
    void step(Blood& b, const morvek_pc::visuals::interpolation::Frame* frame = nullptr) {
        // Starting comes before updating, so a pool created in a step already has age 1 when that
        // step ends.
        b.start_pools(game, frame);
        b.update_pools(game, frame, receivers(), 1.0f, 100);
    }
};

// A pool can exist before it shows anything; a count of 0 is how the tests recognise that state.
size_t vertices(const blood::Pool& p) {
    size_t n = 0;
    for (const auto& patch : p.patches) n += patch.vertices.size();
    return n;
}

TEST(BloodPools, AModernPoolWaitsGrowsAndIsStoredAtNinety) {
    Corpse c;
    Blood b = with([](auto&) {});
    // A falling body must not be entered in pooled either, or it could not start its pool once it
    // has landed.
    c.actor().velocity[1] = 12;  // still falling
    c.step(b);
    EXPECT_TRUE(b.pools.empty());
    EXPECT_TRUE(b.pooled.empty());
    c.actor().velocity[1] = 0;
    // start_pools() is called alone here so that age 0 can be observed before an update raises it.
    b.start_pools(c.game, nullptr);
    ASSERT_EQ(b.pools.count(4242), 1u);
    EXPECT_EQ(b.pools.at(4242).age, 0u);
    EXPECT_EQ(draws(0, b.seed), 1u);
    EXPECT_EQ(b.pools.at(4242).seed, b.seed);
    const uint32_t seed = b.seed;
    float last = 0;
    // Each update adds 1 to the age. Up to age 23 the pool is empty, from 24 it has vertices and
    // spreads, and the update that reaches 90 stores it as a mark. The loop leaves at 90 before
    // looking the pool up, because by then it has left the map.
    for (int age = 1; age <= 90; ++age) {
        b.update_pools(c.game, nullptr, c.receivers(), 1.0f, 100);
        b.start_pools(c.game, nullptr);  // pooled: nothing new
        if (age == 90) break;
        ASSERT_EQ(b.pools.count(4242), 1u) << age;
        const blood::Pool& p = b.pools.at(4242);
        EXPECT_EQ(p.age, age);
        if (age < 24) {
            EXPECT_EQ(vertices(p), 0u) << age;
            continue;
        }
        ASSERT_GT(vertices(p), 0u) << age;
        const float r = extent(p.patches, morvek_pc::visuals::blood::body::translation(
                                              Matrix{{}, c.actor().position}));
        // The spread may shrink by at most one unit between two updates, which leaves room for
        // small changes in the outline while still demanding growth.
        EXPECT_GE(r, last - 1.0f) << age;
        last = r;
    }
    EXPECT_TRUE(b.pools.empty());
    ASSERT_EQ(b.marks.count, 1u);
    EXPECT_EQ(b.marks.pages[0].entries[0].kind, blood::storage::Kind(kind::Death{false}));
    EXPECT_EQ(b.seed, seed) << "growing draws nothing";
    c.step(b);
    EXPECT_TRUE(b.pools.empty()) << "one pool a body";
}

TEST(BloodPools, ARetailPoolWithoutRetainingIsFrozenAndItsModelLaid) {
    Corpse c;
    // Non-players do not pool in the retail look without retain_original.
    Blood enemy = with([](auto& g) { g.death = Style::Original; });
    c.step(enemy);
    EXPECT_TRUE(enemy.pools.empty());

    // The player's pool with player_death.
    Corpse p(true);
    // player_death is what admits this pool: the enemy above is refused under the same style.
    Blood b = with([](auto& g) {
        g.death = Style::Original;
        g.player_death = true;
    });
    b.start_pools(p.game, nullptr);
    ASSERT_EQ(b.pools.at(4242).kind, blood::storage::Kind(kind::Death{true}));
    // Setting the age directly skips the long wait, so the next two updates reach 89 and 90.
    b.pools.at(4242).age = 88;
    b.update_pools(p.game, nullptr, p.receivers(), 1.0f, 100);
    const blood::Pool at89 = b.pools.at(4242);
    ASSERT_GT(vertices(at89), 0u);
    b.update_pools(p.game, nullptr, p.receivers(), 1.0f, 100);
    const blood::Pool at90 = b.pools.at(4242);
    EXPECT_EQ(at90.age, 90u);
    for (int i = 0; i < 5; ++i) b.update_pools(p.game, nullptr, p.receivers(), 1.0f, 100);
    // Comparing the whole pool covers its age as well: it stays at 90 through five more updates.
    // The pool remains in the live map and no mark is stored.
    EXPECT_EQ(b.pools.at(4242), at90) << "frozen";
    EXPECT_EQ(b.marks.count, 0u);

    // The kit's pool model: an opaque and a semi-transparent triangle over
    // (702, 0, 0), (0, 702, 0), (0, 0, 702) and (702, 702, 0), laid one unit
    // above the floor unturned (the floor faces straight up), full grown:
    // scale (4 × 1,000 − 0) / 4,096.
    const auto& v = at90.patches.at(0).vertices;
    // Two triangles of three vertices each, with the opaque one first: index 0 belongs to it and
    // index 3 starts the semi-transparent one.
    ASSERT_EQ(v.size(), 6u);
    // 4000 / 4096 is about 0.977, so a model edge of 702 should measure about 685.5 on the floor.
    const float scale = 4000.0f / 4096.0f;
    const Point at{float(p.actor().position.x), float(p.actor().position.y), float(p.actor().position.z)};
    EXPECT_NEAR(v[0].position[1], at[1] - 1.0f, 1e-3f);
    // Subtracting the first vertex from the second removes the body's position. In the model that
    // is (0, 702, 0) - (702, 0, 0) = (-702, 702, 0), which is then scaled.
    const Point edge = morvek_pc::visuals::vec3::sub(v[1].position, v[0].position);
    EXPECT_NEAR(edge[0], -702.0f * scale, 1e-2f);
    EXPECT_NEAR(edge[1], 702.0f * scale, 1e-2f);
    EXPECT_NEAR(edge[2], 0.0f, 1e-3f);
    for (const auto& x : v) {
        EXPECT_EQ(x.normal, (Point{0, -1, 0}));
        EXPECT_EQ(x.flags & (rm::DOUBLE_SIDED | rm::ALPHA | rm::STAIN), rm::DOUBLE_SIDED | rm::ALPHA | rm::STAIN);
        // Semi-transparency is expressed by the opacity of 0.5 checked below, so TRANSLUCENT has
        // to stay clear for both triangles.
        EXPECT_EQ(x.flags & rm::TRANSLUCENT, 0u);
    }
    EXPECT_EQ(v[0].opacity, 1.0f);
    EXPECT_EQ(v[3].opacity, 0.5f);

    // A missing pool model gives a mark without patches.
    auto numbered = std::make_shared<morvek_assets::stage::NumberedModels>(p.game.assets.numbered_models());
    // Entry 31 is the pool model, and it is erased from a copy of the table that then replaces the
    // game's own.
    numbered->erase(31);
    p.game.assets.item_models = numbered;
    // The ray runs from 100 above the body to 100 below it, giving original_pool() a real hit to
    // lay the model on.
    const auto hit = p.floor.cast({at[0], at[1] - 100, at[2]}, {at[0], at[1] + 100, at[2]});
    ASSERT_TRUE(hit);
    EXPECT_TRUE(b.original_pool(p.game, p.actor(), *hit, 1.0f, 1.0f).patches.empty());
}

TEST(BloodPools, MovingAgainFreezesAndAnUnshownPoolEndsAtThreeHundred) {
    // Shown, then moving: frozen as it was (it stops counting at 90).
    {
        Corpse c;
        Blood b = with([](auto&) {});
        b.start_pools(c.game, nullptr);
        // Thirty updates take the pool past age 24, so it is visible when the body starts to move.
        for (int i = 0; i < 30; ++i) b.update_pools(c.game, nullptr, c.receivers(), 1.0f, 100);
        const blood::Pool grown = b.pools.at(4242);
        ASSERT_GT(vertices(grown), 0u);
        c.actor().velocity[1] = 4;
        // These 400 updates go well beyond the limit of 300, so the test also shows that a pool
        // with patches is not removed by it. It is not stored as a mark either.
        for (int i = 0; i < 400; ++i) b.update_pools(c.game, nullptr, c.receivers(), 1.0f, 100);
        ASSERT_EQ(b.pools.count(4242), 1u);
        EXPECT_EQ(b.pools.at(4242).patches, grown.patches);
        EXPECT_EQ(b.pools.at(4242).age, 90u);
        EXPECT_EQ(b.marks.count, 0u);
    }
    // Moving before it shows: dropped at 300, and never restarted.
    Corpse c;
    Blood b = with([](auto&) {});
    b.start_pools(c.game, nullptr);
    // Ten updates keep the age below 24, so this pool has no vertices yet.
    for (int i = 0; i < 10; ++i) b.update_pools(c.game, nullptr, c.receivers(), 1.0f, 100);
    c.actor().velocity[1] = 4;
    // The loop runs ages 11 to 299 and the pool must survive them all, still empty. The single
    // update after it reaches 300 and removes the pool.
    for (int age = 11; age < 300; ++age) {
        b.update_pools(c.game, nullptr, c.receivers(), 1.0f, 100);
        ASSERT_EQ(b.pools.count(4242), 1u) << age;
        EXPECT_EQ(vertices(b.pools.at(4242)), 0u);
    }
    b.update_pools(c.game, nullptr, c.receivers(), 1.0f, 100);
    EXPECT_TRUE(b.pools.empty());
    EXPECT_EQ(b.marks.count, 0u);
    // At rest again, the body meets the conditions for a pool, so the empty map below is due to
    // its entry in pooled.
    c.actor().velocity[1] = 0;
    c.step(b);
    EXPECT_TRUE(b.pools.empty()) << "pooled: never restarts";
}

TEST(BloodPools, AFailedCastAtEightyNineStoresThePreviousPatches) {
    Corpse c;
    Blood b = with([](auto&) {});
    b.start_pools(c.game, nullptr);
    // The next update reaches 88 with the floor present, which lays the patches that the later
    // updates must keep.
    b.pools.at(4242).age = 87;
    b.update_pools(c.game, nullptr, c.receivers(), 1.0f, 100);
    const auto patches = b.pools.at(4242).patches;
    ASSERT_FALSE(patches.empty());
    // Without any surface the cast finds nothing. Age 89 then keeps the patches from 88, and age
    // 90 stores those same patches.
    const Surfaces nothing;
    b.update_pools(c.game, nullptr, {&nothing, {}}, 1.0f, 100);
    EXPECT_EQ(b.pools.at(4242).patches, patches);
    b.update_pools(c.game, nullptr, {&nothing, {}}, 1.0f, 100);
    EXPECT_TRUE(b.pools.empty());
    ASSERT_EQ(b.marks.count, 1u);
    // The stored entry holds a vertex count, so it is compared with the sum over the patches saved
    // at 88.
    EXPECT_EQ(b.marks.pages[0].entries[0].vertices, [&] {
        size_t n = 0;
        for (const auto& p : patches) n += p.vertices.size();
        return n;
    }());
}

TEST(BloodPools, DroppedWithTheBodyAndStartedGrownUnderTheReplay) {
    {
        Corpse c;
        Blood b = with([](auto&) {});
        b.start_pools(c.game, nullptr);
        // Life returning removes the pool at the next update instead of freezing it, unlike
        // movement, which leaves a dead body's pool in place.
        c.actor().health = 5;
        b.update_pools(c.game, nullptr, c.receivers(), 1.0f, 100);
        EXPECT_TRUE(b.pools.empty()) << "revived";
        b.start_pools(c.game, nullptr);
        c.actor().health = 0;
        c.actor().root_model = 1;
        b.update_pools(c.game, nullptr, c.receivers(), 1.0f, 100);
        EXPECT_TRUE(b.pools.empty()) << "gone";
    }
    Corpse c;
    c.actor().velocity[1] = 9;  // the replay decides, not the actor
    auto shown = std::make_shared<morvek_pc::visuals::death::blood::Presented>();
    // Matching models[1] links the presentation to this corpse. Its resting flag then outweighs
    // the vertical velocity of 9 set above.
    shown->coordinate = c.actor().models[1];
    shown->resting = true;
    shown->position = c.actor().position;
    morvek_pc::visuals::interpolation::Frame replay;
    replay.presented = morvek_pc::visuals::death::blood::SharedPresented(shown);
    Blood b = with([](auto&) {});
    b.start_pools(c.game, &replay);
    // Under the replay the pool begins at the first age that shows blood, so one update is enough
    // to give it vertices.
    ASSERT_EQ(b.pools.at(4242).age, 24u);
    b.update_pools(c.game, &replay, c.receivers(), 1.0f, 100);
    EXPECT_GT(vertices(b.pools.at(4242)), 0u);
}

// ---- Drops --------------------------------------------------------------------

Drop falling(Point at, Point velocity, uint16_t life = 90, DropOrigin origin = DropOrigin::Wound) {
    // The previous and the current position are the same, so the drop has no motion to interpolate
    // until its first update.
    return {origin, at, at, velocity, life};
}

TEST(BloodDrops, FallAndLandOnTheirSegment) {
    const Surfaces s = stage();
    const blood::Receivers receivers{&s, {}};
    // From rest 7, 14, 21 … a update: a drop from 100 up lands in its fifth
    // update (7 + 14 + 21 + 28 = 70, then 105), never passing through.
    for (const float height : {100.0f, 5.0f, 700.0f, 1500.0f}) {
        Blood b = with([](auto&) {});
        b.drops.push_back(falling({0, -height, 0}, {0, 0, 0}));
        int updates = 0;
        float travelled = 0;
        while (!b.drops.empty() && updates < 90) {
            b.advance_drops(1, kSprites, receivers);
            ++updates;
            travelled += 7.0f * float(updates);
            if (!b.drops.empty()) {
                EXPECT_LT(b.drops[0].position[1], 0.0f) << "above the floor while flying";
                // The velocity is raised before the move, so after n updates it is 7 × n and the
                // first move already covers 7.
                EXPECT_EQ(b.drops[0].velocity[1], 7.0f * float(updates));
            }
        }
        EXPECT_GE(travelled, height) << height;
        // Taking back the last step must leave the drop short of the floor. With the check above,
        // this proves that it landed in the first update that could reach the surface.
        EXPECT_LT(travelled - 7.0f * float(updates), height) << height;
        EXPECT_EQ(b.marks.count, 1u) << height;
    }
    // Life 1 vanishes without a test; a long flight expires in the air.
    Blood b = with([](auto&) {});
    // The second drop is at z -9000, where the stage has no surface. Its life goes 3, 2, 1 and the
    // third update removes it.
    b.drops = {falling({0, -10, 0}, {0, 0, 0}, 1), falling({0, -5000, -9000}, {0, -7, 0}, 3)};
    b.advance_drops(1, kSprites, receivers);
    EXPECT_EQ(b.marks.count, 0u);
    ASSERT_EQ(b.drops.size(), 1u);
    EXPECT_EQ(b.drops[0].life, 2u);
    b.advance_drops(2, kSprites, receivers);
    b.advance_drops(3, kSprites, receivers);
    EXPECT_TRUE(b.drops.empty());
    // Expiring costs no random number; a landing that stains would have moved the seed.
    EXPECT_EQ(b.seed, 0u);
}

TEST(BloodDrops, OneLandingSoundAnUpdateOnMultiplesOfFour) {
    const Surfaces s = stage();
    const blood::Receivers receivers{&s, {}};
    // 8 is a multiple of 4 and 9 is not, so the same two landings are tried with and without a
    // sound.
    for (const uint64_t update : {8u, 9u}) {
        Blood b = with([](auto&) {});
        // Both drops start 3 above the floor and move 7 in their first update, so they land
        // together. Both leave a mark, yet one sound at most is requested.
        b.drops = {falling({10.7f, -3, -20.9f}, {0, 0, 0}), falling({100, -3, 0}, {0, 0, 0})};
        b.advance_drops(update, kSprites, receivers);
        EXPECT_TRUE(b.drops.empty());
        EXPECT_EQ(b.marks.count, 2u);
        if (update % 4 != 0) {
            EXPECT_TRUE(b.sound_requests.empty());
            continue;
        }
        ASSERT_EQ(b.sound_requests.size(), 1u);
        // The sound belongs to the first drop and sits at the end of its step, y -3 + 7 = 4, not
        // at the floor's 0. The fractions are cut towards zero: 10.7 gives 10 and -20.9 gives -20.
        EXPECT_EQ(b.sound_requests[0], (blood::SoundRequest{{10, 4, -20}, 55}));
    }
    // Values beyond the 32-bit range are clamped to its ends and NaN becomes 0, since a plain cast
    // of such floats is undefined in C++. The minimum is written as a subtraction because
    // 2147483648 does not fit an int literal.
    EXPECT_EQ(blood::body::game_point({3e10f, -3e10f, std::nanf("")}),
              (morvek_core::math::Vector3<int32_t>{2147483647, -2147483647 - 1, 0}));
}

TEST(BloodDrops, TheQuadEachOriginAndStyleDraws) {
    // The camera looks along +z with +y up on the screen (the game's down).
    const Matrix camera = Matrix::identity();
    const blood::OriginalTexture sprite{16, 16, 0x40, 0x50, 32, 0};
    struct Case {
        const char* name;
        DropOrigin origin;
        Style style;  // set for every origin's setting
        Point velocity;
        bool sprite;
        size_t count;
        uint32_t flags;
        Point colour;
        float half_width, half_height;  // along x and y
    };
    const Point modern{0.38f, 0.008f, 0.016f};
    const Point retail{0.498039216f, 0.0627451017f, 0.0901960805f};
    const Point white{1, 1, 1};
    // The modern rows fit a half length of 9 + 0.12 × speed on the screen: 50 gives 15 and 150
    // gives 27. At 400 it is still 27, so the length is capped. Movement along the view axis adds
    // nothing. Gush and severed drops are 2.5 times as large, for example 7 × 2.5 = 17.5. Retail
    // quads ignore the speed, and weapon drops look modern under any style.
    const std::vector<Case> cases = {
        {"modern at rest", DropOrigin::Wound, Style::Modern, {0, 0, 0}, true, 6, 0x4830, modern, 7, 9},
        {"modern at the camera", DropOrigin::Wound, Style::Modern, {0, 0, 40}, true, 6, 0x4830, modern, 7, 9},
        {"modern falling 50", DropOrigin::Wound, Style::Modern, {0, 50, 3}, true, 6, 0x4830, modern, 7, 15},
        {"modern falling 150", DropOrigin::Wound, Style::Modern, {0, 150, 0}, true, 6, 0x4830, modern, 7, 27},
        {"modern sideways 400", DropOrigin::Wound, Style::Modern, {400, 0, 0}, true, 6, 0x4830, modern, 27, 7},
        {"wound original", DropOrigin::Wound, Style::Original, {0, 50, 0}, true, 6, 0x830, retail, 11, 11},
        {"wound original_hd", DropOrigin::Wound, Style::OriginalHd, {0, 50, 0}, true, 6, 0x1001830, retail, 11, 11},
        {"wound off", DropOrigin::Wound, Style::Off, {0, 0, 0}, true, 0, 0, {}, 0, 0},
        {"weapon, styles off", DropOrigin::Weapon, Style::Off, {0, 0, 0}, true, 6, 0x4830, modern, 7, 9},
        {"weapon, styles original", DropOrigin::Weapon, Style::Original, {0, 0, 0}, true, 6, 0x4830, modern, 7, 9},
        {"gush modern", DropOrigin::Gush, Style::Modern, {0, 0, 0}, true, 6, 0x4830, modern, 17.5f, 22.5f},
        {"gush original", DropOrigin::Gush, Style::Original, {0, 50, 0}, true, 6, 0x1831, white, 27.5f, 27.5f},
        {"severed original_hd", DropOrigin::Severed, Style::OriginalHd, {0, 0, 0}, true, 6, 0x1001831, white, 27.5f,
         27.5f},
        {"severed original, no sprite", DropOrigin::Severed, Style::Original, {0, 0, 0}, false, 6, 0x4830, modern,
         17.5f, 22.5f},
        {"severed off", DropOrigin::Severed, Style::Off, {0, 0, 0}, true, 0, 0, {}, 0, 0},
    };
    for (const Case& c : cases) {
        // All three style settings receive the same value, so the row's origin alone decides which
        // of them matters.
        Blood b = with([&](auto& g) { g.drips = g.gush_style = g.severed_style = c.style; });
        b.drops.push_back({c.origin, {100, -40, 500}, {200, -60, 700}, c.velocity, 50});
        // Two vertices are already in the list, so the six new ones start at index 2 and the old
        // ones must not be dropped.
        std::vector<rm::Vertex> v(2);  // appended after what is there
        b.append_drops(camera, 0.25f, c.sprite ? std::optional(sprite) : std::nullopt, v);
        ASSERT_EQ(v.size(), 2 + c.count) << c.name;
        if (c.count == 0) continue;
        // A quarter of the way from the first position to the second: 100 + 0.25 × 100 = 125, -40
        // - 0.25 × 20 = -45 and 500 + 0.25 × 200 = 550.
        const Point centre{125, -45, 550};
        float w = 0, h = 0;
        for (size_t i = 2; i < v.size(); ++i) {
            EXPECT_EQ(v[i].flags, c.flags) << c.name;
            EXPECT_EQ(v[i].color, c.colour) << c.name;
            EXPECT_EQ(v[i].opacity, 0.9f) << c.name;
            EXPECT_EQ(v[i].normal, (Point{0, 0, 0})) << c.name;
            EXPECT_NEAR(v[i].position[2], centre[2], 1e-3f) << c.name;
            w = std::max(w, std::fabs(v[i].position[0] - centre[0]));
            h = std::max(h, std::fabs(v[i].position[1] - centre[1]));
            // Textured quads take page and palette from the sprite and add its offset of 32 to u.
            // The others use page 0 and corner coordinates of plus or minus 1.
            if (c.flags & rm::TEXTURED) {
                EXPECT_EQ(v[i].page, 0x40u) << c.name;
                EXPECT_EQ(v[i].palette, 0x50u) << c.name;
                EXPECT_GE(v[i].uv[0], 32.0f) << c.name;
            } else {
                EXPECT_EQ(std::fabs(v[i].uv[0]), 1.0f) << c.name;
                EXPECT_EQ(std::fabs(v[i].uv[1]), 1.0f) << c.name;
                EXPECT_EQ(v[i].page, 0u) << c.name;
            }
        }
        EXPECT_NEAR(w, c.half_width, 1e-3f) << c.name;
        EXPECT_NEAR(h, c.half_height, 1e-3f) << c.name;
    }
}

// ---- Forms and determinism --------------------------------------------------

TEST(BloodGroundForms, RoundTripsAndAnOriginPastThreeIsRefused) {
    const Drop drop{DropOrigin::Severed, {1, 2, 3}, {4, 5, 6}, {7, 8, 9}, 300};
    const auto bytes = codec::encode(drop);
    EXPECT_EQ(codec::decode<Drop>(bytes).value(), drop);
    auto bad = bytes;
    // The first encoded byte is the origin. 3 is the highest value accepted, so 4 must make
    // decoding fail and not produce an unknown origin.
    bad[0] = 4;
    EXPECT_FALSE(codec::decode<Drop>(bad).ok());
    bad[0] = 3;
    EXPECT_TRUE(codec::decode<Drop>(bad).ok());

    const Surfaces s = stage();
    Blood b = with([](auto&) {});
    b.surface_pool(s, site({0, 0, 0}, 100, false, false));
    // An age of 300 does not fit in one byte, so a form that stored too little would fail the
    // comparison.
    b.pools.at(9).age = 300;
    const blood::Pool pool = b.pools.at(9);
    EXPECT_EQ(codec::decode<blood::Pool>(codec::encode(pool)).value(), pool);
    const blood::runoff::Runoff trail{part::StageObject{2}, {1, 2, 3}, {0, -0.5f, 0.5f}, 12, 40, 99};
    EXPECT_EQ(codec::decode<blood::runoff::Runoff>(codec::encode(trail)).value(), trail);
}

// Drops raining over the stage, landing, staining and running off, with the
// pools of a corpse: the same bytes twice, and through a save in between.
TEST(BloodGroundForms, AStormOfDropsRepeatsAndContinuesAfterARestore) {
    Corpse c;
    const Surfaces s = stage();
    const blood::Receivers receivers{&s, {plank(-300)}};
    // The drops depend on the absolute update number t, not on a count kept in the lambda. A run
    // that resumes at 50 therefore gets the same input as one that never stopped.
    const auto run = [&](Blood& b, int from, int to) {
        for (int t = from; t < to; ++t) {
            // Three drops per update are spread along x from -1500 upwards, over the floor, the
            // gap and the slope. They start upwards at -20, and k % 4 gives them the first three
            // origins.
            for (int k = 0; k < 3; ++k)
                b.drops.push_back(falling({float((t * 37 + k * 500) % 5000 - 1500), -400, float(k * 150 - 150)},
                                          {float(k) - 1.0f, -20, 2}, 90, DropOrigin(k % 4)));
            // Drops, runoff and pools share one Blood and its seed, so their order within an
            // update is part of the result. Changing it in one run alone could change the bytes.
            b.advance_drops(uint64_t(t), kSprites, receivers);
            b.advance_runoff(kSprites, receivers, 64);
            c.step(b);
        }
    };
    Blood a = with([](auto& g) { g.marks = 64; });
    // Copied before the first update, so both runs begin from an identical state.
    Blood again = a;
    run(a, 0, 120);
    run(again, 0, 120);
    EXPECT_EQ(codec::encode(a), codec::encode(again));
    EXPECT_GT(a.marks.count, 0u);
    // The corpse's pool starts at update 0 and reaches age 90 at update 89, so after 120 it has
    // been stored. Its entry in pooled remains.
    EXPECT_TRUE(a.pools.empty());
    EXPECT_FALSE(a.pooled.empty());

    Blood first = with([](auto& g) { g.marks = 64; });
    // At update 50 the corpse's pool is still growing, so the saved state contains a live pool
    // along with the marks and the seed.
    run(first, 0, 50);
    Blood restored = codec::decode<Blood>(codec::encode(first)).value();
    // The corpse and the surfaces are shared by all runs, so what is carried from one update to
    // the next has to come from the decoded Blood. A member left out of the encoding could make
    // the bytes differ here.
    run(restored, 50, 120);
    EXPECT_EQ(codec::encode(restored), codec::encode(a));
}

}  // namespace
}  // namespace blood_ground_test
