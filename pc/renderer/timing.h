// GPU frame timing: timestamps at the stage boundaries of a lit frame,
// resolved and copied into one of three readbacks, and read at the start of
// a later frame without ever waiting for the GPU.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "pc/gpu/gpu.h"

namespace morvek_pc::renderer::timing {

inline constexpr const char* kQueriesLabel = "Frame stage timestamps";
inline constexpr const char* kResolveLabel = "Timestamp resolve";
inline constexpr const char* kReadbackLabel = "Asynchronous timestamp readback";
inline constexpr uint64_t kResolveBytes = 256;
// Slots without and with timestamps inside render passes.
inline constexpr uint32_t kEncoderSlots = 5;
inline constexpr uint32_t kAllSlots = 12;
inline constexpr uint32_t kReadbacks = 3;

// The names of `stages` and `scene_stages`, as the performance monitor
// reports them.
inline constexpr std::array<std::string_view, 4> kStageNames{"shadows", "world_effects", "post_processing", "hud"};
inline constexpr std::array<std::string_view, 8> kSceneStageNames{
    "visibility", "sky_clear", "terrain_props", "actors", "blood_decals", "particles_effects", "in_scene_overlays",
    "resolve_finish"};

// Readback states, shared with the mapping callback.
inline constexpr uint8_t kFree = 0;
inline constexpr uint8_t kInFlight = 1;
inline constexpr uint8_t kMapped = 2;
inline constexpr uint8_t kFailed = 3;

struct Readback {
    gpu::Buffer buffer;  // 8 bytes per slot
    std::shared_ptr<std::atomic<uint8_t>> state;
    uint64_t frame = 0;  // the frame it holds
};

struct Timer {
    // Absent unless the device has timestamps and timestamps inside
    // encoders; twelve slots with timestamps inside passes, else five.
    static std::optional<Timer> create(const gpu::Device& device, const gpu::Queue& queue);

    // Collects finished readbacks without waiting and, when one is free,
    // starts timing this frame with slot 0; with none free the frame is not
    // timed.
    void begin(const gpu::Device& device, gpu::CommandEncoder& encoder);
    // Slots 1 to 3, while recording.
    void mark(gpu::CommandEncoder& encoder, uint32_t slot) const;
    // Slot 5 + stage (0 to 6), while recording with twelve slots: inside a
    // render pass, and between passes.
    void mark_scene(gpu::RenderPass& pass, uint32_t stage) const;
    void mark_scene_boundary(gpu::CommandEncoder& encoder, uint32_t stage) const;
    // While recording: slot 4, then every slot resolved and copied into the
    // frame's readback.
    void resolve(gpu::CommandEncoder& encoder) const;
    // After the frame's submission: asks for the readback's mapping.
    void submitted();

    // Results exist once a sample has been accepted (frames count from 1).
    bool has_results() const { return result_frame != 0; }

    bool recording = false;
    uint32_t slot = 0;
    uint64_t result_frame = 0;
    // Milliseconds, named by kStageNames and kSceneStageNames.
    std::array<float, 4> stages{};
    std::optional<std::array<float, 8>> scene_stages;
    gpu::QuerySet queries;
    gpu::Buffer resolve_buffer;
    std::array<Readback, kReadbacks> readbacks;
    uint64_t frame_counter = 0;
    float period = 0.0f;  // milliseconds per tick
    uint32_t count = 0;
    // The ticks the results were computed from (the first `count`).
    std::array<uint64_t, kAllSlots> sample{};

private:
    void read(const Readback& readback);
};

}  // namespace morvek_pc::renderer::timing
