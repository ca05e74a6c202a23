// The settings reader: records read from a 1 MiB document of 128
// graphics-sized groups, and a 4 MiB nested unknown value skipped, with the
// peak memory the skip takes; and an artwork pack's secondary-motion section
// (a map from model part to its rules), read once per pack load.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <map>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "assets/codec_json.h"
#include "bench/allocation_counter.h"
#include "assets/json_read.h"
#include "pc/settings/blood.h"
#include "pc/settings/sky.h"
#include "pc/settings/weather.h"
#include "pc/visuals/motion.h"
#include "tests/support/nested_json.h"


namespace {

using namespace morvek_assets;

// Stand-ins of the graphics group's shape: plain values and nested groups
// with settings-like keys.
struct Sky {
    bool enabled = true;
    uint16_t start_minutes = 720;
    uint16_t speed = 100;
    uint16_t latitude = 35;
    int16_t sun_azimuth = -30;
    uint16_t cloud_cover = 40;
    uint16_t cloud_speed = 100;
    bool stars = true;
    uint16_t moon_phase = 3;
    uint16_t horizon_haze = 20;
    bool night_lights = false;
    uint16_t exposure_at_night = 60;
    uint16_t dawn_minutes = 360;
    uint16_t dusk_minutes = 1080;
    uint16_t fog_colour_red = 120;
    uint16_t fog_colour_green = 130;
    uint16_t fog_colour_blue = 150;
    bool sun_shafts = false;
    uint16_t sun_size = 100;
    uint16_t moon_size = 100;
    uint16_t wind_direction = 90;
    uint16_t wind_strength = 30;
    MORVEK_FIELDS(enabled, start_minutes, speed, latitude, sun_azimuth, cloud_cover, cloud_speed, stars, moon_phase,
                  horizon_haze, night_lights, exposure_at_night, dawn_minutes, dusk_minutes, fog_colour_red,
                  fog_colour_green, fog_colour_blue, sun_shafts, sun_size, moon_size, wind_direction, wind_strength)
    static constexpr bool json_defaults = true;
};

struct Directional {
    bool enabled = true;
    uint16_t strength = 100;
    int16_t pitch = 45;
    int16_t yaw = 120;
    uint16_t red = 255;
    uint16_t green = 240;
    uint16_t blue = 220;
    uint16_t shadow_softness = 30;
    uint16_t range = 4000;
    uint16_t flicker = 0;
    bool casts_shadows = true;
    uint16_t shadow_bias = 5;
    MORVEK_FIELDS(enabled, strength, pitch, yaw, red, green, blue, shadow_softness, range, flicker, casts_shadows,
                  shadow_bias)
    static constexpr bool json_defaults = true;
};

struct Lighting {
    bool dynamic = true;
    uint16_t ambient = 60;
    uint16_t point_lights = 32;
    uint16_t shadow_resolution = 2048;
    bool contact_shadows = false;
    uint16_t bloom = 20;
    Directional sun, fill, rim, moon, lamp, torch;
    MORVEK_FIELDS(dynamic, ambient, point_lights, shadow_resolution, contact_shadows, bloom, sun, fill, rim, moon,
                  lamp, torch)
    static constexpr bool json_defaults = true;
};

struct Graphics {
    morvek_pc::settings::blood::Blood blood;
    uint16_t weapon_reflections = 0;
    bool shop_lighting = false;
    Sky sky, weather, water, models, motion, effects;
    bool interpolation = false;
    bool fog = true;
    uint16_t fog_distance = 100;
    bool distant_doors = true;
    bool textures = true;
    bool shading = true;
    uint16_t exposure = 100;
    bool bilinear = false;
    bool mipmaps = false;
    uint16_t anisotropy = 1;
    uint16_t magnification = 0;
    uint16_t surface_detail = 0;
    uint16_t surface_strength = 50;
    bool asset_pack = true;
    uint16_t upscale = 1;
    bool smooth_models = false;
    uint16_t model_detail = 0;
    uint32_t samples = 1;
    Lighting lighting;
    bool blob_shadows = true;
    Sky post;
    MORVEK_FIELDS(blood, weapon_reflections, shop_lighting, sky, weather, water, models, motion, effects, interpolation,
                  fog, fog_distance, distant_doors, textures, shading, exposure, bilinear, mipmaps, anisotropy,
                  magnification, surface_detail, surface_strength, asset_pack, upscale, smooth_models, model_detail,
                  samples, lighting, blob_shadows, post)
    static constexpr bool json_defaults = true;
};

struct Library {
    std::vector<Graphics> presets;
    MORVEK_FIELDS(presets)
    static constexpr bool json_defaults = true;
};

constexpr size_t kPresets = 128;

std::string library_text() {
    Library library;
    for (size_t i = 0; i < kPresets; ++i) {
        Graphics g;
        g.weapon_reflections = uint16_t(i);
        g.fog_distance = uint16_t(100 + i);
        g.samples = uint32_t(1u << (i % 4));
        g.blood.marks = uint16_t(8192 + i);
        g.sky.start_minutes = uint16_t(i * 11 % 1440);
        g.lighting.sun.yaw = int16_t(i * 3);
        library.presets.push_back(g);
    }
    return codec::pretty(codec::to_json(library));
}

void BM_SettingsRead(benchmark::State& state) {
    const std::string text = library_text();
    for (auto _ : state) {
        auto library = codec::read_json<Library>(text);
        if (!library.ok() || library->presets.size() != kPresets) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(library);
    }
    state.SetBytesProcessed(int64_t(text.size()) * state.iterations());
    state.counters["document_bytes"] = double(text.size());
}
BENCHMARK(BM_SettingsRead)->Unit(benchmark::kMillisecond);

struct Volume {
    uint16_t volume = 100;
    MORVEK_FIELDS(volume)
    static constexpr bool json_defaults = true;
};

void BM_SettingsSkipNested(benchmark::State& state) {
    // 4 MiB: arrays and objects, one level in four an object.
    morvek_test::NestedJson shape{.object_every = 4, .nulls = false};
    shape.depth = (size_t{4} << 20) / 3;
    const std::string text = R"({"unknown": )" + morvek_test::nested_json(shape) + R"(, "volume": 7})";
    int64_t peak = 0;
    for (auto _ : state) {
        morvek_bench::live_bytes = 0;
        morvek_bench::peak_bytes = 0;
        morvek_bench::tracking = true;
        auto read = codec::read_json<Volume>(text);
        morvek_bench::tracking = false;
        if (!read.ok() || read->volume != 7) state.SkipWithError("read failed");
        peak = std::max<int64_t>(peak, morvek_bench::peak_bytes.load());
        benchmark::DoNotOptimize(read);
    }
    state.SetBytesProcessed(int64_t(text.size()) * state.iterations());
    state.counters["document_bytes"] = double(text.size());
    state.counters["depth"] = double(shape.depth);
    state.counters["peak_bytes"] = double(peak);
}
BENCHMARK(BM_SettingsSkipNested)->Unit(benchmark::kMillisecond);

// Work done once per displayed frame: the precipitation direction and the
// sky clock.
void BM_WeatherDirection(benchmark::State& state) {
    constexpr morvek_pc::settings::weather::WeatherMode kModes[] = {morvek_pc::settings::weather::WeatherMode::Rain, morvek_pc::settings::weather::WeatherMode::Snow,
                                               morvek_pc::settings::weather::WeatherMode::Blizzard, morvek_pc::settings::weather::WeatherMode::Rainstorm};
    std::array<morvek_pc::settings::weather::Weather, 256> groups{};
    for (size_t i = 0; i < groups.size(); ++i) {
        groups[i].mode = kModes[i % 4];
        groups[i].wind = static_cast<uint16_t>(i * 37 % 101);
        groups[i].heading = static_cast<uint16_t>(i * 71 % 360);
    }
    size_t at = 0;
    for (auto _ : state) {
        const std::array<float, 3> d = groups[at++ & 255].direction();
        benchmark::DoNotOptimize(d);
    }
}
BENCHMARK(BM_WeatherDirection);

void BM_SkyClockAdvance(benchmark::State& state) {
    morvek_pc::settings::sky::Sky group;
    group.enabled = true;
    group.speed = 120;
    morvek_pc::settings::sky::Clock clock;
    uint64_t update = 0;
    for (auto _ : state) {
        update += 1;
        benchmark::DoNotOptimize(group);
        clock.advance(group, update);
        benchmark::DoNotOptimize(clock.minutes);
    }
}
BENCHMARK(BM_SkyClockAdvance);
// 100 model parts of three rules each, written as a pack writes them.
std::string motion_section() {
    std::string text = "{\n";
    for (int part = 0; part < 100; ++part) {
        text += format("  \"actors/{:04}/{}\": [\n", part / 4, part % 4);
        for (int rule = 0; rule < 3; ++rule) {
            text += format(
                "    {{\"kind\": \"hair\", \"axis\": [0.0, -1.0, 0.0], \"start\": {}.5, \"end\": 161.25, "
                "\"anchor\": [0.0, -155.0, 12.5], \"limit\": 8.0, \"absolute\": false, "
                "\"materials\": [\"6302e7faed3a7db7e92b405083abe4f0\", \"bafc4375cd591e054b205aa694a2439d\"]}}{}\n",
                100 + rule, rule == 2 ? "" : ",");
        }
        text += part == 99 ? "  ]\n" : "  ],\n";
    }
    return text + "}\n";
}

void BM_MotionRulesRead(benchmark::State& state) {
    const std::string text = motion_section();
    for (auto _ : state) {
        auto rules = codec::read_json<std::map<std::string, std::vector<morvek_pc::visuals::motion::Rule>>>(text);
        if (!rules.ok()) state.SkipWithError(rules.error().c_str());
        benchmark::DoNotOptimize(rules);
    }
    state.SetBytesProcessed(int64_t(state.iterations() * text.size()));
    state.counters["rules"] = 300;
}
BENCHMARK(BM_MotionRulesRead);

}  // namespace
