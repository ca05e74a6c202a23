/*
 * Poses character vertices in a compute shader from rest vertices, part and bone transforms and a
 * list of jobs. fits tells whether a frame's records stay within its limits; prepare then packs
 * them into three storage buffers, binds those with the caller's output buffer and sets pending;
 * draw records one dispatch and clears pending. Rest vertices are kept from frame to frame and
 * uploaded when they change, while transforms and jobs are rebuilt by every prepare.
 */
#include "pc/renderer/posing.h"

#include <algorithm>
#include <set>
#include <span>

#include "assets/format.h"
#include "pc/gpu/bindings.h"
#include "pc/renderer/geometry.h"

namespace morvek_pc::renderer::posing {

using visuals::posing::Frame;
using visuals::posing::Source;

namespace {

// The text goes through format, so its own braces are doubled. A job holds first rest vertex,
// first output vertex, count and transform; lanes past the count stop at once. In control, x marks
// rules that measure absolute distance, y counts rules, z is the first bone and w the bone count.
// A rule moves a vertex along its delta by a smoothstep: halfway through the range w is 0.5 and
// the move half of delta. The normal is corrected by the inverse transpose of that move, with the
// divisor held at 0.25 or more.
constexpr const char* kShader = R"(#ifdef MORVEK_COMPUTE
struct Vertex {{ float px, py, pz, nx, ny, nz; }};
struct Source {{ Vertex pose; uint mask; uint padding; uvec4 joints; vec4 weights; }};
struct Rule {{ vec4 axis_start; vec4 delta_end; }};
struct Transform {{ vec4 r0; vec4 r1; vec4 r2; vec4 n0; vec4 n1; vec4 n2; Rule rules[4]; uvec4 control; }};
layout(std430, binding = {}) readonly buffer RestPoses {{ Source source[]; }};
layout(std430, binding = {}) readonly buffer PartTransforms {{ Transform transforms[]; }};
layout(std430, binding = {}) readonly buffer PoseJobs {{ uvec4 jobs[]; }};
layout(std430, binding = {}) buffer PoseStream {{ Vertex output_vertices[]; }};
layout(local_size_x = 128) in;

vec3 normalised(vec3 v) {{
    float length2 = dot(v, v);
    float inverse = inversesqrt(length2);
    if (length2 == 0.0 || isinf(inverse) || isnan(inverse)) return vec3(0.0);
    return v * inverse;
}}

vec3 place(Transform t, vec3 p) {{
    return t.r0.xyz * p.x + t.r1.xyz * p.y + t.r2.xyz * p.z + vec3(t.r0.w, t.r1.w, t.r2.w);
}}

vec3 turn(Transform t, vec3 n) {{ return t.n0.xyz * n.x + t.n1.xyz * n.y + t.n2.xyz * n.z; }}

void main() {{
    uvec4 j = jobs[gl_WorkGroupID.x];
    uint lane = gl_LocalInvocationID.x;
    if (lane >= j.z) return;
    Source s = source[j.x + lane];
    Transform t = transforms[j.w];
    vec3 rest = vec3(s.pose.px, s.pose.py, s.pose.pz);
    vec3 rest_normal = vec3(s.pose.nx, s.pose.ny, s.pose.nz);
    vec3 position = place(t, rest);
    vec3 normal = normalised(turn(t, rest_normal));
    if (t.control.w > 0u) {{
        position = vec3(0.0);
        normal = vec3(0.0);
        for (int k = 0; k < 4; ++k) {{
            float weight = s.weights[k];
            if (weight == 0.0) continue;
            Transform bone = transforms[t.control.z + s.joints[k]];
            position += place(bone, rest) * weight;
            normal += turn(bone, rest_normal) * weight;
        }}
        normal = normalised(normal);
    }}
    if (t.control.y > 0u) {{
        mat3 n = mat3(t.n0.xyz, t.n1.xyz, t.n2.xyz);
        vec3 local = transpose(n) * (position - vec3(t.r0.w, t.r1.w, t.r2.w));
        uint rules = min(t.control.y, 4u);
        for (uint i = 0u; i < rules; ++i) {{
            vec3 delta = t.rules[i].delta_end.xyz;
            if (delta == vec3(0.0) || (s.mask & (1u << i)) == 0u) continue;
            vec3 axis = t.rules[i].axis_start.xyz;
            float range = t.rules[i].delta_end.w - t.rules[i].axis_start.w;
            float projection = dot(local, axis);
            bool absolute = (t.control.x & (1u << i)) != 0u;
            float distance = absolute ? abs(projection) : projection;
            float w = clamp((distance - t.rules[i].axis_start.w) / range, 0.0, 1.0);
            float direction = absolute && (floatBitsToUint(projection) & 0x80000000u) != 0u ? -1.0 : 1.0;
            vec3 gradient = n * (axis * (6.0 * w * (1.0 - w) / range) * direction);
            position += delta * (w * w * (3.0 - 2.0 * w));
            normal -= gradient * (dot(normal, delta) / max(1.0 + dot(gradient, delta), 0.25));
        }}
        normal = normalised(normal);
    }}
    output_vertices[j.y + lane] = Vertex(position.x, position.y, position.z, normal.x, normal.y, normal.z);
}}
#endif
)";

// The view copies nothing, so the vector must outlive it unchanged. Records have to match the
// shader's std430 layout byte for byte: 64 bytes for its Source, 240 for its Transform.
template <class T>
std::span<const uint8_t> bytes_of(const std::vector<T>& records) {
    return {reinterpret_cast<const uint8_t*>(records.data()), records.size() * sizeof(T)};
}

// Rounds up: with groups of 128, 128 vertices make one job, 129 make two and 0 make none. It must
// agree with the loop in prepare that cuts the jobs.
uint64_t jobs_of(uint64_t vertices) { return (vertices + kWorkgroup - 1) / kWorkgroup; }

}  // namespace

std::string shader() {
    using gpu::bindings::storage_block;
    // The second arguments are the binding numbers that create's layout and prepare's bind group
    // use for the same buffers.
    return morvek_assets::format(kShader, storage_block(0, 0), storage_block(0, 1), storage_block(0, 2),
                                 storage_block(0, 3));
}

Posing Posing::create(const gpu::Device& device) {
    using gpu::BufferBindingType;
    constexpr uint32_t kCompute = gpu::ShaderStage::Compute;
    Posing p;
    p.layout = device.create_bind_group_layout(
        {kLabel,
         {{0, kCompute, gpu::BufferBindingLayout(BufferBindingType::ReadOnlyStorage)},
          {1, kCompute, gpu::BufferBindingLayout(BufferBindingType::ReadOnlyStorage)},
          {2, kCompute, gpu::BufferBindingLayout(BufferBindingType::ReadOnlyStorage)},
          {3, kCompute, gpu::BufferBindingLayout(BufferBindingType::Storage)}}});
    const auto module = device.create_shader_module({kLabel, {{"posing", shader()}}});
    p.pipeline = device.create_compute_pipeline(
        {kLabel, device.create_pipeline_layout({kLabel, {p.layout}}), module, "main"});
    constexpr uint32_t kUsage = gpu::BufferUsage::Storage | gpu::BufferUsage::CopyDst;
    // Size 0, as the contents first arrive in prepare, which also receives the output buffer from
    // its caller.
    p.rest_buffer = device.create_buffer({"Rest poses", 0, kUsage});
    p.transform_buffer = device.create_buffer({"Part transforms", 0, kUsage});
    p.job_buffer = device.create_buffer({"Pose jobs", 0, kUsage});
    return p;
}

bool Posing::fits(const Frame& frame, size_t vertices, uint64_t storage_limit) {
    const uint64_t limit = frame.capacity;
    if (limit > storage_limit) return false;
    std::set<const Source*> sources;
    uint64_t rest = 0, transforms = 0, jobs = 0, outputs = 0;
    for (const auto& part : frame.parts) {
        // prepare reads through every source pointer without asking again, so a null one is
        // refused here.
        if (!part.source) return false;
        const uint64_t n = part.source->vertex_count();
        // Parts that share a source share its rest vertices, but each needs its own transforms,
        // jobs and output.
        if (sources.insert(part.source.get()).second) rest += n;
        transforms += 1 + part.bones.size();
        jobs += jobs_of(n);
        // Testing the offset first keeps the subtraction from wrapping. With 100 vertices, a part
        // of 20 at offset 90 is refused because only 10 are left.
        if (part.output > vertices || n > vertices - part.output) return false;
        outputs = std::max<uint64_t>(outputs, part.output + n);
    }
    return kRestBytes * rest <= limit && kTransformBytes * transforms <= limit && kJobBytes * jobs <= limit &&
           kOutputBytes * outputs <= limit;
}

void Posing::prepare(const gpu::Device& device, const gpu::Queue& queue, const Frame& frame, const gpu::Buffer& poses) {
    // The rest records the frame still needs.
    uint64_t needed = 0;
    std::set<const Source*> counted;
    for (const auto& part : frame.parts)
        if (!rest_index.contains(part.source.get()) && counted.insert(part.source.get()).second)
            needed += part.source->vertex_count();
    bool rest_changed = false;
    // Sources gather until the token changes or the new ones would not fit; then all are dropped
    // and the loop below adds this frame's again. The index stores positions in rest, so the two
    // must be cleared together.
    if (frame.token != rest_set || kRestBytes * (rest.size() + needed) > frame.capacity) {
        rest_changed = !rest.empty();
        rest.clear();
        rest_index.clear();
        rest_set = frame.token;
    }
    transforms.clear();
    jobs.clear();
    for (const auto& part : frame.parts) {
        const Source* source = part.source.get();
        auto found = rest_index.find(source);
        if (found == rest_index.end()) {
            found = rest_index.emplace(source, uint32_t(rest.size())).first;
            rest.insert(rest.end(), source->rest.begin(), source->rest.end());
            rest_changed = true;
        }
        const uint32_t transform = uint32_t(transforms.size());
        Transform placed = part.transform;
        // Bones follow their part directly, and the shader adds a joint number to control z. A
        // part stored at 5 with two bones gets 6 and 2 here, and its bones sit at 6 and 7.
        placed.control[2] = transform + 1;
        placed.control[3] = uint32_t(part.bones.size());
        transforms.push_back(placed);
        for (const auto& bone : part.bones) transforms.push_back(Transform::skin(bone));
        const uint32_t n = uint32_t(source->vertex_count());
        // 300 vertices in groups of 128 give counts 128, 128 and 44, at offsets 0, 128 and 256
        // from both the rest and the output start.
        for (uint32_t k = 0; k * kWorkgroup < n; ++k)
            jobs.push_back({found->second + k * kWorkgroup, uint32_t(part.output) + k * kWorkgroup,
                            std::min(kWorkgroup, n - k * kWorkgroup), transform});
    }
    constexpr uint32_t kStorage = gpu::BufferUsage::Storage;
    if (rest_changed) geometry::update_buffer(device, queue, rest_buffer, bytes_of(rest), kStorage);
    geometry::update_buffer(device, queue, transform_buffer, bytes_of(transforms), kStorage);
    geometry::update_buffer(device, queue, job_buffer, bytes_of(jobs), kStorage);
    // Taken after the updates, so that it compares the buffers as they now are. Capacity counts
    // too, because it sets the bound ranges below.
    const Bound now{{rest_buffer, transform_buffer, job_buffer, poses}, frame.capacity};
    if (!bind_group || now != bound) {
        auto whole = [&](const gpu::Buffer& buffer) {
            // A buffer larger than capacity is bound only up to it, which keeps the range within
            // the limit that fits checked.
            return gpu::BufferBinding(buffer, 0, std::min(buffer.size(), frame.capacity));
        };
        bind_group = device.create_bind_group({"Character pose buffers",
                                               layout,
                                               {{0, whole(rest_buffer)},
                                                {1, whole(transform_buffer)},
                                                {2, whole(job_buffer)},
                                                {3, whole(poses)}}});
        bound = now;
    }
    pending = true;
}

bool Posing::draw(gpu::CommandEncoder& encoder) {
    // Cleared whether or not a pass is recorded, so a second call without a new prepare returns
    // false and dispatches nothing.
    const bool was = pending;
    pending = false;
    if (!was || !bind_group) return was;
    auto pass = encoder.begin_compute_pass(kLabel);
    pass.set_pipeline(pipeline);
    pass.set_bind_group(0, *bind_group);
    // One workgroup per job, since the shader picks its job by gl_WorkGroupID.x.
    pass.dispatch_workgroups(uint32_t(jobs.size()));
    pass.end();
    return was;
}

}  // namespace morvek_pc::renderer::posing
