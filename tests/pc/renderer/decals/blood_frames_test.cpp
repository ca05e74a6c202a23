// Ground blood on Mesa: the retained cache and the composition against the
// same stains drawn plainly, over a grey floor seen from above.
#include <gtest/gtest.h>

#include <cmath>

#include "pc/renderer/renderer.h"
#include "tests/support/blood_pages.h"
#include "tests/support/gpu_device.h"
#include "tests/support/lit_frame.h"
#include "tests/support/png_reader.h"

namespace {

namespace rm = morvek_pc::render_mesh;
namespace projected = morvek_pc::visuals::surfaces::projected;
using morvek_test::LitFrame;
using morvek_test::PageBuilder;
using morvek_test::Pixels;
using morvek_test::StoredPage;

class GlBloodFrames : public morvek_test::GlTest {};

constexpr uint32_t kFrameSize = 128;

// x and z in [-100, 100] fill the view, z growing down the picture so
// that stains, wound as the game winds them, face the camera; depth
// 0.5 + y / 200.
glm::mat4 floor_view() {
    glm::mat4 m(0.0f);
    m[0][0] = 0.01f;
    m[2][1] = -0.01f;
    m[1][2] = 0.005f;
    m[3][2] = 0.5f;
    m[3][3] = 1.0f;
    return m;
}

using Floor = morvek_test::ReceiverFloor;

struct Scene {
    LitFrame frame;
    Floor floor;
    morvek_pc::renderer::Mesh mesh;

    explicit Scene(const morvek_pc::gpu::Adapter& adapter)
        : frame(adapter, {kFrameSize, kFrameSize}, {}), mesh(frame.renderer.upload(floor.vertices)) {}

    Pixels draw(const std::vector<StoredPage>& pages, bool cached, bool composed) {
        auto& r = frame.renderer;
        r.blood_cache.reset();
        r.blood_composite.reset();
        (void)r.set_projected_decals({});
        if (cached) r.blood_cache = morvek_test::cache_for(r);
        if (composed) r.blood_composite = morvek_test::composite_for(r);
        const auto views = morvek_test::pages_of(pages);
        r.set_projected_decals(views);
        // The first frame lays the masks; the second is drawn from them.
        frame.draw(floor_view(), {{&mesh}, {}, {}});
        return frame.draw(floor_view(), {{&mesh}, {}, {}});
    }
};

// The screen pixel of a floor point.
std::pair<uint32_t, uint32_t> screen_pixel(float x, float z) {
    return {uint32_t((x + 100) / 200 * kFrameSize), uint32_t((z + 100) / 200 * kFrameSize)};
}

int difference(const Pixels& a, const Pixels& b, uint32_t x, uint32_t y) {
    int most = 0;
    for (int c = 0; c < 3; ++c) most = std::max(most, std::abs(int(a.rgba(x, y)[c]) - int(b.rgba(x, y)[c])));
    return most;
}

TEST_F(GlBloodFrames, CachedStainsMatchTheSameStainsDrawnPlainly) {
    Scene s(adapter());
    // Four stains apart on the first receiver (x > z), none over another.
    PageBuilder b;
    const std::array<std::array<float, 3>, 4> spots{{{40, 0, -60}, {70, 0, -20}, {10, 0, -80}, {60, 0, 20}}};
    for (const auto& at : spots) b.stain(s.floor.receivers[0], at, 12, 0.8f);
    const auto page = b.build();
    const Pixels plain = s.draw({page}, false, false);
    const Pixels cached = s.draw({page}, true, false);
    ASSERT_TRUE(s.frame.renderer.blood_cache->tiles[0]);
    plain.write_png("blood_stains_plain");
    cached.write_png("blood_stains_cached");
    for (const auto& at : spots) {
        const auto [x, y] = screen_pixel(at[0], at[2]);
        EXPECT_LE(difference(plain, cached, x, y), 2) << x << ", " << y;
        EXPECT_LT(int(cached.rgba(x, y)[1]), int(cached.rgba(2, 2)[1]) - 20) << "blood is there";
    }
    // The floor elsewhere is untouched.
    const auto [fx, fy] = screen_pixel(-60, 60);
    EXPECT_LE(difference(plain, cached, fx, fy), 0);
}

// 128 stains of one receiver piled at one spot compose into one draw of
// opacity 1 - (1 - a)^128 per pixel: one stain of that opacity drawn
// plainly (128 blends of 1% into eight bits drift far from it).
TEST_F(GlBloodFrames, ComposedStainsOfOneReceiverTakeTheCombinedOpacity) {
    Scene s(adapter());
    // Besides the pile: stains over both receivers across the diagonal,
    // and one without a receiver, each blending with its own alpha.
    auto others = [&](PageBuilder& b) {
        for (int i = 0; i < 8; ++i) b.stain(s.floor.receivers[i % 2], {-50, 0, -50}, 20, 0.3f);
        b.stain(nullptr, {-60, 0, 60}, 15, 0.6f);
    };
    PageBuilder piled;
    for (int i = 0; i < 128; ++i) piled.stain(s.floor.receivers[0], {40, 0, -40}, 45, 0.01f);
    others(piled);
    PageBuilder once;
    once.stain(s.floor.receivers[0], {40, 0, -40}, 45, 1.0f - std::pow(0.99f, 128.0f));
    others(once);
    const Pixels plain = s.draw({piled.build()}, false, false);
    const Pixels composed = s.draw({piled.build()}, false, true);
    ASSERT_TRUE(s.frame.renderer.blood_composite->targets) << "composition was chosen";
    const Pixels expected = s.draw({once.build()}, false, false);
    plain.write_png("blood_pile_plain");
    composed.write_png("blood_pile_composed");
    const auto [px, py] = screen_pixel(40, -40);
    EXPECT_LE(difference(expected, composed, px, py), 2);
    EXPECT_GT(difference(plain, composed, px, py), 2) << "plain blending does not get there";
    for (const auto& at : {std::array{-50.0f, -50.0f}, {-60.0f, 60.0f}, {80.0f, 80.0f}}) {
        const auto [x, y] = screen_pixel(at[0], at[1]);
        EXPECT_LE(difference(plain, composed, x, y), 2) << at[0] << ", " << at[1];
    }
}

// A floor heavily stained over both receivers, through cache and
// composition together.
TEST_F(GlBloodFrames, AHeavilyStainedFloor) {
    Scene s(adapter());
    std::vector<StoredPage> pages;
    for (int page = 0; page < 4; ++page) {
        PageBuilder b;
        for (int i = 0; i < 100; ++i) {
            const float x = -80.0f + float((i * 37 + page * 11) % 160);
            const float z = -80.0f + float((i * 53 + page * 29) % 160);
            const float radius = 6.0f + float(i % 5) * 3;
            // A stain is one receiver's: none crosses the diagonal.
            if (std::fabs(x - z) < radius * 1.5f) continue;
            b.stain(s.floor.receivers[x > z ? 0 : 1], {x, 0, z}, radius, 0.35f + 0.1f * float(i % 4));
        }
        pages.push_back(b.build());
    }
    const Pixels frame = s.draw(pages, true, true);
    EXPECT_TRUE(morvek_test::matches_golden(frame, "heavily_stained_floor"));
}

}  // namespace
