// The texts of the benchmark windows, built apart from the drawing so that
// each line can be checked on its own.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "pc/host/benchmark.h"

namespace morvek_pc::host::benchmark::texts {

inline constexpr const char* kRunningTitle = "Performance benchmark";
inline constexpr const char* kIdleTitle = "Benchmarks";
inline constexpr const char* kCancel = "Cancel (Esc)";
inline constexpr const char* kWarmingUp = "Warming up (excluded from results)";
inline constexpr const char* kMeasuring = "Measuring CPU and GPU \u00b7 fixed 60 Hz presentation path";
inline constexpr const char* kExclusions =
    "Loading and the first 60 frames of each scene are excluded. Your game and settings are restored afterwards. "
    "Keep the window focused and its size unchanged.";
inline constexpr const char* kCurrentGraphics = "Benchmark current graphics";
inline constexpr const char* kTargetCombo = "##benchmark-target";
inline constexpr const char* kAutoOptimise = "Auto-optimise graphics";
inline constexpr const char* kOptimisation =
    "Automatic optimisation starts at Ultra, measures CPU/GPU pressure and tests individual adjustments across all "
    "scenes. Unhelpful changes are reverted. Artwork, weather and gameplay settings are kept. This can take several "
    "minutes.";
inline constexpr const char* kTimes = "Times in milliseconds. Lower is better; p95 includes the slowest 5% boundary.";
inline constexpr const char* kTuningDecisions = "Tuning decisions";
inline constexpr const char* kFootnote =
    "GPU passes: shadows, scene, post-processing, HUD. Browser frame rate may be limited by the display; missing GPU "
    "timestamps do not mean zero cost.";
inline constexpr std::array<const char*, 5> kColumns = {"Quality / scene", "FPS", "Frame p95", "CPU p95", "GPU p95"};
inline constexpr std::array<uint16_t, 3> kTargets = {30, 60, 120};

// "Scene 1 · 61 / 480 frames".
std::string progress(const Run& run);
// The warming-up text through frame 60, the measuring text after it.
std::string_view status(uint64_t frames);
// "60 FPS".
std::string target(uint16_t fps);
// "{adapter} · {backend} · {width} × {height}".
std::string adapter(const Report& report);
// "Auto-optimised: {quality}".
std::string recommendation(const settings::library::Auto& chosen);
// "{n}. {change}: {reason}" for trial `index` (from 0), after "Selected · "
// for the selected one.
std::string trial(const tuning::Trial& trial, size_t index, std::optional<uint64_t> selected);

// One row of the scene table.
struct SceneRow {
    std::string scene;  // quality and title on two lines
    std::string fps;    // no decimals
    std::string frame;  // the p95 values with two decimals
    std::string cpu;
    std::string gpu;  // "Unavailable" without GPU samples
    bool operator==(const SceneRow&) const = default;
};
SceneRow scene_row(const SceneResult& scene);

}  // namespace morvek_pc::host::benchmark::texts
