/*
 * Splits mesh vertices into two buffers, poses (position and normal) and all other attributes, so
 * that moving a mesh need not send its attributes again. The update paths first make the buffers
 * large enough, then write the poses, and write attributes only when they differ from a copy kept
 * in memory. Replacing a buffer drops its contents, so a resize has to be followed by writes of
 * whatever will be drawn.
 */
#include "pc/renderer/geometry.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace morvek_pc::renderer::geometry {

using render_mesh::Vertex;

namespace {

// The result points into the vector, which must outlive it and not be resized meanwhile.
template <class T>
std::span<const uint8_t> bytes_of(const std::vector<T>& records) {
    return {reinterpret_cast<const uint8_t*>(records.data()), records.size() * sizeof(T)};
}

}  // namespace

PoseRecord pose_record(const Vertex& v) { return {v.position, v.normal}; }

AttributeRecord attribute_record(const Vertex& v) {
    return {v.color, v.uv, v.page, v.palette, v.flags, v.material, v.opacity};
}

// Each entry is format, byte offset, shader location. The offsets are written by hand and must
// follow the records: a colour of 12 bytes puts uv at 12, and its 8 bytes put the page at 20. The
// order of the two layouts is the slot order in bind.
std::vector<gpu::VertexBufferLayout> vertex_layouts() {
    using gpu::VertexFormat;
    return {
        {sizeof(PoseRecord),
         gpu::VertexStepMode::Vertex,
         {{VertexFormat::Float32x3, 0, 0}, {VertexFormat::Float32x3, 12, 7}}},
        {sizeof(AttributeRecord),
         gpu::VertexStepMode::Vertex,
         {{VertexFormat::Float32x3, 0, 1},
          {VertexFormat::Float32x2, 12, 2},
          {VertexFormat::Uint32, 20, 3},
          {VertexFormat::Uint32, 24, 4},
          {VertexFormat::Uint32, 28, 5},
          {VertexFormat::Uint32, 32, 6},
          {VertexFormat::Float32, 36, 8}}},
    };
}

// `attributes_copy` is not filled here, so the first update with vertices writes the attributes
// once more.
Buffers Buffers::create(const gpu::Device& device, std::span<const Vertex> vertices) {
    std::vector<PoseRecord> poses;
    std::vector<AttributeRecord> attributes;
    poses.reserve(vertices.size());
    attributes.reserve(vertices.size());
    for (const auto& v : vertices) {
        poses.push_back(pose_record(v));
        attributes.push_back(attribute_record(v));
    }
    constexpr uint32_t kUsage = gpu::BufferUsage::Vertex | gpu::BufferUsage::CopyDst;
    Buffers buffers;
    buffers.poses = device.create_buffer({"Mesh poses", poses.size() * sizeof(PoseRecord), kUsage}, bytes_of(poses));
    buffers.attributes = device.create_buffer({"Mesh attributes", attributes.size() * sizeof(AttributeRecord), kUsage},
                                              bytes_of(attributes));
    return buffers;
}

// Positions in `vertices` are also positions in the buffer, which the caller must already have
// made large enough for `end` records.
void Buffers::upload_poses(const gpu::Queue& queue, std::span<const Vertex> vertices, size_t first, size_t end) {
    if (first >= end) return;
    if (end > vertices.size()) {
        std::fprintf(stderr, "morvek: pose upload to %zu past %zu vertices\n", end, vertices.size());
        std::abort();
    }
    std::vector<PoseRecord> records;
    records.reserve(end - first);
    for (size_t i = first; i < end; ++i) records.push_back(pose_record(vertices[i]));
    queue.write_buffer(poses, first * sizeof(PoseRecord), bytes_of(records));
}

void Buffers::update_attributes(const gpu::Device& device, const gpu::Queue& queue, std::span<const Vertex> vertices) {
    // Bit for bit: a NaN that stays a NaN is no change, and -0 versus 0 is.
    bool same = attributes_copy.size() == vertices.size();
    // Stops at the first difference, and any difference sends all the attributes again.
    for (size_t i = 0; same && i < vertices.size(); ++i) {
        const AttributeRecord record = attribute_record(vertices[i]);
        same = std::memcmp(&record, &attributes_copy[i], sizeof(record)) == 0;
    }
    // Skipping relies on the buffer still holding what the copy says, so attributes written by
    // another route would go unnoticed.
    if (same) return;
    attributes_copy.clear();
    attributes_copy.reserve(vertices.size());
    for (const auto& v : vertices) attributes_copy.push_back(attribute_record(v));
    resize_buffer(device, attributes, attributes_copy.size() * sizeof(AttributeRecord), gpu::BufferUsage::Vertex);
    queue.write_buffer(attributes, 0, bytes_of(attributes_copy));
}

void Buffers::update(const gpu::Device& device, const gpu::Queue& queue, std::span<const Vertex> vertices) {
    resize_buffer(device, poses, vertices.size() * sizeof(PoseRecord), gpu::BufferUsage::Vertex);
    upload_poses(queue, vertices, 0, vertices.size());
    update_attributes(device, queue, vertices);
}

// Uploads only the poses that lie outside parts with a source; those parts' poses are not written
// here, and after a resize their old values are gone. With 100 vertices and parts of 30 at 20 and
// 10 at 60, it sends [0, 20), [50, 60) and [70, 100).
void Buffers::update_posed(const gpu::Device& device, const gpu::Queue& queue, std::span<const Vertex> vertices,
                           const visuals::posing::Frame& frame) {
    resize_buffer(device, poses, vertices.size() * sizeof(PoseRecord),
                  gpu::BufferUsage::Vertex | gpu::BufferUsage::Storage);
    size_t next = 0;
    for (const auto& part : frame.parts) {
        const size_t start = std::min(part.output, vertices.size());
        // A part without a source has no length, so its vertices go up with the next gap.
        const size_t end = std::min(start + (part.source ? part.source->vertex_count() : 0), vertices.size());
        upload_poses(queue, vertices, next, start);
        // The maximum keeps overlapping parts from moving the position back. Parts need ascending
        // outputs, as an earlier one listed late has already been uploaded as part of a gap.
        next = std::max(next, end);
    }
    upload_poses(queue, vertices, next, vertices.size());
    update_attributes(device, queue, vertices);
}

void Buffers::bind(gpu::RenderPass& pass) const {
    pass.set_vertex_buffer(0, poses);
    pass.set_vertex_buffer(1, attributes);
}

void resize_buffer(const gpu::Device& device, gpu::Buffer& buffer, uint64_t length, uint32_t usage) {
    // A buffer never shrinks, but one that lacks a usage is replaced: poses from create have no
    // Storage, so the first update_posed makes a new buffer.
    if (buffer && buffer.size() >= length && (buffer.usage() & usage) == usage) return;
    // Rounding up to a power of two spares a new buffer for each small growth: 1000 bytes give
    // 1024, and 0 gives 1.
    const uint64_t size = std::bit_ceil(std::max<uint64_t>(length, 1));
    buffer = device.create_buffer({"Dynamic geometry", size, usage | gpu::BufferUsage::CopyDst});
}

void update_buffer(const gpu::Device& device, const gpu::Queue& queue, gpu::Buffer& buffer,
                   std::span<const uint8_t> data, uint32_t usage) {
    // Empty data leaves the buffer as it was, possibly unset. Shorter data leaves old bytes behind
    // it, so draws must go by their own count.
    if (data.empty()) return;
    resize_buffer(device, buffer, data.size(), usage);
    queue.write_buffer(buffer, 0, data);
}

}  // namespace morvek_pc::renderer::geometry
