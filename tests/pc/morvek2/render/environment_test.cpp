// The second game's visual environment: the stage parts it builds, the
// tick-by-tick catch-up of every cosmetic system, the contact and blood
// replay, the player's death pool, the weather's reset and seek, and the
// saved cosmetic state. The contact layer is seen in its state; the other
// cosmetic systems are not built yet: their call logs show what the
// environment asked of them.
#include "pc/morvek2/native/render/environment.h"
#include "pc/morvek2/native/render/geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "assets/codec.h"
#include "core/morvek2/world/assets.h"
#include "core/morvek2/world/world.h"
#include "pc/renderer/renderer.h"
#include "pc/settings/graphics.h"
#include "pc/visuals/models/identity.h"
#include "tests/support/capture.h"
#include "tests/support/contact_state.h"
#include "tests/support/morvek2_world.h"
#include "tests/support/renderer_frames.h"
#include "tests/support/vertex_builder.h"

namespace {

namespace env = morvek_pc::morvek2::native::render::environment;
namespace history = morvek_pc::morvek2::native::contact;
namespace fx = morvek_core::morvek2::effects;
using morvek_pc::settings::Graphics;
using morvek_pc::settings::blood::Style;
using morvek_pc::settings::weather::WeatherMode;
using morvek_pc::visuals::CallLog;
using morvek_test::VisualStage;

// The settings the tests start from: rain with sparks and splashes on. A test changes its own
// copy, and fields left alone keep the defaults of Graphics.
Graphics graphics() {
    Graphics g;
    g.weather.mode = WeatherMode::Rain;
    g.effects.sparks = true;
    g.effects.splashes = true;
    return g;
}

// An environment made over a test stage, with its call logs on. The stage and the renderer are
// declared before the environment, so they are built before it and outlive it.
struct Built {
    VisualStage stage;
    morvek_test::RecordedRenderer r;
    env::Environment environment;

    Built() {
        auto made = env::Environment::create(stage.level, stage.meshes, stage.math, r.renderer, stage.textures);
        EXPECT_TRUE(made) << made.error();
        environment = std::move(*made);
        // Turned on only after creation, for the three systems that are watched through call logs.
        // The contact system isn't in this list: tests read its ripples, particles and flashes
        // directly.
        for (CallLog* log : {&environment.weather.log, &environment.footprints.log, &environment.blood.log})
            log->enabled = true;
    }
    // Empties the recorded calls but leaves the logs enabled, so later calls are still recorded.
    void clear_logs() {
        for (CallLog* log : {&environment.weather.log, &environment.footprints.log, &environment.blood.log})
            log->calls.clear();
    }
};

// The ticks of the calls named `name` ("tick 12" → 12).
std::vector<uint64_t> ticks(const CallLog& log, const std::string& name) {
    // The space after the name is part of the match, so "tick" finds "tick 12" but not a longer
    // name that begins with "tick". What follows must start with a number, or stoull throws.
    std::vector<uint64_t> out;
    for (const std::string& call : log.calls)
        if (call.rfind(name + " ", 0) == 0) out.push_back(std::stoull(call.substr(name.size() + 1)));
    return out;
}

// Returns the whole call text, arguments included, and also takes a call logged as the bare name
// without arguments.
std::vector<std::string> calls(const CallLog& log, const std::string& name) {
    std::vector<std::string> out;
    for (const std::string& call : log.calls)
        if (call.rfind(name + " ", 0) == 0 || call == name) out.push_back(call);
    return out;
}

// A ripple's age after `updates` updates, as the layer sums it.
float aged(int updates) {
    // Summed step by step rather than multiplied: repeated float addition rounds differently from
    // updates / 30, and the tests compare ages for exact equality.
    float age = 0;
    for (int i = 0; i < updates; ++i) age += 1.0f / 30.0f;
    return age;
}

// Both ends are included, so range(971, 1000) holds 30 ticks. A first tick past the last gives an
// empty list.
std::vector<uint64_t> range(uint64_t first, uint64_t last) {
    std::vector<uint64_t> out;
    for (uint64_t t = first; t <= last; ++t) out.push_back(t);
    return out;
}

TEST(Morvek2Environment, TheStageKeepsFloorFacesWithTheSceneryFlagAndSendsWaterToTheSpray) {
    VisualStage stage;
    morvek_test::RecordedRenderer r;
    const auto made = env::Environment::create(stage.level, stage.meshes, stage.math, r.renderer, stage.textures);
    ASSERT_TRUE(made) << made.error();
    // The piece's floor and the static's floor; the sky face is left out.
    EXPECT_EQ(made->surfaces.triangles.size(), 2u);
    // The waterfall's two sides and its foot, in the order of their rounded
    // ends; the piece's offset is in tenths.
    using morvek_pc::visuals::water::Edge;
    // Y grows downwards here, so the top of the fall at -600 is above its feet at 0.
    const std::array<float, 3> foot_a{100, 0, 200}, foot_b{200, 0, 200}, top{100, -600, 200};
    // The flag is true only for the edge that joins the two feet; the two sides carry false. The
    // comparison also fixes the order of the edges and the direction of each one.
    EXPECT_EQ(made->spray.edges, (std::vector<Edge>{{top, foot_a, false}, {foot_b, top, false}, {foot_a, foot_b, true}}));
    // A new environment has run no tick and read no blood, and none of its pending flags is set.
    EXPECT_FALSE(made->last_tick);
    EXPECT_EQ(made->blood_cursor, 0u);
    EXPECT_FALSE(made->stale || made->blood_changed);
    EXPECT_EQ(made->blood.settings, morvek_pc::settings::blood::Blood{});
}

// The two refusals are provoked one at a time. The short table goes in with an intact level, and
// the broken static goes in with the full table, so each message has a single possible cause.
TEST(Morvek2Environment, ShortSpriteTablesAndStaticsPastTheModelsAreRefused) {
    VisualStage stage;
    morvek_test::RecordedRenderer r;
    const std::span<const morvek_pc::render_effects::QuadTexture> four(stage.textures.data(), 4);
    EXPECT_EQ(env::Environment::create(stage.level, stage.meshes, stage.math, r.renderer, four).error(),
              "Morvek 2 effect sprite table too short");
    // The static names model 7, which lies past the end of the stage's models.
    stage.level.objects.statics[0].source = morvek_assets::morvek2::level::objects::Model{7};
    EXPECT_EQ(env::Environment::create(stage.level, stage.meshes, stage.math, r.renderer, stage.textures).error(),
              "Invalid Morvek 2 static model");
}

// The systems keep their own last tick and differ in how they catch up, so one advance is checked
// against a separate expectation for each of them. The cases part ways on the first advance and on
// a step back.
TEST(Morvek2Environment, EachSystemCatchesUpTickByTickAtMostThirtyTicks) {
    struct Case {
        const char* name;
        std::optional<uint64_t> last;  // every system's last tick before
        uint64_t tick;
        std::vector<uint64_t> weather;
        // Zero and none differ: 0 means the ripple is still there with its age unchanged, none
        // means that it is gone.
        std::optional<int> contact;  // updates a ripple held before aged; none: the state was cleared
        std::vector<uint64_t> footprints, runoff;
    };
    // After a jump from 100 to 1000 only the last 30 ticks run, 971 to 1000, and the contact state
    // is dropped. On a first advance the weather and the footprints run tick 50 alone, while the
    // contact ripple ages by 30 updates. On a step back to 50 the footprints begin that tick
    // again, and the weather, the contact and the trail stand still.
    const Case cases[] = {
        {"first advance", std::nullopt, 50, {50}, 30, {50}, {50}},
        {"a jump", 100, 1000, range(971, 1000), std::nullopt, range(971, 1000), range(971, 1000)},
        {"the next tick", 100, 101, {101}, 1, {101}, {101}},
        {"the same tick", 100, 100, {}, 0, {}, {}},
        {"a step back", 100, 50, {}, 0, {50}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Built b;
        env::Environment& e = b.environment;
        // The environment and each system hold a last tick of their own, so all of them are set to
        // put the whole environment at the same past moment.
        e.last_tick = c.last;
        e.contact.last_tick = c.last;
        e.contact.ripple({0, 0, 0}, 1.0f);
        e.footprints.begun = c.last;
        e.blood.last_tick = c.last;
        // A trail on a long 45° slope steps once per caught-up tick.
        e.surfaces = morvek_pc::visuals::surfaces::Surfaces::make(
            morvek_test::VertexBuilder()
                .quad({0, 0, -1000}, {10000, 10000, -1000}, {10000, 10000, 1000}, {0, 0, 1000})
                .build());
        // The point (100, 100, 0) lies on the slope, and the vector after it is the slope's upward
        // normal. The 90 is the trail's life: even the full 30 steps leave 60, so the trail is
        // still there to be counted.
        e.blood.runoff.push_back({std::nullopt, {100, 100, 0}, {0.70710677f, -0.70710677f, 0}, 8, 90, 0});
        e.advance(b.stage.inputs(c.tick), graphics());
        EXPECT_EQ(ticks(e.weather.log, "tick"), c.weather);
        if (c.contact) {
            ASSERT_EQ(e.contact.ripples.size(), 1u);
            EXPECT_EQ(e.contact.ripples[0].age, aged(*c.contact));
        } else {
            EXPECT_TRUE(e.contact.ripples.empty());
        }
        EXPECT_EQ(ticks(e.footprints.log, "begin"), c.footprints);
        ASSERT_EQ(e.blood.runoff.size(), 1u);
        // A trail loses one unit of life per step, so the number of ticks it ran can be read from
        // what is left.
        EXPECT_EQ(e.blood.runoff[0].life, 90 - c.runoff.size());
        EXPECT_EQ(e.last_tick, c.tick);
        EXPECT_EQ(e.blood.last_tick, c.tick);
        // The contact system keeps a later tick until the ticks pass it.
        EXPECT_EQ(e.contact.last_tick, c.last && *c.last > c.tick ? *c.last : c.tick);
    }
}

// A history with the given contacts at one tick. An empty list still records a frame for that
// tick; blood and the corpse are added by the caller afterwards.
history::History contact_history(uint64_t tick, std::vector<fx::Contact> contacts) {
    history::History h;
    fx::Frame frame;
    frame.contacts = std::move(contacts);
    h.record(tick, frame);
    return h;
}

TEST(Morvek2Environment, AContactGapClearsTheContactSystemBeforeItsNextTick) {
    Built b;
    env::Environment& e = b.environment;
    e.contact.last_tick = 10;
    // A seed that a reset would visibly replace. It must survive the ordinary catch-up and read 0
    // after the gap.
    e.contact.seed = 1234;
    e.contact.ripple({0, 0, 0}, 1.0f);
    // One update here and nine more on the way to tick 20 make the ten that the ripple's age is
    // checked against.
    e.advance(b.stage.inputs(11), graphics());
    // Within 30 ticks the ticks between are run: no gap.
    e.advance(b.stage.inputs(20), graphics());
    ASSERT_EQ(e.contact.ripples.size(), 1u);
    EXPECT_EQ(e.contact.ripples[0].age, aged(10));
    EXPECT_EQ(e.contact.seed, 1234u);
    // A gap: cleared once, before tick 71 runs, so the ring replayed at 71
    // has aged through 72 to 100.
    const history::History h = contact_history(71, {fx::contact::Ripple{{8, 9, 10}, 40}});
    // From 20 to 100 is 80 ticks, more than the 30 that are caught up, so the run starts at 71.
    // That is the tick at which the history holds its ring.
    e.advance(b.stage.inputs(100, &h), graphics());
    ASSERT_EQ(e.contact.ripples.size(), 1u);
    // The position tells the replayed ring from the old one, which stood at the origin. Its age
    // counts 29 updates, 72 to 100, because a ring isn't aged in the tick that makes it.
    EXPECT_EQ(e.contact.ripples[0].position, (morvek_pc::visuals::contact::Point{8, 9, 10}));
    EXPECT_EQ(e.contact.ripples[0].age, aged(29));
    EXPECT_EQ(e.contact.seed, 0u);
    EXPECT_EQ(e.contact.last_tick, 100u);
}

// One tick carries two sparks, three splashes and three ripples, with sizes picked to reach both
// ends of the scale. The same history then runs with a nearly full ripple list and with the
// effects turned off.
TEST(Morvek2Environment, ContactsReplayWithTheirColoursSizesAndTheRippleLimit) {
    const history::History h = contact_history(
        7, {fx::contact::Spark{{1, 2, 3}, true}, fx::contact::Spark{{4, 5, 6}, false},
            fx::contact::Splash{{0, 0, 0}, 100}, fx::contact::Splash{{0, 0, 0}, 2048}, fx::contact::Splash{{0, 0, 0}, 9000},
            fx::contact::Ripple{{8, 9, 10}, 1}, fx::contact::Ripple{{8, 9, 10}, 60}, fx::contact::Ripple{{8, 9, 10}, 400}});
    using morvek_pc::visuals::contact::ParticleKind;
    using morvek_pc::visuals::contact::Point;
    using morvek_pc::visuals::contact::Ripple;
    Built b;
    env::Environment& e = b.environment;
    e.advance(b.stage.inputs(7, &h), graphics());
    // 24 sparks a clash at the density of 100, the marked one blue, then
    // twelve droplets a splash.
    const auto& particles = e.contact.particles;
    // 48 sparks and 36 droplets, 84 in all. The loops below rely on this order: sparks at 0 to 47,
    // droplets from 48 on.
    ASSERT_EQ(particles.size(), 2 * 24 + 3 * 12u);
    for (size_t i = 0; i < 48; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(particles[i].kind, ParticleKind::Spark);
        // The first 24 belong to the marked clash and the next 24 to the unmarked one, in the
        // order in which the contacts were recorded.
        EXPECT_EQ(particles[i].origin, i < 24 ? (Point{1, 2, 3}) : (Point{4, 5, 6}));
        EXPECT_EQ(particles[i].colour, i < 24 ? (Point{0.4f, 0.65f, 1.0f}) : (Point{1.0f, 0.64f, 0.2f}));
    }
    // The droplets rise at 0.3 to 1 times 65 × the scale per update.
    const float scales[] = {0.35f, 2.0f, 3.0f};
    for (size_t i = 48; i < particles.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(particles[i].kind, ParticleKind::Droplet);
        // Twelve droplets belong to each splash, so (i - 48) / 12 picks its scale: droplet 60 is
        // the first of the second splash. For the first splash k is 65 × 0.35 = 22.75, and its
        // droplets rise at about 6.8 to 22.75.
        const float k = 65.0f * scales[(i - 48) / 12];
        EXPECT_LE(-particles[i].velocity[1], k);
        // The factor 0.999 leaves room for float rounding at the lower bound. Rising is negative
        // y, hence the sign.
        EXPECT_GE(-particles[i].velocity[1], 0.3f * k * 0.999f);
    }
    // The two clashes lie within 600 units: one flash.
    ASSERT_EQ(e.contact.flashes.size(), 1u);
    EXPECT_EQ(e.contact.flashes[0].position, (Point{1, 2, 3}));
    // Each splash's ring at its point, of its scale; then the rings.
    EXPECT_EQ(e.contact.ripples,
              (std::vector<Ripple>{{{0, 0, 0}, 0, 0.35f}, {{0, 0, 0}, 0, 2.0f}, {{0, 0, 0}, 0, 3.0f},
                                   {{8, 9, 10}, 0, 0.25f}, {{8, 9, 10}, 0, 1.5f}, {{8, 9, 10}, 0, 2.0f}}));

    // While 96 are held every ring is dropped; sparks off make neither
    // sparks nor a flash, splashes off neither droplets nor rings.
    Built full;
    // Leaves exactly one free place, which the first splash's ring takes. The five rings after it
    // are dropped.
    full.environment.contact.ripples.resize(morvek_pc::visuals::contact::kRipples - 1);
    Graphics quiet = graphics();
    quiet.effects.sparks = false;
    full.environment.advance(full.stage.inputs(7, &h), quiet);
    EXPECT_EQ(full.environment.contact.ripples.size(), morvek_pc::visuals::contact::kRipples);
    EXPECT_EQ(full.environment.contact.ripples.back(), (Ripple{{0, 0, 0}, 0, 0.35f})) << "the first splash's ring";
    // A full ripple list holds back rings only: the three splashes still throw their twelve
    // droplets each.
    EXPECT_EQ(full.environment.contact.particles.size(), 3 * 12u);
    EXPECT_TRUE(full.environment.contact.flashes.empty());
    Built dry;
    Graphics none = graphics();
    none.effects.sparks = false;
    none.effects.splashes = false;
    // With splashes off the history's own ripple contacts make no rings either, not just those
    // that come with a splash.
    dry.environment.advance(dry.stage.inputs(7, &h), none);
    EXPECT_TRUE(dry.environment.contact.particles.empty());
    EXPECT_TRUE(dry.environment.contact.ripples.empty());
}

// A pool quad of the history (kind 2) around (x, 0, 0), half size 50.
fx::surface::Quad pool_quad(int32_t x, fx::surface::Blend blend = fx::surface::Blend::Mode1) {
    // The corners are offsets from the position and run in two rows, first z = -50 and then z =
    // 50, not around the edge.
    fx::surface::Quad q;
    q.mark = fx::surface::Mark::Pool;
    q.sprite = 3;
    q.position = {x, 0, 0};
    q.corners = {{{-50, 0, -50}, {50, 0, -50}, {-50, 0, 50}, {50, 0, 50}}};
    q.blend = blend;
    return q;
}

// A pending pool quad and the player's corpse, both over the piece's floor
// triangle (x 100 to 200, z 200 to 300).
history::History pool_history(uint64_t died) {
    // The corpse's tick is also the history's one recorded tick, so an advance to `died` is the
    // death pool's first step.
    history::History h = contact_history(died, {});
    fx::surface::Quad quad = pool_quad(0);
    quad.position = {130, 0, 230};
    const fx::surface::Quad quads[] = {quad};
    // Recorded once only, which leaves the quad pending. A second, empty record would settle it,
    // as the splat tests do.
    h.blood.record(quads);
    h.corpse = history::Corpse{died, {130, 0, 230}, false};
    return h;
}

// The blood system's seed after `n` draws, wrapping at 32 bits. Comparing seeds counts the draws
// without naming any drawn value: from 0, one draw gives 1013904223. With n = 0 the seed comes
// back unchanged.
uint32_t after_draws(uint32_t seed, int n) {
    for (int i = 0; i < n; ++i) seed = seed * 1664525u + 1013904223u;
    return seed;
}

// Counts the random draws to show when pools are drawn again: on a change of style or size, but
// not when the same tick is advanced again with the same settings.
TEST(Morvek2Environment, ChangingTheDeathSizeReplaysThePendingPoolsOnceAndRedrawsTheDeathPool) {
    const history::History h = pool_history(10);
    Graphics g = graphics();
    g.blood.death = Style::Modern;
    g.blood.player_death = true;
    Built b;
    env::Environment& e = b.environment;
    e.advance(b.stage.inputs(10, &h), g);
    // The death style changed from the default: the pending pool (its mark
    // id 1) appears and is replayed once more from the same seed, and the
    // death pool is drawn at step 1: two draws.
    EXPECT_EQ(e.blood.seed, after_draws(0, 2));
    ASSERT_EQ(e.blood.pools.size(), 2u);
    ASSERT_TRUE(e.blood.pools.contains(1));
    ASSERT_TRUE(e.blood.pools.contains(env::kDeathPoolKey));
    // Patches exist because the quad lies over the floor; a pool needs a surface to be laid on.
    EXPECT_FALSE(e.blood.pools.at(1).patches.empty());
    EXPECT_EQ(e.blood.pools.at(env::kDeathPoolKey).kind,
              morvek_pc::visuals::blood::storage::Kind(morvek_pc::visuals::blood::storage::kind::Death{true}));
    // The step is the tick less the tick of death, plus one: 10 - 10 + 1 = 1.
    EXPECT_EQ(e.pool_step, 1u);
    // A copy, so that the next advance can't change what it is compared with.
    const auto pools = e.blood.pools;
    e.advance(b.stage.inputs(10, &h), g);
    EXPECT_EQ(e.blood.pools, pools);
    EXPECT_EQ(e.blood.seed, after_draws(0, 2));

    // The new size empties the pools; both come back, drawn afresh.
    g.blood.death_size = 150;
    e.advance(b.stage.inputs(10, &h), g);
    // Two further draws on top of the first two: one for the pending pool and one for the death
    // pool.
    EXPECT_EQ(e.blood.seed, after_draws(0, 4));
    EXPECT_EQ(e.blood.pools.size(), 2u);
    // The change has been dealt with within the same advance, so the one that follows finds
    // nothing to redo.
    EXPECT_FALSE(e.blood_changed);
    const auto resized = e.blood.pools;
    e.advance(b.stage.inputs(10, &h), g);
    EXPECT_EQ(e.blood.pools, resized);
}

// Follows the death pool from its growth through its last step to the end of the corpse's record.
// Whether it becomes a stored mark or stays a live pool depends on the style and on the retain
// option.
TEST(Morvek2Environment, TheDeathPoolGrowsToSixHundredAndSettlesAtStepForty) {
    struct Case {
        Style death;
        bool retain;
        bool settles;
    };
    // The original style settles only when retained; the modern one settles without that option.
    for (const Case c : {Case{Style::Original, false, false}, Case{Style::Original, true, true},
                         Case{Style::Modern, false, true}}) {
        // Puts both settings into one number, the style in the tens and the retain option in the
        // units, to name the failing case.
        SCOPED_TRACE(int(c.death) * 10 + c.retain);
        history::History h = pool_history(100);
        // Drops the pending quad that pool_history records, so the mark count and the pools below
        // come from the death pool alone.
        h.blood = {};
        Graphics g = graphics();
        g.blood.death = c.death;
        g.blood.retain_original = c.retain;
        g.blood.player_death = true;
        Built b;
        env::Environment& e = b.environment;
        // Tick 138 is step 39 (138 - 100 + 1), the last one before the end, so the pool must still
        // be live in each case.
        e.advance(b.stage.inputs(138, &h), g);
        const auto grown = e.blood.pools;
        ASSERT_TRUE(grown.contains(env::kDeathPoolKey));
        e.advance(b.stage.inputs(139, &h), g);
        EXPECT_EQ(e.pool_step, env::kDeathPoolSteps);
        // Step 40 settles only with the style or the option; otherwise the
        // live pool stays and is drawn.
        EXPECT_EQ(e.blood.pools.contains(env::kDeathPoolKey), !c.settles);
        // Settling moves the pool: it leaves the live pools and becomes one stored mark, so it is
        // found in one place or the other, not in both.
        EXPECT_EQ(e.blood.marks.count, c.settles ? 1u : 0u);
        // The vertices to look at are in the mark's page once settled and in the live pool's patch
        // otherwise. The pointer leads into the environment's own state, so it is used before the
        // next advance.
        const auto* kept = c.settles ? &e.blood.marks.pages.at(0).vertices->front()
                                     : &e.blood.pools.at(env::kDeathPoolKey).patches.at(0).vertices.front();
        // Only the original style keeps the TEXTURED flag on its vertices; the modern pool has it
        // cleared.
        EXPECT_EQ(kept->flags & morvek_pc::render_mesh::TEXTURED,
                  c.death == Style::Original ? morvek_pc::render_mesh::TEXTURED : 0u);
        if (!c.settles) {
            // Tick 139 has already been run, so this update draws the pool without growing it
            // further.
            const auto drawn = e.update(b.stage.inputs(139, &h), g, b.r.renderer);
            EXPECT_FALSE(e.blood.pool_vertices().empty());
            EXPECT_GE(drawn.vertices.size(), e.blood.pool_vertices().size());
        }
        const auto pools = e.blood.pools;
        const size_t marks = e.blood.marks.count;
        // Eleven ticks past the last step nothing may change: the live pool doesn't grow on, and a
        // settled one isn't stored a second time.
        e.advance(b.stage.inputs(150, &h), g);
        EXPECT_EQ(e.blood.pools, pools);
        EXPECT_EQ(e.blood.marks.count, marks);

        // The record ends: the pool and its flag go.
        h.corpse->flag = true;
        e.advance(b.stage.inputs(151, &h), g);
        EXPECT_FALSE(e.pool_step);
        EXPECT_FALSE(e.blood.pools.contains(env::kDeathPoolKey));
        // `pooled` is kept apart from `pools` under the same key, so both have to lose their
        // entry.
        EXPECT_FALSE(e.blood.pooled.contains(env::kDeathPoolKey));
    }
}

// The same settled splat is replayed under different ground settings. It lies around the origin,
// beside the floor, so a look that has to be cast onto a surface finds none, and only the flat
// retained quad leaves a mark.
TEST(Morvek2Environment, BloodQuadsReachTheBloodSystemByTheAcceptanceTable) {
    // A ground splat whose phase is Appeared (0), then Settled (1).
    fx::surface::Quad splat = pool_quad(0);
    splat.mark = fx::surface::Mark::Splat;
    struct Case {
        const char* name;
        Style ground;
        bool retain;
        bool conform;
        // For a flat retained quad the four corners become two triangles, hence six vertices.
        bool stored;  // a ground mark of the quad's six vertices, in the retail look
    };
    const Case cases[] = {
        {"modern beside the floor, no surface hit: nothing to project", Style::Modern, false, true, false},
        {"original without retain: never", Style::Original, false, false, false},
        {"original retained flat: the quad itself", Style::Original, true, false, true},
        {"original retained conformed, no hit", Style::OriginalHd, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        history::History h = contact_history(5, {});
        const fx::surface::Quad appeared[] = {splat};
        // Two records are needed: the first makes the splat appear, and the second, which no
        // longer holds it, settles it.
        h.blood.record(appeared);
        h.blood.record({});  // settles it
        Graphics g = graphics();
        g.blood.ground = c.ground;
        g.blood.retain_original = c.retain;
        g.blood.conform_retained = c.conform;
        Built b;
        b.environment.advance(b.stage.inputs(5, &h), g);
        // The cursor passes the quads even when none was accepted, so a refused quad isn't tried
        // again on a later advance.
        EXPECT_EQ(b.environment.blood_cursor, h.blood.sequence + 1);
        // A reference, so the check after the second advance sees the current count.
        const auto& marks = b.environment.blood.marks;
        EXPECT_EQ(marks.count, c.stored ? 1u : 0u);
        if (c.stored) {
            ASSERT_EQ(marks.pages.size(), 1u);
            ASSERT_EQ(marks.pages[0].entries.size(), 1u);
            EXPECT_EQ(marks.pages[0].entries[0].vertices, 6u);
            EXPECT_TRUE(std::holds_alternative<morvek_pc::visuals::blood::storage::kind::Ground>(
                marks.pages[0].entries[0].kind));
            EXPECT_EQ(marks.pages[0].vertices->size(), 6u);
            for (const auto& v : *marks.pages[0].vertices) {
                EXPECT_EQ(v.flags, 0x1831u);
                EXPECT_EQ(v.color, (std::array<float, 3>{1, 1, 1}));
            }
        }
        // Nothing is replayed twice.
        b.clear_logs();
        // The history is unchanged and only the tick moves on, so a second mark could come only
        // from replaying quads already read.
        b.environment.advance(b.stage.inputs(6, &h), g);
        EXPECT_EQ(marks.count, c.stored ? 1u : 0u);
    }
}

// Follows a stored mark into the renderer: one page of marks gives one decal, which later updates
// reuse while the page is unchanged.
TEST(Morvek2Environment, ARetainedFlatQuadReachesTheRenderersDecals) {
    fx::surface::Quad splat = pool_quad(0);
    splat.mark = fx::surface::Mark::Splat;
    history::History h = contact_history(5, {});
    const fx::surface::Quad appeared[] = {splat};
    h.blood.record(appeared);
    h.blood.record({});
    Graphics g = graphics();
    g.blood.ground = Style::Original;
    g.blood.retain_original = true;
    g.blood.conform_retained = false;
    Built b;
    env::Environment& e = b.environment;
    (void)e.update(b.stage.inputs(5, &h), g, b.r.renderer);
    ASSERT_EQ(e.blood.marks.pages.size(), 1u);
    ASSERT_EQ(b.r.renderer.decals.size(), 1u);
    const auto& decal = b.r.renderer.decals[0];
    // Compares the pointers, not the contents: the decal shares the page's vertex list instead of
    // holding a copy.
    EXPECT_EQ(decal.geometry.get(), e.blood.marks.pages[0].vertices.get());
    EXPECT_TRUE(decal.projected);
    EXPECT_EQ(decal.mesh.count, 6u);
    // The unchanged page keeps its decal.
    const uint64_t serial = decal.serial;
    (void)e.update(b.stage.inputs(6, &h), g, b.r.renderer);
    ASSERT_EQ(b.r.renderer.decals.size(), 1u);
    // The serial tells a kept decal from a new one; the count alone would also be 1 if the decal
    // had been replaced.
    EXPECT_EQ(b.r.renderer.decals[0].serial, serial);
}

TEST(Morvek2Environment, AModernSplatOverTheFloorIsStainedWhereTheCastMeetsIt) {
    // Over the piece's floor triangle (placed at ten times its offset: x 100
    // to 200, z 200 to 300); the water faces stay out of the tree, so a
    // splat beside the floor (the table's first row) meets nothing and
    // steps nothing.
    fx::surface::Quad splat = pool_quad(0);
    splat.mark = fx::surface::Mark::Splat;
    // Moves the splat over the floor; the place given by pool_quad lies beside it.
    splat.position = {130, 0, 230};
    history::History h = contact_history(5, {});
    const fx::surface::Quad appeared[] = {splat};
    h.blood.record(appeared);
    h.blood.record({});
    Graphics g = graphics();
    g.blood.ground = Style::Modern;
    Built b;
    // Taken before the advance, so the check counts this splat's draws whatever seed a new
    // environment starts with.
    const uint32_t random = b.environment.blood.seed;
    b.environment.advance(b.stage.inputs(5, &h), g);
    EXPECT_EQ(b.environment.blood.seed, random * 1664525u + 1013904223u);  // one draw
    const auto& marks = b.environment.blood.marks;
    ASSERT_EQ(marks.count, 1u);
    ASSERT_EQ(marks.pages.size(), 1u);
    EXPECT_FALSE(marks.pages[0].vertices->empty());
    // The floor is at y = 0 and up is negative, so the stain lies half a unit above the floor it
    // marks.
    for (const auto& v : *marks.pages[0].vertices) EXPECT_NEAR(v.position[1], -0.5f, 0.05f);  // just above
    EXPECT_FALSE(marks.pages[0].sources->empty());  // the floor triangles it lies on
    // Level ground starts no trail.
    EXPECT_TRUE(b.environment.blood.runoff.empty());
}

// Sprite 9 has no texture in the stage's table. The quad must be skipped without failing the
// advance, and the cursor must still go past it.
TEST(Morvek2Environment, AQuadNamingASpriteOutsideTheTableIsLeftOut) {
    fx::surface::Quad splat = pool_quad(0);
    splat.mark = fx::surface::Mark::Splat;
    splat.sprite = 9;
    history::History h = contact_history(5, {});
    const fx::surface::Quad appeared[] = {splat};
    h.blood.record(appeared);
    h.blood.record({});
    Graphics g = graphics();
    g.blood.retain_original = true;
    g.blood.conform_retained = false;
    Built b;
    b.environment.advance(b.stage.inputs(5, &h), g);
    EXPECT_EQ(b.environment.blood.marks.count, 0u);
    EXPECT_EQ(b.environment.blood_cursor, h.blood.sequence + 1);
}

TEST(Morvek2Environment, AStormsThunderIsHandedOnceARestoredStateHandsNoneAndTheOriginalModeEmptiesIt) {
    Built b;
    env::Environment& e = b.environment;
    Graphics g = graphics();
    // Rainstorm is the mode whose lightning raises the thunder cues that this test listens for.
    g.weather.mode = WeatherMode::Rainstorm;
    g.weather.lightning_interval = 8;
    // The first flash comes 193 to 288 updates in and its thunder at most
    // 134 after; the second flash's thunder comes later than 430.
    std::vector<uint64_t> heard;
    std::optional<uint64_t> flashed;
    uint16_t thunder_at = 0;
    env::state::State after;
    // The ticks start at 1, so a flash at most 288 updates in comes by tick 289, and its thunder
    // by 289 + 134 = 423. The loop to 430 therefore holds the whole first storm cycle.
    for (uint64_t t = 1; t <= 430; ++t) {
        e.advance(b.stage.inputs(t), g);
        // The flash counter reads 0 on the tick of the flash. The delay is noted at once, to be
        // compared with the tick at which the thunder is heard.
        if (!flashed && e.weather.storm.flash == 0) {
            flashed = t;
            thunder_at = e.weather.storm.thunder_at;
        }
        // The storm's cue belongs to the weather's state; the environment keeps its own copy, and
        // that copy is what audio() hands out.
        if (e.weather.storm.cue) { EXPECT_EQ(e.thunder, e.weather.storm.cue) << "copied when raised"; }
        if (e.audio(g.weather).thunder) {
            heard.push_back(t);
            // Captured right after the thunder was handed over, the moment at which a restored
            // state could most easily sound it again.
            after = e.capture_state();
        }
        EXPECT_FALSE(e.thunder) << "taken once";
    }
    ASSERT_EQ(heard.size(), 1u);
    ASSERT_TRUE(flashed);
    // Ticks start at 1, so 193 updates in is tick 194.
    EXPECT_GE(*flashed, 194u);
    EXPECT_EQ(heard[0] - *flashed, thunder_at);

    // The saved form leaves the storm's cue out: the restored update and
    // the next one sound nothing.
    const auto bytes = morvek_assets::codec::encode(after);
    auto read = morvek_assets::codec::decode<env::state::State>(bytes);
    ASSERT_TRUE(read) << read.error();
    EXPECT_FALSE(read->weather.storm.cue);
    e.restore_state(std::move(*read));
    // The first of these is the tick the state was saved at, the second the one after it, so both
    // a repeated and a fresh update are covered.
    for (uint64_t t : {heard[0], heard[0] + 1}) {
        e.advance(b.stage.inputs(t), g);
        EXPECT_FALSE(e.audio(g.weather).thunder) << t;
    }

    Graphics original = graphics();
    original.weather.mode = WeatherMode::Original;
    e.advance(b.stage.inputs(heard[0] + 2), original);
    // The original mode leaves the weather equal to a newly made one, so nothing of the storm is
    // carried on.
    EXPECT_EQ(e.weather, morvek_pc::visuals::weather::Weather{});
    EXPECT_FALSE(e.thunder);
}

// Two operations with opposite duties: a weather seek drops what the weather has left behind and
// marks the environment stale, while a rebuild replaces the stage parts, clears that mark and
// keeps the cosmetic state.
TEST(Morvek2Environment, SeekingTheWeatherMarksItStaleAndRebuildingKeepsTheCosmeticState) {
    Built b;
    env::Environment& e = b.environment;
    e.advance(b.stage.inputs(40, nullptr), graphics());
    // Placeholder contents: the footprint, the cue and the contact state only have to be there, so
    // that the seek has something to remove.
    e.footprints.marks.emplace_back();
    e.thunder = morvek_audio::thunder::ThunderCue{};
    e.contact = morvek_test::busy_contact();
    e.seek_weather(120, graphics().weather);
    EXPECT_TRUE(e.stale);
    EXPECT_TRUE(e.footprints.marks.empty());
    EXPECT_FALSE(e.thunder);
    EXPECT_EQ(calls(e.weather.log, "seek"), std::vector<std::string>{"seek 40"});
    // The weather's contact effects go: snow, droplets, rings, wet marks.
    EXPECT_TRUE(e.contact.ripples.empty() && e.contact.wet_marks.empty());
    // Sparks come from clashes, not from the weather, so they stay through the seek.
    ASSERT_EQ(e.contact.particles.size(), 3u);
    EXPECT_EQ(e.contact.particles[2].kind, morvek_pc::visuals::contact::ParticleKind::Spark);

    // Values unlike those of a new environment, so a rebuild that started the state afresh would
    // fail the comparison.
    e.blood_cursor = 12;
    e.pool_step = 3;
    const env::state::State before = e.capture_state();
    ASSERT_TRUE(e.rebuild(b.stage.level, b.stage.meshes, b.stage.math, b.r.renderer, b.stage.textures));
    EXPECT_FALSE(e.stale);
    EXPECT_EQ(e.capture_state(), before);
    // The surfaces aren't part of the captured state, so they are checked separately: a rebuild
    // makes them again from the level.
    EXPECT_EQ(e.surfaces.triangles.size(), 2u);
}

// A saved state with many fields moved off their defaults, nested ones included, so that a field
// lost in saving or restoring shows up as a difference.
env::state::State busy_state() {
    env::state::State s;
    s.weather.last_tick = 9;
    s.footprints.begun = 8;
    s.footprints.snowfall = std::array<float, 3>{0.1f, 0.99f, 0};
    s.footprints.model_feet[3] = {{2, {0, 60, 0}}, {4, {5, 55, 3}}};
    morvek_pc::render_mesh::Vertex print;
    print.position = {10, 0, 20};
    print.flags = morvek_pc::render_mesh::FOOTPRINT;
    morvek_pc::visuals::footprints::Mark mark;
    mark.vertices = std::make_shared<const std::vector<morvek_pc::render_mesh::Vertex>>(3, print);
    mark.position = {10, 0, 20};
    mark.age = 2.5f;
    mark.burial = 0.5f;
    mark.exposed = true;
    // Both marks point at the same vertex list; only their fade differs.
    s.footprints.marks = {mark, mark};
    s.footprints.marks[1].fade = 0.5f;
    s.footprints.previous[morvek_pc::morvek2::native::render::part_key(3, 0, 1)] = {10, -2, 20};
    s.last_tick = 9;
    s.thunder = morvek_audio::thunder::ThunderCue{3, 0.25f, -0.5f, morvek_audio::thunder::ThunderStyle::Rolling};
    s.contact = morvek_test::busy_contact();
    s.blood.seed = 0xDEADBEEF;
    s.blood.pools[env::kDeathPoolKey] = {};
    s.blood.pooled[env::kDeathPoolKey] = true;
    s.blood_changed = true;
    // Above 127, so the cursor takes two bytes as a varint. The test that damages the saved form
    // counts on that length.
    s.blood_cursor = 300;
    s.pool_step = 40;
    return s;
}

TEST(Morvek2Environment, TheSavedStateReadsBackEqualAndItsRewindCaptureIsItsBinaryForm) {
    Built b;
    b.environment.restore_state(busy_state());
    const env::state::State captured = b.environment.capture_state();
    // The second call to busy_state builds new vertex lists, so equality here rests on their
    // contents and not on shared pointers.
    EXPECT_EQ(captured, busy_state());
    const auto bytes = morvek_assets::codec::encode(captured);
    const auto read = morvek_assets::codec::decode<env::state::State>(bytes);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(*read, captured);

    morvek_test::FlatCapture flat;
    ASSERT_TRUE(captured.capture(flat));
    // The rewind capture and the codec must give the same bytes, so a field handled by one and not
    // by the other fails here.
    EXPECT_EQ(flat.bytes(), bytes);

    // `blood_changed` is one byte, 0 or 1, right before the cursor's
    // varint (300: two bytes) and the step's tag and value.
    std::vector<uint8_t> damaged(bytes.begin(), bytes.end());
    // Counted from the end: one byte for the flag, two for the cursor, one for the step's tag and
    // one for its value make five.
    const size_t at = damaged.size() - 5;
    // Makes sure that the offset still lands on the flag. If the saved layout changes, the test
    // stops here instead of damaging another field.
    ASSERT_EQ(damaged[at], 1);
    // A flag byte other than 0 or 1 must be refused, not read as true.
    damaged[at] = 2;
    EXPECT_FALSE(morvek_assets::codec::decode<env::state::State>(damaged));
}

TEST(Morvek2Environment, ClearingLeavesContactAndBloodAndTheAudioTakesTheThunder) {
    Built b;
    env::Environment& e = b.environment;
    e.thunder = morvek_audio::thunder::ThunderCue{5, 1.0f, 0.0f, {}};
    // Taking the audio moves the cue out of the environment, so the same thunder can't be handed
    // over twice.
    const env::Audio heard = e.audio(graphics().weather);
    EXPECT_EQ(heard.thunder, (morvek_audio::thunder::ThunderCue{5, 1.0f, 0.0f, {}}));
    EXPECT_FALSE(e.thunder);

    e.contact.ripples.push_back({});
    e.blood.seed = 4;
    e.weather.last_tick = 3;
    e.footprints.marks.emplace_back();
    e.thunder = morvek_audio::thunder::ThunderCue{};
    // Clearing removes the weather, the footprints and the waiting thunder. The ripple and the
    // blood seed set above must come through unchanged.
    e.clear();
    EXPECT_FALSE(e.weather.last_tick);
    EXPECT_TRUE(e.footprints.marks.empty());
    EXPECT_FALSE(e.thunder);
    EXPECT_EQ(e.contact.ripples.size(), 1u);
    EXPECT_EQ(e.blood.seed, 4u);
}

// The graphics of the drawing tests: a clear sky, so that no rain is drawn.
Graphics dry() {
    // Sparks and splashes stay on, so contact effects can still be drawn under the clear sky.
    Graphics g = graphics();
    g.weather.mode = WeatherMode::Clear;
    return g;
}

TEST(Morvek2Environment, UpdateDrawsThePoolsAsOneBloodBatch) {
    Built b;
    env::Environment& e = b.environment;
    const auto none = e.update(b.stage.inputs(3), dry(), b.r.renderer);
    EXPECT_TRUE(none.vertices.empty());
    for (const auto& batch : none.batches) EXPECT_EQ(batch.range.start, batch.range.end) << "the contact's empty batches";
    morvek_pc::visuals::blood::Pool pool;
    // One empty patch and one of six vertices: the empty one must add nothing and must not break
    // the batch.
    pool.patches.resize(2);
    pool.patches[1].vertices.resize(6);
    e.blood.pools[5] = pool;
    e.blood.pools[6] = pool;
    const auto drawn = e.update(b.stage.inputs(4), dry(), b.r.renderer);
    // The footprints' batch is there even with no prints.
    size_t filled = 0;
    for (const auto& batch : drawn.batches)
        if (batch.range.start != batch.range.end) {
            ++filled;
            EXPECT_EQ(batch.blend, 5);
            // Two pools of six vertices each, joined in a single batch instead of one batch per
            // pool.
            EXPECT_EQ(batch.range.end - batch.range.start, 12u) << "only the pools have vertices";
        }
    EXPECT_EQ(filled, 1u);
}

TEST(Morvek2Environment, UpdateDrawsTheContactEffectsThenTheImpactBursts) {
    // One unmarked clash and one splash at different points, enough to bring out a flash, sparks,
    // droplets and a ring.
    const history::History h = contact_history(
        7, {fx::contact::Spark{{0, -1000, 2000}, false}, fx::contact::Splash{{600, -1000, 2500}, 1024}});
    Built b;
    // An update also advances to its tick, so the contacts recorded at 7 are replayed and drawn in
    // this one call.
    const auto g = b.environment.update(b.stage.inputs(7, &h), dry(), b.r.renderer);
    // Flags of the vertices of each non-empty batch, in order.
    std::vector<std::map<uint32_t, size_t>> drawn;
    for (const auto& batch : g.batches) {
        // Empty batches may be present, so they are passed over, and the order is checked among
        // the filled ones alone.
        if (batch.range.start == batch.range.end) continue;
        EXPECT_EQ(batch.blend, 5);
        std::map<uint32_t, size_t>& flags = drawn.emplace_back();
        // Counting vertices by their flags tells the effects apart within a batch, whatever their
        // order there.
        for (uint32_t i = batch.range.start; i < batch.range.end; ++i) ++flags[g.vertices[i].flags];
    }
    namespace rm = morvek_pc::render_mesh;
    const uint32_t soft = rm::SOFT | rm::ALPHA | rm::FOG | rm::DOUBLE_SIDED;
    ASSERT_EQ(drawn.size(), 2u);
    // Each particle is drawn as six vertices: 12 droplets make 72 and 24 sparks make 144. The
    // sparks differ from the droplets by the EMITTER flag alone.
    EXPECT_EQ(drawn[0], (std::map<uint32_t, size_t>{{rm::ALPHA | rm::FOG | rm::DOUBLE_SIDED, 192},
                                                    {soft, 12 * 6},
                                                    {soft | rm::EMITTER, 24 * 6}}))
        << "the ring, the droplets and the sparks";
    // The flash has a batch of its own after the contact effects: eight quads of six vertices, 48
    // in all.
    EXPECT_EQ(drawn[1], (std::map<uint32_t, size_t>{{soft | rm::UNLIT, 8 * 6}})) << "one flash: seven streaks and a halo";
}

TEST(Morvek2Environment, FeetOfLivingActorsStandOnTheirSoles) {
    namespace m2 = morvek_core::morvek2;
    m2::world::assets::Assets assets;
    // Both kinds get an entry with the same model, so the second one's missing feet can't be put
    // down to a missing rig.
    for (int16_t kind : {5, 0x75}) {
        morvek_assets::morvek2::registry::Actor entry;
        entry.kind = kind;
        entry.model = "walker";
        assets.resources.registry.actors.push_back(entry);
    }
    morvek_assets::morvek2::characters::Rig rig;
    rig.parts.resize(15);
    // Y grows downwards, so the sole is the largest y: 30 here, not -5. Only that height is used:
    // the expected contact is at x = 100, the node's own place, not at 103.
    rig.parts[8].geometry = {morvek_assets::model::Geometry{{{0, -5, 0}, {3, 30, 0}}, {}, {}, {}}};
    rig.parts[14].geometry = {morvek_assets::model::Geometry{{{0, 40, 0}}, {}, {}, {}}};
    assets.rigs.emplace("walker", morvek_assets::Frozen<morvek_assets::morvek2::characters::Rig>(rig));

    m2::world::World world;
    world.scene.models.resize(3);
    world.scene.models[1].world.translation = {100, 0, 0};
    // Node 2 turned a quarter about the vertical axis.
    world.scene.models[2].world = {{{{0, 0, 4096}, {0, 4096, 0}, {-4096, 0, 0}}}, {200, 0, 0}};
    struct Body {
        int16_t kind;
        int16_t health;
        uint32_t flags;
    };
    // One living actor, and three that each differ from it in a single respect: no health, the 0x8
    // flag, or the other kind.
    for (const Body body : {Body{5, 10, 0}, Body{5, 0, 0}, Body{5, 10, 0x8}, Body{0x75, 10, 0}}) {
        m2::ai::runtime::Agent agent;
        agent.actor.kind = body.kind;
        agent.actor.health = body.health;
        agent.actor.flags = body.flags;
        world.agents.push_back(std::move(agent));
        m2::world::Instance instance;
        instance.rig.root = 0;
        instance.rig.joints.assign(15, 0);
        // Joints 8 and 14 are the parts with geometry; they are bound to nodes 1 and 2, and the
        // remaining joints to node 0. The four instances share these nodes, so a wrongly accepted
        // actor would show as extra feet.
        instance.rig.joints[8] = 1;
        instance.rig.joints[14] = 2;
        world.instances.push_back(instance);
    }
    const auto feet = env::contacts(world, assets);
    // Only the first actor: the dead, the flagged and the animal leave none.
    ASSERT_EQ(feet.size(), 2u);
    // Keyed as the session's snapshots key the part.
    const int16_t kind = world.agents[0].actor.definition_kind();
    EXPECT_EQ(feet[0], (morvek_pc::visuals::footprints::Contact{morvek_pc::morvek2::native::render::part_key(kind, 0, 1),
                                                                {100, 30, 0}, {0, 0, 1}}));
    EXPECT_EQ(feet[1], (morvek_pc::visuals::footprints::Contact{morvek_pc::morvek2::native::render::part_key(kind, 0, 2),
                                                                {200, 40, 0}, {1, 0, 0}}));
}

// The position comes from the agent and the key from the instance at the same index. `airborne`
// and `active` are decided separately: an actor in the air can still be active.
TEST(Morvek2Environment, TheFootstepScatterPairsAgentsWithInstances) {
    namespace m2 = morvek_core::morvek2;
    struct Body {
        const char* name;
        int16_t health;
        uint32_t flags;
        std::optional<int32_t> floor;
        int32_t height;
        bool airborne, active;
    };
    // A height of 160 still counts as standing and -161 as airborne; having no floor is airborne
    // too. The flags 0x17 leave out just the 0x8 bit among the lowest five, which shows that the
    // other four don't switch an actor off.
    const Body bodies[] = {
        {"standing", 10, 0, 0, 160, false, true},  {"dead", 0, 0, 0, 0, false, false},
        {"flagged out", 10, 0x8, 0, 0, false, false}, {"other flags", 10, 0x17, 0, 0, false, true},
        {"no floor", 10, 0, std::nullopt, 0, true, true}, {"161 above", 10, 0, 0, -161, true, true},
    };
    m2::world::World world;
    for (const Body& body : bodies) {
        m2::ai::runtime::Agent agent;
        agent.actor.health = body.health;
        agent.actor.flags = body.flags;
        agent.actor.terrain.floor = body.floor;
        agent.actor.terrain.height = body.height;
        // The x coordinate is the agent's index and the root below is 40 plus the instance's
        // index, so a wrong pairing shows in either value.
        agent.actor.position = {int32_t(world.agents.size()), -5, 7};
        world.agents.push_back(std::move(agent));
        m2::world::Instance instance;
        instance.rig.root = 40 + world.instances.size();
        world.instances.push_back(instance);
    }
    world.agents.push_back(world.agents[0]);  // more agents than instances
    const auto actors = env::step_actors(world);
    // The seventh agent has no instance and must be left out, not read past the end of the
    // instances.
    ASSERT_EQ(actors.size(), std::size(bodies));
    for (size_t i = 0; i < actors.size(); ++i) {
        SCOPED_TRACE(bodies[i].name);
        EXPECT_EQ(actors[i].key, 40 + i);
        EXPECT_EQ(actors[i].position, (std::array<float, 3>{float(i), -5, 7}));
        EXPECT_EQ(actors[i].airborne, bodies[i].airborne);
        EXPECT_EQ(actors[i].active, bodies[i].active);
    }
}

// A static's falling-leaf canopy stands where the static is drawn: turned
// by the world's rotation table (its phase words) when there is a world, by
// the static's own three angles without one.
TEST(Morvek2Environment, AStaticsCanopyStandsByTheWorldsRotationTableElseByItsOwnAngles) {
    namespace m2 = morvek_core::morvek2;
    using morvek_pc::visuals::contact::foliage::Canopy;
    m2::world::World world;
    world.environment.phases = {1024};
    const m2::world::assets::Assets assets;
    Graphics g = graphics();
    // The canopies serve the falling leaves, so that effect has to be on.
    g.effects.leaves = true;
    struct Case {
        const char* name;
        const m2::world::World* world;
        morvek_core::math::Vector3<int16_t> angles;
    };
    // With a world the first angle is its phase word 1024 in place of 300, the second stays 512
    // and the third is 0 in place of 70. The static's own angles differ from these, so using the
    // wrong source would place the canopy differently.
    const Case cases[] = {
        {"without a world", nullptr, {300, 512, 70}},
        {"with the world's table", &world, {1024, 512, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, since the static and the canopy table are changed below.
        Built b;
        auto& placed = b.stage.level.objects.statics.at(0);
        placed.rotation = {300, 512, 70};
        const auto prop = morvek_pc::visuals::models::identity((*b.stage.level.object_models)[0].geometry);
        // Canopies are looked up by the identity of the model's geometry. The entry is added after
        // the environment was created, so it is the advance that has to pick it up.
        b.stage.meshes.canopies[prop] = {Canopy{{-10, -80, -5}, {10, 0, 5}, {1, 0, 0}, true}};
        env::Inputs in = b.stage.inputs(1);
        in.world = c.world;
        in.assets = &assets;
        b.environment.advance(in, g);
        std::vector<Canopy> expected;
        // The expected canopy goes through the same visitor, with the case's angles and the
        // static's position. The check is therefore about which rotation is chosen, not about how
        // a canopy is turned.
        b.stage.meshes.visit_canopies(
            prop,
            morvek_core::math::Matrix{b.stage.math.rotate_yxz(c.angles),
                                      {placed.position[0], placed.position[1], placed.position[2]}},
            [&](const Canopy& canopy) { expected.push_back(canopy); });
        // Guards against a lookup that finds nothing, in which case two empty lists would compare
        // equal.
        ASSERT_EQ(expected.size(), 1u);
        EXPECT_EQ(b.environment.contact.canopies, expected);
    }
}

}  // namespace
