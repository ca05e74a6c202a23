/*
 * Builds the graphics presets and recognises which of them a set of graphics equals. A table
 * preset starts from the shared values and then takes one column of a table; Showcase takes the
 * finished Modern Ultra and overwrites some of it. Graphics::set_preset copies a built preset over
 * the user's values, while Graphics::preset goes the other way, building the presets in turn and
 * comparing. Both treat the artwork pack switch and, for presets 8-12, the weather mode as the
 * user's own, so a change to that rule has to be made in both.
 */
#include "pc/settings/presets.h"

#include <cstddef>

namespace morvek_pc::settings {
namespace presets {

namespace {

using blood::Style;
using weather::ThunderStyle;
using weather::WeatherMode;

// One value per table column: presets 0-9, 11 and 12. "Showcase" (10) is
// "Modern Ultra" changed, below.
template <class V>
using Row = std::array<V, 12>;

// Closes the gap that preset 10 leaves in the table: 9 stays 9, 11 becomes 10 and 12 becomes 11,
// the last cell. The input isn't checked here: 10 would land on Modern Ultra's column and 13 on
// index 12, past the end of a row, so `preset` handles both before a number gets this far.
constexpr size_t column(uint16_t number) { return number < 10 ? number : number - 1; }

constexpr bool Y = true;
constexpr bool N = false;
constexpr Style kOff = Style::Off;
constexpr Style kOrig = Style::Original;
constexpr Style kMod = Style::Modern;

// The values every preset shares.
void common(Graphics& g) {
    // No field set in this function appears in the table or among Showcase's changes, so an edit
    // here reaches all thirteen presets. A value that must differ between presets belongs in a row
    // instead.
    g.blood.gush_style = Style::Modern;
    g.blood.severed_style = Style::Modern;
    g.blood.retain_original = false;
    g.blood.conform_retained = true;
    g.blood.weapon_metal_only = false;
    g.blood.amount = 100;
    g.blood.death_size = 100;
    g.blood.seconds = 3;
    g.blood.death_gush = 0;
    g.blood.gush_seconds = 6;
    g.blood.severed_seconds = 3;
    g.sky.speed = 0;
    g.sky.sun = 100;
    g.sky.day_ambient = 65;
    g.sky.heading = 0;
    g.sky.relighting = 90;
    // Applying a preset imposes this mode only for 0-7; for 8-12 Graphics::set_preset puts the
    // user's mode back afterwards.
    g.weather.mode = WeatherMode::Original;
    g.weather.amount = 70;
    g.weather.wind = 25;
    g.weather.heading = 45;
    g.weather.distance = 160;
    g.weather.wetness = 70;
    g.weather.reflections = 100;
    g.weather.puddles = 55;
    g.weather.pooling = 100;
    g.weather.haze = 25;
    g.weather.streaks = 100;
    g.weather.snow = 60;
    g.weather.snow_drift = 65;
    g.weather.runoff = true;
    g.weather.runoff_amount = 70;
    g.weather.footprints = true;
    g.weather.footprint_seconds = 60;
    g.weather.lightning = 40;
    g.weather.storm_bolts = true;
    g.weather.lightning_interval = 25;
    g.weather.thunder = 60;
    g.weather.wind_volume = 70;
    g.water.reflective = false;
    g.water.ripples = 60;
    g.water.flow = 100;
    g.motion.response = 50;
    g.fog_distance = 100;
    g.distant_doors = true;
    g.textures = true;
    g.shading = true;
    // This has to stay true. Graphics::preset sets the switch to true in its copy before
    // comparing, so with false here no preset would match.
    g.asset_pack = true;
    g.upscale = 1;
    g.lighting.shadows = true;
    g.lighting.fires = true;
    g.lighting.lamps = true;
    g.lighting.markers = false;
    g.lighting.source_size = 100;
    g.lighting.directional.color = 1;
    g.lighting.directional.azimuth = 315;
    g.post.bloom_threshold = 100;
    g.post.occlusion_radius = 8;
    g.post.filmic = true;
    g.post.contrast = 100;
    g.post.fog_tint = 1;
}

// A preset of the table, every value set here or in `common`.
Graphics from_table(uint16_t number) {
    // One index serves all the rows, so a preset is read straight down the table.
    const size_t c = column(number);
    // Generic, because the rows hold styles, flags and numbers of several types. A row with too
    // few values still compiles and its last cells become zero, so check that a new or edited row
    // has all twelve.
    auto pick = [c](const auto& row) { return row[c]; };
    // Starts from the struct's own defaults. A new graphics field that gets neither a shared value
    // nor a row would keep its default in all the presets.
    Graphics g;
    common(g);
    // clang-format off
    //                                   0      1      2      3      4      5      6      7      8      9     11     12
    g.blood.hit = pick(Row<Style>{      kOrig, kOrig, kOrig, kOrig, kOrig, kOrig, kOrig, kOrig, kMod,  kMod,  kMod,  kMod});
    g.blood.drips = pick(Row<Style>{    kOff,  kOff,  kOff,  kOff,  kOff,  kOff,  kOff,  kOff,  kMod,  kMod,  kMod,  kMod});
    g.blood.death = pick(Row<Style>{    kOrig, kOrig, kOrig, kOrig, kOrig, kOrig, kOrig, kOrig, kMod,  kMod,  kMod,  kMod});
    g.blood.ground = pick(Row<Style>{   kOrig, kOrig, kOrig, kOrig, kOrig, kOrig, kOrig, kOrig, kMod,  kMod,  kMod,  kMod});
    g.blood.player_death = pick(Row<bool>{N,   N,     N,     N,     N,     N,     N,     N,     Y,     Y,     Y,     Y});
    g.blood.model_stains = pick(Row<bool>{N,   N,     N,     N,     N,     N,     N,     N,     Y,     Y,     Y,     Y});
    g.blood.weapons = pick(Row<bool>{   N,     N,     N,     N,     N,     N,     N,     N,     Y,     Y,     Y,     Y});
    // A number beside a switch that is off still counts. The first eight columns have `weapons`
    // off, yet a user value of 120 here would differ from their 100, and Graphics::preset would no
    // longer recognise the preset.
    g.blood.weapon_coverage = pick(Row<uint16_t>{100, 100, 100, 100, 100, 100, 100, 100, 140, 140, 140, 140});
    g.blood.weapon_flow = pick(Row<uint16_t>{0,  0,     0,     0,     0,     0,     0,     0,     100,   100,   100,   100});
    g.blood.runoff = pick(Row<bool>{    N,     N,     N,     N,     N,     N,     N,     N,     Y,     Y,     Y,     Y});
    g.blood.spurts = pick(Row<uint16_t>{0,     0,     0,     0,     0,     0,     0,     0,     60,    100,   60,    60});
    g.blood.severed = pick(Row<uint16_t>{0,    0,     0,     0,     0,     0,     0,     0,     100,   100,   100,   100});
    // A row that shows the column order well: preset 8 gets 8192, 9 gets 16384, 11 gets 2048 and
    // 12 gets 4096.
    g.blood.marks = pick(Row<uint16_t>{ 8192,  8192,  8192,  8192,  8192,  8192,  8192,  8192,  8192,  16384, 2048,  4096});
    g.weapon_reflections = pick(Row<uint16_t>{0, 0,   0,     0,     0,     0,     0,     0,     65,    100,   65,    65});
    g.shop_lighting = pick(Row<bool>{   N,     N,     N,     N,     N,     N,     N,     N,     Y,     Y,     Y,     Y});
    g.sky.enabled = pick(Row<bool>{     N,     N,     N,     N,     N,     N,     N,     N,     Y,     Y,     Y,     Y});
    g.sky.time = pick(Row<uint16_t>{    720,   720,   720,   720,   720,   720,   720,   720,   1320,  1320,  1320,  1320});
    g.sky.moon = pick(Row<uint16_t>{    25,    25,    25,    25,    25,    25,    25,    25,    35,    35,    35,    35});
    g.sky.night_ambient = pick(Row<uint16_t>{30, 30,  30,    30,    30,    30,    30,    30,    50,    50,    50,    50});
    // The last four columns follow the preset numbers, High, Ultra, Low, Medium, and not rising
    // quality. A tiered row therefore reads 1, 2, 0, 1 at its end, and the lowest value belongs in
    // the second cell from the right.
    g.weather.quality = pick(Row<uint16_t>{1,  1,     1,     1,     1,     1,     1,     1,     1,     2,     0,     1});
    g.weather.baked_snow = pick(Row<bool>{N,   N,     N,     N,     N,     N,     N,     N,     Y,     Y,     Y,     Y});
    g.weather.thunder_style = pick(Row<ThunderStyle>{ThunderStyle::Simple, ThunderStyle::Simple, ThunderStyle::Simple,
        ThunderStyle::Simple, ThunderStyle::Simple, ThunderStyle::Simple, ThunderStyle::Simple, ThunderStyle::Simple,
        ThunderStyle::Natural, ThunderStyle::Natural, ThunderStyle::Natural, ThunderStyle::Natural});
    g.weather.rain_volume = pick(Row<uint16_t>{0, 0,  0,     0,     0,     0,     0,     0,     70,    70,    70,    70});
    g.water.enabled = pick(Row<bool>{   N,     N,     N,     N,     N,     N,     N,     N,     Y,     Y,     Y,     Y});
    g.water.reflections = pick(Row<uint16_t>{50, 50,  50,    50,    50,    50,    50,    50,    50,    50,    50,    50});
    g.water.foam = pick(Row<uint16_t>{  50,    50,    50,    50,    50,    50,    50,    50,    50,    50,    50,    50});
    g.water.spray = pick(Row<uint16_t>{ 60,    60,    60,    60,    60,    60,    60,    60,    60,    60,    25,    50});
    // Low and Medium share the lowest value here, unlike the weather quality above, where Medium
    // equals High.
    g.water.detail = pick(Row<uint16_t>{1,     1,     1,     1,     1,     1,     1,     1,     1,     2,     0,     0});
    g.models.heroes = pick(Row<bool>{   N,     N,     N,     N,     N,     N,     N,     N,     Y,     Y,     Y,     Y});
    g.models.characters = pick(Row<uint16_t>{0, 0,    0,     0,     0,     0,     0,     0,     1,     2,     0,     1});
    g.models.foliage = pick(Row<uint16_t>{0,   0,     0,     0,     0,     0,     0,     0,     3,     4,     0,     1});
    g.models.variation = pick(Row<bool>{N,     N,     N,     N,     N,     N,     N,     N,     Y,     Y,     Y,     Y});
    g.models.grapple = pick(Row<bool>{  N,     N,     N,     N,     N,     N,     N,     N,     Y,     Y,     Y,     Y});
    g.motion.hair = pick(Row<bool>{     N,     N,     N,     N,     N,     N,     N,     N,     Y,     Y,     Y,     Y});
    g.motion.cloth = pick(Row<bool>{    N,     N,     N,     N,     N,     N,     N,     N,     Y,     Y,     Y,     Y});
    g.motion.equipment = pick(Row<bool>{N,     N,     N,     N,     N,     N,     N,     N,     Y,     Y,     Y,     Y});
    g.motion.strength = pick(Row<uint16_t>{100, 100,  100,   100,   100,   100,   100,   100,   80,    80,    80,    80});
    g.motion.wind = pick(Row<uint16_t>{ 0,     0,     0,     0,     0,     0,     0,     0,     20,    20,    20,    20});
    g.effects.sparks = pick(Row<bool>{  N,     N,     N,     N,     N,     N,     N,     N,     Y,     Y,     Y,     Y});
    g.effects.lightning = pick(Row<bool>{N,    N,     N,     N,     N,     N,     N,     N,     Y,     Y,     Y,     Y});
    g.effects.gunfire = pick(Row<bool>{ N,     N,     N,     N,     N,     N,     N,     N,     Y,     Y,     Y,     Y});
    g.effects.spark_density = pick(Row<uint16_t>{100, 100, 100, 100,  100,   100,   100,   100,   100,   100,   100,   100});
    g.effects.splashes = pick(Row<bool>{N,     N,     N,     N,     N,     N,     N,     N,     Y,     Y,     Y,     Y});
    g.effects.scatter = pick(Row<bool>{ N,     N,     N,     N,     N,     N,     N,     N,     Y,     Y,     N,     Y});
    g.effects.leaves = pick(Row<bool>{  N,     N,     N,     N,     N,     N,     N,     N,     Y,     Y,     N,     Y});
    // Modern Low holds 40 although its leaves are off, so switching leaves on from that preset
    // starts at the same density as Modern Medium.
    g.effects.leaf_density = pick(Row<uint16_t>{70, 70, 70,  70,    70,    70,    70,    70,    70,    100,   40,    40});
    g.interpolation = pick(Row<bool>{   N,     Y,     Y,     Y,     Y,     Y,     Y,     Y,     Y,     Y,     Y,     Y});
    g.fog = pick(Row<bool>{             Y,     Y,     Y,     Y,     Y,     Y,     Y,     Y,     N,     N,     N,     N});
    g.exposure = pick(Row<uint16_t>{    100,   150,   150,   100,   100,   125,   135,   150,   125,   125,   125,   125});
    g.bilinear = pick(Row<bool>{        N,     Y,     Y,     Y,     Y,     Y,     Y,     Y,     Y,     Y,     Y,     Y});
    g.mipmaps = pick(Row<bool>{         N,     Y,     Y,     Y,     Y,     Y,     Y,     Y,     Y,     Y,     Y,     Y});
    g.anisotropy = pick(Row<uint16_t>{  1,     8,     16,    16,    16,    8,     8,     8,     8,     16,    2,     4});
    // Presets 3 and 4 differ in this row alone. If their two cells were made equal,
    // Graphics::preset would report 3 for both, since it returns the first match.
    g.magnification = pick(Row<uint16_t>{0,    1,     2,     1,     2,     1,     1,     2,     1,     1,     1,     1});
    g.surface_detail = pick(Row<uint16_t>{0,   0,     0,     0,     0,     0,     0,     2,     1,     2,     0,     1});
    g.surface_strength = pick(Row<uint16_t>{50, 50,   50,    50,    50,    50,    50,    60,    40,    40,    40,    40});
    g.smooth_models = pick(Row<bool>{   N,     Y,     Y,     N,     N,     Y,     Y,     Y,     Y,     Y,     Y,     Y});
    g.model_detail = pick(Row<uint16_t>{0,     1,     1,     0,     0,     1,     1,     1,     1,     1,     0,     0});
    g.samples = pick(Row<uint32_t>{     1,     4,     4,     4,     4,     4,     4,     4,     2,     4,     1,     1});
    // A reference, not a copy: the rows below write straight into `g`.
    Lighting& l = g.lighting;
    l.enabled = pick(Row<bool>{         N,     Y,     Y,     N,     N,     Y,     Y,     Y,     Y,     Y,     Y,     Y});
    l.radius = pick(Row<uint16_t>{      12,    10,    10,    12,    12,    10,    10,    10,    18,    18,    18,    18});
    l.intensity = pick(Row<uint16_t>{   150,   220,   220,   150,   150,   180,   180,   220,   120,   120,   120,   120});
    l.ambient = pick(Row<uint16_t>{     60,    45,    45,    60,    60,    25,    35,    45,    50,    50,    50,    50});
    l.resolution = pick(Row<uint32_t>{  512,   512,   1024,  512,   512,   1024,  1024,  512,   1024,  2048,  512,   512});
    l.count = pick(Row<uint16_t>{       2,     4,     4,     2,     2,     4,     4,     4,     8,     8,     2,     4});
    // Stays at or below `count` in each column, for example 6 of 8 in Modern High and 1 of 2 in
    // Modern Low. Keep that relation when either row changes.
    l.shadow_count = pick(Row<uint16_t>{2,     4,     4,     2,     2,     4,     4,     4,     6,     8,     1,     2});
    l.softness = pick(Row<uint16_t>{    0,     2,     3,     0,     0,     3,     2,     2,     3,     3,     2,     2});
    // Of the table's presets only Modern High and Modern Ultra have this and the shimmer below;
    // Showcase inherits both from Ultra.
    l.flame_motion = pick(Row<uint16_t>{0,     0,     0,     0,     0,     0,     0,     0,     35,    50,    0,     0});
    l.heat_shimmer = pick(Row<uint16_t>{0,     0,     0,     0,     0,     0,     0,     0,     25,    40,    0,     0});
    l.sky_tint = pick(Row<uint16_t>{    0,     15,    25,    0,     0,     15,    55,    15,    0,     0,     0,     0});
    Directional& d = l.directional;
    // Zero in presets 0, 3 and 4 and in the modern columns. The elevation, radius and resolution
    // below are still set for them, because the comparison covers those fields as well.
    d.intensity = pick(Row<uint16_t>{   0,     70,    70,    0,     0,     25,    100,   70,    0,     0,     0,     0});
    d.elevation = pick(Row<uint16_t>{   45,    75,    75,    45,    45,    75,    75,    40,    45,    45,    45,    45});
    d.radius = pick(Row<uint16_t>{      30,    25,    25,    30,    30,    25,    25,    25,    45,    45,    45,    45});
    d.resolution = pick(Row<uint32_t>{  2048,  2048,  2048,  2048,  2048,  2048,  2048,  2048,  2048,  4096,  512,   1024});
    // The exact opposite of `enabled` in the lighting rows, column by column: presets 0, 3 and 4
    // have blob shadows and no dynamic lighting, the others the reverse. Change the two rows
    // together.
    g.blob_shadows = pick(Row<bool>{    Y,     N,     N,     Y,     Y,     N,     N,     N,     N,     N,     N,     N});
    // Modern Low is the one modern preset with the effects off. Its bloom of 12 and sharpening of
    // 10 below remain stored and come into use if the user turns the group on.
    g.post.enabled = pick(Row<bool>{    N,     Y,     Y,     N,     N,     Y,     Y,     Y,     Y,     Y,     N,     Y});
    g.post.bloom = pick(Row<uint16_t>{  15,    15,    25,    15,    15,    10,    10,    15,    12,    12,    12,    12});
    // Modern Medium keeps the effects on but sets occlusion to 0, so it has bloom and sharpening
    // without contact shading.
    g.post.occlusion = pick(Row<uint16_t>{35,  35,    50,    35,    35,    40,    35,    35,    25,    25,    0,     0});
    g.post.saturation = pick(Row<uint16_t>{100, 100,  100,   100,   100,   100,   90,    100,   100,   100,   100,   100});
    // The row type must be signed: with uint16_t the -8 of preset 6 would not compile. Preset 5 is
    // warmed by 8, preset 6 cooled by the same amount.
    g.post.temperature = pick(Row<int16_t>{0,  0,     0,     0,     0,     8,     -8,    0,     0,     0,     0,     0});
    g.post.gamma = pick(Row<uint16_t>{  100,   105,   105,   100,   100,   105,   105,   105,   100,   100,   100,   100});
    g.post.vignette = pick(Row<uint16_t>{0,    0,     10,    0,     0,     0,     0,     0,     0,     0,     0,     0});
    g.post.sharpen = pick(Row<uint16_t>{0,     0,     0,     0,     0,     0,     0,     0,     10,    10,    10,    10});
    g.post.haze = pick(Row<uint16_t>{   0,     10,    20,    0,     0,     5,     15,    10,    0,     0,     0,     0});
    // clang-format on
    return g;
}

// "Modern Ultra" with brighter lights, moon and night ambient, more water
// detail, denser sparks, stronger bloom and contact shading.
Graphics showcase() {
    // Built on the finished preset 9, so an edit to Ultra's column carries over to Showcase unless
    // the field is overwritten below.
    Graphics g = modern(true);
    g.sky.moon = 65;
    g.sky.night_ambient = 65;
    g.water.reflections = 75;
    g.water.foam = 65;
    g.water.spray = 80;
    g.motion.strength = 100;
    g.effects.spark_density = 200;
    g.exposure = 135;
    g.surface_strength = 60;
    g.lighting.intensity = 180;
    // Raises the number of lights from 8 to 16 while the shadow count stays at Ultra's 8, so at
    // most half of them cast shadows.
    g.lighting.count = 16;
    g.post.bloom = 18;
    g.post.occlusion = 35;
    return g;
}

// The upper limit keeps out 13, the number that stands for custom graphics, and anything above it.
constexpr bool is_modern(uint16_t number) { return number >= 8 && number < kBuiltins; }

}  // namespace

// Goes to the table directly and not through `preset`, which itself calls this for 8 and 9.
Graphics modern(bool ultra) { return from_table(ultra ? 9 : 8); }

// Number 10 needs its own case, because the table has no column for it and would return plain
// Modern Ultra. The default branch turns numbers from 13 up into 1 before the table is indexed, so
// 200 gives Enhanced and never reads past a row.
Graphics preset(uint16_t number) {
    switch (number) {
        case 8: return modern(false);
        case 9: return modern(true);
        case 10: return showcase();
        default: return from_table(number < kBuiltins ? number : 1);
    }
}

// False for unknown numbers, which agrees with `preset` giving them the classic Enhanced look.
bool sharp_text(uint16_t number) { return is_modern(number); }

}  // namespace presets

// Searches from 0 upwards and returns the first preset that equals these graphics in full; a
// single differing field is enough to end at custom. Up to thirteen presets are built per call.
uint16_t Graphics::preset() const {
    Graphics copy = *this;
    // The artwork pack is the user's choice and not part of a look, so turning it off must not
    // make a preset count as custom. The change is made on a copy to leave the real switch alone.
    copy.asset_pack = true;
    for (uint16_t n = 0; n < presets::kBuiltins; ++n) {
        Graphics candidate = presets::preset(n);
        // Lets a modern preset match under any weather: Modern Ultra with another mode still
        // returns 9. Below 8 the mode is compared, so the same change to Original gives custom.
        if (n >= 8) candidate.weather.mode = copy.weather.mode;
        if (candidate == copy) return n;
    }
    return presets::kCustom;
}

void Graphics::set_preset(uint16_t number) {
    // Both values must be saved before the assignment below, which overwrites the whole group.
    const bool kept_pack = asset_pack;
    const weather::WeatherMode kept_mode = weather.mode;
    *this = presets::preset(number);
    asset_pack = kept_pack;
    // The upper check matters for unknown numbers: 20 yields Enhanced, a classic look, and so
    // takes that preset's weather mode as well.
    if (number >= 8 && number < presets::kBuiltins) weather.mode = kept_mode;
}

}  // namespace morvek_pc::settings
