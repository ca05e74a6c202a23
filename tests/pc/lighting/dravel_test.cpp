/*
 * Checks the lights worked out from a game's passing state: blasts, embers, burning billboards,
 * the flame weapon, gunfire, lightning and fire props. The tests plant state in a Game, mostly
 * through the small helpers, then call one lighting function and compare the returned Source list,
 * where order matters as much as content. Up is negative y throughout, so a light above its
 * emitter has the smaller y. The last test goes through the combined list, where settings, the
 * reference point and the lamps and movable light passed in come together.
 */
#include "pc/lighting/dravel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/effects/effects.h"
#include "core/game/game.h"
#include "core/items/state.h"
#include "pc/lighting/transients.h"
#include "pc/settings/graphics.h"
#include "tests/support/mission_kit.h"

namespace {

namespace fx = morvek_core::effects;
namespace lighting = morvek_pc::lighting;
using lighting::Light;
using lighting::Point;
using lighting::Source;
using morvek_core::game::Game;
using morvek_core::math::Vector3;

// The range handed to the transient lights. Their radii are fractions of it: 0.9 for a blast
// (10800), 0.45 for embers, 0.5 for a burning character and 0.6 for the flame weapon.
constexpr float kRange = 12000.0f;

// Puts one blast into an effect slot that must already exist. Embers wrap the same Explosion
// record in another slot type, so scale, life and phase mean the same arguments for both, but the
// lights read them differently.
void blast(Game& game, size_t slot, const Vector3<int32_t>& at, int32_t scale, uint8_t life, uint8_t phase,
           bool embers = false) {
    const fx::explosion::Explosion e{at, {}, 0, scale, life, phase};
    if (embers)
        game.effects.slots[slot].emplace(std::in_place_type<fx::explosion::Ember>, fx::explosion::Ember{e});
    else
        game.effects.slots[slot].emplace(std::in_place_type<fx::explosion::Explosion>, e);
}

// Fills two parallel tables at one index: the impact goes into the slots and its gun part into
// gun_effects. Gunfire needs both, so an impact planted without the second write gives no muzzle
// light. With a node the position is an offset in that scene model's frame, without one it is a
// world position.
void shot(Game& game, size_t slot, const Vector3<int32_t>& at, uint8_t age, fx::GunPart part = fx::GunPart::Muzzle,
          std::optional<size_t> node = std::nullopt) {
    fx::impact::Impact impact;
    impact.node = node;
    impact.offset = at;
    impact.counter = age;
    game.effects.slots[slot].emplace(std::in_place_type<fx::impact::Impact>, impact);
    game.effects.gun_effects[slot] = fx::GunEffect{part, {}};
}

// The lift is 100 for every 4096 of scale, held between 200 and 1000: 20480 / 4096 = 5 gives 500,
// while 8192 gives exactly the lower bound and 40960 the upper one. Zero and negative scales end
// at 200, and 1 << 30 must stop at 1000 rather than throw the light far off.
TEST(TransientLights, BlastsAreLitAboveThemByTheirSize) {
    struct Case {
        int32_t scale;
        float lift;
    };
    for (const Case c : {Case{0, 200}, Case{8192, 200}, Case{20480, 500}, Case{40960, 1000}, Case{1 << 30, 1000},
                         Case{-40960, 200}}) {
        SCOPED_TRACE(c.scale);
        Game game;
        blast(game, 0, {100, -50, 300}, c.scale, 0, 0);
        const auto out = lighting::transients::dravel::sources(game, kRange);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0], (Source{"Explosion", Light{0, {100, -50 - c.lift, 300}, {3.0f, 3.0f * 0.43f, 3.0f * 0.12f}, 10800, false}}));
    }
}

// A blast steps down with its phase, 3.0, 2.0, 1.4, and is dark at phase 3. Embers in phase 1 fade
// with their remaining life out of 30: life 15 gives 0.35 * 15 / 30 = 0.175 and life 0 gives no
// light.
TEST(TransientLights, TheIntensityOfBlastsAndEmbersFollowsTheirPhase) {
    struct Case {
        bool embers;
        uint8_t phase;
        uint8_t life;
        float intensity;  // 0: no light
    };
    const Case cases[] = {{false, 0, 9, 3.0f}, {false, 1, 9, 2.0f},         {false, 2, 5, 1.4f},
                          {false, 3, 0, 0.0f}, {true, 0, 0, 0.35f},         {true, 1, 15, 0.175f},
                          {true, 1, 0, 0.0f},  {true, 2, 30, 0.35f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.embers << " phase " << int(c.phase) << " life " << int(c.life));
        Game game;
        blast(game, 4, {0, 0, 0}, 0, c.life, c.phase, c.embers);
        const auto out = lighting::transients::dravel::sources(game, kRange);
        // Exact comparison is fine here because the zero is a marker written in the table, not a
        // computed value. A dark emitter must be left out of the list, not returned with a black
        // colour.
        if (c.intensity == 0) {
            EXPECT_TRUE(out.empty());
            continue;
        }
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].label, c.embers ? "Burning embers" : "Explosion");
        EXPECT_FLOAT_EQ(out[0].light.color[0], c.intensity);
        EXPECT_FLOAT_EQ(out[0].light.color[2], c.intensity * 0.12f);
        EXPECT_EQ(out[0].light.flame, c.embers);
        EXPECT_EQ(out[0].light.radius, c.embers ? 0.45f * kRange : 0.9f * kRange);
    }
}

// Emitters within 2000 of an existing source merge into it, and the stronger one decides
// everything about the result. Nothing is averaged or summed, so the outcome depends on the
// position the cluster has at the moment the next emitter arrives.
TEST(TransientLights, NearEmittersShareTheStrongestLight) {
    Game game;
    blast(game, 0, {0, 0, 0}, 0, 0, 1);     // 2.0
    blast(game, 1, {1500, 0, 0}, 0, 0, 0);  // 3.0, within 2000: replaces it whole
    // These embers lie 1800 from the second blast but about 2343 from the first, so they merge
    // only because the cluster has already moved to the second.
    blast(game, 2, {1500, 0, 1800}, 0, 0, 0, true);  // embers near the second: too weak
    blast(game, 9, {4000, 0, 0}, 0, 0, 1);  // 2500 from the second: its own
    const auto out = lighting::transients::dravel::sources(game, kRange);
    ASSERT_EQ(out.size(), 2u);
    // The y of -200 is the least lift, which a scale of 0 gets.
    EXPECT_EQ(out[0].light.position, (Point{1500, -200, 0}));
    EXPECT_EQ(out[0].light.color[0], 3.0f);
    EXPECT_FALSE(out[0].light.flame) << "the embers did not take the cluster";
    EXPECT_EQ(out[1].light.position, (Point{4000, -200, 0}));

    // A stronger emitter takes the label, flame and size with it.
    lighting::transients::Clusters clusters{{}, 1000};
    clusters.add("weak", {0, 0, 0}, 0.5f, 1, 0, false);
    // Far from the first emitter, so it would form its own source, yet one is expected in the end:
    // a strength of 0.01 is too little to be kept.
    clusters.add("faint", {5000, 0, 0}, 0.01f, 1, 0, false);
    // At 1999 it is just inside the merging distance. Its radius is its own fraction of the
    // clusters' range, 0.5 * 1000 = 500, and replaces the weak one's full 1000.
    clusters.add("strong", {0, 0, 1999}, 0.6f, 0.5f, 300, true);
    ASSERT_EQ(clusters.sources.size(), 1u);
    EXPECT_EQ(clusters.sources[0],
              (Source{"strong", Light{300, {0, 0, 1999}, {0.6f, 0.6f * 0.43f, 0.6f * 0.12f}, 500, true}}));
}

// The emitters stand 10000 apart, far beyond the merging distance, so a missing entry in the
// result means that its emitter was refused and not that it was merged.
TEST(TransientLights, BurningCharactersAndTheFlameWeapon) {
    Game game;
    // Size 36,864 is three times the full size: the strength stops at twice.
    game.effects.billboards.push_back({std::nullopt, fx::GlowImage{2}, {10000, 0, 0}, {36864, 36864}, {64, 0, 0}, 0});
    // Half the full size of 12288, so the flame is 250 where full size would give 500. The glow's
    // colour counts too: 0.5 * 128 / 128 = 0.5 here, against 2 * 64 / 128 = 1.0 for the one
    // before.
    game.effects.billboards.push_back({std::nullopt, fx::GlowImage{0}, {20000, 0, 0}, {6144, 6144}, {128, 0, 0}, 0});
    // A fire image gives no light of its own, even at the highest red: nothing at x = 30000 is
    // expected below.
    game.effects.billboards.push_back({std::nullopt, fx::FireImage{0}, {30000, 0, 0}, {6144, 6144}, {255, 0, 0}, 0});
    // The flame weapon at its model's world position, fading over 22
    // updates; one model outside the scene, one not burning.
    namespace state = morvek_core::items::state;
    const size_t model = game.scene.add(0, {});
    game.scene.models[model].world.translation = {40000, -500, 7};
    auto& items = game.items.items;
    items[3].behavior.value = state::Used<state::Napalm>{0, state::Napalm::Phase1};
    items[3].model = model;
    items[3].napalm.count = 11;
    // Copied only after the model, phase and count are set, so this item and items[5] each differ
    // from the burning one in a single field, and that field alone must put them out.
    items[4] = items[3];
    items[4].model = game.scene.models.size();
    items[5] = items[3];
    items[5].behavior.value = state::Used<state::Napalm>{0, state::Napalm::Phase2};
    blast(game, 0, {50000, 0, 0}, 0, 0, 0);

    const auto out = lighting::transients::dravel::sources(game, kRange);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0].label, "Explosion") << "effect slots come first";
    EXPECT_EQ(out[1], (Source{"Burning character", Light{1000, {10000, 0, 0}, {1.0f, 0.43f, 0.12f}, 6000, true}}));
    EXPECT_EQ(out[2].label, "Burning character");
    EXPECT_FLOAT_EQ(out[2].light.color[0], 0.5f);
    EXPECT_FLOAT_EQ(out[2].light.flame_size, 250.0f);
    EXPECT_EQ(out[3].label, "Flame weapon");
    EXPECT_EQ(out[3].light.position, (Point{40000, -500, 7}));
    // Count 11 of 22 leaves half the full strength of 1.8.
    EXPECT_FLOAT_EQ(out[3].light.color[0], 0.9f);
    EXPECT_EQ(out[3].light.radius, 0.6f * kRange);
}

// The two effect tables may differ in length, and may be shorter than usual, so both walks must
// stop at the real ends instead of assuming a fixed number of slots.
TEST(TransientLights, AShortEffectTableIsWalkedAsFarAsItGoes) {
    Game game;
    game.effects.slots.resize(3);
    game.effects.gun_effects.resize(1);
    blast(game, 2, {0, 0, 0}, 0, 0, 0);
    shot(game, 0, {0, 0, 0}, 0);
    // Written directly because shot() would also index gun_effects[1], which is past the end of
    // the shortened table. The impact has no gun part to look up and must be passed over.
    game.effects.slots[1].emplace(std::in_place_type<fx::impact::Impact>);
    EXPECT_EQ(lighting::transients::dravel::sources(game, kRange).size(), 1u);
    EXPECT_EQ(lighting::dravel::gunfire(game, 0).size(), 1u);
    // Now the gun table is the longer one: its remaining entry has no slot behind it and must give
    // nothing.
    game.effects.slots.clear();
    EXPECT_TRUE(lighting::dravel::gunfire(game, 0).empty());
}

TEST(GunfireLights, MuzzlesFadeOverThreeUpdates) {
    struct Case {
        uint8_t age;
        float alpha;
        float fade;  // 0: no light
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {{0, 0, 1},   {1, 0, 1},        {1, 0.5f, 0.6944444f}, {2, 0.5f, 0.25f},
                          {3, 0, 1.0f / 9}, {3, 1, 0}, {1, 7, 4.0f / 9},  {1, -3, 1}, {1, nan, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.age) << " at " << c.alpha);
        Game game;
        shot(game, 6, {100, -200, 300}, c.age);
        const auto out = lighting::dravel::gunfire(game, c.alpha);
        if (c.fade == 0) {
            EXPECT_TRUE(out.empty());
            continue;
        }
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].label, "Gun muzzle");
        EXPECT_EQ(out[0].light.position, (Point{100, -200, 300}));
        EXPECT_FLOAT_EQ(out[0].light.color[0], 2 * c.fade);
        EXPECT_FLOAT_EQ(out[0].light.color[1], 0.9f * c.fade);
        EXPECT_FLOAT_EQ(out[0].light.color[2], 0.25f * c.fade);
        EXPECT_EQ(out[0].light.radius, 4000.0f);
        EXPECT_FALSE(out[0].light.flame);
    }
}

// At most two muzzle lights come back, taken from the lowest slots up. The hit in slot 2 and the
// bare impact in slot 6 must not use up a place, which is why slots 5 and 7 are the ones expected.
TEST(GunfireLights, TheFirstTwoShotsInSlotOrder) {
    Game game;
    shot(game, 2, {1, 0, 0}, 0, fx::GunPart::Hit);  // a hit, not a shot
    shot(game, 5, {2, 0, 0}, 0);
    game.effects.slots[6].emplace(std::in_place_type<fx::impact::Impact>);  // no gun effect
    shot(game, 7, {3, 0, 0}, 0);
    shot(game, 8, {4, 0, 0}, 0);
    shot(game, 199, {5, 0, 0}, 0);
    const auto out = lighting::dravel::gunfire(game, 0);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].light.position[0], 2.0f);
    EXPECT_EQ(out[1].light.position[0], 3.0f);

    // Riding on a scene model: the offset in its frame; a model outside
    // the scene gives nothing.
    Game carried;
    const size_t node = carried.scene.add(0, {});
    carried.scene.models[node].world.translation = {1000, 2000, 3000};
    shot(carried, 0, {1, 2, 3}, 0, fx::GunPart::Muzzle, node);
    // The model count is the first index that is out of range, the tightest case for the bounds
    // check.
    shot(carried, 1, {1, 2, 3}, 0, fx::GunPart::Muzzle, carried.scene.models.size());
    const auto placed = lighting::dravel::gunfire(carried, 0);
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0].light.position, (Point{1001, 2002, 3003}));
}

// Each bolt offers its end before its start, a point within 2500 of a kept one is dropped, and two
// lights are the limit. A long first bolt therefore fills both places and leaves a far second bolt
// dark, while a short one merges into one light and leaves room for the next bolt's end.
TEST(LightningLights, BoltEndsThenStartsMergedWithin2500) {
    struct Case {
        const char* what;
        std::vector<fx::lightning::Bolt> bolts;
        std::vector<Point> expected;
    };
    const auto bolt = [](Vector3<int32_t> from, Vector3<int32_t> to) {
        fx::lightning::Bolt b;
        b.from = from;
        b.to = to;
        // The path holds the start alone, so the light expected at the far end has to come from
        // `to`.
        b.points = {from};
        return b;
    };
    const Case cases[] = {
        {"ends 2000 apart", {bolt({0, 0, 0}, {0, -2000, 0})}, {{0, -2000, 0}}},
        {"ends exactly 2500 apart", {bolt({0, 0, 0}, {2500, 0, 0})}, {{2500, 0, 0}}},
        {"two far bolts, the first long", {bolt({0, 0, 0}, {3000, 0, 0}), bolt({90000, 0, 0}, {90000, 9, 0})},
         {{3000, 0, 0}, {0, 0, 0}}},
        {"two far bolts, the first short", {bolt({0, 0, 0}, {100, 0, 0}), bolt({90000, 0, 0}, {90000, 9000, 0})},
         {{100, 0, 0}, {90000, 9000, 0}}},
        {"none", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Game game;
        game.effects.bolts = c.bolts;
        const auto out = lighting::dravel::lightning(game);
        ASSERT_EQ(out.size(), c.expected.size());
        for (size_t i = 0; i < out.size(); ++i) {
            EXPECT_EQ(out[i], (Source{"Lightning", Light{0, c.expected[i], {0.45f, 0.9f, 2.0f}, 5000, false}}));
        }
    }
}

// --- A whole game ----------------------------------------------------------------

morvek_pc::settings::Lighting lit() {
    morvek_pc::settings::Lighting s;
    s.enabled = true;
    s.count = 4;
    s.fires = true;
    s.lamps = true;
    return s;
}

morvek_core::misc::Object prop(const Vector3<int32_t>& at, morvek_assets::misc::Kind kind, bool dormant) {
    morvek_core::misc::Object o;
    o.position = at;
    o.kind = std::move(kind);
    o.dormant = dormant;
    return o;
}

// Of the kinds tried, Plain and Value burn, and only while awake. The light sits 400 above the
// prop, so y = 20 becomes -380, and the range passed in becomes the radius unchanged.
TEST(GameLights, OnlyAwakeFirePropsBurn) {
    namespace kind = morvek_assets::misc::kind;
    const auto fire = lighting::dravel::fire_sources(prop({10, 20, 30}, kind::Plain{}, false), 7000);
    ASSERT_TRUE(fire);
    EXPECT_EQ(*fire, (Source{"Fire", Light{0, {10, -380, 30}, {1.0f, 0.57f, 0.25f}, 7000, true}}));
    EXPECT_TRUE(lighting::dravel::fire_sources(prop({0, 0, 0}, kind::Value{900}, false), 1));
    EXPECT_FALSE(lighting::dravel::fire_sources(prop({0, 0, 0}, kind::Plain{}, true), 1)) << "sleeping";
    EXPECT_FALSE(lighting::dravel::fire_sources(prop({0, 0, 0}, kind::Parameters{}, false), 1)) << "a smoke vent";
    EXPECT_FALSE(lighting::dravel::fire_sources(prop({0, 0, 0}, kind::Triple{}, false), 1)) << "a sound";
}

// A given focus wins. Without one, the distance is taken from the camera during a cinematic,
// otherwise from the player, and from the camera again when there is no player.
TEST(GameLights, NearnessIsMeasuredFromTheFocusTheCinematicCameraOrThePlayer) {
    Game game = morvek_test::MissionKit::shared();
    game.effects.billboards.clear();
    game.effects.bolts.clear();
    // Empties the entries but keeps the table's length. With billboards and bolts gone as well, no
    // light from them can slip into the exact lists compared below.
    for (auto& slot : game.effects.slots) slot.reset();
    const auto* player = game.roster.get(game.player);
    ASSERT_TRUE(player);
    const Point hero{float(player->position.x), float(player->position.y), float(player->position.z)};
    // The camera's view with no turn: the eye is the translation negated.
    game.view = {};
    game.view.translation = {-1000, -2000, -3000};
    const Point eye{1000, 2000, 3000};
    const Point focus{-50000, 0, 0};
    EXPECT_EQ(lighting::dravel::reference(game), hero);

    // One prop at each point, the hero's asleep: which comes first tells
    // the reference point; the movable light always leads.
    namespace kind = morvek_assets::misc::kind;
    // Adds the 400 that a fire's light is lifted by, so the light lands exactly on the given point
    // and can be compared with it.
    const auto at = [](const Point& p) { return Vector3<int32_t>{int32_t(p[0]), int32_t(p[1]) + 400, int32_t(p[2])}; };
    game.misc.objects = {prop(at(eye), kind::Plain{}, false), prop(at(focus), kind::Value{}, false),
                         prop(at(hero), kind::Plain{}, true), prop({at(hero).x + 100, 400, at(hero).z}, kind::Plain{}, false)};
    const auto positions = [](const std::vector<Source>& list) {
        std::vector<Point> out;
        for (const Source& s : list) out.push_back(s.light.position);
        return out;
    };
    const Point beside{hero[0] + 100, 0, hero[2]};

    // That the eye comes before the prop beside the hero also rests on where the kit places its
    // player.
    EXPECT_EQ(positions(lighting::dravel::sources(game, lit(), focus, std::nullopt, {})),
              (std::vector<Point>{focus, eye, beside}));
    const auto playing = lighting::dravel::sources(game, lit(), std::nullopt, Point{5, 5, 5}, {});
    EXPECT_EQ(positions(playing), (std::vector<Point>{{5, 5, 5}, beside, eye, focus}));
    EXPECT_EQ(playing[1], (Source{"Fire", Light{0, beside, {1.0f, 0.57f, 0.25f}, 12000, true}}));

    game.cinematic.active = true;
    EXPECT_EQ(lighting::dravel::reference(game), eye);
    EXPECT_EQ(positions(lighting::dravel::sources(game, lit(), std::nullopt, std::nullopt, {})),
              (std::vector<Point>{eye, beside, focus}));

    // A restored game without its player measures from the camera.
    game.cinematic.active = false;
    // An index past the end of the roster, so the lookup finds no player.
    game.player = game.roster.slots.size() + 5;
    EXPECT_EQ(lighting::dravel::reference(game), eye);

    // Fires off: lamps only; lighting off: nothing.
    auto settings = lit();
    settings.fires = false;
    const Source lamp{"Lamp", Light{0, {1, 2, 3}, {1, 1, 1}, 600, false}};
    // The awake props are still in the game, so their absence shows that the setting was obeyed.
    // The lamp passed in comes back unchanged.
    EXPECT_EQ(lighting::dravel::sources(game, settings, focus, std::nullopt, {lamp}), std::vector<Source>{lamp});
    settings.enabled = false;
    EXPECT_TRUE(lighting::dravel::sources(game, settings, focus, std::nullopt, {lamp}).empty());
}

}  // namespace
