// The weather over a 20,000-triangle stage of gabled roofs: one update of a
// full-quality rainstorm at its 2,688-particle cap with roof runoff (its
// share of the 33 ms update at 30 updates a second), that state's geometry
// at 1280 × 720 (per displayed frame), and a seek of an hour (the preview's
// wait).
#include <benchmark/benchmark.h>

#include <glm/gtc/matrix_transform.hpp>

#include "pc/settings/weather.h"
#include "pc/visuals/weather/weather.h"
#include "tests/support/weather_stages.h"

namespace {

namespace weather = morvek_pc::visuals::weather;
using morvek_pc::settings::weather::WeatherMode;
using Settings = morvek_pc::settings::weather::Weather;

constexpr weather::Point kViewer{0, -1800, 0};

Settings storm() {
    Settings s;
    s.mode = WeatherMode::Rainstorm;
    s.amount = 100;
    s.quality = 2;
    s.runoff = true;
    s.runoff_amount = 100;
    s.wind = 30;
    return s;
}

const weather_stages::Surfaces& town() {
    static const weather_stages::Surfaces stage = weather_stages::roof_town(20000);
    return stage;
}

// The state after a minute of rain: the particle cap reached, runners and
// eaves found.
const weather::Weather& settled() {
    static const weather::Weather w = [] {
        weather::Weather out;
        for (uint64_t t = 0; t < 1800; ++t) out.tick(t, kViewer, town(), storm());
        return out;
    }();
    return w;
}

void WeatherTickAtTheCap(benchmark::State& state) {
    weather::Weather w = settled();
    uint64_t t = *w.last_tick;
    for (auto _ : state) {
        w.tick(++t, kViewer, town(), storm());
        benchmark::DoNotOptimize(w.particles.data());
    }
    state.counters["particles"] = double(w.particles.size());
    state.counters["runoff"] = double(w.drips.size());
    state.counters["eaves"] = double(w.eaves.size());
    state.counters["triangles"] = double(town().triangles.size());
}
BENCHMARK(WeatherTickAtTheCap)->Unit(benchmark::kMicrosecond);

void WeatherGeometryAt720p(benchmark::State& state) {
    const weather::Weather& w = settled();
    const glm::mat4 view = glm::lookAt(glm::vec3(kViewer[0], kViewer[1], kViewer[2]),
                                       glm::vec3(kViewer[0] + 3000, kViewer[1] + 600, kViewer[2] + 8000),
                                       glm::vec3(0, -1, 0));
    const glm::mat4 camera = glm::perspectiveRH_ZO(glm::radians(60.0f), 1280.0f / 720.0f, 10.0f, 400000.0f) * view;
    size_t vertices = 0;
    for (auto _ : state) {
        const auto g = w.geometry(camera, 0.5f, storm());
        vertices = g.vertices.size();
        benchmark::DoNotOptimize(g.vertices.data());
    }
    state.counters["vertices"] = double(vertices);
}
BENCHMARK(WeatherGeometryAt720p)->Unit(benchmark::kMicrosecond);

void WeatherSeekAnHour(benchmark::State& state) {
    for (auto _ : state) {
        weather::Weather w;
        w.seek(3600, 5, kViewer, town(), storm());
        benchmark::DoNotOptimize(w.particles.data());
    }
}
BENCHMARK(WeatherSeekAnHour)->Unit(benchmark::kMillisecond);

}  // namespace
