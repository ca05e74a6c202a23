// GPU character posing: each character mesh keeps its parts' rest poses on
// the GPU once, and a compute pass "Character posing" places them every
// frame (rigidly by their part transform or skinned by up to four weighted
// bones, then bent by up to four smooth secondary-motion rules), writing
// positions and normals straight into the mesh's pose stream.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "pc/gpu/gpu.h"
#include "pc/visuals/posing.h"

namespace morvek_pc::renderer::posing {

using visuals::posing::Rest;
using visuals::posing::Transform;

inline constexpr const char* kLabel = "Character posing";
// Vertices per workgroup, one workgroup per job.
inline constexpr uint32_t kWorkgroup = 128;
inline constexpr uint64_t kRestBytes = sizeof(Rest);
inline constexpr uint64_t kTransformBytes = sizeof(Transform);
inline constexpr uint64_t kJobBytes = 16;
inline constexpr uint64_t kOutputBytes = 24;

// x the first rest record, y the first output vertex, z the vertex count
// (1 to 128), w the index of the part transform.
using Job = std::array<uint32_t, 4>;

// The compute shader's GLSL text (entry point "main", group 0: 0 rest
// poses, 1 transforms, 2 jobs, 3 the output poses).
std::string shader();

struct Posing {
    std::vector<Rest> rest;  // every source seen since the last reset, source after source
    std::vector<Transform> transforms;
    std::vector<Job> jobs;
    gpu::ComputePipeline pipeline;
    gpu::BindGroupLayout layout;
    std::shared_ptr<const visuals::posing::Token> rest_set;
    std::map<const visuals::posing::Source*, uint32_t> rest_index;
    gpu::Buffer rest_buffer;       // "Rest poses"
    gpu::Buffer transform_buffer;  // "Part transforms"
    gpu::Buffer job_buffer;        // "Pose jobs"
    struct Bound {
        std::array<gpu::Buffer, 4> buffers;
        uint64_t limit = 0;
        bool operator==(const Bound&) const = default;
    };
    Bound bound;
    std::optional<gpu::BindGroup> bind_group;  // "Character pose buffers"
    bool pending = false;

    static Posing create(const gpu::Device& device);

    // Whether everything the frame binds stays inside its byte limit, the
    // limit inside the device's storage bindings and every part's output
    // inside the mesh's `vertices`. A frame that does not fit is posed on
    // the CPU instead, because ranges past the limit are undefined on GL.
    static bool fits(const visuals::posing::Frame& frame, size_t vertices, uint64_t storage_limit);

    // Uploads the frame's rest poses (once per source), transforms and
    // jobs and makes or keeps the bind group over `poses`.
    void prepare(const gpu::Device& device, const gpu::Queue& queue, const visuals::posing::Frame& frame,
                 const gpu::Buffer& poses);
    // One compute pass when a prepared frame waits; whether one waited.
    bool draw(gpu::CommandEncoder& encoder);
};

}  // namespace morvek_pc::renderer::posing
