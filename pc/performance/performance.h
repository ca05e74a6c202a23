// Frame-time statistics of the main window: every frame's timings, kept for
// the performance overlay and the diagnostic report.
#pragma once

#include <chrono>

#include <nlohmann/json_fwd.hpp>

struct ImGuiContext;

namespace morvek_pc::performance {

// One frame's measured times, in seconds.
struct Frame {
    double frame = 0;
    double simulation = 0;  // other simulation time
    double update = 0;
    double view = 0;  // the view refresh
    double gui = 0;
    double draw = 0;
};

// One frame's CPU timings in milliseconds, as the benchmark records them.
struct CpuFrame {
    float submit = 0;
    float present_wait = 0;
    float interval = 0;  // since the previous frame
    float simulation_audio = 0;
    float rewind = 0;
    float geometry_uploads = 0;
    float overlay = 0;
};

struct Performance {
    // The frame-time snapshot of a diagnostic report; null until the
    // monitor keeps its frames.
    nlohmann::json diagnostic_snapshot() const;
    void record(const Frame& frame) { (void)frame; }
    // A frame measured up to `at`.
    void record_at(const Frame& frame, std::chrono::steady_clock::time_point at) { (void)frame, (void)at; }
    // The "Performance" window; its close button clears `open`.
    void show(ImGuiContext& context, bool& open, bool settings_open, bool gpu_timing, bool exporting) {
        (void)context, (void)open, (void)settings_open, (void)gpu_timing, (void)exporting;
    }
};

}  // namespace morvek_pc::performance
