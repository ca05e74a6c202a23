// The frame-time monitor of one window: the last 300 frames of CPU timings
// and the last 300 GPU samples, for the performance window and the
// diagnostic report. It only keeps what its callers measured; its one clock
// reading is the caller's frame-start instant.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "pc/modal/placed.h"

struct ImGuiContext;

namespace morvek_pc::renderer::timing {
struct Timer;
}

namespace morvek_pc::performance {

// Rows kept per history: pushing onto a full one drops its oldest row.
inline constexpr size_t kHistory = 300;

// One frame's CPU timings in milliseconds, named after the report's columns.
struct CpuFrame {
    float submit = 0;        // encoding and submitting the GPU work
    float present_wait = 0;  // the surface image and the presentation
    float interval = 0;      // this frame's start to the next one's
    float simulation_audio = 0;
    float rewind = 0;
    float geometry_uploads = 0;
    float overlay = 0;

    bool operator==(const CpuFrame&) const = default;
};

// A clock interval in milliseconds; 0 for one that went back.
float milliseconds(std::chrono::steady_clock::duration d);

// The interval less the six measured parts, never below 0.
float event_loop_other(const CpuFrame& frame);

// One resolved GPU timer sample, in milliseconds.
struct GpuSample {
    uint64_t sequence = 0;
    std::array<float, 4> passes{};                // shadows, world and effects, post-processing, HUD
    std::optional<std::array<float, 8>> scene;    // the world pass's sections, with in-pass timestamps

    bool operator==(const GpuSample&) const = default;
};

// The timer's newest sample; none without a timer or before its first result.
std::optional<GpuSample> gpu_sample(const renderer::timing::Timer* timer);

// A fixed-size history, oldest first.
template <class T>
struct History {
    std::array<T, kHistory> rows{};
    size_t first = 0;
    size_t count = 0;

    void push(const T& row) {
        if (count == kHistory) {
            rows[first] = row;
            first = (first + 1) % kHistory;
        } else {
            rows[(first + count) % kHistory] = row;
            ++count;
        }
    }
    size_t size() const { return count; }
    bool empty() const { return count == 0; }
    const T& operator[](size_t i) const { return rows[(first + i) % kHistory]; }
    void clear() { first = 0, count = 0; }
};

// Summaries over values in recording order; both 0 for none.
// Summed in order in single precision, then divided by the count.
float average(std::span<const float> values);
// Nearest rank ceil(0.95 n) under the IEEE total order.
float p95(std::vector<float> values);

struct Performance {
    using Instant = std::chrono::steady_clock::time_point;

    History<CpuFrame> cpu;
    History<std::array<float, 4>> gpu;
    History<std::array<float, 8>> gpu_scene;
    std::optional<CpuFrame> pending;  // waiting for its interval
    std::optional<Instant> last_start;  // of the previous monitor-timed frame
    uint64_t last_gpu_sequence = 0;
    bool frozen = false;
    modal::Placement placement;  // of the window, at the screen's top right

    // Caller-timed: `frame.interval` is the time since the previous frame
    // began. A row is written one frame late, when the next frame's
    // interval is known.
    void record(const CpuFrame& frame, const std::optional<GpuSample>& sample);
    // Monitor-timed: `now` is the frame's start; the interval is measured
    // from the previous start.
    void record_at(Instant now, CpuFrame frame, const std::optional<GpuSample>& sample);
    // The window's "Clear": the histories and the pending frame only.
    void clear();
    void reset() { *this = Performance{}; }

    // The CPU rows' intervals, oldest first.
    std::vector<float> intervals() const;
    // The report's "performance" section.
    nlohmann::json diagnostic_snapshot() const;
    // The "Performance" window; its close button clears `open`. It takes
    // clicks and moves only while `interactive`; `capture` names the frames
    // captured rather than presented.
    void show(ImGuiContext& context, bool& open, bool interactive, bool gpu_timing, bool capture);
};

}  // namespace morvek_pc::performance
