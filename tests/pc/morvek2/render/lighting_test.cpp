// The second game's dynamic lighting: scenery fires, the emitter records'
// lights, the selection and its cut, the nearest light, and the muzzle
// lights and impacts of the recorded gunshots.
#include "pc/morvek2/native/render/lighting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "assets/morvek2/level.h"
#include "pc/morvek2/native/contact.h"
#include "pc/settings/graphics.h"
#include "tests/support/morvek2_world.h"

namespace {

namespace lighting = morvek_pc::morvek2::native::render::lighting;
namespace gunfire = morvek_pc::morvek2::native::render::gunfire;
namespace fx = morvek_core::morvek2::effects;
using lighting::Point;
using lighting::Source;
using morvek_pc::settings::Lighting;

// The count here acts as an on switch, not as a cap on the offered list: with the default of 2 the
// tests below still get six sources, and 256 when there are plenty. Only 0 closes the list.
Lighting on(uint16_t count = 2) {
    Lighting s;
    s.enabled = true;
    s.count = count;
    s.radius = 10;  // a base range of 10000
    return s;
}

// A plain white light with flame size 0, radius 100 and no flame, so that tests about order and
// selection can tell sources apart by label and place alone.
Source named(const std::string& label, Point at) { return {label, {0, at, {1, 1, 1}, 100, false}}; }

std::vector<std::string> labels(const std::vector<Source>& sources) {
    std::vector<std::string> out;
    for (const Source& s : sources) out.push_back(s.label);
    return out;
}

// The tolerance absorbs float rounding in colours that are products of several factors, such as
// 0.43 * 0.25.
void expect_near(const std::array<float, 3>& a, const std::array<float, 3>& b) {
    for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], 1e-5f) << i;
}

// Each static carries its own code as x, so the expected points show which codes passed: 0, 1, 2
// and 6 give a fire, 3 and 400 do not. The order of the statics is kept. The lift takes 400 off y,
// as up is negative: 1000 becomes 600.
TEST(Morvek2Lighting, TheLevelsFiresAreItsHiddenStaticsOfTheFireCodesLifted) {
    morvek_test::VisualStage stage;  // its one static shows a model
    for (uint16_t code : {0, 1, 2, 3, 6, 400}) stage.level.objects.statics.push_back(morvek_test::code_static(code, {code, 1000, 5}));
    const lighting::Lighting l = lighting::Lighting::create(stage.level);
    EXPECT_EQ(l.fires, (std::vector<Point>{{0, 600, 5}, {1, 600, 5}, {2, 600, 5}, {6, 600, 5}}));
    EXPECT_TRUE(l.lamps.empty() && l.transients.empty() && l.emitters.empty());
    EXPECT_FALSE(l.focus || l.movable);
}

TEST(Morvek2Lighting, WithoutABudgetNothingIsOfferedEvenWithFires) {
    lighting::Lighting l;
    l.fires = {{0, 0, 0}};
    l.transients = {named("Flash", {})};
    // The second setting keeps the count of 2 and differs in the enabled flag alone, so each of
    // the two ways to have no budget is tested by itself.
    for (const Lighting& s : {on(0), [] {
             Lighting off = on();
             off.enabled = false;
             return off;
         }()}) {
        // Made anew for each setting, because named_sources takes it by reference and may write to
        // it.
        Point reference{};
        EXPECT_EQ(l.count(s), 0u);
        EXPECT_TRUE(l.named_sources(s, reference).empty());
    }
    // Nothing to offer at all.
    Point reference{};
    EXPECT_EQ(lighting::Lighting{}.count(on()), 0u);
    EXPECT_TRUE(lighting::Lighting{}.named_sources(on(), reference).empty());
}

// The brightness goes into the first colour component only. The expected lights are still orange,
// so the record's colour scales the light and does not tint it.
fx::Emitter emitter(fx::Emission emission, int16_t strength, int32_t remaining, uint8_t brightness,
                    int32_t x = 0) {
    fx::Emitter e;
    e.emission = emission;
    e.position = {x, 0, 0};
    e.size = {strength, strength};
    e.remaining = remaining;
    e.colour = {brightness, 0, 0};
    return e;
}

// The expected colours are (1, 0.43, 0.12) times an intensity. For explosions and burning
// characters that fits strength / 1024 held to 3, times the remaining time over 6, times
// brightness over 128: the half-spent character gives 1 * 0.5 * 0.5 = 0.25. Its flame size stays
// 500, so fading leaves the heat alone. Strength 3072 would give 1500 and stops at 1000.
TEST(Morvek2Lighting, EmitterRecordsGiveTheirKindsLights) {
    struct Case {
        const char* name;
        fx::Emitter record;
        std::optional<Source> light;
    };
    // Must match the radius of 10 in on(), since the expected ranges are fractions of it.
    const float base = 10000;
    const Case cases[] = {
        {"an explosion at full strength", emitter(fx::Emission::Fireball, 4096, 6, 128),
         Source{"Explosion", {0, {0, 0, 0}, {3, 1.29f, 0.36f}, 0.9f * base, false}}},
        {"a burning character at half brightness and half life", emitter(fx::Emission::Flame, 1024, 3, 64),
         Source{"Burning character", {500, {0, 0, 0}, {0.25f, 0.1075f, 0.03f}, 0.5f * base, true}}},
        {"a strong burning character's heat stops at 1000", emitter(fx::Emission::Flame, 3072, 6, 128),
         Source{"Burning character", {1000, {0, 0, 0}, {3, 1.29f, 0.36f}, 0.5f * base, true}}},
        {"embers", emitter(fx::Emission::Blast, 2048, 12, 128),
         Source{"Burning embers", {0, {0, 0, 0}, {0.24f, 0.1032f, 0.0288f}, 0.45f * base, true}}},
        {"brightness 0", emitter(fx::Emission::Fireball, 4096, 6, 0), std::nullopt},
        {"no time left", emitter(fx::Emission::Fireball, 4096, 0, 128), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lighting::Lighting l;
        // Left in the list on purpose: an update has to replace what was there, also when the
        // record gives no light.
        l.emitters = {named("stale", {})};
        l.update_emitters(std::span(&c.record, 1), on());
        ASSERT_EQ(l.emitters.size(), c.light ? 1u : 0u);
        if (!c.light) continue;
        EXPECT_EQ(l.emitters[0].label, c.light->label);
        EXPECT_FLOAT_EQ(l.emitters[0].light.flame_size, c.light->light.flame_size);
        expect_near(l.emitters[0].light.color, c.light->light.color);
        EXPECT_FLOAT_EQ(l.emitters[0].light.radius, c.light->light.radius);
        EXPECT_EQ(l.emitters[0].light.flame, c.light->light.flame);
    }
}

// The first two records lie 1500 apart and become one light, while the third is 3500 from its
// nearest neighbour and stays separate. The merged light has the stronger record's 2.0, not the
// sum of 3.0.
TEST(Morvek2Lighting, EmittersMergeWithinTwoThousandAndStayOffWithoutFires) {
    const fx::Emitter records[] = {emitter(fx::Emission::Fireball, 1024, 6, 128, 0),
                                   emitter(fx::Emission::Fireball, 2048, 6, 128, 1500),
                                   emitter(fx::Emission::Fireball, 1024, 6, 128, 5000)};
    lighting::Lighting l;
    l.update_emitters(records, on());
    ASSERT_EQ(l.emitters.size(), 2u);
    EXPECT_FLOAT_EQ(l.emitters[0].light.color[0], 2.0f);  // the brighter one took the cluster
    Lighting no_fires = on();
    no_fires.fires = false;
    // The same object still holds two lights from the update above, so this also shows that
    // switching fires off clears them.
    l.update_emitters(records, no_fires);
    EXPECT_TRUE(l.emitters.empty());
    const auto values = lighting::emitter_values(emitter(fx::Emission::Blast, 300, 17, 90));
    EXPECT_EQ(values.strength, 300);
    EXPECT_EQ(values.duration, 17);
    EXPECT_EQ(values.brightness, 90);
    EXPECT_EQ(values.kind, 2);
}

TEST(Morvek2Lighting, TransientsComeFirstThenTheMovableLightTheTwoNearestEmittersAndTheRestByDistance) {
    lighting::Lighting l;
    l.transients = {named("Flash", {9000, 0, 0})};
    // The farthest of all the sources, yet it comes second: distance has no say in its place.
    l.movable = Point{50000, 0, 0};
    l.emitters = {named("far", {3000, 0, 0}), named("near", {100, 0, 0}), named("middle", {1000, 0, 0})};
    l.fires = {{2000, 0, 0}};
    l.lamps = {named("Lamp", {500, 0, 0})};
    l.focus = Point{0, 0, 0};
    // Far off on the other side, so measuring from here instead of the focus would pick "far" and
    // "middle" as the nearest emitters.
    Point reference{99999, 0, 0};
    const auto sources = l.named_sources(on(), reference);
    // "middle" at 1000 precedes the lamp at 500 because the emitters are placed before lamps and
    // fires are sorted. "far" is dropped as the third emitter.
    EXPECT_EQ(labels(sources), (std::vector<std::string>{"Flash", "Movable light", "near", "middle", "Lamp", "Fire"}));
    EXPECT_EQ(reference, (Point{0, 0, 0}));  // the focus replaced it
    // The count must agree with the length of the list, including the cut to two emitters.
    EXPECT_EQ(l.count(on()), 1u + 1u + 2u + 1u + 1u);
    // The lamp's range is scaled to the base range; the fire has it.
    EXPECT_FLOAT_EQ(sources[4].light.radius, 100.0f * 10000.0f / 12000.0f);
    EXPECT_EQ(sources[5], lighting::fire({2000, 0, 0}, 10000));
    EXPECT_EQ(lighting::fire({1, 2, 3}, 7), (Source{"Fire", {0, {1, 2, 3}, {1.0f, 0.57f, 0.25f}, 7, true}}));
    const auto lights = l.sources(on(), reference);
    ASSERT_EQ(lights.size(), sources.size());
    EXPECT_EQ(lights[2], sources[2].light);
}

// The transients alone overfill the list, so the first 256 stay and none of the 40 fires gets in.
TEST(Morvek2Lighting, NeverMoreThan256Sources) {
    lighting::Lighting l;
    for (int i = 0; i < 300; ++i) l.transients.push_back(named("Flash " + std::to_string(i), {float(i), 0, 0}));
    l.fires.assign(40, Point{});
    Point reference{};
    EXPECT_EQ(l.count(on()), 256u);
    const auto sources = l.named_sources(on(), reference);
    ASSERT_EQ(sources.size(), 256u);
    EXPECT_EQ(sources.back().label, "Flash 255");
}

TEST(Morvek2Lighting, TheNearestLightIsTheClosestFireEarlierOnATie) {
    morvek_test::VisualStage stage;
    Point at{0, 0, 0};
    // The stage's one static shows a model and is no fire, so there is nothing to find yet.
    EXPECT_FALSE(lighting::nearest(stage.level, stage.math, at));
    // At y 400 the lift puts the fires at y 0, level with the query point. The first two are then
    // exactly 100 away on either side.
    stage.level.objects.statics.push_back(morvek_test::code_static(1, {-100, 400, 0}));
    stage.level.objects.statics.push_back(morvek_test::code_static(2, {100, 400, 0}));
    stage.level.objects.statics.push_back(morvek_test::code_static(6, {0, 400, 3000}));
    const auto tie = lighting::nearest(stage.level, stage.math, at);
    ASSERT_TRUE(tie);
    EXPECT_EQ(*tie, (Source{"Fire", {0, {-100, 0, 0}, {1.0f, 0.57f, 0.25f}, 12000, true}}));
    const auto far = lighting::nearest(stage.level, stage.math, {0, 0, 2500});
    ASSERT_TRUE(far);
    EXPECT_EQ(far->light.position, (Point{0, 0, 3000}));
}

// The shots share one path, 500 long towards +z, and differ only in tick and kind.
morvek_pc::morvek2::native::contact::History shots(std::vector<std::pair<uint64_t, uint8_t>> list,
                                                   morvek_core::math::Vector3<int32_t> from = {0, -1000, 0}) {
    morvek_pc::morvek2::native::contact::History h;
    for (const auto& [tick, kind] : list) h.gunshots.emplace_back(tick, morvek_pc::morvek2::native::contact::Gunshot{from, {from.x, from.y, from.z + 500}, kind});
    return h;
}

// The age is the ticks since the shot plus the blend held to 1, and the fade is (1 - age / 3)
// squared. Age 1.5 gives 0.5 * 0.5 = 0.25, age 2 gives 1/9, and at age 3 no light is left.
TEST(Morvek2Gunfire, MuzzleLightsFadeOverThreeTicks) {
    struct Case {
        const char* name;
        uint64_t shot;
        uint8_t kind;
        uint64_t tick;
        float blend;
        std::optional<float> fade;
    };
    const Case cases[] = {
        {"fired this tick, blend 0", 10, 0, 10, 0.0f, 1.0f},
        {"one tick old, half way", 10, 0, 11, 0.5f, 0.25f},
        {"two ticks old, blend 1", 10, 0, 12, 1.0f, std::nullopt},
        {"three ticks old", 10, 0, 13, 0.0f, std::nullopt},
        {"a shot after the tick", 11, 0, 10, 0.0f, std::nullopt},
        {"another kind", 10, 1, 10, 0.0f, std::nullopt},
        {"a blend past 1 counts as 1", 10, 0, 11, 7.0f, 1.0f / 9.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto lights = gunfire::lights(shots({{c.shot, c.kind}}), c.tick, c.blend);
        ASSERT_EQ(lights.size(), c.fade ? 1u : 0u);
        if (!c.fade) continue;
        const float f = *c.fade;
        EXPECT_EQ(lights[0].label, "Gun muzzle");
        expect_near(lights[0].light.color, {2 * f, 0.9f * f, 0.25f * f});
        EXPECT_EQ(lights[0].light.position, (Point{0, -1000, 0}));
        // The range stays at 4000 while the colour fades.
        EXPECT_EQ(lights[0].light.radius, 4000.0f);
        EXPECT_FALSE(lights[0].light.flame);
    }
    // Of three shots in the same tick only two give a light.
    EXPECT_EQ(gunfire::lights(shots({{10, 0}, {10, 0}, {10, 0}}), 10, 0.0f).size(), 2u);
}

// A shot at tick 10 shows from age 0 to age 15, so tick 25 is the last with geometry. Tick 9 comes
// before the shot and must give none.
TEST(Morvek2Gunfire, ImpactsAreDrawnInFrontOfTheCameraForSixteenTicks) {
    morvek_test::VisualStage stage;
    const glm::mat4 view_projection = stage.inputs(0).view_projection;  // from (0, -1000, -3000) along +z
    EXPECT_FALSE(gunfire::geometry(shots({{10, 0}}), 10, view_projection, 0.0f).vertices.empty());
    EXPECT_FALSE(gunfire::geometry(shots({{10, 0}}), 25, view_projection, 0.0f).vertices.empty());
    EXPECT_TRUE(gunfire::geometry(shots({{10, 0}}), 26, view_projection, 0.0f).vertices.empty());
    EXPECT_TRUE(gunfire::geometry(shots({{10, 0}}), 9, view_projection, 0.0f).vertices.empty());
    // This path runs from z -6000 to -5500, wholly behind the camera at z -3000.
    EXPECT_TRUE(gunfire::geometry(shots({{10, 0}}, {0, -1000, -6000}), 10, view_projection, 0.0f).vertices.empty());
}

}  // namespace
