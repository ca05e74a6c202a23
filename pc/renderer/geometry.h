// The GPU copies of a mesh's vertices, in two streams: poses (position and
// normal, which animation changes, 24 bytes a vertex) and attributes
// (everything else, 40 bytes, rewritten only when one of them changed), and
// the growth rule of every buffer the renderer rewrites: the next power of
// two, never shrunk.
//
// Pose uploads go through the queue's writes, which the driver stages
// without waiting for the GPU; a driver out of memory reaches the device's
// error handler, which ends the program.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "pc/gpu/gpu.h"
#include "pc/render_mesh/vertex.h"
#include "pc/visuals/posing.h"

namespace morvek_pc::renderer::geometry {

// Vertex buffer 0: `Vertex` bytes 0-11 and 48-59.
struct PoseRecord {
    std::array<float, 3> position{};
    std::array<float, 3> normal{};
};
static_assert(sizeof(PoseRecord) == 24);

// Vertex buffer 1: `Vertex` bytes 12-47 and 60-63.
struct AttributeRecord {
    std::array<float, 3> color{};
    std::array<float, 2> uv{};
    uint32_t page = 0;
    uint32_t palette = 0;
    uint32_t flags = 0;
    uint32_t material = 0;
    float opacity = 0;
};
static_assert(sizeof(AttributeRecord) == 40);

PoseRecord pose_record(const render_mesh::Vertex& vertex);
AttributeRecord attribute_record(const render_mesh::Vertex& vertex);

// The two vertex-buffer layouts of the scene pipelines, in that order.
std::vector<gpu::VertexBufferLayout> vertex_layouts();

struct Buffers {
    // The attribute records last written; empty at first, so the first
    // `update_attributes` always writes.
    std::vector<AttributeRecord> attributes_copy;
    gpu::Buffer poses;       // "Mesh poses", later "Dynamic geometry"
    gpu::Buffer attributes;  // "Mesh attributes", later "Dynamic geometry"

    // Both streams of the vertices, in vertex and copy-destination buffers
    // of exactly their size.
    static Buffers create(const gpu::Device& device, std::span<const render_mesh::Vertex> vertices);

    // The poses of vertices [first, end) at their place; nothing when
    // first >= end. `end` must not exceed the vertex count.
    void upload_poses(const gpu::Queue& queue, std::span<const render_mesh::Vertex> vertices, size_t first, size_t end);
    // Rewrites every attribute record when any differs, bit for bit, from
    // the last written ones (or the count changed).
    void update_attributes(const gpu::Device& device, const gpu::Queue& queue,
                           std::span<const render_mesh::Vertex> vertices);
    // All poses, then the attributes.
    void update(const gpu::Device& device, const gpu::Queue& queue, std::span<const render_mesh::Vertex> vertices);
    // The poses outside the frame's parts (which the posing pass writes, so
    // the pose buffer also takes storage usage), then the attributes.
    void update_posed(const gpu::Device& device, const gpu::Queue& queue, std::span<const render_mesh::Vertex> vertices,
                      const visuals::posing::Frame& frame);
    // Poses as vertex buffer 0, attributes as 1; both must be non-empty.
    void bind(gpu::RenderPass& pass) const;
};

// Keeps `buffer` when it holds `length` bytes and already has `usage`;
// otherwise replaces it, without its contents, by an unmapped "Dynamic
// geometry" buffer of the next power of two (1 for 0 and 1) with `usage`
// and copy-destination.
void resize_buffer(const gpu::Device& device, gpu::Buffer& buffer, uint64_t length, uint32_t usage);

// Nothing for no data; else `resize_buffer` and the data at offset 0.
void update_buffer(const gpu::Device& device, const gpu::Queue& queue, gpu::Buffer& buffer,
                   std::span<const uint8_t> data, uint32_t usage);

}  // namespace morvek_pc::renderer::geometry
