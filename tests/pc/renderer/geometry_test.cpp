/*
 * Checks how mesh vertices are split into a pose buffer and an attribute buffer, and when those
 * buffers are grown, replaced or rewritten. Each test has its own recording device, which logs
 * queue writes and lets buffer contents be read back, so both the bytes and the number of uploads
 * can be compared. Filling the buffers at creation adds nothing to that log; later updates do. The
 * log is never cleared within a test, so write counts are cumulative and the order of calls
 * matters.
 */
#include "pc/renderer/geometry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/gpu_device.h"
#include "tests/support/vertex_builder.h"

namespace {

namespace gpu = morvek_pc::gpu;
namespace geometry = morvek_pc::renderer::geometry;
namespace posing = morvek_pc::visuals::posing;
namespace recording = morvek_pc::gpu::recording;
using morvek_pc::render_mesh::Vertex;
using ::testing::ElementsAre;

// Yields three vertices a triangle in order, so mesh(3) has 9 and vertex 4 is the second corner of
// the second triangle. Only x tells one triangle from the next.
std::vector<Vertex> mesh(size_t triangles) {
    morvek_test::VertexBuilder builder;
    builder.flags(morvek_pc::render_mesh::TEXTURED).color({1, 0.5f, 0.25f}).uv({0, 0}, {16, 0}, {0, 16});
    builder.page(0x1234, 0x7FC0).material(2).normal({0, -1, 0}).opacity(0.5f);
    for (size_t i = 0; i < triangles; ++i) builder.triangle({float(i), 1, 2}, {float(i), 3, 4}, {float(i), 5, 6});
    return builder.build();
}

TEST(GeometryBuffers, RecordsAreTheVertexByteRanges) {
    morvek_test::RecordingDevice r;
    const auto vertices = mesh(2);
    const auto buffers = geometry::Buffers::create(r.device, vertices);
    // The copy starts empty, which is why the first attribute update after creation uploads even
    // when no vertex has changed.
    EXPECT_TRUE(buffers.attributes_copy.empty());
    EXPECT_EQ(buffers.poses.label(), "Mesh poses");
    EXPECT_EQ(buffers.attributes.label(), "Mesh attributes");
    EXPECT_EQ(buffers.poses.usage(), gpu::BufferUsage::Vertex | gpu::BufferUsage::CopyDst);
    const auto poses = recording::contents(buffers.poses);
    const auto attributes = recording::contents(buffers.attributes);
    // A vertex is 64 bytes, and the two records share it without overlap: 24 bytes for the pose
    // and 40 for the attributes.
    ASSERT_EQ(poses.size(), 24 * vertices.size());
    ASSERT_EQ(attributes.size(), 40 * vertices.size());
    for (size_t i = 0; i < vertices.size(); ++i) {
        const auto* v = reinterpret_cast<const uint8_t*>(&vertices[i]);
        // The pose record joins vertex bytes 0 to 11 and 48 to 59; the attribute record takes the
        // rest, 12 to 47 and 60 to 63. Moving a vertex field across these bounds changes which
        // buffer carries it.
        EXPECT_EQ(std::memcmp(poses.data() + 24 * i, v, 12), 0);
        EXPECT_EQ(std::memcmp(poses.data() + 24 * i + 12, v + 48, 12), 0);
        EXPECT_EQ(std::memcmp(attributes.data() + 40 * i, v + 12, 36), 0);
        EXPECT_EQ(std::memcmp(attributes.data() + 40 * i + 36, v + 60, 4), 0);
    }
}

TEST(GeometryBuffers, ResizeGrowsToPowersOfTwo) {
    morvek_test::RecordingDevice r;
    const auto& device = r.device;
    struct Case {
        const char* name;
        uint64_t size;
        uint32_t usage;
        uint64_t length;
        uint32_t wanted;
        bool replaced;
        uint64_t new_size;
    };
    constexpr uint32_t kVertex = gpu::BufferUsage::Vertex;
    constexpr uint32_t kStorage = gpu::BufferUsage::Storage;
    // A buffer is kept when it is large enough and has the wanted usage; otherwise the new size is
    // the length rounded up to a power of two, so 1025 gives 2048. Missing usage alone forces a
    // replacement, even at an unchanged 1024 bytes. Length 0 keeps an existing buffer but turns a
    // null one into a buffer of 1 byte.
    for (const auto& c :
         {Case{"1000 on 512", 512, kVertex, 1000, kVertex, true, 1024},
          Case{"1024 on 1024", 1024, kVertex, 1024, kVertex, false, 1024},
          Case{"storage wanted", 1024, kVertex, 1000, kVertex | kStorage, true, 1024},
          Case{"length 0", 0, kVertex, 0, kVertex, false, 0}, Case{"length 1 on nothing", 0, 0, 1, kVertex, true, 1},
          Case{"length 0 on nothing", 0, 0, 0, kVertex, true, 1},
          Case{"1025", 1024, kVertex, 1025, kVertex, true, 2048}}) {
        gpu::Buffer buffer;
        // Usage 0 marks the cases that start from a null buffer.
        if (c.usage) buffer = device.create_buffer({"Old", c.size, c.usage});
        const gpu::Buffer before = buffer;
        geometry::resize_buffer(device, buffer, c.length, c.wanted);
        EXPECT_EQ(buffer != before, c.replaced) << c.name;
        EXPECT_EQ(buffer.size(), c.new_size) << c.name;
        if (c.replaced) {
            EXPECT_EQ(buffer.label(), "Dynamic geometry") << c.name;
            // The copy destination usage is added to what the caller asked for, since queue writes
            // into the buffer require it.
            EXPECT_EQ(buffer.usage(), c.wanted | gpu::BufferUsage::CopyDst) << c.name;
        }
    }
}

TEST(GeometryBuffers, AttributesAreRewrittenOnlyWhenOneChanged) {
    morvek_test::RecordingDevice r;
    auto vertices = mesh(3);
    auto buffers = geometry::Buffers::create(r.device, vertices);
    const auto queue = r.device.queue();
    buffers.update_attributes(r.device, queue, vertices);
    buffers.update_attributes(r.device, queue, vertices);
    // Two updates leave one write: the first fills the empty copy, the second finds the vertices
    // equal to it.
    EXPECT_THAT(r.log().writes, ElementsAre(recording::Write{"buffer", "Mesh attributes", 0, 40 * 9}));
    vertices[4].opacity = 0.25f;
    buffers.update_attributes(r.device, queue, vertices);
    ASSERT_EQ(r.log().writes.size(), 2u);
    // One changed vertex uploads all nine records again, from offset 0.
    EXPECT_EQ(r.log().writes[1], (recording::Write{"buffer", "Mesh attributes", 0, 40 * 9}));
    const auto bytes = recording::contents(buffers.attributes);
    float opacity = 0;
    // Opacity is vertex byte 60, which lands at byte 36 of its record; for vertex 4 that is 4 * 40
    // + 36 = 196.
    std::memcpy(&opacity, bytes.data() + 40 * 4 + 36, 4);
    EXPECT_EQ(opacity, 0.25f);
    // A position is no attribute.
    vertices[4].position[0] = 99;
    buffers.update_attributes(r.device, queue, vertices);
    EXPECT_EQ(r.log().writes.size(), 2u);
}

TEST(GeometryBuffers, PoseUploadsCoverOnlyTheirRange) {
    morvek_test::RecordingDevice r;
    const auto vertices = mesh(10);
    auto buffers = geometry::Buffers::create(r.device, vertices);
    const auto queue = r.device.queue();
    buffers.upload_poses(queue, vertices, 7, 7);
    buffers.upload_poses(queue, vertices, 9, 3);
    // An empty range (7 to 7) and a reversed one (9 to 3) both upload nothing.
    EXPECT_TRUE(r.log().writes.empty());

    // One posed part covering vertices 10 to 19 of 30.
    auto source = std::make_shared<posing::Source>();
    source->rest.resize(10);
    auto frame = posing::Frame::create(1 << 20, 64);
    frame.parts.push_back({{}, source, {}, 10});
    // An empty copy makes the attributes count as changed, which accounts for the third write
    // below.
    buffers.attributes_copy.clear();
    buffers.update_posed(r.device, queue, vertices, frame);
    ASSERT_GE(r.log().writes.size(), 2u);
    // Vertices outside the posed part are uploaded around it: 0 to 9 at offset 0 and 20 to 29 at
    // offset 480, 240 bytes each. The label shows that the pose buffer was replaced, as the
    // created one had no storage usage.
    EXPECT_EQ(r.log().writes[0], (recording::Write{"buffer", "Dynamic geometry", 0, 24 * 10}));
    EXPECT_EQ(r.log().writes[1], (recording::Write{"buffer", "Dynamic geometry", 24 * 20, 24 * 10}));
    EXPECT_EQ(r.log().writes.size(), 3u) << "then the attributes";
    EXPECT_EQ(buffers.poses.usage() & gpu::BufferUsage::Storage, gpu::BufferUsage::Storage);
}

TEST(GeometryBuffers, UpdateBufferWritesAfterGrowing) {
    morvek_test::RecordingDevice r;
    gpu::Buffer buffer;
    geometry::update_buffer(r.device, r.device.queue(), buffer, {}, gpu::BufferUsage::Vertex);
    // Empty data leaves a null buffer null, whereas resizing a null buffer to length 0 creates
    // one.
    EXPECT_FALSE(buffer);
    const std::vector<uint8_t> data(12, 5);
    geometry::update_buffer(r.device, r.device.queue(), buffer, data, gpu::BufferUsage::Vertex);
    ASSERT_TRUE(buffer);
    EXPECT_EQ(buffer.size(), 16u);
    // Only the 12 data bytes are written; the 4 gained by rounding up to 16 stay zero in the new
    // buffer.
    EXPECT_THAT(recording::contents(buffer), ElementsAre(5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 0, 0, 0, 0));
}

}  // namespace
