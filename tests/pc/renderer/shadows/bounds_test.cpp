// The coarse point-shadow bounds and the shelter's height-bounds pyramid:
// sizes, what a report makes pending, the areas, scissors and dispatches
// of an update, and on Mesa texels equal to a CPU reduction.
#include "pc/renderer/shadows/bounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "assets/format.h"
#include "pc/gpu/backend.h"
#include "pc/gpu/recording.h"
#include "pc/renderer/camera.h"
#include "pc/renderer/renderer.h"
#include "pc/renderer/shadows.h"
#include "pc/renderer/shadows/weather_bounds.h"
#include "tests/support/gpu_device.h"
#include "tests/support/gpu_target.h"
#include "tests/support/process.h"
#include "tests/support/renderer_frames.h"
#include "tests/support/test_paths.h"
#include "tests/support/vertex_builder.h"

namespace {

namespace gpu = morvek_pc::gpu;
namespace recording = morvek_pc::gpu::recording;
namespace renderer = morvek_pc::renderer;
namespace shadows = morvek_pc::renderer::shadows;
namespace bounds = morvek_pc::renderer::shadows::bounds;
namespace weather_bounds = morvek_pc::renderer::shadows::weather_bounds;
using Rect = morvek_pc::renderer::culling::Rect;

// The texture is kept beside its views, so a test holds everything it fills and reads in one
// object. The array view is what the bounds take as their source. The entries of layers are
// single-layer views, which the GL tests fill one at a time.
struct DepthArray {
    gpu::Texture texture;
    gpu::TextureView array;
    std::vector<gpu::TextureView> layers;
};

// The depth texture needs both usages: RenderAttachment so a layer can be filled by drawing,
// TextureBinding so a reduction can read it. The array view spans every layer at mip 0, and
// layers[i] covers layer i alone.
DepthArray depth_array(const gpu::Device& device, uint32_t side, uint32_t layers) {
    gpu::TextureDescriptor d;
    d.label = "Test depth";
    d.size = {side, side, layers};
    d.format = gpu::TextureFormat::Depth32Float;
    d.usage = gpu::TextureUsage::TextureBinding | gpu::TextureUsage::RenderAttachment;
    DepthArray out;
    out.texture = device.create_texture(d);
    out.array = out.texture.create_view({"", gpu::TextureViewDimension::D2Array, 0, 1, 0, layers});
    for (uint32_t i = 0; i < layers; ++i)
        out.layers.push_back(out.texture.create_view({"", gpu::TextureViewDimension::D2, 0, 1, i, 1}));
    return out;
}

// Returns the commands of the latest submission, or an empty list before the first. Counts taken
// from it belong to one update, so a caller has to submit before asking.
std::vector<std::string> submitted(const morvek_test::RecordingDevice& r) {
    return r.log().submissions.empty() ? std::vector<std::string>{} : r.log().submissions.back();
}

// Matching by prefix lets a caller be as strict as it needs: "begin compute pass" counts passes of
// any label, while adding the quoted label narrows the count to one kind.
size_t count_of(const std::vector<std::string>& commands, std::string_view prefix) {
    return size_t(std::count_if(commands.begin(), commands.end(),
                                [&](const std::string& c) { return c.starts_with(prefix); }));
}

std::vector<std::string> starting(const std::vector<std::string>& commands, std::string_view prefix) {
    std::vector<std::string> out;
    for (const auto& c : commands)
        if (c.starts_with(prefix)) out.push_back(c);
    return out;
}

const gpu::detail::TextureObject& texture_of(const gpu::TextureView& view) { return *view.object()->texture; }

TEST(CoarseBounds, SizesFollowThePointSide) {
    struct Case {
        uint32_t point, tiles, levels;
    };
    // A tile covers 32 point texels, rounded up, and the levels halve rounding down until one
    // texel is left. 1000 / 32 = 31.25 gives 32 tiles and sides 32, 16, 8, 4, 2, 1, so 6 levels.
    // 96 gives 3 tiles and sides 3, 1, so 2 levels. A side below 32 still gets one tile.
    const Case cases[] = {{2048, 64, 7}, {1000, 32, 6}, {31, 1, 1}, {1, 1, 1}, {96, 3, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.point);
        morvek_test::RecordingDevice r;
        const auto depth = depth_array(r.device, c.point, 6);
        const auto b = bounds::Bounds::create(r.device, c.point, 6, depth.array);
        EXPECT_EQ(b.tiles(), c.tiles);
        ASSERT_EQ(b.levels().size(), c.levels);
        // The buffer grows with the level count alone here: 1536 bytes of regions for each level,
        // so 7 levels take 10752 bytes.
        EXPECT_EQ(b.regions_buffer().size(), c.levels * 1536u);
        EXPECT_EQ(b.regions_buffer().label(), "Changed shadow regions");
        for (uint32_t j = 0; j < c.levels; ++j) EXPECT_EQ(b.levels()[j].side, c.tiles >> j);
        const auto& t = texture_of(b.view());
        EXPECT_EQ(t.label, "Coarse point shadow bounds");
        EXPECT_EQ(t.descriptor.format, gpu::TextureFormat::Rg32Float);
        EXPECT_EQ(t.descriptor.size.width, c.tiles);
        EXPECT_EQ(t.descriptor.mip_level_count, c.levels);
        // The texture's layer count goes through array_layers, so it is compared with that
        // helper's answer and not with a bare 6. The pending list below is still exactly 6 long.
        EXPECT_EQ(t.descriptor.size.depth_or_array_layers, renderer::array_layers(r.device, 6));
        EXPECT_EQ(b.pending().size(), 6u);
        // A pending entry is an optional rectangle in point-map texels, with the far corner
        // exclusive, so the whole layer is (0, 0, point, point).
        for (const auto& p : b.pending()) EXPECT_EQ(p, (Rect{0, 0, c.point, c.point})) << "every layer whole at creation";
    }
}

// Reads region k of a level back from the recorded buffer. Levels lie kLevelRegionsSize apart and
// regions kRegionSize apart inside them. k is the place in the list of changed layers, not a layer
// number: when layer 1 alone changed, its region is at k = 0 and its face field says 1. The memcpy
// avoids reading a Region through a byte pointer.
bounds::Region region_at(const bounds::Bounds& b, uint32_t level, uint32_t k) {
    const auto bytes = recording::contents(b.regions_buffer());
    bounds::Region out;
    std::memcpy(&out, bytes.data() + level * bounds::kLevelRegionsSize + k * bounds::kRegionSize, sizeof out);
    return out;
}

TEST(CoarseBounds, ReducesWhatIsPendingOnceLevelByLevel) {
    morvek_test::RecordingDevice r;
    const auto depth = depth_array(r.device, 256, 3);  // 8 tiles, 4 levels
    auto b = bounds::Bounds::create(r.device, 256, 3, depth.array);
    // Submits even when the reduction records nothing, so the log's last submission is this call's
    // and a quiet update shows as a list without passes instead of the previous update's commands.
    auto reduce = [&] {
        auto encoder = r.device.create_command_encoder("");
        b.reduce(encoder, r.device.queue());
        r.device.queue().submit(encoder.finish());
        return submitted(r);
    };
    // The first frame reduces every layer whole.
    auto commands = reduce();
    ASSERT_EQ(count_of(commands, "begin compute pass \"Coarse shadow depth reduction\""), 1u);
    // Level 0 dispatches one group per tile, 256 / 32 = 8 each way, and z is the number of changed
    // layers. The higher levels have sides 4, 2 and 1, and one group is enough for each of them.
    EXPECT_EQ(starting(commands, "dispatch"),
              (std::vector<std::string>{"dispatch 8 8 3", "dispatch 1 1 3", "dispatch 1 1 3", "dispatch 1 1 3"}));
    // With all three layers pending the regions follow layer order, so k = 2 is layer 2. An area
    // is min x, min y, max x, max y in texels of its level, the max exclusive.
    EXPECT_EQ(region_at(b, 0, 2).area, (std::array<uint32_t, 4>{0, 0, 8, 8}));
    EXPECT_EQ(region_at(b, 0, 2).face, 2u);
    EXPECT_EQ(region_at(b, 3, 1).area, (std::array<uint32_t, 4>{0, 0, 1, 1}));
    // Nothing pending: no pass, no upload.
    const size_t writes = r.log().writes.size();
    commands = reduce();
    EXPECT_EQ(count_of(commands, "begin compute pass"), 0u);
    EXPECT_EQ(r.log().writes.size(), writes);
    // Two reports on layer 1 reduce their bounding rectangle once.
    b.report(1, {40, 40, 70, 50});
    // Joined with the report before it, this gives min (10, 40) and max (70, 100). The union also
    // covers texels that neither report touched, which costs some work but keeps one rectangle per
    // layer.
    b.report(1, {10, 60, 45, 100});
    commands = reduce();
    // dirty() describes the latest reduction as pairs of layer and rectangle, while pending()
    // holds what the next one will take.
    ASSERT_EQ(b.dirty().size(), 1u);
    EXPECT_EQ(b.dirty()[0], (std::pair<uint32_t, Rect>{1, {10, 40, 70, 100}}));
    EXPECT_EQ(starting(commands, "dispatch"),
              (std::vector<std::string>{"dispatch 3 3 1", "dispatch 1 1 1", "dispatch 1 1 1", "dispatch 1 1 1"}));
    // The rectangle (10, 40, 70, 100) is divided by 32, the min rounded down and the max rounded
    // up: 0, 1, 3, 4, hence the 3 by 3 dispatch. Each further level halves it the same way: (0, 1,
    // 3, 4) becomes (0, 0, 2, 2), then (0, 0, 1, 1). Rounding outward is what keeps a partly
    // touched texel from being left stale.
    const std::array<std::array<uint32_t, 4>, 4> areas{{{0, 1, 3, 4}, {0, 0, 2, 2}, {0, 0, 1, 1}, {0, 0, 1, 1}}};
    for (uint32_t j = 0; j < 4; ++j) {
        EXPECT_EQ(region_at(b, j, 0).area, areas[j]) << j;
        EXPECT_EQ(region_at(b, j, 0).face, 1u);
    }
    EXPECT_EQ(r.log().writes.back().label, "Changed shadow regions");
    EXPECT_EQ(r.log().writes.back().size, 4u * 1536u) << "the whole copy in one write";
    // The reduction takes the rectangles, so every layer's entry is empty afterwards and a second
    // update would find no work.
    for (const auto& p : b.pending()) EXPECT_FALSE(p);
    // Reports on two layers: dirty in layer order, the largest area sets the
    // dispatch.
    b.report(2, {0, 0, 32, 32});
    // Layer 0 needs 200 / 32 rounded up = 7 by 64 / 32 = 2 tiles and layer 2 needs 1 by 1. One
    // dispatch serves both, so x and y are the larger extents and z is 2. Reporting layer 2 first
    // shows that the order of dirty() does not come from the order of reports.
    b.report(0, {0, 0, 200, 64});
    commands = reduce();
    ASSERT_EQ(b.dirty().size(), 2u);
    EXPECT_EQ(b.dirty()[0].first, 0u);
    EXPECT_EQ(starting(commands, "dispatch")[0], "dispatch 7 2 2");
    EXPECT_EQ(starting(commands, "dispatch")[1], "dispatch 1 1 2");
}

// Depth in [0, 1) that differs texel by texel and layer by layer, exactly
// representable, so the GPU's reduction can be compared bit for bit.
float depth_value(int x, int y, int layer) { return float((x * 7 + y * 13 + layer * 29) % 101) / 128.0f; }
// LAYER is a placeholder that with_layer replaces with a number before the text reaches the
// shader.
const char* kDepthExpression = "float((texel.x * 7 + texel.y * 13 + LAYER * 29) % 101) / 128.0";

// Replaces the one occurrence of the placeholder; 5 is its length. If the expression lost the
// word, find would return npos and replace would throw std::out_of_range.
std::string with_layer(uint32_t layer) {
    std::string e = kDepthExpression;
    e.replace(e.find("LAYER"), 5, std::to_string(layer));
    return e;
}

class GlBounds : public morvek_test::GlTest {};

// 80 texels: three tiles, the last one clamped to the layer's edge; two
// levels; the second layer reported whole, the first only in part.
TEST_F(GlBounds, ReductionMatchesACpuMinMaxAtEveryLevel) {
    morvek_test::fail_on_gpu_errors(device());
    // 80 / 32 = 2.5 rounds up to 3 tiles, so the pyramid has sides 3 and 1. Tile 2 covers texels
    // 64 to 79, half the width of the others.
    constexpr uint32_t kSide = 80;
    const auto depth = depth_array(device(), kSide, 2);
    for (uint32_t layer = 0; layer < 2; ++layer) morvek_test::fill_depth(device(), depth.layers[layer], with_layer(layer));
    auto b = bounds::Bounds::create(device(), kSide, 2, depth.array);
    ASSERT_EQ(b.levels().size(), 2u);
    auto encoder = device().create_command_encoder("");
    b.reduce(encoder, device().queue());
    device().queue().submit(encoder.finish());
    const auto& texture = b.view().texture();
    for (uint32_t layer = 0; layer < 2; ++layer)
        for (uint32_t level = 0; level < 2; ++level) {
            const auto pixels = morvek_test::read_by_drawing(device(), texture, layer, level);
            // The source texels under one bounds texel: 32 at level 0 and 64 at level 1.
            const uint32_t span = 32u << level;
            for (uint32_t ty = 0; ty < pixels.height; ++ty)
                for (uint32_t tx = 0; tx < pixels.width; ++tx) {
                    // The starting values are the ends of the depth range the wrong way round, so
                    // any depth in the block replaces or equals them.
                    float low = 1, high = 0;
                    for (uint32_t y = ty * span; y < std::min((ty + 1) * span, kSide); ++y)
                        for (uint32_t x = tx * span; x < std::min((tx + 1) * span, kSide); ++x) {
                            low = std::min(low, depth_value(int(x), int(y), int(layer)));
                            high = std::max(high, depth_value(int(x), int(y), int(layer)));
                        }
                    // Channel 0 holds the minimum and channel 1 the maximum. The words are the raw
                    // float bits, and min and max do no rounding, so exact equality is the right
                    // test here.
                    EXPECT_EQ(std::bit_cast<float>(pixels.word(tx, ty, 0)), low) << layer << level << tx << ty;
                    EXPECT_EQ(std::bit_cast<float>(pixels.word(tx, ty, 1)), high) << layer << level << tx << ty;
                }
        }
    // A damaged rectangle: only its tiles change. Layer 0 is refilled with
    // a constant; a report of (40, 0, 41, 1) redoes tile (1, 0) and the
    // level-1 texel above it, nothing else.
    morvek_test::fill_depth(device(), depth.layers[0], "0.5");
    // Column 40 lies in tile 40 / 32 = 1 and row 0 in tile 0. The report is one texel, yet the
    // tile is reduced from all its texels, so both its minimum and its maximum become 0.5.
    b.report(0, {40, 0, 41, 1});
    encoder = device().create_command_encoder("");
    b.reduce(encoder, device().queue());
    device().queue().submit(encoder.finish());
    const auto level0 = morvek_test::read_by_drawing(device(), texture, 0, 0);
    EXPECT_EQ(std::bit_cast<float>(level0.word(1, 0, 0)), 0.5f);
    EXPECT_EQ(std::bit_cast<float>(level0.word(1, 0, 1)), 0.5f);
    // The maximum is compared because the old one cannot be 0.5. Along a row the remainder climbs
    // by 7 and wraps at 101, so 32 texels are sure to reach 94 or more, well above the 64 that
    // would give 0.5.
    EXPECT_NE(std::bit_cast<float>(level0.word(0, 0, 1)), 0.5f) << "tile (0, 0) kept";
    EXPECT_NE(std::bit_cast<float>(level0.word(1, 1, 1)), 0.5f) << "tile (1, 1) kept";
}

// The shadow object feeds the bounds: whole faces report the whole point
// side, a face drawn smaller by distance too, and the reduction runs in the
// same frame.
TEST(CoarseBounds, RedrawnFacesReportToTheBounds) {
    morvek_test::RecordedRenderer f;
    shadows::FrameLighting lighting;
    lighting.settings.enabled = true;
    lighting.settings.shadows = true;
    lighting.settings.count = 16;
    lighting.settings.shadow_count = 1;
    lighting.settings.resolution = 2048;
    lighting.settings.directional.intensity = 0;
    lighting.adaptive = true;
    const auto wall = f.renderer.upload_shadow(morvek_test::VertexBuilder()
                                                   .flags(morvek_pc::render_mesh::SCENERY)
                                                   .quad({-2000, -1000, 5000}, {2000, -1000, 5000},
                                                         {2000, 1000, 5000}, {-2000, 1000, 5000})
                                                   .build());
    // 9300 units from the eye: drawn at 1024 of 2048.
    std::vector<morvek_pc::lighting::Light> lights{{0, {0, 0, 9300}, {1, 1, 1}, 2000}};
    // The eye is at the origin looking along +z with -y up. The far plane at 100000 leaves room
    // for the light's later move to z = 30000.
    const glm::mat4 camera = glm::perspectiveRH_ZO(1.0f, 1.0f, 10.0f, 100000.0f) *
                             glm::lookAtRH(glm::vec3(0, 0, 0), glm::vec3(0, 0, 1000), glm::vec3(0, -1, 0));
    auto& s = f.renderer.shadows;
    // Runs one whole frame: configure first, then mark, so that the commands returned are those
    // recorded from the mark on. The lights are captured by reference, which is why moving
    // lights[0] between calls changes the next frame.
    auto frame = [&] {
        s.configure(f.renderer.device, lighting, 1, true);
        f.mark();
        auto encoder = f.renderer.device.create_command_encoder("");
        const shadows::ShadowCasters casters{{&wall}, nullptr, f.renderer.materials.bind_group()};
        s.draw(encoder, f.renderer.queue, lighting, camera, lights, casters);
        f.renderer.device.queue().submit(encoder.finish());
        return f.commands();
    };
    auto commands = frame();
    ASSERT_TRUE(s.coarse_bounds());
    // The face is drawn at half the point side, yet the rectangles checked below are 2048 wide:
    // reports are in the layer's full size, not in the size drawn.
    ASSERT_EQ(s.slot_sizes()[0], 1024u);
    EXPECT_EQ(count_of(commands, "begin compute pass \"Coarse shadow depth reduction\""), 1u);
    const auto& dirty = s.coarse()->dirty();
    // One shadowed light has six faces, so six layers.
    EXPECT_EQ(dirty.size(), 6u) << "the first frame after a rebuild reduces every layer";
    for (const auto& [layer, rect] : dirty) EXPECT_EQ(rect, (Rect{0, 0, 2048, 2048})) << layer;
    // lamps.w says the bounds are there.
    const auto bytes = recording::contents(s.uniform());
    float lamps_w;
    // lamps starts at byte 11344 and its w is 12 bytes further. The offset is written out here, so
    // anything inserted ahead of lamps in the uniform moves it and this number has to follow.
    std::memcpy(&lamps_w, bytes.data() + 11356, 4);
    EXPECT_EQ(lamps_w, 1.0f);
    // Unchanged: nothing pending, no compute pass.
    commands = frame();
    EXPECT_EQ(count_of(commands, "begin compute pass"), 0u);
    // A face drawn at a new adaptive side reports the whole point side.
    lights[0].position[2] = 30000;
    commands = frame();
    ASSERT_EQ(s.slot_sizes()[0], 512u);
    // Without this check an empty list would let the loop below pass without comparing anything.
    ASSERT_FALSE(s.coarse()->dirty().empty());
    for (const auto& [layer, rect] : s.coarse()->dirty()) EXPECT_EQ(rect, (Rect{0, 0, 2048, 2048})) << layer;
}

TEST(WeatherBounds, SizesFollowTheShelter) {
    struct Case {
        uint32_t shelter, side, levels;
    };
    // A block covers 4 shelter texels, rounded up and never fewer than one block: 1024 gives 256
    // and 9 levels, 1000 gives 250 and 8 levels, and 0 is treated like 1.
    const Case cases[] = {{1, 1, 1}, {0, 1, 1}, {1024, 256, 9}, {1000, 250, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shelter);
        morvek_test::RecordingDevice r;
        // The texture gets at least one texel, since a zero-sized one cannot be created, while the
        // bounds are still given the shelter size of 0.
        const auto shelter = depth_array(r.device, std::max(c.shelter, 1u), 2);
        const auto b = weather_bounds::Bounds::create(r.device, c.shelter, shelter.array);
        const auto& t = texture_of(b.view());
        EXPECT_EQ(t.label, "Weather height bounds");
        EXPECT_EQ(t.descriptor.format, gpu::TextureFormat::Rg32Float);
        EXPECT_EQ(t.descriptor.size.width, c.side);
        EXPECT_EQ(t.descriptor.size.depth_or_array_layers, 2u);
        EXPECT_EQ(t.descriptor.mip_level_count, c.levels);
        for (uint32_t layer = 0; layer < 2; ++layer) {
            // Levels are indexed by layer first and level second here, unlike the coarse bounds,
            // where the single index is the level.
            ASSERT_EQ(b.levels()[layer].size(), c.levels);
            for (uint32_t k = 0; k < c.levels; ++k) EXPECT_EQ(b.levels()[layer][k].side, c.side >> k);
        }
    }
    // 250, 125, 62, 31, 15, 7, 3, 1
    EXPECT_EQ(weather_bounds::side(1000) >> 7, 1u);
}

TEST(WeatherBounds, UpdatesThePendingRectangleLevelByLevel) {
    morvek_test::RecordingDevice r;
    const auto shelter = depth_array(r.device, 1024, 2);
    auto b = weather_bounds::Bounds::create(r.device, 1024, shelter.array);
    // An orthographic view from y = -3000 along +y. The shelter is never drawn in this test; the
    // matrix matters for the transform checked further down.
    const glm::mat4 matrix = glm::orthoRH_ZO(-100.0f, 100.0f, -100.0f, 100.0f, 10.0f, 5000.0f) *
                             glm::lookAtRH(glm::vec3(0, -3000, 0), glm::vec3(0, 0, 0), glm::vec3(0, 0, 1));
    auto draw = [&](uint32_t layer) {
        auto encoder = r.device.create_command_encoder("");
        b.draw(encoder, r.device.queue(), layer, matrix);
        r.device.queue().submit(encoder.finish());
        return submitted(r);
    };
    // New weather bounds start with nothing pending, where the coarse bounds start with every
    // layer whole. The owner has to report a layer before its first draw has any effect.
    EXPECT_EQ(count_of(draw(0), "begin render pass"), 0u) << "nothing pending";
    b.report(0, {0, 0, 3, 5});
    // The union with the report before is (0, 0, 5, 5). Divided by 4 and rounded outward it is 2
    // by 2 blocks, the first scissor below, and 1 by 1 from level 1 on.
    b.report(0, {2, 1, 5, 2});
    b.report(1, {100, 100, 101, 101});
    const auto commands = draw(0);
    // One render pass per level, for sides 256, 128 and so on down to 1. Layer 1's report adds
    // none, because a draw takes a single layer.
    EXPECT_EQ(count_of(commands, "begin render pass \"Weather height bounds\""), 9u);
    auto scissors = starting(commands, "set scissor");
    ASSERT_EQ(scissors.size(), 9u);
    EXPECT_EQ(scissors[0], "set scissor 0 0 2 2");
    for (size_t k = 1; k < 9; ++k) EXPECT_EQ(scissors[k], "set scissor 0 0 1 1") << k;
    const auto pipelines = starting(commands, "set pipeline");
    EXPECT_EQ(pipelines.front(), "set pipeline \"Weather height reduction\"");
    for (const auto& pass : r.log().passes)
        if (pass.label == "Weather height bounds") {
            // The passes must load. A clear acts on the whole attachment whatever the scissor, so
            // it would wipe the bounds outside the pending rectangle.
            EXPECT_EQ(pass.colours.at(0).load, gpu::LoadOp::Load);
        }
    // The transform: the inverse's second row, then the layer.
    const auto bytes = recording::contents(b.transforms()[0]);
    float height[4];
    std::memcpy(height, bytes.data(), 16);
    const glm::mat4 inverse = glm::inverse(matrix);
    // glm stores columns, so inverse[c][1] over c is the second row. Its dot product with (x, y,
    // depth, 1) is the world y of a shelter texel, and w stays 1 because the view is orthographic.
    for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(height[c], inverse[c][1]);
    // Taken: the next update of layer 0 does nothing; layer 1 its own.
    EXPECT_EQ(count_of(draw(0), "begin render pass"), 0u);
    // Layer 1's rectangle survived both draws of layer 0. 100 / 4 = 25 and 101 / 4 rounds up to
    // 26, so one block at (25, 25). The recorded command gives width and height, whereas
    // level_scissor below returns a far corner.
    EXPECT_EQ(starting(draw(1), "set scissor")[0], "set scissor 25 25 1 1");
    // The Part's case: (0, 0, 5, 5) at 1024.
    EXPECT_EQ(weather_bounds::level_scissor({0, 0, 5, 5}, 0, 256), (Rect{0, 0, 2, 2}));
    EXPECT_EQ(weather_bounds::level_scissor({0, 0, 5, 5}, 1, 128), (Rect{0, 0, 1, 1}));
    // At level 0 the blocks are 255 to 256; eight halvings, rounded outward, give 0 to 1, the
    // single top texel.
    EXPECT_EQ(weather_bounds::level_scissor({1020, 1020, 1024, 1024}, 8, 1), (Rect{0, 0, 1, 1}));
    // 1000 / 4 = 250 is one past the last block, so the min is held at 249 and the max, 1024 / 4 =
    // 256, at 250. Without the clamp the scissor would lie outside the target.
    EXPECT_EQ(weather_bounds::level_scissor({1000, 0, 1024, 4}, 0, 250), (Rect{249, 0, 250, 1}))
        << "S = 1000 has 250 texels: the last block clamps";
}

// A shelter map of a roof at depth 0.25 over the left part (x < 30) and the
// floor at 0.75 elsewhere: each 4 × 4 block holds the heights of what it
// covers, the block straddling the edge both.
TEST_F(GlBounds, HeightBoundsAreTheWorldHeightsOfTheShelter) {
    morvek_test::fail_on_gpu_errors(device());
    constexpr uint32_t kSide = 64;
    const auto shelter = depth_array(device(), kSide, 2);
    // The edge at 30 is deliberately not a multiple of 4: block 7 covers columns 28 to 31, two of
    // roof and two of floor.
    morvek_test::fill_depth(device(), shelter.layers[0], "texel.x < 30 ? 0.25 : 0.75");
    // Depth 0.5 would come out as height 100, unlike roof or floor, so reading the wrong layer
    // cannot pass the checks.
    morvek_test::fill_depth(device(), shelter.layers[1], "0.5");
    auto b = weather_bounds::Bounds::create(device(), kSide, shelter.array);
    const glm::mat4 matrix = glm::orthoRH_ZO(-1000.0f, 1000.0f, -1000.0f, 1000.0f, 100.0f, 4100.0f) *
                             glm::lookAtRH(glm::vec3(0, -2000, 0), glm::vec3(0, 0, 0), glm::vec3(0, 0, 1));
    b.report(0, {0, 0, kSide, kSide});
    auto encoder = device().create_command_encoder("");
    b.draw(encoder, device().queue(), 0, matrix);
    device().queue().submit(encoder.finish());
    // Looking along +y from y = -2000: depth d is at y = -2000 + 100 + 4000 d.
    const float roof = -2000 + 100 + 4000 * 0.25f, floor = -2000 + 100 + 4000 * 0.75f;
    const auto level0 = morvek_test::read_by_drawing(device(), b.view().texture(), 0, 0);
    ASSERT_EQ(level0.width, 16u);
    auto red = [&](const morvek_test::Pixels& p, uint32_t x, uint32_t y) { return std::bit_cast<float>(p.word(x, y, 0)); };
    auto green = [&](const morvek_test::Pixels& p, uint32_t x, uint32_t y) { return std::bit_cast<float>(p.word(x, y, 1)); };
    for (uint32_t y = 0; y < 16; ++y) {
        // Heights go through an inverted matrix in floating point, so they are compared within
        // half a unit, not bit for bit as the coarse depths are.
        EXPECT_NEAR(red(level0, 0, y), roof, 0.5f);
        EXPECT_NEAR(green(level0, 0, y), roof, 0.5f);
        EXPECT_NEAR(red(level0, 7, y), roof, 0.5f) << "the straddling block";
        EXPECT_NEAR(green(level0, 7, y), floor, 0.5f);
        EXPECT_NEAR(red(level0, 8, y), floor, 0.5f);
        EXPECT_NEAR(green(level0, 15, y), floor, 0.5f);
    }
    // 64 texels give 16 blocks, and 16 >> 4 = 1, so level 4 is the top and must span both heights.
    const auto top = morvek_test::read_by_drawing(device(), b.view().texture(), 0, 4);
    ASSERT_EQ(top.width, 1u);
    EXPECT_NEAR(red(top, 0, 0), roof, 0.5f);
    EXPECT_NEAR(green(top, 0, 0), floor, 0.5f);
    const auto level1 = morvek_test::read_by_drawing(device(), b.view().texture(), 0, 1);
    // Texel 3 of level 1 joins blocks 6 and 7, shelter columns 24 to 31, and so takes in the edge.
    // Texel 4 joins blocks 8 and 9, which are floor alone.
    EXPECT_NEAR(red(level1, 3, 0), roof, 0.5f) << "blocks 6 and 7";
    EXPECT_NEAR(green(level1, 3, 0), floor, 0.5f);
    EXPECT_NEAR(red(level1, 4, 5), floor, 0.5f);
}

// Both pyramids' texts compile with glslang as well as on Mesa.
TEST(ShadowBoundsPrograms, PassGlslang) {
    const auto folder = morvek_test::output_dir() / "bounds_stages";
    std::filesystem::create_directories(folder);
    std::vector<std::string> command{"glslangValidator"};
    // Writes one stage's pieces one after another into a file and adds its path to the command.
    // The stream closes when the lambda returns, so the text is on disk before the validator runs.
    // The file extension matters: glslangValidator picks the stage from .comp, .vert or .frag.
    auto write = [&](const std::string& name, const std::vector<std::string>& parts) {
        const auto path = folder / name;
        std::ofstream out(path);
        for (const auto& part : parts) out << part;
        command.push_back(path.string());
    };
    for (const auto& [name, text] : {std::pair{"level0", bounds::level0_shader()}, std::pair{"higher", bounds::higher_shader()}}) {
        const std::vector<gpu::ShaderSource> pieces{{name, text}};
        write(std::string(name) + ".comp", gpu::stage_texts(pieces, gpu::ShaderStage::Compute, "main"));
    }
    // The first weather level has a shader variant of its own, so both variants are written, each
    // with a vertex and a fragment stage.
    for (const bool level0 : {true, false}) {
        const auto pieces = weather_bounds::shader(level0);
        const std::string name = level0 ? "weather0" : "weather";
        write(name + ".vert", gpu::stage_texts(pieces, gpu::ShaderStage::Vertex, "vertex"));
        write(name + ".frag", gpu::stage_texts(pieces, gpu::ShaderStage::Fragment, "fragment"));
    }
    const auto run = morvek_test::run(command);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
}

TEST_F(GlBounds, ProgramsBuildOnMesa) {
    morvek_test::fail_on_gpu_errors(device());
    const auto depth = depth_array(device(), 64, 6);
    const auto coarse = bounds::Bounds::create(device(), 64, 6, depth.array);
    const auto weather = weather_bounds::Bounds::create(device(), 64, depth.array);
    EXPECT_TRUE(coarse.levels()[1].bind_group.valid());
    // The first index is the layer here, so this is level 0 of layer 1, while the line before
    // looks at level 1 of the coarse pyramid, which exists because 64 texels make 2 tiles and so 2
    // levels.
    EXPECT_TRUE(weather.levels()[1][0].bind_group.valid());
}

}  // namespace
