/*
 * Turns per-frame CPU timings and GPU timer samples into bounded histories, and those into
 * averages, 95th percentiles and a JSON report. A CPU row's interval is known only when the
 * following frame starts, so `record` parks each frame in `pending` and completes it on the next
 * call. `record_at` measures the interval itself and then goes through `record`, with `last_start`
 * marking that the previous frame came this way. While `frozen` is set, recording leaves the
 * histories alone but still moves `pending` and `last_start` on. Nothing here locks, so calls on
 * one monitor must not overlap.
 */
#include "pc/performance/performance.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "pc/renderer/timing.h"

namespace morvek_pc::performance {

namespace {

using nlohmann::json;

constexpr const char* kGpuNote =
    "Asynchronous samples; not aligned with CPU rows. Empty when GPU profiling is off or unsupported.";
constexpr const char* kGpuSceneNote =
    "Breakdown of world_effects, not additional GPU time. Surface lighting is included in each draw. Empty without "
    "in-pass timestamp support.";

// The IEEE total order as a signed integer order: negative values have
// their magnitude bits flipped.
int32_t total_order_key(float value) {
    const auto bits = std::bit_cast<int32_t>(value);
    // The arithmetic shift yields all ones for a negative value, and the unsigned shift then
    // clears the top bit, giving the mask 0x7FFFFFFF; for others the mask is 0. So -0.0
    // (0x80000000) becomes -1 and sorts just below +0.0, which stays 0.
    return bits ^ int32_t(uint32_t(bits >> 31) >> 1);
}

// A report number: the float widened, null when not finite.
json number(float value) {
    // JSON has no notation for NaN or infinity.
    if (!std::isfinite(value)) return nullptr;
    return double(value);
}

template <size_t N>
json row(const std::array<float, N>& values) {
    json out = json::array();
    for (const float v : values) out.push_back(number(v));
    return out;
}

template <class T>
json rows(const History<T>& history) {
    json out = json::array();
    for (size_t i = 0; i < history.size(); ++i) out.push_back(row(history[i]));
    return out;
}

template <class Names>
json columns(const Names& names) {
    json out = json::array();
    for (const auto& name : names) out.push_back(std::string(name));
    return out;
}

// The order must match the array built for each row in `diagnostic_snapshot`, since the report
// pairs names and values by position alone.
constexpr std::array<std::string_view, 8> kCpuColumns{"interval",         "simulation_audio", "rewind",
                                                      "geometry_uploads", "overlay",          "submit",
                                                      "present_wait",     "event_loop_other"};

}  // namespace

float milliseconds(std::chrono::steady_clock::duration d) {
    if (d < std::chrono::steady_clock::duration::zero()) return 0.0f;
    return float(std::chrono::duration<double, std::milli>(d).count());
}

float event_loop_other(const CpuFrame& frame) {
    float parts = frame.simulation_audio + frame.rewind + frame.geometry_uploads + frame.overlay;
    parts += frame.submit;
    parts += frame.present_wait;
    // The parts can add up to more than the interval, for instance 18 ms of work against 16 ms,
    // which gives 0 here and not -2.
    return std::max(frame.interval - parts, 0.0f);
}

std::optional<GpuSample> gpu_sample(const renderer::timing::Timer* timer) {
    if (!timer || !timer->has_results()) return std::nullopt;
    return GpuSample{timer->result_frame, timer->stages, timer->scene_stages};
}

float average(std::span<const float> values) {
    if (values.empty()) return 0.0f;
    float sum = 0.0f;
    for (const float v : values) sum += v;
    return sum / float(values.size());
}

float p95(std::vector<float> values) {
    if (values.empty()) return 0.0f;
    // For 300 values this is 28599 / 100 = 285, so index 284; for 10 values it is rank 10, the
    // largest.
    const size_t rank = (values.size() * 95 + 99) / 100;  // ceil(0.95 n) in integers
    const size_t index = rank == 0 ? 0 : rank - 1;
    const auto nth = values.begin() + std::ptrdiff_t(index);
    // A plain `<` is no valid ordering for `nth_element` once a NaN is among the values; the
    // integer keys order every bit pattern. The reordering touches only this function's own copy.
    std::nth_element(values.begin(), nth, values.end(),
                     [](float a, float b) { return total_order_key(a) < total_order_key(b); });
    return *nth;
}

void Performance::record(const CpuFrame& frame, const std::optional<GpuSample>& sample) {
    const bool timed = last_start.has_value();
    last_start.reset();
    if (timed) {
        // The previous frame was timed by `record_at`, so this caller's interval does not belong
        // to it: the old pending frame is dropped without a row.
        pending = frame;
    } else {
        const std::optional<CpuFrame> previous = pending;
        pending = frame;
        if (frozen) return;
        if (previous) {
            CpuFrame completed = *previous;
            // Frame A followed by frame B with interval 16 writes A's timings with 16 as the
            // interval; B then waits in turn.
            completed.interval = frame.interval;
            cpu.push(completed);
        }
    }
    if (frozen) return;
    // The timer's newest sample can be offered on several frames, and its sequence lets it in
    // once. The number does not advance while frozen, so the sample current at unfreezing is still
    // taken.
    if (sample && sample->sequence != last_gpu_sequence) {
        last_gpu_sequence = sample->sequence;
        gpu.push(sample->passes);
        if (sample->scene) gpu_scene.push(*sample->scene);
    }
}

void Performance::record_at(Instant now, CpuFrame frame, const std::optional<GpuSample>& sample) {
    const std::optional<Instant> previous = last_start;
    // `record` must find this empty, or it would take the frame for a caller-timed one and write
    // no row.
    last_start.reset();
    if (!previous) {
        // With no earlier start there is no interval to complete a waiting frame with, so it is
        // dropped.
        pending.reset();
        frame.interval = 0.0f;
    } else if (now < *previous) {
        frame.interval = 0.0f;
    } else {
        const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(now - *previous).count();
        const auto whole = elapsed / 1'000'000'000;
        const auto part = elapsed % 1'000'000'000;
        // Whole seconds and the remainder are converted separately: 2,016,700,000 ns becomes
        // 0.0167 + 2, then about 2016.7 ms.
        frame.interval = (float(part) / 1e9f + float(whole)) * 1000.0f;
    }
    record(frame, sample);
    // Set last, because `record` clears it.
    last_start = now;
}

// `last_gpu_sequence` stays, so a sample already recorded does not reappear in the emptied
// history.
void Performance::clear() {
    cpu.clear();
    gpu.clear();
    gpu_scene.clear();
    pending.reset();
}

std::vector<float> Performance::intervals() const {
    std::vector<float> out;
    out.reserve(cpu.size());
    for (size_t i = 0; i < cpu.size(); ++i) out.push_back(cpu[i].interval);
    return out;
}

nlohmann::json Performance::diagnostic_snapshot() const {
    json cpu_rows = json::array();
    for (size_t i = 0; i < cpu.size(); ++i) {
        const CpuFrame& f = cpu[i];
        cpu_rows.push_back(row(std::array<float, 8>{f.interval, f.simulation_audio, f.rewind, f.geometry_uploads,
                                                    f.overlay, f.submit, f.present_wait, event_loop_other(f)}));
    }
    std::vector<float> frame_times = intervals();
    const float frame_average = average(frame_times);
    // This gives the vector away, so the average has to be taken first.
    const float frame_p95 = p95(std::move(frame_times));
    json out = json::object();
    out["cpu"] = std::move(cpu_rows);
    out["cpu_columns"] = columns(kCpuColumns);
    out["frame_average"] = number(frame_average);
    out["frame_p95"] = number(frame_p95);
    out["frozen"] = frozen;
    out["gpu"] = rows(gpu);
    out["gpu_columns"] = columns(renderer::timing::kStageNames);
    out["gpu_note"] = kGpuNote;
    out["gpu_scene"] = rows(gpu_scene);
    out["gpu_scene_columns"] = columns(renderer::timing::kSceneStageNames);
    out["gpu_scene_note"] = kGpuSceneNote;
    out["unit"] = "milliseconds";
    return out;
}

}  // namespace morvek_pc::performance
