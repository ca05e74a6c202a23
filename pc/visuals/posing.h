// The CPU side of posing character parts on the GPU: each mesh that allows
// it keeps one rest-pose source, and each displayed frame collects the parts
// to pose (their source, transform, bones and output place) within the byte
// and job budgets of the GPU buffers. The records are laid out exactly as
// the posing shader reads them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "pc/render_mesh/bounds.h"
#include "pc/render_mesh/vertex.h"
#include "pc/visuals/appearance/skin.h"
#include "pc/visuals/motion.h"

namespace morvek_pc::visuals::posing {

// One source vertex in the shader's rest layout.
struct Rest {
    struct Pose {
        float px = 0, py = 0, pz = 0;
        float nx = 0, ny = 0, nz = 0;
    };
    Pose pose;
    uint32_t mask = 0;  // bit i: bound rule i (i < 4) moves this vertex
    uint32_t padding = 0;
    std::array<uint32_t, 4> joints{};
    std::array<float, 4> weights{};
};
static_assert(sizeof(Rest) == 64);
static_assert(offsetof(Rest, mask) == 24);
static_assert(offsetof(Rest, joints) == 32);
static_assert(offsetof(Rest, weights) == 48);

// A part's (or one bone's) transform in the shader's layout.
struct Transform {
    struct Rule {
        std::array<float, 4> axis_start{};  // axis xyz, start in w
        std::array<float, 4> delta_end{};   // displacement xyz, end in w
    };
    // Rotation columns with the translation in w.
    std::array<float, 4> r0{}, r1{}, r2{};
    // Normal-matrix columns (inverse transpose of the rotation); w unused.
    std::array<float, 4> n0{}, n1{}, n2{};
    std::array<Rule, 4> rules{};
    // x: bit i when rule i is absolute; y: rule count (0-4); z: index of the
    // part's first bone transform; w: bone count (0 = not skinned).
    std::array<uint32_t, 4> control{};

    // One bone's placement, with no rules.
    static Transform skin(const appearance::skin::Transform& bone);
};
static_assert(sizeof(Transform) == 240);
static_assert(offsetof(Transform, rules) == 96);
static_assert(offsetof(Transform, control) == 224);

// A mesh's rest pose, built once per mesh and shared by every frame entry.
struct Source {
    render_mesh::bounds::Bounds bounds;
    std::vector<Rest> rest;  // one per mesh vertex, in vertex order
    // For skinned meshes: the bounds of every joint with a weighted vertex,
    // in increasing joint order.
    std::vector<std::pair<uint32_t, render_mesh::bounds::Bounds>> joints;

    // Joint numbers of skins are below this (skins reference 0-14).
    static constexpr uint32_t kJoints = 64;

    // The vertices' rest poses, unskinned, with the masks of the first four
    // bound rules.
    static Source create(std::span<const render_mesh::Vertex> vertices, std::span<const motion::BoundRule> rules);
    // The same with the influences of the first min(vertex, influence count)
    // vertices, whose positions shift by the skin's rest offset, and the
    // bounds of every weighted joint. An influence naming a joint past the
    // table counts towards no joint's bounds.
    static Source skinned(std::span<const render_mesh::Vertex> vertices, std::span<const motion::BoundRule> rules,
                          std::span<const appearance::skin::Influence> influences,
                          const std::array<float, 3>& rest_offset);

    size_t vertex_count() const { return rest.size(); }
};

// Identifies a generation of rest sources by its address: replaced when the
// model set changes, so uploaded sources go stale.
struct Token {};

// One drawn part of a frame.
struct Part {
    std::vector<appearance::skin::Transform> bones;  // empty when not skinned
    std::shared_ptr<const Source> source;
    Transform transform;  // control.z and control.w still zero
    size_t output = 0;    // the part's first vertex in the output list
};

struct Frame {
    std::vector<Part> parts;  // in push order, output ranges ascending
    std::shared_ptr<const Token> token;
    uint64_t capacity = 0;  // byte budget of each GPU buffer
    uint64_t rest_bytes = 0;
    uint64_t transform_count = 0;
    uint32_t max_jobs = 0;
    uint32_t job_count = 0;

    // An empty frame with a fresh token.
    static Frame create(uint64_t capacity, uint32_t max_jobs);
    // Drops the parts and zeroes the counters, keeping the allocations;
    // adopts `token` when one is given.
    void clear(std::shared_ptr<const Token> token = nullptr);

    // Records one drawn part whose vertices the caller copied to the output
    // list at `output`: its world matrix, its deformation and its bones
    // when skinned. False, with nothing recorded, when the part does not
    // fit the byte budgets or the job limit, and the caller poses it
    // itself.
    bool push(std::shared_ptr<const Source> source, const morvek_core::math::Matrix& matrix,
              const motion::Deformation* deformation, size_t output,
              std::span<const appearance::skin::Transform> bones = {});

    // The bounds of output vertices [first, end) as they will be after
    // posing: posed parts by their source's (or joints') bounds through
    // their transform, widened by their rules' displacements; the rest as
    // they are.
    render_mesh::bounds::Bounds bounds(std::span<const render_mesh::Vertex> output, size_t first, size_t end) const;
};

}  // namespace morvek_pc::visuals::posing
