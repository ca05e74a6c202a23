// The renderer's capabilities, construction and attachments.
#include "pc/renderer/renderer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "assets/format.h"
#include "pc/gpu/bindings.h"
#include "pc/renderer/geometry.h"
#include "tests/support/gpu_device.h"
#include "tests/support/gpu_target.h"
#include "tests/support/texture_files.h"
#include "tests/support/vertex_builder.h"

namespace {

namespace gpu = morvek_pc::gpu;
namespace recording = morvek_pc::gpu::recording;
namespace renderer = morvek_pc::renderer;
using gpu::Feature;
using gpu::TextureFormat;
using renderer::Renderer;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The value a report with full timestamp support should pass through unchanged. The capability
// rows that hold back one or two of these bits spell out their masks by hand instead.
constexpr uint32_t kAllTimestamps =
    Feature::TimestampQuery | Feature::TimestampQueryInsideEncoders | Feature::TimestampQueryInsidePasses;

// One row of the table: a report to feed in and the four results expected from it. Rows are filled
// by position, so a new field has to go into each row at the same place.
struct CapabilityCase {
    const char* name;
    gpu::AdapterReport report;
    uint32_t features;
    std::vector<uint32_t> sample_counts;
    bool gl;
    bool coverage;
};

// Replaces the whole mask rather than adding to it, so a caller that still wants the
// adapter-specific format feature has to pass that bit too.
gpu::AdapterReport with_features(uint32_t features) {
    auto report = morvek_test::default_report();
    report.features = features;
    return report;
}

// Leaves the sample counts as they were and clears the resolve flag of each format. A result of
// {1} then shows that offering 4 samples is not enough when the result cannot be resolved.
gpu::AdapterReport without_resolve() {
    auto report = morvek_test::default_report();
    for (auto& flags : report.formats) flags.resolvable = false;
    return report;
}

// Gives a downlevel report formats that could do 4 samples and resolve them. With the format flags
// ruled out as the reason, an expected count of {1} can come only from the reduced class itself.
gpu::AdapterReport gl_with_samples() {
    auto report = morvek_test::downlevel_report();
    for (auto& flags : report.formats) {
        flags.sample_counts = {1, 4};
        flags.resolvable = true;
    }
    return report;
}

// Touches a single downlevel flag, so the row pins coverage support to independent blending while
// the sample counts stay {1, 4}.
gpu::AdapterReport without_independent_blend() {
    auto report = morvek_test::default_report();
    report.downlevel.independent_blend = false;
    return report;
}

// Both variants list 1, 2, 4 and 8 samples for each format; they differ in one feature bit. That
// bit alone decides between {1, 2, 4, 8} and {1, 4} in the last two rows.
gpu::AdapterReport eight_samples(bool adapter_specific) {
    auto report = morvek_test::default_report();
    if (!adapter_specific) report.features &= ~Feature::TextureAdapterSpecificFormatFeatures;
    for (auto& flags : report.formats) flags.sample_counts = {1, 2, 4, 8};
    return report;
}

TEST(Capabilities, FollowTheAdapterReport) {
    constexpr uint32_t kFormats = Feature::TextureAdapterSpecificFormatFeatures;
    // The timestamp rows fix a dependency. The basic query without encoder support is dropped
    // altogether, and so is pass support without encoder support. Query plus encoders is kept as
    // it is, without the pass bit.
    const CapabilityCase cases[] = {
        {"everything", morvek_test::default_report(), kFormats | kAllTimestamps, {1, 4}, false, true},
        {"timestamps without encoders", with_features(kFormats | Feature::TimestampQuery), kFormats, {1, 4}, false,
         true},
        {"timestamps in encoders but not passes",
         with_features(kFormats | Feature::TimestampQuery | Feature::TimestampQueryInsideEncoders),
         kFormats | Feature::TimestampQuery | Feature::TimestampQueryInsideEncoders, {1, 4}, false, true},
        {"passes without encoders", with_features(kFormats | Feature::TimestampQuery | Feature::TimestampQueryInsidePasses),
         kFormats, {1, 4}, false, true},
        {"4 samples without resolve", without_resolve(), kFormats | kAllTimestamps, {1}, false, true},
        {"reduced limits allow no multisampling", gl_with_samples(), kFormats | kAllTimestamps, {1}, true, true},
        {"no independent blending", without_independent_blend(), kFormats | kAllTimestamps, {1, 4}, false, false},
        {"adapter's own counts", eight_samples(true), kFormats | kAllTimestamps, {1, 2, 4, 8}, false, true},
        // Without adapter-specific format features only the standard's
        // guarantees count: 1 and 4 samples.
        {"guaranteed counts", eight_samples(false), kAllTimestamps, {1, 4}, false, true},
    };
    for (const auto& c : cases) {
        // Adds the row's name to each failure message below. The checks are EXPECTs, so one bad
        // row does not hide the results of the rows after it.
        SCOPED_TRACE(c.name);
        const auto capabilities = renderer::capabilities(c.report, TextureFormat::Rgba8Unorm);
        EXPECT_EQ(capabilities.features, c.features);
        EXPECT_EQ(capabilities.sample_counts, c.sample_counts);
        EXPECT_EQ(capabilities.gl, c.gl);
        EXPECT_EQ(capabilities.coverage_supported, c.coverage);
    }
}

TEST(Capabilities, SurfaceFormatMustAllowTheCount) {
    auto report = morvek_test::default_report();
    // The per-format flags are indexed by the enum's numeric value. Narrowing this one entry
    // leaves the plain Rgba8Unorm entry at its defaults.
    report.formats[size_t(TextureFormat::Rgba8UnormSrgb)].sample_counts = {1};
    // The same report is asked about two surface formats and gives two answers, so the counts
    // depend on the surface format and not just on the adapter.
    EXPECT_THAT(renderer::capabilities(report, TextureFormat::Rgba8UnormSrgb).sample_counts, ElementsAre(1));
    EXPECT_THAT(renderer::capabilities(report, TextureFormat::Rgba8Unorm).sample_counts, ElementsAre(1, 4));
}

TEST(Capabilities, LimitsAreTheDefaultsOrTheReducedSetWithTheAdaptersDimensions) {
    auto full = morvek_test::default_report();
    // Twice the default of 8192. The result must still equal a default Limits, so what a full
    // adapter offers beyond the defaults is not taken up.
    full.limits.max_texture_dimension_2d = 16384;
    EXPECT_EQ(renderer::capabilities(full, TextureFormat::Rgba8Unorm).limits, gpu::Limits{});

    // Copied from the full report, so the 2D dimension is still 16384 when the reduction is
    // applied. The three dimensions get different values, so a mix-up between them would show.
    auto reduced = full;
    reduced.limits.max_texture_dimension_1d = 4096;
    reduced.limits.max_texture_dimension_3d = 1024;
    // Applied after the dimensions are set, because the point is that they survive: 4096, 16384
    // and 1024 come out again while the other limits drop to the reduced set.
    reduced = gpu::downlevel(reduced);
    const auto limits = renderer::capabilities(reduced, TextureFormat::Rgba8Unorm).limits;
    EXPECT_EQ(limits.max_texture_dimension_1d, 4096u);
    EXPECT_EQ(limits.max_texture_dimension_2d, 16384u);
    EXPECT_EQ(limits.max_texture_dimension_3d, 1024u);
    // Zero here and for compute invocations below means that a renderer on the reduced class has
    // neither storage buffers nor compute shaders to work with.
    EXPECT_EQ(limits.max_storage_buffers_per_shader_stage, 0u);
    EXPECT_EQ(limits.max_uniform_buffer_binding_size, 16384u);
    EXPECT_EQ(limits.max_color_attachments, 4u);
    EXPECT_EQ(limits.max_compute_invocations_per_workgroup, 0u);
}

TEST(Renderer, RefusedRequestGivesTheTextAndLeavesNothing) {
    auto report = morvek_test::default_report();
    report.limits.max_texture_dimension_2d = 4096;  // short of the default 8192
    auto recorder = recording::open(report);
    auto made = Renderer::create(recorder.adapter, {64, 64}, TextureFormat::Rgba8Unorm, morvek_test::patterned_vram());
    ASSERT_FALSE(made.ok());
    // The error has to name the limit that fell short, so that a user's report of the failure says
    // which one it was.
    EXPECT_THAT(made.error(), HasSubstr("max_texture_dimension_2d"));
    // The log belongs to the recorder, not to the renderer, so it can still be read after creation
    // failed. Empty lists show that the refusal came before the first resource or upload.
    EXPECT_TRUE(recorder.log->creations.empty());
    EXPECT_TRUE(recorder.log->writes.empty());
}

TEST(Renderer, RefusesATextureMemoryOfTheWrongSize) {
    auto recorder = recording::open(morvek_test::default_report());
    renderer::Vram vram;
    // A full image is 1024 x 512 = 524288 words, so 100 is far too few. The adapter itself is
    // acceptable here, which leaves the size as the reason for the refusal.
    vram.pixels.resize(100);
    auto made = Renderer::create(recorder.adapter, {64, 64}, TextureFormat::Rgba8Unorm, vram);
    EXPECT_FALSE(made.ok());
    EXPECT_TRUE(recorder.log->creations.empty());
}

// The position of the first creation of this kind and label at or after
// `from`, or the log's size.
size_t find(const recording::Log& log, const recording::Creation& wanted, size_t from = 0) {
    const auto& all = log.creations;
    // `from` may equal the log's size, giving an empty search, but must not exceed it, or the
    // iterator would pass the end. A result equal to the size means not found.
    return size_t(std::find(all.begin() + std::ptrdiff_t(from), all.end(), wanted) - all.begin());
}

// The scene's pipeline set is left out of `compile` and made last, by
// `complete` (as `create` does), after the upload.
TEST(Renderer, BuildsInTheConstructionOrder) {
    auto recorder = recording::open(morvek_test::default_report());
    const auto vram = morvek_test::patterned_vram();
    // Uses `open`, `compile` and `complete` separately instead of `create`, so that the log can be
    // examined between the stages.
    auto made = Renderer::open(recorder.adapter, {64, 48}, TextureFormat::Rgba8Unorm, vram);
    ASSERT_TRUE(made.ok()) << made.error();
    made->compile(vram);
    // A reference to the live log, not a copy: the searches after `complete` see the creations
    // added since.
    const auto& log = *recorder.log;
    const recording::Creation opaque{"render pipeline", "opaque"};
    EXPECT_EQ(find(log, opaque), log.creations.size()) << "not made by compile";
    // The upload is compile's last thing: the whole image, 2 bytes a word.
    ASSERT_FALSE(log.writes.empty());
    // 1024 x 512 words of 2 bytes make 1048576 bytes, written from offset 0 in a single write.
    EXPECT_EQ(log.writes.back(), (recording::Write{"texture", "Texture words", 0, 1024 * 512 * 2}));
    // Drawing starts with the warm-up of an installed set, and at this point no set is installed.
    EXPECT_TRUE(log.submissions.empty());
    // The size before `complete` is also the index of the next creation. Finding "opaque" at
    // exactly that index shows that nothing else was made in between.
    const size_t compiled = log.creations.size();
    made->complete();
    EXPECT_EQ(find(log, opaque), compiled) << "the set's first member comes next";
    // The steps must appear in this order, but other creations may lie between them. A new
    // resource therefore breaks the test only if it disturbs the order of those listed.
    const recording::Creation steps[] = {
        {"shader module", "Scene materials and lighting"},
        {"bind group layout", "Scene bindings"},
        {"buffer", "Camera"},
        {"texture", "Texture words"},
        {"bind group layout", "Decoded materials"},
        {"texture", "Isolated opaque and semi-transparent mip chains"},
        {"buffer", "Material source regions and mip rectangles"},
        {"bind group", "Decoded material bindings"},
        {"bind group layout", "Point lights and shadow maps"},
        {"buffer", "Lighting uniform"},
        {"sampler", "Shadow comparison filter"},
        {"texture", "Directional shadow"},
        {"bind group", "Lighting textures"},
        {"pipeline layout", "Scene and effects"},
        {"bind group", "Scene textures and camera"},
        {"texture", "Depth"},
        {"query set", "Frame stage timestamps"},
        {"buffer", "Timestamp resolve"},
        {"buffer", "Asynchronous timestamp readback"},
        {"render pipeline", "opaque"},
        {"render pipeline", "ground_blood"},
    };
    size_t at = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.kind + " " + step.label);
        const size_t next = find(log, step, at);
        // Must stop the test rather than just record a failure: for a missing step `next` is the
        // log's size, and the next search would start one past the end.
        ASSERT_LT(next, log.creations.size());
        // Continues behind the match, so a step that was made too early is not found again and its
        // absence is reported.
        at = next + 1;
    }
    // The installed set's warm-up is the one submission.
    EXPECT_EQ(log.submissions.size(), 1u);
}

// Every member of a new set draws once when it is installed, so that a
// driver compiling on first draw does not stall the first frames that use
// it; a change that keeps the set draws nothing.
TEST(Renderer, ANewPipelineSetIsWarmedUpOnceThroughEveryMember) {
    auto recorder = recording::open(morvek_test::default_report());
    auto made = Renderer::create(recorder.adapter, {64, 48}, TextureFormat::Rgba8Unorm, morvek_test::patterned_vram());
    ASSERT_TRUE(made.ok()) << made.error();
    Renderer& r = *made;
    const auto& log = *recorder.log;
    // Tallies one submission's recorded commands by their leading text. The order of the three
    // numbers is the order in which the expected `Counts` are written.
    const auto counts = [](const std::vector<std::string>& commands) {
        std::array<size_t, 3> n{};  // pipelines set, draws, warm-up passes
        for (const auto& c : commands) {
            if (c.starts_with("set pipeline")) ++n[0];
            if (c.starts_with("draw ")) ++n[1];
            if (c.starts_with("begin render pass \"Warm-up")) ++n[2];
        }
        return n;
    };
    // Submissions without a warm-up pass are left out, so the list has one entry for each set
    // installed so far. It is rebuilt from the log on each call and keeps the earlier entries.
    const auto warm_ups = [&] {
        std::vector<std::array<size_t, 3>> out;
        for (const auto& submission : log.submissions)
            if (counts(submission)[2] != 0) out.push_back(counts(submission));
        return out;
    };
    // Thirteen single members with colour, the three blend sets, then depth_only,
    // each in a pass of its own (a pass is one step of a change prepared
    // beside).
    using Counts = std::array<size_t, 3>;
    // 13 single members, 3 x 6 blended ones and 1 for depth make 32. Equal numbers of pipelines,
    // draws and passes fit one draw for each member in its own pass.
    EXPECT_THAT(warm_ups(), ElementsAre(Counts{32, 32, 32}));
    // Starts from the renderer's current settings, so the fog distance is the only difference in
    // the first `configure`.
    morvek_pc::settings::Graphics g = r.graphics;
    g.fog_distance = 80;
    r.configure(g);
    EXPECT_EQ(warm_ups().size(), 1u) << "the set was kept";
    g.lighting.enabled = true;
    g.weather.mode = morvek_pc::settings::weather::WeatherMode::Rain;
    g.post.enabled = true;
    // Four changes go into one `configure` call and must lead to one new set, not to one for each
    // setting.
    g.samples = 4;
    r.configure(g);
    // The rain's own scenery member too.
    EXPECT_THAT(warm_ups(), ElementsAre(Counts{32, 32, 32}, Counts{33, 33, 33}));
}

TEST(Renderer, StartsAtTheStartUpState) {
    auto recorder = recording::open(morvek_test::default_report());
    const auto vram = morvek_test::patterned_vram();
    auto made = Renderer::create(recorder.adapter, {64, 48}, TextureFormat::Rgba8Unorm, vram);
    ASSERT_TRUE(made.ok()) << made.error();
    const Renderer& r = *made;
    EXPECT_EQ(r.samples, 1u);
    EXPECT_EQ(r.graphics, morvek_pc::settings::Graphics{});
    EXPECT_THAT(r.sample_counts, ElementsAre(1, 4));
    EXPECT_FALSE(r.gl);
    EXPECT_TRUE(r.coverage_supported);
    // The timer exists from the start because the adapter supports it, while timing itself is off;
    // hence no results are there yet.
    EXPECT_FALSE(r.timing);
    // The adapter has every timestamp feature; one without them gets no
    // timer.
    ASSERT_TRUE(r.timer.has_value());
    EXPECT_EQ(r.timer->count, 12u);
    EXPECT_FALSE(r.timer->has_results());
    // With one sample the scene needs no separate multisampled target, so there is none.
    EXPECT_FALSE(r.msaa_view.has_value());
    EXPECT_EQ(r.feedback_request.mode, 0xFF);
    EXPECT_FALSE(r.frame_delta.has_value());
    EXPECT_FALSE(r.fog_range.has_value());
    EXPECT_EQ(r.weather, morvek_pc::renderer::Weather{});
    EXPECT_EQ(r.clock, 0.0f);
    EXPECT_EQ(r.size, (renderer::Size{64, 48}));
    EXPECT_EQ(r.device.limits(), gpu::Limits{});

    EXPECT_FALSE(r.pipelines.scenery_weather.has_value());
    // The drawing code for the surface has its own copies of the six layered pipelines. At
    // start-up they must be the very same pipelines as in the set.
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(r.surface_layered[i], r.pipelines.layered[i]);
    const auto camera = recording::contents(r.camera_buffer);
    // 256 bytes are 64 words of 4 bytes, the same size that the drawing test below writes as
    // floats.
    ASSERT_EQ(camera.size(), 256u);
    EXPECT_TRUE(std::all_of(camera.begin(), camera.end(), [](uint8_t b) { return b == 0; }));
    const auto words = recording::contents(r.vram_texture);
    // Stops on a wrong size, because the memcmp after it would otherwise read past the end of the
    // shorter buffer.
    ASSERT_EQ(words.size(), vram.pixels.size() * 2);
    EXPECT_EQ(std::memcmp(words.data(), vram.pixels.data(), words.size()), 0);
    EXPECT_EQ(r.materials.vram(), vram);
    const auto depth = r.depth_view.texture();
    EXPECT_EQ(depth.label(), "Depth");
    EXPECT_EQ(depth.format(), TextureFormat::Depth32Float);
    EXPECT_EQ(depth.size().width, 64u);
    EXPECT_EQ(depth.size().height, 48u);
    EXPECT_EQ(depth.sample_count(), 1u);
}

TEST(Renderer, AttachmentIsLabelledDepthWhateverItsFormat) {
    morvek_test::RecordingDevice r;
    // The second format is a colour format, which shows that the label is fixed and not derived
    // from the format.
    for (const auto format : {TextureFormat::Depth32Float, TextureFormat::Rgba16Float}) {
        const auto view = Renderer::attachment(r.device, {32, 16}, format, 4);
        const auto texture = view.texture();
        EXPECT_EQ(texture.label(), "Depth");
        EXPECT_EQ(texture.format(), format);
        EXPECT_EQ(texture.sample_count(), 4u);
        EXPECT_EQ(texture.size().width, 32u);
        EXPECT_EQ(texture.size().height, 16u);
        EXPECT_EQ(texture.descriptor().mip_level_count, 1u);
        // Both uses are required: the texture is rendered to and may later be bound for a shader
        // to read.
        EXPECT_EQ(texture.descriptor().usage,
                  gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::TextureBinding);
    }
}

// The two fixtures add nothing to their bases. They give the suites their names, and the base
// class decides which adapter a test body gets.
class GlRenderer : public morvek_test::GlTest {};
class DownlevelGlRenderer : public morvek_test::DownlevelGlTest {};

TEST_F(GlRenderer, MesaReportAllowsFourSamplesAndIsNotTheReducedClass) {
    const auto capabilities = renderer::capabilities(adapter().report(), TextureFormat::Rgba8Unorm);
    EXPECT_THAT(capabilities.sample_counts, ElementsAre(1, 4));
    EXPECT_FALSE(capabilities.gl);
}

TEST_F(DownlevelGlRenderer, DownlevelProfileIsTheReducedClass) {
    const auto capabilities = renderer::capabilities(adapter().report(), TextureFormat::Rgba8Unorm);
    EXPECT_THAT(capabilities.sample_counts, ElementsAre(1));
    EXPECT_TRUE(capabilities.gl);
    // The reduced class still takes its texture dimensions from the adapter, here checked against
    // a real context instead of a made-up report.
    EXPECT_EQ(capabilities.limits.max_texture_dimension_2d, adapter().limits().max_texture_dimension_2d);
}

// Reads the texture back by drawing it, then regroups the bytes into 16-bit words. Copying with
// memcpy avoids reading a byte buffer through a uint16_t pointer.
std::vector<uint16_t> read_words(const Renderer& r) {
    const auto pixels = morvek_test::read_by_drawing(r.device, r.vram_texture);
    std::vector<uint16_t> words(pixels.bytes.size() / 2);
    std::memcpy(words.data(), pixels.bytes.data(), words.size() * 2);
    return words;
}

// The 64 words of "Camera" (a uniform, no copy source), written by a draw
// into a 16 x 1 rgba32uint target.
std::vector<uint32_t> read_camera(const Renderer& r) {
    // Doubled braces come out as single ones; the lone pair takes the binding number. Pixel
    // centres lie at 0.5 to 15.5, so the truncated x picks vectors 0 to 15, one for each pixel of
    // the row.
    const std::string fragment = morvek_assets::format(
        "layout(std140, binding = {}) uniform CameraWords {{ uvec4 words[16]; }} camera;\n"
        "layout(location = 0) out uvec4 cell;\n"
        "void copy_camera() {{ cell = camera.words[int(gl_FragCoord.x)]; }}",
        gpu::bindings::uniform_block(0, 0));
    // The groups are listed by index: scene 0, shadows 1, materials 2. The order has to match the
    // scene layout, although the shader reads nothing but the camera.
    const auto pixels = morvek_test::draw_and_read(
        r.device, r.scene_layout, {r.scene_bind_group, r.shadows.bind_group(), r.materials.bind_group()}, fragment,
        "copy_camera", TextureFormat::Rgba32Uint, 16, 1);
    // 16 pixels of 16 bytes are 256 bytes, or 64 words.
    std::vector<uint32_t> words(pixels.bytes.size() / 4);
    std::memcpy(words.data(), pixels.bytes.data(), words.size() * 4);
    return words;
}

// Shared by both fixtures, with `gl` as the expected class. An ASSERT in here leaves just this
// function, which is why it has to return void.
void check_construction(const gpu::Adapter& adapter, bool gl) {
    const auto vram = morvek_test::patterned_vram();
    auto made = Renderer::create(adapter, {64, 64}, TextureFormat::Rgba8Unorm, vram);
    ASSERT_TRUE(made.ok()) << made.error();
    Renderer& r = *made;
    morvek_test::fail_on_gpu_errors(r.device);
    EXPECT_EQ(r.gl, gl);
    EXPECT_EQ(r.samples, 1u);
    EXPECT_TRUE(r.pipelines.opaque.valid());
    EXPECT_TRUE(r.pipelines.depth_only.valid());
    EXPECT_TRUE(r.scene_bind_group.valid());
    // Compares what the GPU holds with the source image, so a wrong row order or byte order in the
    // upload would show as differing words.
    EXPECT_EQ(read_words(r), vram.pixels);
    r.device.poll(gpu::PollMode::Wait);
}

TEST_F(GlRenderer, ConstructsAtDefaultSettingsAndUploadsTheTextureMemory) {
    check_construction(adapter(), false);
}

TEST_F(DownlevelGlRenderer, ConstructsOnTheReducedClass) { check_construction(adapter(), true); }

void check_camera_and_draw(const gpu::Adapter& adapter) {
    auto made = Renderer::create(adapter, {64, 64}, TextureFormat::Rgba8Unorm, morvek_test::patterned_vram());
    ASSERT_TRUE(made.ok()) << made.error();
    Renderer& r = *made;
    morvek_test::fail_on_gpu_errors(r.device);

    const auto camera = read_camera(r);
    ASSERT_EQ(camera.size(), 64u);
    // Has to be checked before the write further down, which replaces the start-up zeros.
    EXPECT_TRUE(std::all_of(camera.begin(), camera.end(), [](uint32_t word) { return word == 0; }));

    // An identity view-projection: the triangle covers the target's centre;
    // brightness 1 with textures and vertex colours applied.
    std::array<float, 64> record{};
    // Indices 0, 5, 10 and 15 are the diagonal of a 4 x 4 matrix, so the first 16 floats form the
    // identity. It reads the same by rows and by columns.
    for (size_t i = 0; i < 4; ++i) record[i * 5] = 1.0f;
    record[24] = record[25] = record[26] = 1.0f;
    // Queued before the submit below, so the draw sees this record and not the zeros. The length
    // is the whole buffer, 64 floats of 4 bytes.
    r.queue.write_buffer(r.camera_buffer, 0, {reinterpret_cast<const uint8_t*>(record.data()), 256});
    morvek_test::VertexBuilder builder;
    builder.color({1, 0, 0}).flags(morvek_pc::render_mesh::DOUBLE_SIDED);
    // The long edge runs along x + y = 2 and passes through the corner (1, 1), so this one
    // triangle covers the whole clip square. Double-sided, it is drawn whichever way it winds.
    builder.triangle({-1, -1, 0.5f}, {-1, 3, 0.5f}, {3, -1, 0.5f});
    const auto vertices = builder.build();
    const auto buffers = morvek_pc::renderer::geometry::Buffers::create(r.device, vertices);
    morvek_test::Target target(r.device);
    // A depth texture of the target's own size, since the attachments of a pass must agree in size
    // and the renderer's own follows its 64 x 64 surface.
    const auto depth = Renderer::attachment(r.device, {morvek_test::Target::kSize, morvek_test::Target::kSize},
                                            TextureFormat::Depth32Float, 1);
    auto draw = r.device.create_command_encoder("Lit frame");
    {
        auto pass = draw.begin_render_pass({"Scene", {target.attachment({0, 0, 1, 1})}, {{depth}}});
        pass.set_pipeline(r.pipelines.opaque);
        pass.set_bind_group(0, r.scene_bind_group);
        pass.set_bind_group(1, r.shadows.bind_group());
        pass.set_bind_group(2, r.materials.bind_group());
        buffers.bind(pass);
        pass.draw(uint32_t(vertices.size()));
        pass.end();
    }
    r.queue.submit(draw.finish());
    const auto pixels = target.read();
    // The target is given blue and the vertices are red, so red at the centre can come only from
    // the triangle.
    EXPECT_TRUE(pixels.near(32, 32, {255, 0, 0, 255}));
}

TEST_F(GlRenderer, CameraStartsZeroAndOpaqueDrawsTheVertexColour) { check_camera_and_draw(adapter()); }
TEST_F(DownlevelGlRenderer, CameraStartsZeroAndOpaqueDrawsTheVertexColour) { check_camera_and_draw(adapter()); }

// What tells two members apart: entry points, depth test and write, the
// first target's blend.
std::string member_shape(const gpu::RenderPipeline& p) {
    // A fixed text for a missing member avoids following an empty pipeline and makes the
    // comparison fail with a readable message.
    if (!p.valid()) return "(not made)";
    const auto& o = *p.object();
    std::string shape = o.vertex_entry + "/" + o.fragment_entry;
    if (o.depth_stencil)
        shape += morvek_assets::format(" depth {} {} {}", int(o.depth_stencil->depth_compare),
                                       o.depth_stencil->depth_write_enabled, o.depth_stencil->bias.constant);
    // Returns before `targets[0]` is touched, because a depth-only member has no colour target to
    // look at.
    if (o.targets.empty()) return shape + " no colour";
    if (const auto& b = o.targets[0].blend)
        shape += morvek_assets::format(" blend {} {} {}", int(b->color.src_factor), int(b->color.dst_factor),
                                       int(b->color.operation));
    return shape;
}

// After `compile` the scene set is pending: nothing of it is linked, each
// `prepare` makes one member, the last installs the set and the surface's
// layered copy, and every member is the one `create_member` makes.
TEST_F(GlRenderer, TheSceneSetIsMadeAMemberAtATimeAfterCompile) {
    namespace pipelines = morvek_pc::renderer::pipelines;
    using pipelines::Member;
    const auto vram = morvek_test::patterned_vram();
    auto opened = Renderer::open(adapter(), {64, 64}, TextureFormat::Rgba8Unorm, vram);
    ASSERT_TRUE(opened.ok()) << opened.error();
    Renderer& r = *opened;
    morvek_test::fail_on_gpu_errors(r.device);
    r.compile(vram);
    EXPECT_FALSE(r.ready());
    EXPECT_FALSE(r.pipelines.opaque.valid());
    EXPECT_FALSE(r.surface_layered[0].valid());
    size_t steps = 0;
    // The bound lets one step too many through, so if `prepare` never finishes, the loop ends and
    // the count check after it fails instead of the test hanging.
    while (!r.ready() && steps <= pipelines::Progress::kSteps) {
        ASSERT_TRUE(r.pending);
        // `next` counts the members already made, so each `prepare` must advance it by exactly
        // one.
        EXPECT_EQ(r.pending->next, steps);
        r.prepare();
        ++steps;
    }
    EXPECT_EQ(steps, pipelines::Progress::kSteps);
    EXPECT_FALSE(r.pipelines.scenery_weather) << "not asked for at start-up";

    // Builds the same member directly, with one sample, and describes it the same way. `blend`
    // matters for the three groups of six and stays 0 for the single members.
    const auto expected = [&](Member m, size_t blend = 0) {
        return member_shape(pipelines::create_member(r.device, TextureFormat::Rgba8Unorm, r.scene_layout,
                                                     r.scene_module, 1, m, blend));
    };
    EXPECT_EQ(member_shape(r.pipelines.opaque), expected(Member::Opaque));
    EXPECT_EQ(member_shape(r.pipelines.scenery), expected(Member::Scenery));
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(member_shape(r.pipelines.layered[i]), expected(Member::Layered, i)) << i;
        EXPECT_EQ(member_shape(r.pipelines.overlay[i]), expected(Member::Overlay, i)) << i;
        // Compares the pipelines themselves, not their shapes: the surface's copy must share the
        // set's pipelines and not be built a second time.
        EXPECT_EQ(r.surface_layered[i], r.pipelines.layered[i]);
        EXPECT_EQ(member_shape(r.pipelines.effect[i]), expected(Member::Effect, i)) << i;
    }
    EXPECT_EQ(member_shape(r.pipelines.depth_only), expected(Member::DepthOnly));
    EXPECT_EQ(member_shape(r.pipelines.snow_blood), expected(Member::SnowBlood));
    EXPECT_EQ(member_shape(r.pipelines.ground_blood), expected(Member::GroundBlood));
    EXPECT_EQ(member_shape(r.pipelines.background_plain), expected(Member::BackgroundPlain));
    EXPECT_EQ(member_shape(r.pipelines.scenery_plain), expected(Member::SceneryPlain));
    EXPECT_EQ(member_shape(r.pipelines.background_replaced), expected(Member::BackgroundReplaced));
    EXPECT_EQ(member_shape(r.pipelines.model_plain), expected(Member::ModelPlain));
    EXPECT_EQ(member_shape(r.pipelines.covering_opaque), expected(Member::CoveringOpaque));
    EXPECT_EQ(member_shape(r.pipelines.covering_plain), expected(Member::CoveringPlain));
    EXPECT_EQ(member_shape(r.pipelines.covering_replaced), expected(Member::CoveringReplaced));
    EXPECT_EQ(member_shape(r.pipelines.scenery_replaced), expected(Member::SceneryReplaced));
    // Guards the comparison itself. If these two had the same description, swapping them in the
    // set would go unnoticed above.
    EXPECT_NE(member_shape(r.pipelines.snow_blood), member_shape(r.pipelines.ground_blood));
    r.prepare();
    EXPECT_TRUE(r.ready()) << "nothing more to make";
}

// A weather set makes its extra member in the same number of steps.
TEST_F(GlRenderer, AStepwiseWeatherSetHasItsWeatherMember) {
    namespace pipelines = morvek_pc::renderer::pipelines;
    auto made = Renderer::create(adapter(), {64, 64}, TextureFormat::Rgba8Unorm, morvek_test::patterned_vram());
    ASSERT_TRUE(made.ok()) << made.error();
    morvek_test::fail_on_gpu_errors(made->device);
    // A progress of its own, apart from the renderer's pending one, using the renderer's device,
    // layout and module. The `true` asks for the weather member, and the last two values start it
    // with nothing made at step 0.
    pipelines::Progress progress{made->device, TextureFormat::Rgba16Float, made->scene_layout, made->scene_module,
                                 1, true, {}, 0};
    for (size_t i = 0; i < pipelines::Progress::kSteps; ++i) {
        // Checked before each step, so finishing early fails as well as finishing late. The
        // weather member must share a step with another, as the number of steps does not grow.
        EXPECT_FALSE(progress.done());
        progress.step();
    }
    EXPECT_TRUE(progress.done());
    ASSERT_TRUE(progress.made.scenery_weather);
    EXPECT_EQ(progress.made.scenery_weather->object()->fragment_entry, "scenery_weather");
    // The format is not that of the renderer's surface, which shows that the members follow the
    // format given to the progress.
    EXPECT_EQ(progress.made.ground_blood.object()->targets[0].format, TextureFormat::Rgba16Float);
}

// A lit frame or new settings on a renderer whose set is still pending
// make the rest first: the frame draws with no member missing.
TEST_F(GlRenderer, ALitFrameOrNewSettingsCompleteThePendingSet) {
    const auto vram = morvek_test::patterned_vram();
    for (const bool frame : {true, false}) {
        SCOPED_TRACE(frame ? "lit frame" : "settings");
        auto opened = Renderer::open(adapter(), {64, 64}, TextureFormat::Rgba8Unorm, vram);
        ASSERT_TRUE(opened.ok()) << opened.error();
        Renderer& r = *opened;
        morvek_test::fail_on_gpu_errors(r.device);
        r.compile(vram);
        // One step leaves the set partly made, so the code below has to continue from the middle
        // and not from the beginning.
        r.prepare();
        ASSERT_FALSE(r.ready());
        if (frame) {
            morvek_test::VertexBuilder builder;
            builder.color({1, 0, 0}).flags(morvek_pc::render_mesh::DOUBLE_SIDED);
            builder.triangle({-1, -1, 0.5f}, {-1, 3, 0.5f}, {3, -1, 0.5f});
            auto mesh = r.upload(builder.build());
            morvek_test::Target target(r.device);
            // Brings the renderer from 64 x 64 to the target's size before drawing into it. This
            // must not finish the set, or the draw below would have nothing left to complete.
            r.resize({morvek_test::Target::kSize, morvek_test::Target::kSize});
            EXPECT_FALSE(r.ready()) << "a new size alone keeps the set";
            const auto drawn = r.draw_lit(target.view(), glm::mat4(1.0f), {{&mesh}, {}, {}}, nullptr, {}, {});
            ASSERT_TRUE(drawn.ok()) << drawn.error();
            EXPECT_TRUE(r.ready());
        } else {
            morvek_pc::settings::Graphics changed = r.graphics;
            // Flipping the current value guarantees that the settings differ, whatever the default
            // is.
            changed.fog = !changed.fog;
            r.configure(changed);
            EXPECT_TRUE(r.ready());
            EXPECT_TRUE(r.pipelines.opaque.valid());
            EXPECT_EQ(r.graphics, changed);
        }
    }
}

}  // namespace
