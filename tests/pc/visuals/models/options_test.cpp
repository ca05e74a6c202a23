// The model options: which graphics settings rebuild a model set.
#include "pc/visuals/models/options.h"

#include <gtest/gtest.h>

#include "pc/settings/graphics.h"
#include "pc/settings/presets.h"

namespace {

using morvek_pc::settings::Graphics;
using morvek_pc::visuals::models::options::Options;

// Starts from preset 0 but turns off whatever could already make leaves, secondary_motion or wind
// true. A case that switches one of them on then differs from this baseline whatever the preset
// holds.
Graphics base() {
    Graphics g = morvek_pc::settings::presets::preset(0);
    // Strength and the three kinds are cleared together because secondary motion needs both a
    // strength above zero and a kind. Leaving either one set would let a case that changes only
    // the other half turn it on.
    g.motion.strength = 0;
    g.motion.hair = g.motion.cloth = g.motion.equipment = false;
    g.motion.wind = 0;
    g.effects.leaves = g.effects.scatter = false;
    return g;
}

// Maps the untouched baseline once, then applies one change per case to a fresh copy, so no change
// carries over into the next case.
TEST(ModelOptions, EachFieldFollowsItsSetting) {
    const Options plain = Options::from(base());
    EXPECT_FALSE(plain.leaves);
    EXPECT_FALSE(plain.secondary_motion);
    EXPECT_FALSE(plain.wind);
    // The lambdas capture nothing, so they convert to plain function pointers. Where the preset's
    // value is not fixed here, check compares with a newly mapped baseline instead of a literal:
    // foliage, for instance, must come out exactly one higher.
    const struct {
        const char* name;
        void (*change)(Graphics&);
        bool (*check)(const Options&);
    } cases[] = {
        {"model detail", [](Graphics& g) { g.model_detail = 3; }, [](const Options& o) { return o.model_detail == 3; }},
        {"water detail", [](Graphics& g) { g.water.detail = g.water.detail == 2 ? 1 : 2; },
         [](const Options& o) { return o.water_detail != Options::from(base()).water_detail; }},
        {"characters", [](Graphics& g) { g.models.characters = 2; }, [](const Options& o) { return o.characters == 2; }},
        {"foliage", [](Graphics& g) { g.models.foliage = 1 + g.models.foliage; },
         [](const Options& o) { return o.foliage == 1 + Options::from(base()).foliage; }},
        {"asset pack", [](Graphics& g) { g.asset_pack = !g.asset_pack; },
         [](const Options& o) { return o.asset_pack != Options::from(base()).asset_pack; }},
        {"smoothing", [](Graphics& g) { g.smooth_models = !g.smooth_models; },
         [](const Options& o) { return o.smooth_models != Options::from(base()).smooth_models; }},
        {"water", [](Graphics& g) { g.water.enabled = !g.water.enabled; },
         [](const Options& o) { return o.water != Options::from(base()).water; }},
        {"heroes", [](Graphics& g) { g.models.heroes = !g.models.heroes; },
         [](const Options& o) { return o.heroes != Options::from(base()).heroes; }},
        {"variation", [](Graphics& g) { g.models.variation = !g.models.variation; },
         [](const Options& o) { return o.variation != Options::from(base()).variation; }},
        {"grapple", [](Graphics& g) { g.models.grapple = !g.models.grapple; },
         [](const Options& o) { return o.grapple != Options::from(base()).grapple; }},
        {"leaves", [](Graphics& g) { g.effects.leaves = true; }, [](const Options& o) { return o.leaves; }},
        {"scatter", [](Graphics& g) { g.effects.scatter = true; }, [](const Options& o) { return o.leaves; }},
        {"motion with hair", [](Graphics& g) { g.motion.strength = 50, g.motion.hair = true; },
         [](const Options& o) { return o.secondary_motion; }},
        {"motion with equipment", [](Graphics& g) { g.motion.strength = 1, g.motion.equipment = true; },
         [](const Options& o) { return o.secondary_motion; }},
        {"wind", [](Graphics& g) { g.motion.wind = 10; }, [](const Options& o) { return o.wind; }},
        {"baked snow", [](Graphics& g) { g.weather.baked_snow = !g.weather.baked_snow; },
         [](const Options& o) { return o.baked_snow != Options::from(base()).baked_snow; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Graphics g = base();
        c.change(g);
        const Options changed = Options::from(g);
        EXPECT_TRUE(c.check(changed));
        // The check above proves that the field is filled; this proves that comparing two Options
        // notices it. A field left out of the comparison would pass the first and fail here.
        EXPECT_NE(changed, plain);
    }
}

// The counterpart of the test above: these changes must map to equal Options. The last two cases
// each supply half of what secondary motion needs, strength 100 with no kind and cloth with
// strength 0, so secondary_motion stays false in both.
TEST(ModelOptions, SettingsOutsideTheOptionsRebuildNothing) {
    const struct {
        const char* name;
        void (*change)(Graphics&);
    } cases[] = {
        {"weapon reflections", [](Graphics& g) { g.weapon_reflections = 100 - g.weapon_reflections; }},
        {"blood on weapons", [](Graphics& g) { g.blood.weapons = !g.blood.weapons; }},
        {"motion strength without a kind", [](Graphics& g) { g.motion.strength = 100; }},
        {"a kind without strength", [](Graphics& g) { g.motion.cloth = true; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Graphics g = base();
        c.change(g);
        EXPECT_EQ(Options::from(g), Options::from(base()));
    }
}

}  // namespace
