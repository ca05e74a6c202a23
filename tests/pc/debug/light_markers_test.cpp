// The frame's light sources marked with boxes and labels, and the boxes
// drawn over a lit frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <glm/vec4.hpp>

#include "pc/debug/overlay.h"
#include "tests/support/gpu_device.h"
#include "tests/support/lit_frame.h"

namespace morvek_pc::debug::overlay {
namespace {

lighting::Source source(std::string label, Vec3 position, Colour colour) {
    lighting::Source s;
    s.label = std::move(label);
    s.light.position = position;
    s.light.color = colour;
    s.light.radius = 1500;
    return s;
}

// The game camera at the origin looking along +z, y down.
const glm::mat4 kCamera = morvek_test::stage_camera(4.0f / 3.0f);

std::vector<lighting::Source> five_in_view() {
    std::vector<lighting::Source> out;
    for (int i = 0; i < 5; ++i)
        out.push_back(source("Lamp " + std::to_string(i), {float(i - 2) * 400.0f, 0, 4000}, {0.2f * float(i), 1, 0.5f}));
    return out;
}

TEST(LightMarkers, TheFirstCandidatesAreMarkedAsCastingShadows) {
    const auto sources = five_in_view();
    for (const size_t shadows : {size_t(0), size_t(3), size_t(9)}) {
        SCOPED_TRACE(shadows);
        const Drawn drawn = light_markers(kCamera, 4.0f / 3.0f, sources, shadows);
        ASSERT_EQ(drawn.labels.size(), 5u);
        for (size_t i = 0; i < 5; ++i) {
            const std::string plain = "Lamp " + std::to_string(i);
            EXPECT_EQ(drawn.labels[i].text, i < shadows ? plain + " [shadow candidate]" : plain) << i;
            EXPECT_EQ(drawn.labels[i].anchor, uint32_t(kNormalized));
            EXPECT_EQ(drawn.labels[i].colour, sources[i].light.color) << i;
        }
        // Twelve edges of six vertices a source, all one batch.
        ASSERT_EQ(drawn.geometry.vertices.size(), 5u * 72u);
        ASSERT_EQ(drawn.geometry.batches.size(), 1u);
        EXPECT_EQ(drawn.geometry.batches[0], (render_effects::Batch{{0, 5 * 72}, 0}));
        for (size_t v = 0; v < 72; ++v) {
            EXPECT_EQ(drawn.geometry.vertices[72 * 3 + v].color, sources[3].light.color);
            EXPECT_EQ(drawn.geometry.vertices[72 * 3 + v].flags, kLineFlags);
        }
    }
    // The label sits where the light's position projects.
    const Drawn drawn = light_markers(kCamera, 4.0f / 3.0f, sources, 0);
    const glm::vec4 c = kCamera * glm::vec4(-800, 0, 4000, 1);
    EXPECT_NEAR(drawn.labels[0].position[0], (1 + c.x / c.w) * 0.5f, 1e-5f);
    EXPECT_NEAR(drawn.labels[0].position[1], (1 - c.y / c.w) * 0.5f, 1e-5f);
}

TEST(LightMarkers, OnlyASourceThatProjectsIsLabelled) {
    struct Case {
        const char* name;
        Vec3 position;
        bool box;  // any edge drawn
        bool label;
    };
    const Case cases[] = {
        {"ahead", {0, 0, 3000}, true, true},
        // Inside the near plane: the box's far edges show, the point does not.
        {"before the near plane", {0, 0, 30}, true, false},
        {"behind the camera", {0, 0, -3000}, false, false},
        {"in the outer tenth of the screen", {2450, 0, 3000}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<lighting::Source> one{source("Fire", c.position, {1, 0.5f, 0})};
        const Drawn drawn = light_markers(kCamera, 4.0f / 3.0f, one, 1);
        EXPECT_EQ(!drawn.geometry.vertices.empty(), c.box);
        EXPECT_EQ(drawn.labels.size(), c.label ? 1u : 0u);
        ASSERT_EQ(drawn.geometry.batches.size(), 1u);
        EXPECT_EQ(drawn.geometry.batches[0].range.end, drawn.geometry.vertices.size());
    }
    const Drawn none = light_markers(kCamera, 4.0f / 3.0f, {}, 4);
    EXPECT_TRUE(none.geometry.vertices.empty());
    EXPECT_TRUE(none.labels.empty());
    EXPECT_EQ(none.geometry.batches, (std::vector<render_effects::Batch>{{{0, 0}, 0}}));
}

class GlLightMarkers : public morvek_test::GlTest {};

// Where a world point lands in a frame of `w` by `h` pixels, row 0 at the
// top.
std::array<float, 2> pixel_of(const glm::mat4& m, const Vec3& p, float w, float h) {
    const glm::vec4 c = m * glm::vec4(p[0], p[1], p[2], 1.0f);
    return {(1 + c.x / c.w) * 0.5f * w, (1 - c.y / c.w) * 0.5f * h};
}

TEST_F(GlLightMarkers, ABoxLandsOnItsProjectedEdgesOverTheLitStage) {
    constexpr uint32_t kWidth = 640, kHeight = 480;
    const glm::mat4 camera = morvek_test::stage_camera(float(kWidth) / float(kHeight));
    morvek_test::LitFrame frame(adapter(), {kWidth, kHeight}, morvek_test::stage_vram());
    auto stage = frame.renderer.upload(morvek_test::synthetic_stage());
    // A red light over the floor, a white one further back beside it.
    const std::vector<lighting::Source> sources{source("Fire", {-300, 300, 2500}, {1, 0, 0}),
                                                source("Lamp", {400, 200, 5000}, {1, 1, 1})};
    const Drawn drawn = light_markers(camera, float(kWidth) / float(kHeight), sources, 1);
    auto effects = frame.renderer.upload_effects(drawn.geometry);
    const auto pixels = frame.draw(camera, {{&stage}, {}, {}}, &effects);
    pixels.write_png("debug_light_markers");
    const auto plain = frame.draw(camera, {{&stage}, {}, {}});

    // Red within a pixel of where the edge's midpoint projects.
    const auto red_near = [&](const Vec3& p) {
        const auto [x, y] = pixel_of(camera, p, float(kWidth), float(kHeight));
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const auto rgba = pixels.rgba(uint32_t(x + float(dx)), uint32_t(y + float(dy)));
                if (rgba[0] > 200 && rgba[1] < 60 && rgba[2] < 60) return true;
            }
        return false;
    };
    // The midpoints of four of the twelve edges: front top, front bottom,
    // front left, back right.
    EXPECT_TRUE(red_near({-300, 220, 2420}));
    EXPECT_TRUE(red_near({-300, 380, 2420}));
    EXPECT_TRUE(red_near({-380, 300, 2420}));
    EXPECT_TRUE(red_near({-220, 300, 2580}));
    // Inside the box the stage shows through, as it does without markers.
    const auto [cx, cy] = pixel_of(camera, {-300, 300, 2500}, float(kWidth), float(kHeight));
    EXPECT_EQ(pixels.rgba(uint32_t(cx), uint32_t(cy)), plain.rgba(uint32_t(cx), uint32_t(cy)));
    EXPECT_FALSE(red_near({-300, 300, 2500}));
    // Far from both boxes nothing changes.
    EXPECT_EQ(pixels.rgba(20, 460), plain.rgba(20, 460));
}

}  // namespace
}  // namespace morvek_pc::debug::overlay
