// Settings work done once per displayed frame: the precipitation direction
// and the sky clock.
#include <benchmark/benchmark.h>

#include <array>

#include "pc/settings/sky.h"
#include "pc/settings/weather.h"

namespace {

using namespace morvek_pc::settings;

void BM_WeatherDirection(benchmark::State& state) {
    constexpr weather::WeatherMode kModes[] = {weather::WeatherMode::Rain, weather::WeatherMode::Snow,
                                               weather::WeatherMode::Blizzard, weather::WeatherMode::Rainstorm};
    std::array<weather::Weather, 256> groups{};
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
    sky::Sky group;
    group.enabled = true;
    group.speed = 120;
    sky::Clock clock;
    uint64_t update = 0;
    for (auto _ : state) {
        update += 1;
        benchmark::DoNotOptimize(group);
        clock.advance(group, update);
        benchmark::DoNotOptimize(clock.minutes);
    }
}
BENCHMARK(BM_SkyClockAdvance);

}  // namespace
