/*
 * Times frames on the GPU by cycling each readback through free, in flight, and mapped or failed.
 * The order within a frame is begin, the marks, resolve, submission of the encoder, then
 * submitted; begin also collects what earlier frames left. The recording flag links the calls:
 * begin sets it when a readback is free, the marks and resolve do nothing without it, and
 * submitted clears it.
 */
#include "pc/renderer/timing.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace morvek_pc::renderer::timing {

namespace {

// The stage boundaries, in the order their slots are written; each must not
// be earlier than the one before.
constexpr std::array<uint32_t, 5> kFrameOrder{0, 1, 2, 3, 4};
// Slots 5 to 11 divide the span between slots 1 and 2, so the eight scene stages add up to the
// second frame stage, rounding aside.
constexpr std::array<uint32_t, 9> kSceneOrder{1, 5, 6, 7, 8, 9, 10, 11, 2};

template <size_t N>
bool ordered(const std::array<uint64_t, kAllSlots>& ticks, const std::array<uint32_t, N>& order) {
    for (size_t i = 1; i < N; ++i)
        if (ticks[order[i]] < ticks[order[i - 1]]) return false;
    return true;
}

}  // namespace

std::optional<Timer> Timer::create(const gpu::Device& device, const gpu::Queue& queue) {
    constexpr uint32_t kNeeded = gpu::Feature::TimestampQuery | gpu::Feature::TimestampQueryInsideEncoders;
    if ((device.features() & kNeeded) != kNeeded) return std::nullopt;
    Timer t;
    t.count = device.features() & gpu::Feature::TimestampQueryInsidePasses ? kAllSlots : kEncoderSlots;
    t.queries = device.create_query_set({kQueriesLabel, t.count});
    t.resolve_buffer = device.create_buffer(
        {kResolveLabel, kResolveBytes, gpu::BufferUsage::QueryResolve | gpu::BufferUsage::CopySrc});
    for (auto& r : t.readbacks) {
        r.buffer = device.create_buffer(
            {kReadbackLabel, uint64_t(t.count) * 8, gpu::BufferUsage::MapRead | gpu::BufferUsage::CopyDst});
        // Held jointly with the mapping callback, so the flag outlives the timer if the callback
        // runs late.
        r.state = std::make_shared<std::atomic<uint8_t>>(kFree);
    }
    // The queue reports nanoseconds per tick: a period of 40 becomes 0.00004 ms.
    t.period = queue.timestamp_period() / 1'000'000.0f;
    return t;
}

void Timer::read(const Readback& readback) {
    std::array<uint64_t, kAllSlots> ticks{};
    const auto bytes = readback.buffer.mapped();
    std::memcpy(ticks.data(), bytes.data(), std::min<size_t>(bytes.size(), size_t(count) * 8));
    // Readbacks are visited by index, not by age: if the first brings frame 4 and the second frame
    // 2, the older one is dropped here.
    if (has_results() && readback.frame <= result_frame) return;
    // A sample with ticks out of order is dropped whole, before the unsigned subtractions below
    // could wrap; the earlier results stay.
    if (!ordered(ticks, kFrameOrder)) return;
    const bool scene = count == kAllSlots;
    if (scene && !ordered(ticks, kSceneOrder)) return;
    auto ms = [&](uint32_t to, uint32_t from) { return float(ticks[to] - ticks[from]) * period; };
    stages = {ms(1, 0), ms(2, 1), ms(3, 2), ms(4, 3)};
    if (scene)
        scene_stages = std::array<float, 8>{ms(5, 1), ms(6, 5), ms(7, 6), ms(8, 7),
                                            ms(9, 8), ms(10, 9), ms(11, 10), ms(2, 11)};
    result_frame = readback.frame;
    sample = ticks;
}

void Timer::begin(const gpu::Device& device, gpu::CommandEncoder& encoder) {
    // Finished mappings run their callbacks.
    device.poll(gpu::PollMode::Poll);
    for (auto& r : readbacks) {
        const uint8_t state = r.state->load();
        if (state == kMapped) {
            read(r);
            r.buffer.unmap();
            r.state->store(kFree);
        } else if (state == kFailed) {
            // A failed mapping left nothing mapped, so there is nothing to read or unmap.
            r.state->store(kFree);
        }
    }
    for (uint32_t i = 0; i < kReadbacks; ++i) {
        auto& r = readbacks[i];
        if (r.state->load() != kFree) continue;
        r.frame = ++frame_counter;
        r.state->store(kInFlight);
        recording = true;
        slot = i;
        encoder.write_timestamp(queries, 0);
        return;
    }
}

void Timer::mark(gpu::CommandEncoder& encoder, uint32_t index) const {
    if (recording && index < count) encoder.write_timestamp(queries, index);
}

void Timer::mark_scene(gpu::RenderPass& pass, uint32_t stage) const {
    if (recording && count == kAllSlots && stage <= 6) pass.write_timestamp(queries, kEncoderSlots + stage);
}

void Timer::mark_scene_boundary(gpu::CommandEncoder& encoder, uint32_t stage) const {
    if (recording && count == kAllSlots && stage <= 6) encoder.write_timestamp(queries, kEncoderSlots + stage);
}

void Timer::resolve(gpu::CommandEncoder& encoder) const {
    if (!recording) return;
    encoder.write_timestamp(queries, 4);
    // Queries cannot be resolved straight into a mappable buffer, so the ticks pass through the
    // resolve buffer first.
    encoder.resolve_query_set(queries, 0, count, resolve_buffer, 0);
    encoder.copy_buffer_to_buffer(resolve_buffer, 0, readbacks[slot].buffer, 0, uint64_t(count) * 8);
}

void Timer::submitted() {
    // Clearing the flag here makes a second call, or a call for an untimed frame, do nothing.
    if (!std::exchange(recording, false)) return;
    auto& r = readbacks[slot];
    r.buffer.map_read(0, uint64_t(count) * 8,
                      [state = r.state](bool mapped) { state->store(mapped ? kMapped : kFailed); });
}

}  // namespace morvek_pc::renderer::timing
