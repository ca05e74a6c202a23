// The rain haze volume: its reduced form, bind-group reuse, the pass, and
// on Mesa the haze it computes over open, sheltered and outside air.
#include "pc/renderer/shadows/rain_haze.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/packing.hpp>

#include "pc/gpu/backend.h"
#include "pc/gpu/recording.h"
#include "pc/renderer/renderer.h"
#include "pc/renderer/shadows.h"
#include "tests/support/gpu_device.h"
#include "tests/support/gpu_target.h"
#include "tests/support/process.h"
#include "tests/support/renderer_frames.h"
#include "tests/support/test_paths.h"
#include "tests/support/vertex_builder.h"

namespace {

namespace gpu = morvek_pc::gpu;
namespace recording = morvek_pc::gpu::recording;
namespace shadows = morvek_pc::renderer::shadows;
namespace rain_haze = morvek_pc::renderer::shadows::rain_haze;

// One shelter target seen two ways: the two-layer array view is what the volume's draw takes, and
// the single-layer views let a test fill the near and the stage-wide depth separately.
struct Shelter {
    gpu::TextureView array;
    std::array<gpu::TextureView, 2> layers;
};

Shelter shelter(const gpu::Device& device, uint32_t side) {
    const auto t = shadows::weather_targets(device, side);
    return {t.array, t.layers};
}

// Passes where the reference depth is at most the stored one. A point at depth 0.5 is therefore
// open against a stored 1.0 and sheltered against 0.25, which the roof case further down relies
// on.
gpu::Sampler comparison(const gpu::Device& device) {
    gpu::SamplerDescriptor d;
    d.label = "Shadow comparison filter";
    d.mag_filter = gpu::FilterMode::Linear;
    d.min_filter = gpu::FilterMode::Linear;
    d.compare = gpu::CompareFunction::LessEqual;
    return device.create_sampler(d);
}

// The defaults look straight along +z from the origin with no spread over the screen, since rays 1
// and 2 are zero, so every pixel of a slice sees the same air. The w of `eye` is the density, here
// 1.
struct Inputs {
    std::array<glm::vec4, 4> rays{glm::vec4(0, 0, 1, 0), glm::vec4(0), glm::vec4(0), glm::vec4(0, 0, 0, 1)};
    std::array<glm::mat4, 2> matrices{glm::mat4(1.0f), glm::mat4(1.0f)};
    glm::vec4 eye{0, 0, 0, 1};
};

// Lays the inputs out as 60 floats, 240 bytes: rays from float 0, the two matrices from 16, the
// layer spans from 48, the eye from 56 and the density in 59. The copy takes its length from
// kUniformSize, which must not exceed those 240 bytes.
std::array<uint8_t, rain_haze::kUniformSize> bytes_of(const Inputs& in) {
    std::array<float, 60> u{};
    size_t at = 0;
    for (const auto& c : in.rays)
        for (int i = 0; i < 4; ++i) u[at++] = c[i];
    // Column by column, as the shader reads matrices: element [c][r] of layer m lands at float 16
    // + 16m + 4c + r. The draw_haze test indexes the real uniform by the same rule.
    for (const auto& m : in.matrices)
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r) u[at++] = m[c][r];
    // Each layer writes two spans and skips two floats, which keep their zero. Without the skip
    // the eye would start at float 52 instead of 56.
    for (int i = 0; i < 2; ++i) u[at++] = 1e9f, u[at++] = 1e9f, at += 2;  // spreads too small to matter
    for (int i = 0; i < 4; ++i) u[at++] = in.eye[i];
    std::array<uint8_t, rain_haze::kUniformSize> out;
    std::memcpy(out.data(), u.data(), out.size());
    return out;
}

// Counts over the whole creation log, so the result is a running total for the device. Tests
// compare totals, such as 1 staying 1 after a second draw, and need no reset in between.
size_t bind_groups(const morvek_test::RecordingDevice& r) {
    return size_t(std::count_if(r.log().creations.begin(), r.log().creations.end(), [](const auto& c) {
        return c.kind == "bind group" && c.label == "Rain haze preparation";
    }));
}

TEST(RainHaze, ReadableDevicesKeepAZeroVolumeAndRecordNothing) {
    morvek_test::RecordingDevice r(morvek_test::downlevel_report());
    // The flag for a readable device is what turns computing off. The volume still has a valid
    // 1x1x1 texture, so whoever samples it needs no special case.
    auto v = rain_haze::Volume::create(r.device, true);
    EXPECT_FALSE(v.computes());
    EXPECT_EQ(v.size(), (std::array<uint32_t, 3>{1, 1, 1}));
    const auto& t = v.view().texture();
    EXPECT_EQ(t.size().width, 1u);
    EXPECT_EQ(t.descriptor().usage & gpu::TextureUsage::StorageBinding, 0u);
    const auto s = shelter(r.device, 4);
    auto encoder = r.device.create_command_encoder("");
    // The draw gets complete, valid inputs, so the empty submission below comes from the volume's
    // own decision and not from something left out of the call.
    v.draw(r.device, r.device.queue(), encoder, s.array, comparison(r.device), bytes_of({}));
    r.device.queue().submit(encoder.finish());
    EXPECT_TRUE(r.log().submissions.back().empty());
    EXPECT_EQ(bind_groups(r), 0u);
}

TEST(RainHaze, OnePassAndABindGroupPerShelter) {
    morvek_test::RecordingDevice r;
    auto v = rain_haze::Volume::create(r.device, false);
    ASSERT_TRUE(v.computes());
    EXPECT_EQ(v.size(), (std::array<uint32_t, 3>{128, 72, 64}));
    EXPECT_EQ(v.uniform().size(), 240u);
    EXPECT_EQ(v.view().texture().format(), gpu::TextureFormat::Rgba16Float);
    const auto first = shelter(r.device, 64);
    const auto sampler = comparison(r.device);
    // Each call records into its own encoder and submits it, so the last submission in the log
    // holds the commands of that one draw.
    auto draw = [&](const gpu::TextureView& view) {
        auto encoder = r.device.create_command_encoder("");
        v.draw(r.device, r.device.queue(), encoder, view, sampler, bytes_of({}));
        r.device.queue().submit(encoder.finish());
        return r.log().submissions.back();
    };
    // The dispatch matches the volume's size: 128 / 16 and 72 / 9 both give 8, and 64 / 64 gives
    // 1, so a group stands for 8 by 8 texels of one slice. A change of size or group shape has to
    // keep these in step.
    EXPECT_EQ(draw(first.array), (std::vector<std::string>{"begin compute pass \"\"", "set pipeline \"Rain haze volume\"",
                                                            "set bind group 0 \"Rain haze preparation\"",
                                                            "dispatch 16 9 64", "end compute pass"}));
    EXPECT_EQ(r.log().writes.back().label, "Rain haze rays");
    draw(first.array);
    EXPECT_EQ(bind_groups(r), 1u) << "an unchanged shelter reuses its group";
    // A new view object over the texture already in use. The group must be kept by texture and not
    // by view handle, or a caller that makes a view per frame would get a new group per frame.
    draw(first.layers[0].texture().create_view({"", gpu::TextureViewDimension::D2Array, 0, 1, 0, 2}));
    EXPECT_EQ(bind_groups(r), 1u) << "another view of the same shelter too";
    draw(shelter(r.device, 128).array);
    EXPECT_EQ(bind_groups(r), 2u) << "a new shelter target makes one new group";
}

// The uniform `draw_haze` builds: the last shelter matrices with their
// spans and the density, or zero density without both shelter layers.
TEST(RainHaze, DrawHazeFollowsTheShelterFacesOrClears) {
    morvek_test::RecordedRenderer f;
    auto& s = f.renderer.shadows;
    // The twelve ray numbers all differ, so a misplaced vector shows up: float 4 must be the x of
    // the second ray, which is 4.
    const std::array<glm::vec4, 4> rays{glm::vec4(1, 2, 3, 0), glm::vec4(4, 5, 6, 0), glm::vec4(7, 8, 9, 0),
                                        glm::vec4(10, 11, 12, 1)};
    auto haze = [&] {
        auto encoder = f.renderer.device.create_command_encoder("");
        s.draw_haze(f.renderer.device, f.renderer.queue, encoder, rays, {10, 11, 12, 1}, 0.7f);
        f.renderer.queue.submit(encoder.finish());
        const auto bytes = recording::contents(s.rain().uniform());
        std::array<float, 60> u;
        std::memcpy(u.data(), bytes.data(), 240);
        return u;
    };
    auto u = haze();
    // A density of 0.7 was passed in, yet 0 is written. The matrices fall back to identity at the
    // same time, so the uniform stays well formed while no shelter exists.
    EXPECT_EQ(u[59], 0.0f) << "no shelter drawn: density 0";
    EXPECT_EQ(u[16], 1.0f);
    EXPECT_EQ(u[17], 0.0f) << "identity matrices";
    EXPECT_EQ(u[4], 4.0f);
    EXPECT_EQ(u[56], 10.0f);
    // Rain falling: both shelter faces drawn over a floor.
    shadows::FrameLighting lighting;
    lighting.shelter_size = 256;
    lighting.weather_height_bounds = true;
    lighting.settings.directional.intensity = 0;
    const auto floor = f.renderer.upload_shadow(morvek_test::VertexBuilder()
                                                    .flags(morvek_pc::render_mesh::SCENERY)
                                                    .quad({-3000, 0, -3000}, {3000, 0, -3000}, {3000, 0, 3000},
                                                          {-3000, 0, 3000})
                                                    .build());
    const glm::mat4 camera = glm::perspectiveRH_ZO(1.0f, 1.0f, 10.0f, 20000.0f) *
                             glm::lookAtRH(glm::vec3(0, -500, -2000), glm::vec3(0, 0, 0), glm::vec3(0, -1, 0));
    // Sizes the targets before anything is recorded. The shelter starts at one texel a side, and
    // at that size its faces are not drawn and the haze would stay cleared.
    s.configure(f.renderer.device, lighting, 0, false);
    auto encoder = f.renderer.device.create_command_encoder("");
    const shadows::ShadowCasters casters{{&floor}, nullptr, f.renderer.materials.bind_group()};
    f.mark();
    s.draw(encoder, f.renderer.queue, lighting, camera, {}, casters);
    f.renderer.queue.submit(encoder.finish());
    // Faces 49 and 50 are the near and the stage-wide shelter layer. This has to stop the test on
    // failure, because the loop below dereferences both states.
    ASSERT_TRUE(s.state(49) && s.state(50));
    const auto commands = f.commands();
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "begin render pass \"Weather height bounds\""),
              2 * 7) << "both layers' pyramids (64 texels, 7 levels) follow their faces";
    u = haze();
    EXPECT_FLOAT_EQ(u[59], 0.7f);
    for (uint32_t layer = 0; layer < 2; ++layer) {
        const glm::mat4 m = s.state(49 + layer)->matrix;
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r) EXPECT_EQ(u[16 + layer * 16 + c * 4 + r], m[c][r]);
        // The inverse's first column is the world-space step for one unit of clip x, and a layer
        // spans two units from -1 to 1. A layer 40,000 wide has a column of length 20,000, and
        // twice that gives the span.
        const glm::mat4 inverse = glm::inverse(m);
        EXPECT_FLOAT_EQ(u[48 + layer * 4], 2 * glm::length(glm::vec3(inverse[0])));
        EXPECT_FLOAT_EQ(u[49 + layer * 4], 2 * glm::length(glm::vec3(inverse[1])));
    }
}

// Reads the first two bytes of the pixel, the red half float, which holds the haze amount. The
// copy through memcpy avoids reading a byte buffer through a pointer of another type.
float haze_at(const morvek_test::Pixels& p, uint32_t x, uint32_t y) {
    uint16_t half;
    std::memcpy(&half, p.at(x, y), 2);
    return glm::unpackHalf1x16(half);
}

// The view depth of slice z of 64 as the scene reads it back.
float slice_depth(float z) { return 1000.0f * (std::exp2(z / 63.0f * std::log2(1.0f + 250.0f)) - 1.0f); }

class GlRainHaze : public morvek_test::GlTest {};

// Rays straight ahead (or spread along x), the eye at the origin; the near
// shelter layer maps world x to its own x with depth 0.5 everywhere.
TEST_F(GlRainHaze, HazeCountsOnlyAirOpenToTheRain) {
    morvek_test::fail_on_gpu_errors(device());
    auto v = rain_haze::Volume::create(device(), false);
    const auto s = shelter(device(), 64);
    const auto sampler = comparison(device());
    const glm::mat4 near = glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, 0.5f)) *
                           glm::scale(glm::mat4(1.0f), glm::vec3(1.0f / 500000.0f, 0, 0));
    // `near_depth` is an expression evaluated per texel. The second layer is filled with 1.0 on
    // each run and so is open throughout; any shelter that shows up in the results must come from
    // the near layer.
    auto run = [&](const Inputs& in, const char* near_depth) {
        morvek_test::fill_depth(device(), s.layers[0], near_depth);
        morvek_test::fill_depth(device(), s.layers[1], "1.0");
        auto encoder = device().create_command_encoder("");
        v.draw(device(), device().queue(), encoder, s.array, sampler, bytes_of(in));
        device().queue().submit(encoder.finish());
    };
    auto slice = [&](uint32_t z) { return morvek_test::read_by_drawing(device(), v.view().texture(), z); };
    auto open = [](float distance, float density) {
        return std::min(0.94f, 1.0f - std::exp(-distance * density / 18000.0f));
    };
    // Open sky: the amount follows the slice's distance.
    Inputs in;
    in.matrices = {near, near};
    run(in, "1.0");
    EXPECT_EQ(haze_at(slice(0), 64, 36), 0.0f) << "slice 0 is at the eye";
    // The check inverts amount = 1 - exp(-d / 18000) to get the distance back. Slice 32 lies
    // 15,553 units out: the amount is about 0.579, and -18000 * ln(0.421) leads back to about
    // 15,553. The second check holds slice_depth to the same numbers, as the roof case uses it.
    for (const auto& [z, depth] : {std::pair{1u, 91.7f}, std::pair{2u, 191.7f}, std::pair{32u, 15553.0f}}) {
        const float amount = haze_at(slice(z), 64, 36);
        EXPECT_NEAR(-18000.0f * std::log(1.0f - amount), depth, depth * 0.005f) << z;
        EXPECT_NEAR(slice_depth(float(z)), depth, depth * 0.001f);
    }
    EXPECT_NEAR(haze_at(slice(63), 64, 36), 0.94f, 0.001f) << "capped";
    // Density 0: nothing anywhere.
    in.eye.w = 0;
    run(in, "1.0");
    for (const uint32_t z : {1u, 32u, 63u}) {
        const auto p = slice(z);
        for (uint32_t y = 0; y < 72; y += 7)
            for (uint32_t x = 0; x < 128; x += 9) ASSERT_EQ(haze_at(p, x, y), 0.0f) << x << " " << y << " " << z;
    }
    // However dense, never above 0.94.
    in.eye.w = 1000;
    run(in, "1.0");
    // Slice 1 would already reach 1 - exp(-5.09), about 0.994, without the cap. The extra 0.0005
    // allows for storage: half floats between 0.5 and 1 lie 1/2048 apart.
    for (const uint32_t z : {1u, 2u, 63u}) EXPECT_LE(haze_at(slice(z), 64, 36), 0.94f + 0.0005f);
    // Outside both layers: no exposure, no haze.
    in.eye.w = 1;
    // Shifts clip x by 5, so the straight rays at x = 0 land at 5, well outside the range -1 to 1
    // of both layers.
    const glm::mat4 away = glm::translate(glm::mat4(1.0f), glm::vec3(5, 0, 0.5f));
    in.matrices = {away, away};
    run(in, "1.0");
    EXPECT_EQ(haze_at(slice(63), 64, 36), 0.0f);
    // A roof over x < 2000, the eye under it: rays spread along x. The left
    // half of the screen looks through sheltered air only; at the right
    // edge the first of the six steps is sheltered, the other five open.
    in.matrices[0] = glm::translate(glm::mat4(1.0f), glm::vec3(-2000.0f / 25000.0f, 0, 0.5f)) *
                     glm::scale(glm::mat4(1.0f), glm::vec3(1.0f / 25000.0f, 0, 0));
    in.matrices[1] = in.matrices[0];
    // World x is now the pixel's ndc times the depth, so the left half of the screen goes to
    // negative x and the right half runs out from under the roof.
    in.rays[1] = glm::vec4(1, 0, 0, 0);
    // Clip x is (x - 2000) / 25000, so texel 32 of 64, the middle, is world x = 2000. Below it the
    // stored 0.25 is less than the air's depth of 0.5, which shelters it.
    run(in, "texel.x < 32 ? 0.25 : 1.0");
    const auto mid = slice(32);
    for (uint32_t x : {0u, 20u, 60u}) EXPECT_EQ(haze_at(mid, x, 36), 0.0f) << x;
    // The centre of the last pixel gives ndc 0.992, so its ray ends at x = 15,431 in slice 32. A
    // sixth of that is 2572, which puts the roof's edge at 2000 inside the first step.
    const float ndc = 127.5f / 128.0f * 2 - 1;
    const float distance = slice_depth(32) * std::sqrt(1 + ndc * ndc);
    EXPECT_NEAR(haze_at(mid, 127, 36), 1.0f - std::exp(-distance * (5.0f / 6.0f) / 18000.0f), 0.01f);
    // Guards against a volume that ignores the roof. Over a distance of about 21,910 the open
    // amount is 0.704 and the partly sheltered one 0.637, so a margin of 0.03 tells them apart.
    EXPECT_LT(haze_at(mid, 127, 36), open(distance, 1) - 0.03f);
}

// What nothing falling leaves: a frame with the shelter drawn hazes, the
// next one without a shelter clears the volume.
TEST_F(GlRainHaze, WithoutAShelterTheVolumeIsCleared) {
    auto made = morvek_pc::renderer::Renderer::create(adapter(), {64, 64}, gpu::TextureFormat::Rgba8Unorm, {});
    ASSERT_TRUE(made.ok()) << made.error();
    auto& r = *made;
    morvek_test::fail_on_gpu_errors(r.device);
    auto& s = r.shadows;
    ASSERT_TRUE(s.rain().computes());
    shadows::FrameLighting lighting;
    lighting.shelter_size = 64;
    lighting.settings.directional.intensity = 0;
    const auto floor = r.upload_shadow(morvek_test::VertexBuilder()
                                           .flags(morvek_pc::render_mesh::SCENERY)
                                           .quad({-3000, 0, -3000}, {3000, 0, -3000}, {3000, 0, 3000}, {-3000, 0, 3000})
                                           .build());
    const glm::mat4 camera = glm::perspectiveRH_ZO(1.0f, 1.0f, 10.0f, 200000.0f) *
                             glm::lookAtRH(glm::vec3(0, -500, -2000), glm::vec3(0, -500, 0), glm::vec3(0, -1, 0));
    const auto rays = std::array<glm::vec4, 4>{glm::vec4(0, 0, 1, 0), glm::vec4(0.5f, 0, 0, 0),
                                               glm::vec4(0, 0.5f, 0, 0), glm::vec4(0, -500, -2000, 1)};
    auto frame = [&](uint32_t shelter_size) {
        lighting.shelter_size = shelter_size;
        s.configure(r.device, lighting, 0, false);
        auto encoder = r.device.create_command_encoder("");
        const shadows::ShadowCasters casters{{&floor}, nullptr, r.materials.bind_group()};
        s.draw(encoder, r.queue, lighting, camera, {}, casters);
        // Recorded after the shelter faces and in the same encoder, since the haze is built from
        // the matrices of the last shelter drawn.
        s.draw_haze(r.device, r.queue, encoder, rays, {0, -500, -2000, 1}, 1.0f);
        r.queue.submit(encoder.finish());
        return morvek_test::read_by_drawing(r.device, s.rain().view().texture(), 40);
    };
    // The rainy frame comes first on purpose: it leaves haze in the volume, so the zeros of the
    // dry frame prove a clear. Slice 40 is about 32,400 units away, far enough for a clear
    // reading.
    const auto rain = frame(64);
    EXPECT_GT(haze_at(rain, 64, 36), 0.1f) << "open air above the floor";
    const auto dry = frame(1);
    for (uint32_t y = 0; y < 72; y += 5)
        for (uint32_t x = 0; x < 128; x += 5) ASSERT_EQ(haze_at(dry, x, y), 0.0f) << x << " " << y;
}

TEST(RainHazeProgram, PassesGlslang) {
    const auto folder = morvek_test::output_dir() / "rain_haze_stages";
    std::filesystem::create_directories(folder);
    const auto path = folder / "rain_haze.comp";
    {
        // The inner block closes the stream, which flushes the text before glslangValidator opens
        // the file. The validator picks the stage from the .comp extension.
        std::ofstream out(path);
        const std::vector<gpu::ShaderSource> pieces{{"haze", rain_haze::shader()}};
        for (const auto& part : gpu::stage_texts(pieces, gpu::ShaderStage::Compute, "main")) out << part;
    }
    const auto run = morvek_test::run({"glslangValidator", path.string()});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
}

}  // namespace
