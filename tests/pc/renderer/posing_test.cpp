// The character posing pass: its preparation on the recording device and
// its shader on Mesa against the C++ reference.
#include "pc/renderer/posing.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "pc/renderer/renderer.h"
#include "pc/visuals/motion.h"
#include "pc/visuals/vec3.h"
#include "tests/support/gpu_device.h"
#include "tests/support/math_tables.h"
#include "tests/support/posing_frame.h"

// Named: its batch holds other files' helpers of the same names.
namespace posing_test {

namespace gpu = morvek_pc::gpu;
namespace recording = morvek_pc::gpu::recording;
namespace posing = morvek_pc::renderer::posing;
namespace vp = morvek_pc::visuals::posing;
using morvek_pc::renderer::Mesh;
using morvek_pc::renderer::Renderer;
using morvek_pc::renderer::geometry::PoseRecord;
using posing::Job;
using posing::Posing;
using ::testing::ElementsAre;

// A byte limit, used both as the capacity of a frame and as the device's limit. At 1,048,576 bytes
// it is far above what the frames here need: 305 rest records of 64 bytes take 19,520. Tests of
// the limits pass smaller numbers instead.
constexpr uint64_t kCapacity = 1 << 20;
const morvek_test::Axes kIdentity{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};

// Makes a pose stream of 24 bytes a vertex: three floats of position and three of normal. Storage
// lets the compute pass write it, Vertex lets draws read it, and CopyDst lets the CPU upload poses
// into it.
gpu::Buffer pose_buffer(const gpu::Device& device, size_t vertices) {
    return device.create_buffer(
        {"Mesh poses", 24 * vertices, gpu::BufferUsage::Vertex | gpu::BufferUsage::Storage | gpu::BufferUsage::CopyDst});
}

// Counts the writes logged from index from onwards whose length is exactly size bytes. Length is
// the only thing that identifies a write, so a test must use vertex counts whose sizes cannot be
// confused with one another. The index must not lie past the end of the log.
size_t writes_of(const recording::Log& log, size_t from, uint64_t size) {
    return size_t(std::count_if(log.writes.begin() + std::ptrdiff_t(from), log.writes.end(),
                                [&](const recording::Write& w) { return w.size == size; }));
}

// Traces how parts are cut into jobs. A job holds its first rest record, its first output vertex,
// its vertex count and the index of its part's placement in the transforms.
TEST(Posing, JobsCoverEachPartIn128VertexSteps) {
    morvek_test::RecordingDevice r;
    auto p = Posing::create(r.device);
    const auto small = morvek_test::source(morvek_test::rest_line(5));
    const auto large = morvek_test::source(morvek_test::rest_line(300));
    const auto built = morvek_test::PosingFrameBuilder()
                           .part(small, morvek_test::placement(kIdentity, {}), 0,
                                 {morvek_test::bone(kIdentity, {}), morvek_test::bone(kIdentity, {1, 0, 0})})
                           .part(large, morvek_test::placement(kIdentity, {}), 10)
                           .build(kCapacity);
    const auto poses = pose_buffer(r.device, built.output.size());
    p.prepare(r.device, r.device.queue(), built.frame, poses);
    // The first part takes transforms 0 to 2, its placement and two bones, so the second starts at
    // transform 3. Its 300 vertices split into 128, 128 and 44, and both starts advance by 128:
    // rest 5, 133, 261 and output 10, 138, 266.
    EXPECT_THAT(p.jobs, ElementsAre(Job{0, 0, 5, 0}, Job{5, 10, 128, 3}, Job{133, 138, 128, 3}, Job{261, 266, 44, 3}));
    // Two placements and two bones share one array, with the bones directly after the placement of
    // their part.
    ASSERT_EQ(p.transforms.size(), 4u);
    // The last two numbers are the index of the part's first bone and its bone count: two bones
    // from index 1. The part without bones, checked below, has the index after its own placement,
    // 4, and a count of 0.
    EXPECT_THAT(p.transforms[0].control, ElementsAre(0u, 0u, 1u, 2u));
    // Transform 2 is the second bone, moved by 1 along x, so the fourth number of its first row
    // holds the x translation.
    EXPECT_EQ(p.transforms[2].r0[3], 1.0f);
    EXPECT_THAT(p.transforms[3].control, ElementsAre(0u, 0u, 4u, 0u));
    EXPECT_EQ(p.rest.size(), 305u);
    EXPECT_TRUE(p.pending);

    auto encoder = r.device.create_command_encoder("Frame");
    // The first draw records the dispatch and uses up the pending state. A second draw without
    // another prepare returns false and records nothing, which is why the submission below holds a
    // single compute pass.
    EXPECT_TRUE(p.draw(encoder));
    EXPECT_FALSE(p.draw(encoder));
    r.device.queue().submit(encoder.finish());
    ASSERT_EQ(r.log().submissions.size(), 1u);
    EXPECT_THAT(r.log().submissions[0],
                ElementsAre("begin compute pass \"Character posing\"", "set pipeline \"Character posing\"",
                            "set bind group 0 \"Character pose buffers\"", "dispatch 4 1 1", "end compute pass"));
}

// Covers what is kept between frames. Rest records depend on the source alone and can stay on the
// GPU, while placements may change with the frame and are written again.
TEST(Posing, RestPosesAreUploadedOnceAndTheBindGroupKept) {
    morvek_test::RecordingDevice r;
    auto p = Posing::create(r.device);
    const auto source = morvek_test::source(morvek_test::rest_line(40));
    // Both parts use the same source object, so they share 40 rest records although they write to
    // outputs 0 to 39 and 40 to 79.
    const auto built = morvek_test::PosingFrameBuilder()
                           .part(source, morvek_test::placement(kIdentity, {}), 0)
                           .part(source, morvek_test::placement(kIdentity, {5, 0, 0}), 40)
                           .build(kCapacity);
    const auto poses = pose_buffer(r.device, 80);
    // Taken after the buffers exist, so that only writes made by the prepare calls are counted.
    const size_t before = r.log().writes.size();
    p.prepare(r.device, r.device.queue(), built.frame, poses);
    const auto group = p.bind_group;
    p.prepare(r.device, r.device.queue(), built.frame, poses);
    EXPECT_EQ(p.bind_group, group);
    // The 2560 bytes of rest records go up once, for two parts and two prepares.
    EXPECT_EQ(writes_of(r.log(), before, 64 * 40), 1u);
    // 480 bytes are 240 for the transform of either part. Both prepares write them, hence two
    // writes of this size.
    EXPECT_EQ(writes_of(r.log(), before, 2 * 240), 2u);
    EXPECT_EQ(p.rest_index.size(), 1u);
    // A new pose stream makes a new group over it.
    const auto other = pose_buffer(r.device, 80);
    p.prepare(r.device, r.device.queue(), built.frame, other);
    // The old group still refers to the first stream. Keeping it would send the posed vertices to
    // a buffer that is no longer the one passed in.
    EXPECT_NE(p.bind_group, group);
}

TEST(Posing, AnotherRestSetOrAFullCacheStartsTheCacheAgain) {
    morvek_test::RecordingDevice r;
    auto p = Posing::create(r.device);
    const auto a = morvek_test::source(morvek_test::rest_line(10));
    const auto b = morvek_test::source(morvek_test::rest_line(20));
    const auto poses = pose_buffer(r.device, 20);
    const auto first = morvek_test::PosingFrameBuilder().part(a, {}, 0).build(kCapacity);
    p.prepare(r.device, r.device.queue(), first.frame, poses);
    // The same set keeps a's records and appends b's.
    const auto same = morvek_test::PosingFrameBuilder().token(first.frame.token).part(b, {}, 0).build(kCapacity);
    // The frame carries the first frame's token, so the cached records still count as valid and
    // only b's are added.
    p.prepare(r.device, r.device.queue(), same.frame, poses);
    EXPECT_EQ(p.rest.size(), 30u);
    // Job b starts at rest record 10, behind the 10 records of a, which stay although this frame
    // does not draw them.
    EXPECT_EQ(p.jobs[0][0], 10u);
    // Another set drops them.
    const auto other = morvek_test::PosingFrameBuilder().part(b, {}, 0).build(kCapacity);
    p.prepare(r.device, r.device.queue(), other.frame, poses);
    EXPECT_EQ(p.rest.size(), 20u);
    EXPECT_EQ(p.rest_index.size(), 1u);
    // The token is stored with the cache and compared with that of the next frame, so it has to
    // change together with the records.
    EXPECT_EQ(p.rest_set, other.frame.token);
    // Past the limit, too: 64 × (20 + 10) > 1600.
    const auto full = morvek_test::PosingFrameBuilder().token(other.frame.token).part(a, {}, 0).build(1600);
    // The token matches here, but 30 records need 1920 bytes. On its own a needs 640, so the frame
    // fits once the cache has been emptied.
    p.prepare(r.device, r.device.queue(), full.frame, poses);
    EXPECT_EQ(p.rest.size(), 10u);
    EXPECT_EQ(p.jobs[0][0], 0u);
}

// Checks fits, which takes just the frame, the vertex count and the device limit. It can therefore
// be asked before any GPU object has been made.
TEST(Posing, FramesThatDoNotFitAreRefused) {
    const auto source = morvek_test::source(morvek_test::rest_line(10));
    // With the placement these make three transforms of 240 bytes, 720 in all. That passes the
    // limit of 700 while the 640 bytes of rest records still fit.
    const auto two_bones = std::vector{morvek_test::bone(kIdentity, {}), morvek_test::bone(kIdentity, {})};
    struct Case {
        const char* name;
        morvek_test::BuiltFrame built;
        size_t vertices;
        // This is apart from the limit stored in the frame by build. A frame whose own limit
        // exceeds the device's is refused even when its data are small, and 0 means a device
        // without storage buffers.
        uint64_t device_limit;
        bool fits;
    };
    // The limits are inclusive: 10 rest records of 64 bytes fit into 640 and not into 639. Outputs
    // count from the start of the stream, so a part of 10 vertices at 20 needs 30 × 24 = 720
    // bytes. At 5 it ends at vertex 15, past a mesh of 10.
    const Case cases[] = {
        {"fits", morvek_test::PosingFrameBuilder().part(source, {}, 0).build(640), 10, kCapacity, true},
        {"rest past the limit", morvek_test::PosingFrameBuilder().part(source, {}, 0).build(639), 10, kCapacity,
         false},
        {"transforms past the limit",
         morvek_test::PosingFrameBuilder().part(source, {}, 0, two_bones).build(700), 10, kCapacity, false},
        {"outputs past the limit", morvek_test::PosingFrameBuilder().part(source, {}, 20).build(700), 30, kCapacity,
         false},
        {"outputs past the vertices", morvek_test::PosingFrameBuilder().part(source, {}, 5).build(kCapacity), 10,
         kCapacity, false},
        {"limit past the device's", morvek_test::PosingFrameBuilder().part(source, {}, 0).build(kCapacity), 10,
         kCapacity - 1, false},
        {"no storage at all", morvek_test::PosingFrameBuilder().part(source, {}, 0).build(kCapacity), 10, 0, false},
    };
    for (const auto& c : cases) EXPECT_EQ(Posing::fits(c.built.frame, c.vertices, c.device_limit), c.fits) << c.name;
}

// A renderer on the recording device. The device is declared first because the renderer is made
// from its adapter, and members are destroyed in reverse order, so the renderer goes before it.
struct Recorded {
    morvek_test::RecordingDevice r;
    Renderer renderer;
    explicit Recorded(const gpu::AdapterReport& report = morvek_test::default_report()) : r(report) {
        auto made = Renderer::create(r.recorder.adapter, {64, 64}, gpu::TextureFormat::Rgba8Unorm, {});
        EXPECT_TRUE(made.ok()) << made.error();
        renderer = std::move(*made);
        // Turns GPU errors reported from here on into test failures, so the tests need not check
        // for them after their calls.
        morvek_test::fail_on_gpu_errors(renderer.device);
    }
};

// Moves a built frame into the mesh form the renderer takes: the output vertices become the mesh's
// vertices and the posing frame goes with them in pose. That member is optional, so a later test
// can take the frame away again.
morvek_pc::render_mesh::Indexed indexed(morvek_test::BuiltFrame built) {
    morvek_pc::render_mesh::Indexed mesh;
    mesh.vertices = std::move(built.output);
    for (uint32_t i = 0; i + 3 <= mesh.vertices.size(); ++i) mesh.indices.push_back(i);
    mesh.pose = std::move(built.frame);
    return mesh;
}

// The same fallback has two causes: a frame over its limit on a capable device, and a device that
// offers no storage. In both cases the mesh must end up with finished poses and no posing pass.
TEST(Posing, AFrameThatDoesNotFitIsPosedOnTheCpu) {
    for (const bool downlevel : {false, true}) {
        Recorded t(downlevel ? morvek_test::downlevel_report() : morvek_test::default_report());
        const auto source = morvek_test::source(morvek_test::rest_line(12));
        // 24 × 22 outputs need 528 bytes, past the limit of 500 (but the
        // downlevel device allows no storage at all).
        auto mesh_list = indexed(morvek_test::PosingFrameBuilder()
                                     .part(source, morvek_test::placement(kIdentity, {}), 10)
                                     .build(downlevel ? kCapacity : 1000, 22));
        // Lowered only after build, which was given 1000 for this frame. The downlevel frame keeps
        // the large limit, so that there the device alone is the cause of the refusal.
        if (!downlevel) mesh_list.pose->capacity = 500;
        // An empty mesh is enough, since update_indexed_mesh below brings the vertices. The write
        // count is taken after it.
        Mesh mesh = t.renderer.upload({});
        const size_t before = t.r.log().writes.size();
        testing::internal::CaptureStderr();
        t.renderer.update_indexed_mesh(mesh, mesh_list);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(mesh.posing) << downlevel;
        // Exactly one line on stderr: the fallback is reported, and reported once for this update.
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        // Every pose, the parts' unposed copies included, from the CPU.
        EXPECT_EQ(writes_of(t.r.log(), before, 24 * 22), 1u) << downlevel;
        const auto bytes = recording::contents(mesh.buffers.poses);
        PoseRecord tenth;
        // Vertex 10 is the first one the part writes, 240 bytes into the stream. The bytes are
        // copied out because the recorded contents are a plain byte array.
        std::memcpy(&tenth, bytes.data() + 24 * 10, 24);
        EXPECT_EQ(tenth.position, mesh_list.vertices[10].position);
    }
}

// On the GPU path the CPU must leave the part's range to the shader and upload only what lies
// outside it: vertices 0 to 6 and 17 to 32.
TEST(Posing, AFittingFrameUploadsOnlyTheGaps) {
    Recorded t;
    const auto source = morvek_test::source(morvek_test::rest_line(10));
    // Gaps of 7 and 16 vertices around the part.
    auto mesh_list = indexed(morvek_test::PosingFrameBuilder()
                                 .part(source, morvek_test::placement(kIdentity, {}), 7)
                                 .build(kCapacity, 33));
    Mesh mesh = t.renderer.upload({});
    const size_t before = t.r.log().writes.size();
    t.renderer.update_indexed_mesh(mesh, mesh_list);
    // Stops the test here if posing is absent, because the next line reads through the optional.
    ASSERT_TRUE(mesh.posing);
    EXPECT_TRUE(mesh.posing->pending);
    EXPECT_EQ(writes_of(t.r.log(), before, 24 * 7), 1u);
    EXPECT_EQ(writes_of(t.r.log(), before, 24 * 16), 1u);
    // A write of the whole stream, 792 bytes, would mean that the part had been posed on the CPU
    // as well.
    EXPECT_EQ(writes_of(t.r.log(), before, 24 * 33), 0u);
    // The stream of a posed mesh needs storage usage before the compute pass can bind it as its
    // output.
    EXPECT_TRUE(mesh.buffers.poses.usage() & gpu::BufferUsage::Storage);
    // Updated without a frame, the mesh loses its posing.
    mesh_list.pose.reset();
    // Without this reset a later draw could run the old jobs over the newly uploaded vertices.
    t.renderer.update_indexed_mesh(mesh, mesh_list);
    EXPECT_FALSE(mesh.posing);
}

// ---------------------------------------------------------------------------
// On Mesa

class GlPosing : public morvek_test::GlTest {};

// Runs one frame through the shader and returns the whole stream. The buffer starts with the
// builder's output vertices, so a vertex outside the parts must come back unchanged, and a wrong
// write there becomes visible.
std::vector<PoseRecord> run_on_gpu(const gpu::Device& device, const morvek_test::BuiltFrame& built) {
    auto p = Posing::create(device);
    std::vector<PoseRecord> initial;
    for (const auto& v : built.output) initial.push_back({v.position, v.normal});
    const auto poses = device.create_buffer(
        {"Mesh poses", 24 * initial.size(),
         gpu::BufferUsage::Vertex | gpu::BufferUsage::Storage | gpu::BufferUsage::CopyDst |
             gpu::BufferUsage::CopySrc},
        {reinterpret_cast<const uint8_t*>(initial.data()), 24 * initial.size()});
    p.prepare(device, device.queue(), built.frame, poses);
    auto readback =
        device.create_buffer({"Readback", poses.size(), gpu::BufferUsage::MapRead | gpu::BufferUsage::CopyDst});
    auto encoder = device.create_command_encoder("Posing");
    EXPECT_TRUE(p.draw(encoder));
    // Recorded after the dispatch in the same encoder, so the copy sees the posed vertices.
    encoder.copy_buffer_to_buffer(poses, 0, readback, 0, poses.size());
    device.queue().submit(encoder.finish());
    // The mapping is requested after the submission and finishes only when the device is polled.
    // The bytes may be read after the waiting poll, not before.
    readback.map_read();
    device.poll(gpu::PollMode::Wait);
    std::vector<PoseRecord> out(initial.size());
    std::memcpy(out.data(), readback.mapped().data(), 24 * out.size());
    return out;
}

::testing::AssertionResult agree(const std::vector<PoseRecord>& gpu, const std::vector<PoseRecord>& cpu) {
    if (gpu.size() != cpu.size()) return ::testing::AssertionFailure() << "sizes differ";
    for (size_t i = 0; i < gpu.size(); ++i)
        for (size_t c = 0; c < 6; ++c) {
            const float a = c < 3 ? gpu[i].position[c] : gpu[i].normal[c - 3];
            const float b = c < 3 ? cpu[i].position[c] : cpu[i].normal[c - 3];
            // The tolerance is 1e-4 up to a magnitude of 1 and relative above it: a reference of
            // 1000 allows 0.1. The comparison is negated so that a NaN, for which it is false,
            // counts as a difference.
            if (!(std::fabs(a - b) <= 1e-4f * std::max(1.0f, std::fabs(b))))
                return ::testing::AssertionFailure() << "vertex " << i << " component " << c << ": GPU " << a
                                                     << ", reference " << b;
        }
    return ::testing::AssertionSuccess();
}

// Makes one rest vertex. The default mask of 15 sets the lowest four bits, which lets rules 0 to 3
// act on the vertex.
vp::Rest rest(std::array<float, 3> p, std::array<float, 3> n, uint32_t mask = 15) {
    vp::Rest r;
    r.pose = {p[0], p[1], p[2], n[0], n[1], n[2]};
    r.mask = mask;
    return r;
}

TEST_F(GlPosing, ShaderAgreesWithTheReference) {
    const float c = std::cos(0.5f), s = std::sin(0.5f);
    const morvek_test::Axes turned{{{c, 0, -s}, {0, 1, 0}, {s, 0, c}}};
    // Scales and shears, so the normals no longer turn like the positions. A shader that used the
    // same matrix for both would pass with the rotation and fail here.
    const morvek_test::Axes stretched{{{2, 0, 0}, {0, 0.5f, 0}, {0, 0.25f, 1}}};

    // Rigid: a turned and a sheared item.
    const auto rigid = morvek_test::source(morvek_test::rest_line(7));
    // Skinned, with mixed weights and all four zero.
    std::vector<vp::Rest> skin_rest;
    for (int i = 0; i < 5; ++i) skin_rest.push_back(rest({float(i), 1, 2}, {0, 0, 1}));
    skin_rest[0].joints = {0, 1, 0, 0};
    skin_rest[0].weights = {0.25f, 0.75f, 0, 0};
    // Joint 1 appears twice, and its weights 0.5 and 0.2 must add up to 0.7.
    skin_rest[1].joints = {1, 0, 2, 1};
    skin_rest[1].weights = {0.5f, 0.1f, 0.2f, 0.2f};
    skin_rest[2].joints = {2, 2, 2, 2};
    skin_rest[2].weights = {0, 0, 0, 0};
    skin_rest[3].joints = {2, 0, 0, 0};
    skin_rest[3].weights = {1, 0, 0, 0};
    // The part below has three bones, so joint 7 is outside them. With a weight of 0 it must not
    // affect the result.
    skin_rest[4].joints = {7, 1, 0, 0};  // joint 7 carries no weight
    skin_rest[4].weights = {0, 1, 0, 0};
    const auto skinned = morvek_test::source(skin_rest);
    // Rules: an absolute rule seen from both sides of its axis plane, a
    // mask bit clear, a zero displacement. At the origin the projection on
    // the axis (-1, -0, -0) is -0 (counted as negative), on (-1, 0, 0) +0.
    std::vector<vp::Rest> rule_rest;
    // The pairs -20 and 20, -5 and 5 mirror each other across the plane x = 0. The vertex at 12 is
    // the one whose mask is cut down below.
    for (const float x : {-20.0f, -5.0f, 5.0f, 20.0f, 12.0f}) rule_rest.push_back(rest({x, 3, 1}, {0.6f, -0.8f, 0}));
    rule_rest.push_back(rest({0, 0, 0}, {0.6f, -0.8f, 0}));
    // Only bit 1 stays set, so rules 0 and 2 skip this vertex. Rule 1, which still applies, has a
    // displacement of zero.
    rule_rest[4].mask = 0b10;
    const auto ruled = morvek_test::source(rule_rest);
    const float negative_zero = -0.0f;
    // Adds the six ruled vertices with three rules. Only the axis of the absolute rule 0 and the
    // placement vary between calls, so differences between two such parts come from these alone.
    auto ruled_part = [&](morvek_test::PosingFrameBuilder& frame, const morvek_test::Axes& axes, size_t output,
                          std::array<float, 3> axis) -> morvek_test::PosingFrameBuilder& {
        return frame.part(ruled, morvek_test::placement(axes, {0, 0, 0}), output)
            .rule(0, {{axis[0], axis[1], axis[2], -2}, {0, -3, 1, 14}}, true)
            .rule(1, {{0, 1, 0, 0}, {0, 0, 0, 9}}, false)
            .rule(2, {{1, 0, 0, -10}, {2, 0, 0, 10}}, false);
    };

    morvek_test::PosingFrameBuilder frame;
    // The outputs are laid out by hand and must not overlap: rigid at 0 and 7, skinned at 14,
    // ruled at 19, 25 and 31. The last part ends at 36, which leaves 37 to 39 of the 40 vertices
    // outside the parts.
    frame.part(rigid, morvek_test::placement(turned, {100, -50, 3}), 0)
        .part(rigid, morvek_test::placement(stretched, {0, 0, 0}), 7)
        .part(skinned, {}, 14,
              {morvek_test::bone(turned, {1, 2, 3}), morvek_test::bone(stretched, {-4, 0, 0}),
               morvek_test::bone(kIdentity, {0, 10, 0})});
    ruled_part(frame, kIdentity, 19, {-1, negative_zero, negative_zero});
    ruled_part(frame, kIdentity, 25, {-1, 0, 0});
    ruled_part(frame, turned, 31, {1, 0, 0});
    const auto built = frame.build(kCapacity, 40);
    const auto on_gpu = run_on_gpu(device(), built);
    const auto reference = morvek_test::reference_frame(built);
    EXPECT_TRUE(agree(on_gpu, reference));

    // The four zero weights: position 0 and a zero normal.
    EXPECT_EQ(on_gpu[16].position, (std::array<float, 3>{0, 0, 0}));
    // Output 16 is the third skinned vertex. Its normal must stay zero; dividing by its length
    // would give NaN.
    EXPECT_EQ(on_gpu[16].normal, (std::array<float, 3>{0, 0, 0}));
    // The absolute rule mirrors its displacement across the plane; the
    // bend of the normal follows the side.
    EXPECT_NEAR(on_gpu[19].position[1], on_gpu[22].position[1], 1e-5f);
    // Outputs 20 and 21 are the rest vertices at x = -5 and x = 5.
    EXPECT_NEAR(on_gpu[20].position[1], on_gpu[21].position[1], 1e-5f);
    EXPECT_NE(on_gpu[20].normal[0], on_gpu[21].normal[0]);
    // -0 bends the other way from +0.
    EXPECT_EQ(on_gpu[24].position, on_gpu[30].position);
    // Outputs 24 and 30 are the same vertex at the origin, placed alike. Only the sign of the
    // zeros in the axis differs, so the shader has to look at the sign bit and not compare with
    // zero.
    EXPECT_NE(on_gpu[24].normal[0], on_gpu[30].normal[0]);
    // The clear mask bit leaves the vertex to the zero-displacement rule:
    // unmoved.
    EXPECT_EQ(on_gpu[23].position, (std::array<float, 3>{12, 3, 1}));
    // Vertices outside every part keep their uploaded poses.
    EXPECT_EQ(on_gpu[39].position, built.output[39].position);
}

// The part covers outputs 2 to 301 in jobs of 128, 128 and 44. Vertex 302 lies just behind the
// last job and shows whether a workgroup writes past its count.
TEST_F(GlPosing, ThreeHundredVerticesTakeThreeWorkgroups) {
    std::vector<vp::Rest> line = morvek_test::rest_line(300);
    const auto built = morvek_test::PosingFrameBuilder()
                           .part(morvek_test::source(line), morvek_test::placement(kIdentity, {0, 0, 1000}), 2)
                           .build(kCapacity, 303);
    const auto on_gpu = run_on_gpu(device(), built);
    EXPECT_TRUE(agree(on_gpu, morvek_test::reference_frame(built)));
    // Output 301 is rest vertex 299, at z = -299, so the placement gives 701. These whole numbers
    // are exact in floats, hence no tolerance.
    EXPECT_EQ(on_gpu[301].position[2], 299.0f * -1 + 1000);
    EXPECT_EQ(on_gpu[302].position, built.output[302].position);
}

namespace motion = morvek_pc::visuals::motion;
namespace rm = morvek_pc::render_mesh;
using morvek_core::math::Matrix;

// Leaving materials out makes the rule apply whatever the material; a list limits it to the
// materials named.
motion::BoundRule hair_rule(std::array<float, 3> axis, float start, float end, bool absolute,
                            std::optional<std::vector<uint32_t>> materials = std::nullopt) {
    return {motion::Rule{.kind = motion::Kind::Hair, .axis = axis, .start = start, .end = end, .limit = 5,
                         .absolute = absolute, .materials = {}},
            std::move(materials)};
}

rm::Vertex vertex(std::array<float, 3> p, std::array<float, 3> n, uint32_t material) {
    rm::Vertex v;
    v.position = p;
    v.normal = n;
    v.material = material;
    return v;
}

// The CPU road of a rigid part: the matrix's placement, then the
// deformation.
PoseRecord on_cpu(rm::Vertex v, const Matrix& m, const motion::Deformation& deformation) {
    morvek_pc::visuals::vec3::Rows r;
    // The rotation is in fixed point with 4096 for 1.0, while the translation is taken as it is.
    for (size_t i = 0; i < 3; ++i)
        for (size_t j = 0; j < 3; ++j) r[i][j] = float(m.rotation[i][j]) / 4096.0f;
    // Cofactors divided by the determinant give the inverse transpose, which keeps normals
    // perpendicular under scale and shear. The matrix must not be singular.
    const auto cofactors = morvek_pc::visuals::vec3::cofactors(r);
    const float det = morvek_pc::visuals::vec3::determinant(r, cofactors);
    const std::array<float, 3> t{float(m.translation.x), float(m.translation.y), float(m.translation.z)};
    // Copies, because the loop overwrites v one component at a time while the later components
    // still need the old values.
    const auto p = v.position;
    const auto n = v.normal;
    for (size_t i = 0; i < 3; ++i) {
        v.position[i] = r[i][0] * p[0] + r[i][1] * p[1] + r[i][2] * p[2] + t[i];
        v.normal[i] = (cofactors[i][0] * n[0] + cofactors[i][1] * n[1] + cofactors[i][2] * n[2]) / det;
    }
    // Comes after the placement, so the deformation works on placed coordinates, as the shader
    // does.
    deformation.vertex(v);
    return {v.position, v.normal};
}

TEST_F(GlPosing, DeformedPartsRecordedThroughPushAgreeWithTheCpuPath) {
    const auto& math = morvek_test::synthetic_math();
    Matrix turned;
    turned.rotation = math.rotate_yxz({300, 700, -150});
    turned.translation = {250, -40, 1200};
    const Matrix still = Matrix::identity();

    // Vertices on both sides of the plane x = 0, two on it whose
    // projections on (-1, -0, -0) are -0 and +0, and one of material 2.
    std::vector<rm::Vertex> vertices;
    for (const float x : {-30.0f, -12.0f, 12.0f, 30.0f}) vertices.push_back(vertex({x, 8, -3}, {0.6f, 0, 0.8f}, 1));
    vertices.push_back(vertex({0, 8, 3}, {0.6f, 0, 0.8f}, 1));
    // The projection of (0, 8, 3) adds -0, -0 and -0 and stays -0. With y = -8 the middle product
    // is +0, which makes the sum +0.
    vertices.push_back(vertex({0, -8, 3}, {0.6f, 0, 0.8f}, 1));
    vertices.push_back(vertex({15, 8, -3}, {0, 1, 0}, 2));
    const float negative_zero = -0.0f;
    const std::vector<motion::BoundRule> rules{
        hair_rule({-1, negative_zero, negative_zero}, -5, 25, true),   // mirrored, offset below
        hair_rule({0, 1, 0}, 0, 20, false),                           // offset zero
        hair_rule({1, 0, 0}, 0, 30, false, std::vector<uint32_t>{2}),  // material 2 alone
    };
    // One displacement for each rule, in the same order; the fourth is unused here.
    const motion::Offsets offsets{{{0, -4, 2}, {0, 0, 0}, {3, 0, -1}, {}}};
    const auto source = std::make_shared<const vp::Source>(vp::Source::create(vertices, rules));

    // A skinned copy: two bones, the vertices split between them.
    std::vector<morvek_pc::visuals::appearance::skin::Influence> influences;
    // Odd vertices name joint 1 twice, 0.75 + 0.25, and follow bone 1 alone. Even ones mix bone 0
    // and bone 1.
    for (size_t i = 0; i < vertices.size(); ++i)
        influences.push_back({{uint8_t(i % 2), 1, 0, 0}, {0.75f, 0.25f, 0, 0}});
    const auto skinned =
        std::make_shared<const vp::Source>(vp::Source::skinned(vertices, rules, influences, {0, -2, 0}));
    const float c = std::cos(0.3f), s = std::sin(0.3f);
    const std::vector<morvek_pc::visuals::appearance::skin::Transform> bones{
        morvek_test::bone({{{c, s, 0}, {-s, c, 0}, {0, 0, 1}}}, {5, 0, 0}), morvek_test::bone(kIdentity, {0, 3, 0})};

    // A deformation belongs to the matrix it was made with, so the still and the turned parts need
    // their own.
    const auto still_deformation = motion::Deformation::create(rules, offsets, still);
    const auto turned_deformation = motion::Deformation::create(rules, offsets, turned);
    ASSERT_TRUE(still_deformation && turned_deformation);
    const size_t n = vertices.size();
    morvek_test::PosingFrameBuilder frame;
    // With n = 7 the parts start at 0, 7, 14 and 21. The fourth has the matrix of the second but
    // no deformation, which isolates what the rules change. Vertex 28 is outside them all.
    frame.push(source, still, still_deformation, 0)
        .push(source, turned, turned_deformation, n)
        .push(skinned, still, still_deformation, 2 * n, bones)
        .push(source, turned, std::nullopt, 3 * n);
    const auto built = frame.build(kCapacity, 4 * n + 1);
    ASSERT_EQ(built.frame.parts.size(), 4u);
    const auto on_gpu = run_on_gpu(device(), built);
    EXPECT_TRUE(agree(on_gpu, morvek_test::reference_frame(built)));

    // The rigid parts also as the product poses them on the CPU.
    std::vector<PoseRecord> cpu;
    // Same order as the first two parts, so the 14 records can be compared index by index with the
    // start of the GPU result.
    for (const auto& v : vertices) cpu.push_back(on_cpu(v, still, *still_deformation));
    for (const auto& v : vertices) cpu.push_back(on_cpu(v, turned, *turned_deformation));
    const std::vector<PoseRecord> gpu_rigid(on_gpu.begin(), on_gpu.begin() + std::ptrdiff_t(2 * n));
    EXPECT_TRUE(agree(gpu_rigid, cpu));

    // Mirrored: the same displacement at -12 and 12, the normal bent to
    // each side; -0 and +0 bend apart; material 2 moves by its own rule.
    EXPECT_NEAR(on_gpu[1].position[1], on_gpu[2].position[1], 1e-5f);
    EXPECT_NE(on_gpu[1].normal[0], on_gpu[2].normal[0]);
    EXPECT_NE(on_gpu[4].normal[0], on_gpu[5].normal[0]);
    // The mirrored rule's displacement has no x component, and the rule that moves along x is
    // limited to material 2.
    EXPECT_EQ(on_gpu[2].position[0], 12.0f);
    // The third rule runs from 0 to 30 along x. At 15 the vertex gets half of the displacement 3,
    // so 15 + 1.5 = 16.5.
    EXPECT_NEAR(on_gpu[6].position[0], 16.5f, 1e-4f);
    // The undeformed turned copy differs from the deformed one.
    EXPECT_NE(on_gpu[n + 1].position, on_gpu[3 * n + 1].position);
    EXPECT_EQ(on_gpu[4 * n].position, built.output[4 * n].position);
}

}  // namespace posing_test
