/*
 * Collects the character parts of a frame into fixed-layout records, checks them against buffer
 * budgets and predicts where the posed vertices will lie. Source::create() or skinned() turns a
 * mesh into rest records and bounds; Frame::push() pairs a source with a transform and an output
 * position and adds to the running counts; bounds() later walks the same parts. Parts have to be
 * pushed with ascending output ranges that do not overlap, since bounds() searches them by
 * position.
 */
#include "pc/visuals/posing.h"

#include <algorithm>
#include <cmath>

#include "pc/visuals/vec3.h"

namespace morvek_pc::visuals::posing {

using render_mesh::Vertex;
using render_mesh::bounds::Axes;
using render_mesh::bounds::Bounds;

Transform Transform::skin(const appearance::skin::Transform& bone) {
    Transform t;
    std::array<float, 4>* rows[3] = {&t.r0, &t.r1, &t.r2};
    std::array<float, 4>* normals[3] = {&t.n0, &t.n1, &t.n2};
    for (size_t c = 0; c < 3; ++c) {
        *rows[c] = {bone.axes[c][0], bone.axes[c][1], bone.axes[c][2], bone.translation[c]};
        *normals[c] = {bone.normal[c][0], bone.normal[c][1], bone.normal[c][2], 0.0f};
    }
    return t;
}

Source Source::create(std::span<const Vertex> vertices, std::span<const motion::BoundRule> rules) {
    Source source;
    source.bounds = Bounds::collect(vertices);
    source.rest.reserve(vertices.size());
    // Only the first four rules get a mask bit, even when more are given. If rules 0 and 2 affect
    // a vertex's material, its mask is 1 | 4 = 5.
    const size_t bound = std::min<size_t>(rules.size(), 4);
    for (const auto& v : vertices) {
        Rest r;
        r.pose = {v.position[0], v.position[1], v.position[2], v.normal[0], v.normal[1], v.normal[2]};
        for (size_t i = 0; i < bound; ++i)
            if (rules[i].affects(v.material)) r.mask |= 1u << i;
        source.rest.push_back(r);
    }
    return source;
}

// Joint bounds are collected from positions already shifted by the rest offset, the same ones
// stored in the pose, while source.bounds stays unshifted from create(). Vertices past the
// influence count keep their unshifted pose and zero weights.
Source Source::skinned(std::span<const Vertex> vertices, std::span<const motion::BoundRule> rules,
                       std::span<const appearance::skin::Influence> influences,
                       const std::array<float, 3>& rest_offset) {
    Source source = create(vertices, rules);
    std::array<Bounds, kJoints> joints{};
    const size_t n = std::min(vertices.size(), influences.size());
    for (size_t i = 0; i < n; ++i) {
        Rest& r = source.rest[i];
        const auto& influence = influences[i];
        r.pose.px = vertices[i].position[0] + rest_offset[0];
        r.pose.py = vertices[i].position[1] + rest_offset[1];
        r.pose.pz = vertices[i].position[2] + rest_offset[2];
        Vertex shifted = vertices[i];
        shifted.position = {r.pose.px, r.pose.py, r.pose.pz};
        const Bounds point = Bounds::collect(shifted);
        for (size_t k = 0; k < 4; ++k) {
            r.joints[k] = influence.joints[k];
            r.weights[k] = influence.weights[k];
            // A NaN weight is not exactly zero.
            if (!(influence.weights[k] == 0.0f) && influence.joints[k] < kJoints)
                joints[influence.joints[k]].merge(point);
        }
    }
    for (uint32_t j = 0; j < kJoints; ++j)
        if (joints[j] != Bounds{}) source.joints.push_back({j, joints[j]});
    return source;
}

Frame Frame::create(uint64_t capacity, uint32_t max_jobs) {
    Frame frame;
    frame.token = std::make_shared<Token>();
    frame.capacity = capacity;
    frame.max_jobs = max_jobs;
    return frame;
}

namespace {

constexpr uint64_t kRestBytes = sizeof(Rest);
constexpr uint64_t kOutputBytes = 24;  // position and normal
constexpr uint64_t kTransformBytes = sizeof(Transform);
constexpr uint64_t kJobBytes = 16;
constexpr uint64_t kJobVertices = 128;  // the shader's workgroup

// Whether `count` more records of `size` bytes fit in `capacity` after
// `used` bytes, without overflowing.
bool fits(uint64_t used, uint64_t count, uint64_t size, uint64_t capacity) {
    // Dividing the room left instead of multiplying count by size avoids wrap-around, and the
    // first test guards the subtraction. With capacity 100, used 40 and size 24, 60 / 24 allows
    // two more records.
    return used <= capacity && count <= (capacity - used) / size;
}

}  // namespace

bool Frame::push(std::shared_ptr<const Source> source, const morvek_core::math::Matrix& matrix,
                 const motion::Deformation* deformation, size_t output,
                 std::span<const appearance::skin::Transform> bones) {
    if (!source) return false;
    const uint64_t n = source->vertex_count();
    const uint64_t b = bones.size();
    // Rounds up, since a job is not shared between parts: 129 vertices take (129 + 127) / 128 = 2
    // jobs.
    const uint64_t jobs = (n + kJobVertices - 1) / kJobVertices;
    if (!fits(rest_bytes, n, kRestBytes, capacity)) return false;
    // The output buffer has to reach the part's last vertex, so the vertices before it count as
    // well, posed or not.
    if (!fits(0, uint64_t(output) + n, kOutputBytes, capacity)) return false;
    if (!fits(0, transform_count + 1 + b, kTransformBytes, capacity)) return false;
    if (uint64_t(job_count) + jobs > max_jobs) return false;
    if (!fits(0, uint64_t(job_count) + jobs, kJobBytes, capacity)) return false;
    Transform t;
    vec3::Rows r;
    // Fixed-point entries become floats with 4096 as 1.0, so 2048 gives 0.5.
    for (size_t i = 0; i < 3; ++i)
        for (size_t j = 0; j < 3; ++j) r[i][j] = float(matrix.rotation[i][j]) / 4096.0f;
    const vec3::Rows c = vec3::cofactors(r);
    const float det = vec3::determinant(r, c);
    const std::array<float, 3> translation{float(matrix.translation.x), float(matrix.translation.y),
                                           float(matrix.translation.z)};
    std::array<float, 4>* columns[3] = {&t.r0, &t.r1, &t.r2};
    std::array<float, 4>* normals[3] = {&t.n0, &t.n1, &t.n2};
    // Record k collects entry k from each row of r and c, a transpose, and the rotation record
    // carries translation[k] in w.
    for (size_t k = 0; k < 3; ++k) {
        *columns[k] = {r[0][k], r[1][k], r[2][k], translation[k]};
        // The inverse transpose is the cofactor matrix over the determinant.
        *normals[k] = {c[0][k] / det, c[1][k] / det, c[2][k] / det, 0.0f};
    }
    if (deformation && !deformation->rules.empty()) {
        const size_t count = std::min<size_t>(deformation->rules.size(), motion::kSlots);
        for (size_t i = 0; i < count; ++i) {
            const motion::Rule& rule = deformation->rules[i].rule;
            const auto& d = deformation->offsets[i];
            t.rules[i].axis_start = {rule.axis[0], rule.axis[1], rule.axis[2], rule.start};
            t.rules[i].delta_end = {d[0], d[1], d[2], rule.end};
            if (rule.absolute) t.control[0] |= 1u << i;
        }
        t.control[1] = uint32_t(count);
    }
    // source is moved away here, which is why its vertex count was read above. The counters below
    // change only once the part is stored, so they keep describing exactly the parts in the list.
    parts.push_back({std::vector<appearance::skin::Transform>(bones.begin(), bones.end()), std::move(source), t, output});
    rest_bytes += kRestBytes * n;
    transform_count += 1 + b;
    job_count += uint32_t(jobs);
    return true;
}

void Frame::clear(std::shared_ptr<const Token> new_token) {
    if (new_token) token = std::move(new_token);
    parts.clear();
    rest_bytes = 0;
    transform_count = 0;
    job_count = 0;
}

Bounds Frame::bounds(std::span<const Vertex> output, size_t first, size_t end) const {
    end = std::min(end, output.size());
    first = std::min(first, end);
    auto count = [](const Part& part) { return part.source ? part.source->vertex_count() : 0; };
    Bounds out;
    auto as_they_are = [&](size_t from, size_t to) {
        if (from < to) out.merge(Bounds::collect(output.subspan(from, to - from)));
    };
    // Skips the parts that end at or before first; this binary search relies on ascending output.
    auto part = std::partition_point(parts.begin(), parts.end(),
                                     [&](const Part& p) { return p.output + count(p) <= first; });
    // index is the first vertex not yet covered. With parts at 0 to 99 and 150 to 199 and the
    // range [80, 300), it moves from 80 to 100, vertices 100 to 149 are taken as they are, and the
    // tail starts at 200.
    size_t index = first;
    for (; part != parts.end() && part->output < end; ++part) {
        as_they_are(index, std::max(index, part->output));
        std::array<float, 3> low{}, high{};
        // A vertex may be moved by any mix of the rules, so negative and positive displacements
        // add up apart: x offsets -3, 5 and -2 give low -5 and high 5. Unused rules are zero and
        // add nothing.
        for (const auto& rule : part->transform.rules)
            for (size_t c = 0; c < 3; ++c) {
                low[c] += std::min(rule.delta_end[c], 0.0f);
                high[c] += std::max(rule.delta_end[c], 0.0f);
            }
        if (part->source) {
            if (!part->bones.empty()) {
                for (const auto& [joint, joint_bounds] : part->source->joints)
                    if (joint < part->bones.size()) {
                        const auto& bone = part->bones[joint];
                        out.merge(joint_bounds.transformed(bone.axes, bone.translation, low, high));
                    }
            } else {
                const auto& t = part->transform;
                const Axes axes{{{t.r0[0], t.r0[1], t.r0[2]}, {t.r1[0], t.r1[1], t.r1[2]}, {t.r2[0], t.r2[1], t.r2[2]}}};
                out.merge(part->source->bounds.transformed(axes, {t.r0[3], t.r1[3], t.r2[3]}, low, high));
            }
        }
        index = std::max(index, std::min(end, part->output + count(*part)));
    }
    as_they_are(index, end);
    return out;
}

}  // namespace morvek_pc::visuals::posing
