// The scene shading program drawn on Mesa: retail texels, the passes'
// translucency classes, faces, lighting, shadows, weather, fog and sky, and
// formula probes against C++ references of the same formulas.
#include "pc/renderer/scene_program.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <cmath>
#include <functional>

#include "assets/texture/vram.h"
#include "pc/render_mesh/vertex.h"
#include "pc/renderer/geometry.h"
#include "pc/renderer/pipelines.h"
#include "tests/support/gpu_device.h"
#include "tests/support/scene_harness.h"

// Named: its batch holds other files' helpers of the same names.
namespace scene_program_test {

namespace gpu = morvek_pc::gpu;
namespace mesh = morvek_pc::render_mesh;
using morvek_assets::texture::Vram;
using morvek_pc::renderer::pipelines::Options;
using morvek_test::Mat4;
using morvek_test::Pixels;
using morvek_test::ScenePass;
using morvek_test::SceneHarness;
using Vertices = std::vector<mesh::Vertex>;

class SceneProgram : public morvek_test::GlTest {};

// Two triangles from corner a to corner c in screen units (320 × 240,
// centred), uv from uv_a to uv_c over them.
Vertices screen_quad(uint32_t flags, std::array<float, 2> uv_a, std::array<float, 2> uv_c,
                     std::array<float, 3> color = {1, 1, 1}, uint32_t page = 0, uint32_t palette = 0) {
    mesh::Vertex v;
    v.flags = flags | mesh::SCREEN | mesh::SCREEN_WIDE;
    v.color = color;
    v.page = page;
    v.palette = palette;
    Vertices out;
    auto corner = [&](float x, float y, float u, float w) {
        v.position = {x, y, 0.5f};
        v.uv = {u, w};
        out.push_back(v);
    };
    const float l = -160, r = 160, t = -120, b = 120;
    corner(l, t, uv_a[0], uv_a[1]);
    corner(r, t, uv_c[0], uv_a[1]);
    corner(r, b, uv_c[0], uv_c[1]);
    corner(l, t, uv_a[0], uv_a[1]);
    corner(r, b, uv_c[0], uv_c[1]);
    corner(l, b, uv_a[0], uv_c[1]);
    return out;
}

// A camera looking along +z whose clip w is the world z, world y down.
Mat4 facing_camera() { return {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 0.5f, 1, 0, 0, 0, 0}; }
// A camera looking down (+y) whose clip w is the world y.
Mat4 looking_down() { return {1, 0, 0, 0, 0, 0, 0.5f, 1, 0, 1, 0, 0, 0, 0, 0, 0}; }

// A wall at depth d filling the view of `facing_camera`, normals zero,
// double-sided.
Vertices wall(float d, uint32_t flags, std::array<float, 3> color) {
    mesh::Vertex v;
    v.flags = flags | mesh::DOUBLE_SIDED;
    v.color = color;
    Vertices out;
    for (const auto& [x, y] : std::vector<std::pair<float, float>>{{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}}) {
        v.position = {x * d, y * d, d};
        out.push_back(v);
    }
    return out;
}

// Level ground at height d filling the view of `looking_down`.
Vertices ground(float d, uint32_t flags, std::array<float, 3> color) {
    Vertices out = wall(d, flags, color);
    for (auto& v : out) v.position = {v.position[0], d, v.position[1]};
    return out;
}

uint8_t byte(float value) { return uint8_t(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f)); }
float encode(float c) { return std::pow(std::max(c, 0.0f), 1.0f / 2.2f); }
float decode(float c) { return std::pow(std::max(c, 0.0f), 2.2f); }

bool drawn(const Pixels& p, uint32_t x, uint32_t y) { return p.rgba(x, y)[3] != 0; }

size_t drawn_count(const Pixels& p) {
    size_t n = 0;
    for (uint32_t y = 0; y < p.height; ++y)
        for (uint32_t x = 0; x < p.width; ++x) n += drawn(p, x, y);
    return n;
}

// Texture memory with a 4-bit, an 8-bit and a 16-bit page, palettes at
// several rows and columns.
struct RetailPage {
    const char* name;
    uint16_t page;
    uint16_t palette;
};
constexpr RetailPage kPages[] = {
    {"4-bit, palette row 480 column 0", 0x0001, uint16_t(480 << 6)},
    {"4-bit, palette row 300 column 5", 0x0012, uint16_t((300 << 6) | 5)},
    {"8-bit, palette row 490 column 2", 0x0082, uint16_t((490 << 6) | 2)},
    {"16-bit page 5, lower half", 0x0115, 0},
};

Vram retail_vram() {
    Vram vram;
    const std::span<uint16_t> words = vram.pixels.all();
    for (size_t i = 0; i < words.size(); ++i) {
        // Every word a different colour, none of them 0.
        const uint32_t x = uint32_t(i % 1024), y = uint32_t(i / 1024);
        words[i] = uint16_t(((x * 7 + y * 13) & 0x7FFF) | 1);
    }
    return vram;
}

TEST_F(SceneProgram, RetailTexelsThroughEveryDepthAndPalette) {
    const Vram vram = retail_vram();
    SceneHarness scene(adapter(), Options::startup(), vram);
    const std::array<float, 3> tint{1.0f, 0.5f, 0.75f};
    for (const auto& page : kPages) {
        SCOPED_TRACE(page.name);
        // Texels 10..73 across and 20..83 down, one per pixel.
        const auto pixels = scene.draw(ScenePass::Opaque,
                                       screen_quad(mesh::TEXTURED, {10, 20}, {74, 84}, tint, page.page, page.palette));
        for (const auto& [x, y] : std::vector<std::pair<uint32_t, uint32_t>>{{1, 1}, {17, 40}, {33, 5}, {62, 62}}) {
            const uint16_t word = vram.texel(page.page, page.palette, uint16_t(10 + x), uint16_t(20 + y));
            const std::array<float, 3> c{float(word & 31) / 31, float((word >> 5) & 31) / 31,
                                         float((word >> 10) & 31) / 31};
            EXPECT_TRUE(pixels.near(x, y, {byte(c[0] * tint[0]), byte(c[1] * tint[1]), byte(c[2] * tint[2]), 255}));
        }
    }
}

TEST_F(SceneProgram, TranslucencyClassesOfThePasses) {
    Vram vram;
    // A 16-bit page at the origin: column 0 transparent, 1 semi black (bit
    // 15 alone), 2 opaque red, 3 semi green.
    for (uint32_t y = 0; y < 256; ++y) {
        for (uint32_t x = 0; x < 4; ++x) {
            const uint16_t words[4] = {0, 0x8000, 0x001F, 0x8000 | (31 << 5)};
            vram.pixels.set(y * 1024 + x, words[x]);
        }
    }
    SceneHarness scene(adapter(), Options::startup(), vram);
    // Four texel columns over the target, 16 pixels each.
    auto columns = [&](uint32_t flags) { return screen_quad(mesh::TEXTURED | flags, {0, 0}, {4, 4}, {1, 1, 1}, 0x100, 0); };
    const gpu::Color clear{0, 0, 0, 0};
    struct Case {
        const char* name;
        uint32_t flags;
        ScenePass pass;
        std::array<bool, 4> shown;
    };
    const Case cases[] = {
        {"opaque face", 0, ScenePass::Opaque, {false, true, true, true}},
        {"translucent face, opaque pass", mesh::TRANSLUCENT, ScenePass::Opaque, {false, false, true, false}},
        {"translucent face, translucent pass", mesh::TRANSLUCENT, ScenePass::Translucent, {false, true, false, true}},
        {"blend all, opaque pass", mesh::TRANSLUCENT | mesh::BLEND_ALL, ScenePass::Opaque, {false, false, false, false}},
        {"blend all, translucent pass", mesh::TRANSLUCENT | mesh::BLEND_ALL, ScenePass::Translucent,
         {false, true, true, true}},
        {"opaque face, translucent pass", 0, ScenePass::Translucent, {false, false, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto pixels = scene.draw(c.pass, columns(c.flags), clear);
        for (uint32_t column = 0; column < 4; ++column) EXPECT_EQ(drawn(pixels, column * 16 + 8, 30), c.shown[column]) << column;
    }
    // The semi black texel of an opaque face is black, not transparent.
    EXPECT_TRUE(scene.draw(ScenePass::Opaque, columns(0), {0, 0, 1, 0}).near(24, 30, {0, 0, 0, 255}));
}

TEST_F(SceneProgram, FoliageWeightIsNotHdBlood) {
    SceneHarness scene(adapter(), Options::startup());
    // Untextured HD blood fades out at |uv|² ≥ 0.92; the weight byte of a
    // foliage face with bit 0 set reads like BLOOD_HD but is not.
    const uint32_t stain = mesh::STAIN | mesh::ALPHA;
    const auto blood = scene.draw(ScenePass::Alpha, screen_quad(stain | mesh::BLOOD_HD, {1, 1}, {1, 1}, {1, 0, 0}), {0, 0, 0, 0});
    EXPECT_EQ(drawn_count(blood), 0u);
    const auto leaves = scene.draw(ScenePass::Alpha, screen_quad(stain | mesh::FOLIAGE | (1u << 24), {1, 1}, {1, 1}, {1, 0, 0}),
                                   {0, 0, 0, 0});
    EXPECT_TRUE(leaves.near(32, 32, {255, 0, 0, 255}));
}

TEST_F(SceneProgram, BackFacesNeedDoubleSided) {
    SceneHarness scene(adapter(), Options::startup());
    scene.camera().matrix = facing_camera();
    auto triangle = [](uint32_t flags, bool reversed) {
        Vertices v = wall(100, 0, {1, 1, 1});
        v.resize(3);
        for (auto& corner : v) corner.flags = flags;
        if (reversed) std::swap(v[1], v[2]);
        return v;
    };
    const size_t one_way = drawn_count(scene.draw(ScenePass::Opaque, triangle(0, false)));
    const size_t other_way = drawn_count(scene.draw(ScenePass::Opaque, triangle(0, true)));
    EXPECT_TRUE((one_way == 0) != (other_way == 0)) << one_way << " / " << other_way;
    EXPECT_GT(drawn_count(scene.draw(ScenePass::Opaque, triangle(mesh::DOUBLE_SIDED, false))), 1000u);
    EXPECT_GT(drawn_count(scene.draw(ScenePass::Opaque, triangle(mesh::DOUBLE_SIDED, true))), 1000u);
}

Options lit() {
    Options o = Options::startup();
    o.lighting = true;
    return o;
}

// The tone curve of linear lighting below the highlight knee.
uint8_t lit_byte(float linear) { return byte(encode(linear)); }

TEST_F(SceneProgram, FlatFaceLitAlongItsFaceNormal) {
    SceneHarness scene(adapter(), lit());
    scene.camera().matrix = facing_camera();
    // Toward the sun is toward the camera: the face normal of the wall.
    scene.lighting().options({0, 1, 0, 1}).sun_direction({0, 0, -1, 1}).sun_color({1, 1, 1, 0});
    const auto pixels = scene.draw(ScenePass::Opaque, wall(100, mesh::DOUBLE_SIDED, {0.5f, 0.5f, 0.5f}));
    EXPECT_TRUE(pixels.near(32, 32, {lit_byte(decode(0.5f)), lit_byte(decode(0.5f)), lit_byte(decode(0.5f)), 255}));
    // Inactive lighting leaves the vertex colour whatever the lights.
    scene.lighting().options({0, 1, 0, 0});
    EXPECT_TRUE(scene.draw(ScenePass::Opaque, wall(100, 0, {0.5f, 0.25f, 1})).near(32, 32, {128, 64, 255, 255}));
}

TEST_F(SceneProgram, GridLightFalloffAndTheGridEdge) {
    SceneHarness scene(adapter(), lit());
    scene.camera().matrix = facing_camera();
    // One cell of 4000 units holding light 1 in its first texel.
    scene.set_light_cells(4, 1, {1, 0, 0, 0});
    const float radius = 300;
    scene.lighting()
        .options({0, 1, 16, 1})
        .grid({-2000, -2000, -2000, 1.0f / 4000})
        .grid_size({1, 1, 1, 0})
        .light(0, {0, 0, 0, radius}, {1, 1, 1, 0});
    const float d = 200;
    const auto pixels = scene.draw(ScenePass::Opaque, wall(d, 0, {1, 1, 1}));
    // Pixel (32, 32) looks at ndc (1/64, -1/64): world (d/64, d/64, d).
    for (const auto& [px, py] : std::vector<std::pair<uint32_t, uint32_t>>{{32, 32}, {10, 50}}) {
        const float x = (float(px) + 0.5f) / 32 - 1, y = 1 - (float(py) + 0.5f) / 32;
        const float wx = x * d, wy = -y * d;
        const float distance = std::sqrt(wx * wx + wy * wy + d * d);
        const float t = distance / radius;
        const float falloff = 1 - t * t * (3 - 2 * t);
        const float facing = d / distance;  // the face normal is -z, toward the light
        const float light = falloff * falloff * facing;
        EXPECT_TRUE(pixels.near(px, py, {lit_byte(light), lit_byte(light), lit_byte(light), 255}, 2)) << px;
    }
    // Outside the grid no point light reaches the receiver.
    scene.lighting().grid({5000, 5000, 5000, 1.0f / 4000});
    EXPECT_TRUE(scene.draw(ScenePass::Opaque, wall(d, 0, {1, 1, 1})).near(32, 32, {0, 0, 0, 255}));
}

TEST_F(SceneProgram, ShadowCodesWithoutStrengthAreUnshadowed) {
    SceneHarness scene(adapter(), lit());
    scene.camera().matrix = facing_camera();
    scene.set_light_cells(4, 1, {1, 0, 0, 0});
    // Every point-shadow texel would block.
    scene.clear_depths(1, 0, 1);
    scene.lighting().options({0, 1, 16, 2}).grid({-2000, -2000, -2000, 1.0f / 4000}).grid_size({1, 1, 1, 0});
    std::vector<Pixels> shown;
    for (const float code : {0.0f, 1.0f}) {
        scene.lighting().light(0, {0, 0, 0, 300}, {1, 1, 1, code});
        shown.push_back(scene.draw(ScenePass::Opaque, wall(200, 0, {1, 1, 1})));
    }
    EXPECT_GT(shown[0].rgba(32, 32)[0], 50);
    EXPECT_EQ(shown[0].bytes, shown[1].bytes);
    // Slot 0 at full strength, its +z face over the wall: blocked.
    scene.lighting().matrix(4, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0.5f, 1, 0, 0, 0, 0}).shadow_extent(0, {1, 0, 0, 0});
    scene.lighting().light(0, {0, 0, 0, 300}, {1, 1, 1, 1.5f});
    EXPECT_TRUE(scene.draw(ScenePass::Opaque, wall(200, 0, {1, 1, 1})).near(32, 32, {0, 0, 0, 255}));
}

TEST_F(SceneProgram, SunShadowInsideOutsideAndNearTheBorder) {
    SceneHarness scene(adapter(), lit());
    scene.camera().matrix = facing_camera();
    scene.clear_depths(0, 1, 1);  // every sun texel blocks
    auto sun_over = [](float half) {
        // World x, y of ±half to the map's edges, depth 0.5.
        return Mat4{1 / half, 0, 0, 0, 0, 1 / half, 0, 0, 0, 0, 0, 0, 0, 0, 0.5f, 1};
    };
    scene.lighting().options({0, 1, 0, 1}).sun_direction({0, 0, -1, 1}).sun_color({1, 1, 1, 1});
    const uint8_t lit_value = lit_byte(decode(0.5f));
    const auto& vertices = wall(100, 0, {0.5f, 0.5f, 0.5f});
    scene.lighting().matrix(48, sun_over(400));
    EXPECT_TRUE(scene.draw(ScenePass::Opaque, vertices).near(32, 32, {0, 0, 0, 255}));
    // Beyond the map's depth range, lit too.
    scene.lighting().matrix(48, Mat4{1.0f / 400, 0, 0, 0, 0, 1.0f / 400, 0, 0, 0, 0, 0, 0, 0, 0, 1.5f, 1});
    EXPECT_TRUE(scene.draw(ScenePass::Opaque, vertices).near(32, 32, {lit_value, lit_value, lit_value, 255}));
    scene.lighting().matrix(48, sun_over(1));
    EXPECT_TRUE(scene.draw(ScenePass::Opaque, vertices).near(32, 32, {lit_value, lit_value, lit_value, 255}));
    // Pixel 60 looks at world x = 100 × (60.5 / 32 − 1) = 89.0625: with the
    // map's half width 96.25 it sits at 0.925 of the way to the edge.
    scene.lighting().matrix(48, sun_over(89.0625f / 0.925f));
    const auto border = scene.draw(ScenePass::Opaque, vertices);
    const float half = decode(0.5f) * 0.5f;
    EXPECT_TRUE(border.near(60, 32, {lit_byte(half), lit_byte(half), lit_byte(half), 255}, 3));
}

Options weathered() {
    Options o = Options::startup();
    o.weather = true;
    return o;
}

// The shelter layers over world x, z of ±5000, depth growing downwards.
void shelter_over_the_ground(morvek_test::LightingRecord& lighting, std::array<float, 3> precipitation) {
    const Mat4 layer{1.0f / 5000, 0, 0, 0, 0, 0, 0.0001f, 0, 0, -1.0f / 5000, 0, 0, 0, 0, 0.5f, 1};
    const Mat4 inverse{5000, 0, 0, 0, 0, 0, -5000, 0, 0, 10000, 0, 0, 0, -5000, 0, 1};
    lighting.weather_matrix(0, layer).weather_matrix(1, layer);
    lighting.weather_inverse(0, inverse).weather_inverse(1, inverse);
    lighting.precipitation({precipitation[0], precipitation[1], precipitation[2], 0});
    lighting.weather_span(0, {10000, 10000, 0, 0}).weather_span(1, {10000, 10000, 0, 0});
}

TEST_F(SceneProgram, PrecipitationShelterAndIncidence) {
    SceneHarness scene(adapter(), weathered());
    scene.lighting().weather({1, 0, 0, 0});
    shelter_over_the_ground(scene.lighting(), {0, 1, 0});
    const uint32_t scenery = mesh::SCENERY | mesh::DOUBLE_SIDED;
    scene.camera().matrix = looking_down();
    const auto open = scene.draw(ScenePass::Opaque, ground(100, scenery, {1, 1, 1}));
    const int wet = open.rgba(32, 32)[0];
    // Wet level ground darkens by 0.24 to 0.32 of its colour.
    EXPECT_GE(wet, 170);
    EXPECT_LE(wet, 195);
    scene.clear_depths(1, 1, 0);
    EXPECT_TRUE(scene.draw(ScenePass::Opaque, ground(100, scenery, {1, 1, 1})).near(32, 32, {255, 255, 255, 255}));
    // A wall facing away from the wind stays dry.
    scene.clear_depths(1, 1, 1);
    scene.camera().matrix = facing_camera();
    shelter_over_the_ground(scene.lighting(), {0, 0.8f, -0.6f});
    EXPECT_TRUE(scene.draw(ScenePass::Opaque, wall(100, scenery, {1, 1, 1})).near(32, 32, {255, 255, 255, 255}));
    shelter_over_the_ground(scene.lighting(), {0, 0.8f, 0.6f});
    EXPECT_LT(scene.draw(ScenePass::Opaque, wall(100, scenery, {1, 1, 1})).rgba(32, 32)[0], 250);
}

TEST_F(SceneProgram, DenseRainHazeStopsShortOfOpaque) {
    Options o = weathered();
    o.rain = true;
    SceneHarness scene(adapter(), o);
    scene.camera().matrix = facing_camera();
    shelter_over_the_ground(scene.lighting(), {0, 1, 0});
    scene.lighting().rain({0, 1000, 0, 0});
    const auto pixels = scene.draw(ScenePass::Opaque, wall(4000, 0, {0, 0, 0}));
    const std::array<float, 3> rain{0.025f, 0.04f, 0.065f};
    EXPECT_TRUE(pixels.near(32, 32, {byte(0.94f * encode(rain[0])), byte(0.94f * encode(rain[1])),
                                     byte(0.94f * encode(rain[2])), 255}));
}

TEST_F(SceneProgram, RetailAndLinearFog) {
    SceneHarness scene(adapter(), Options::startup());
    scene.camera().matrix = facing_camera();
    scene.camera().fog_color = {0, 0, 1, 0};
    // fog_distance 100: fog starts near depth 12,922 and is whole at 19,558.
    scene.camera().fog = {-38085.94f, 2.947309f, 0, 0};
    const uint32_t fog = mesh::FOG;
    EXPECT_TRUE(scene.draw(ScenePass::Opaque, wall(12922, fog, {1, 0, 0})).near(32, 32, {255, 0, 0, 255}));
    EXPECT_TRUE(scene.draw(ScenePass::Opaque, wall(19558, fog, {1, 0, 0})).near(32, 32, {0, 0, 255, 255}));
    // Linear: start 1000, 1 / range 0.001.
    scene.camera().fog = {0, 0, 1000, 0.001f};
    EXPECT_TRUE(scene.draw(ScenePass::Opaque, wall(1250, fog, {1, 0, 0})).near(32, 32, {191, 0, 64, 255}));
}

TEST_F(SceneProgram, ScreenGeometryIsNeitherLitFoggedNorBrightened) {
    Options o = lit();
    o.weather = true;
    o.rain = true;
    SceneHarness scene(adapter(), o);
    scene.camera().fog = {0, 1, 0, 0};
    scene.camera().fog_color = {0, 0, 1, 0};
    scene.camera().options = {3, 1, 1, 0};
    scene.lighting().options({0.1f, 1, 0, 1}).rain({0, 1000, 0, 0});
    const auto pixels = scene.draw(ScenePass::Opaque, screen_quad(mesh::FOG, {0, 0}, {1, 1}, {0.5f, 0.25f, 0}));
    EXPECT_TRUE(pixels.near(32, 32, {128, 64, 0, 255}));
}

TEST_F(SceneProgram, SkyGradient) {
    SceneHarness scene(adapter(), Options::startup());
    scene.camera().fog_color = {0.3f, 0.2f, 0.1f, 0};
    scene.camera().detail = {0, 0, 0, 1};  // daylight
    auto sky = screen_quad(mesh::SKY, {0, 0}, {1, 1});
    const std::array<float, 3> ray{0, -0.6f, 0.8f};
    for (auto& v : sky) v.normal = ray;
    const auto pixels = scene.draw(ScenePass::Opaque, sky);
    const float height = 0.6f;
    const std::array<float, 3> top{0.018f, 0.08f, 0.23f}, fog{0.3f, 0.2f, 0.1f};
    std::array<uint8_t, 4> expected{0, 0, 0, 255};
    for (int c = 0; c < 3; ++c) expected[c] = byte(encode(fog[c] + (top[c] - fog[c]) * std::pow(height, 0.45f)));
    EXPECT_TRUE(pixels.near(32, 32, expected));
}

// A replaced 4 × 4 material as record 1 of a hand-made table: its region is
// texels 0-3 of the page, its level-0 tile at (1, 1) of a 64-texel atlas
// page; `columns` gives each texel column's grey and opacity.
namespace data = morvek_pc::renderer::materials::data;

void use_material(SceneHarness& scene, const std::array<std::pair<float, bool>, 4>& columns, uint32_t flags) {
    data::Material m;
    m.source = {0, 0, 4, 4};
    m.info = {1, 4, 4, flags};
    m.mips[0] = {1, 1, 4, 4};
    constexpr uint32_t kSide = 64;
    std::vector<uint8_t> opaque_layer(kSide * kSide * 4, 0);
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x) {
            const auto [grey, shown] = columns[x];
            uint8_t* t = opaque_layer.data() + ((y + 1) * kSide + x + 1) * 4;
            const uint8_t value = shown ? byte(grey) : 0;
            t[0] = t[1] = t[2] = value;
            t[3] = shown ? 255 : 0;
        }
    scene.use_materials({data::Material{}, m}, kSide, false, {opaque_layer, std::vector<uint8_t>(kSide * kSide * 4, 0)});
}

constexpr uint32_t kReplaced = 1, kOpaqueTexels = 2, kAllOpaque = 128;

TEST_F(SceneProgram, MaterialIndexZeroAndPastTheTableAreNoMaterial) {
    Vram vram;
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 8; ++x) vram.pixels.set(y * 1024 + x, 16);  // red 16 / 31
    SceneHarness scene(adapter(), Options::startup(), vram);
    use_material(scene, {{{0.2f, true}, {0.2f, true}, {0.2f, true}, {0.2f, true}}}, kReplaced | kOpaqueTexels | kAllOpaque);
    auto quad = [](uint32_t material) {
        auto v = screen_quad(mesh::TEXTURED, {0, 0}, {4, 4}, {1, 1, 1}, 0x100, 0);
        for (auto& corner : v) corner.material = material;
        return v;
    };
    const auto replaced = scene.draw(ScenePass::Opaque, quad(1));
    EXPECT_TRUE(replaced.near(40, 40, {51, 51, 51, 255}));
    const auto none = scene.draw(ScenePass::Opaque, quad(0));
    EXPECT_TRUE(none.near(40, 40, {132, 0, 0, 255}));
    // The table holds 64 records: index 64 lies past it.
    EXPECT_EQ(scene.draw(ScenePass::Opaque, quad(64)).bytes, none.bytes);
}

Options close_up(uint16_t mode) {
    Options o = Options::startup();
    o.magnification = mode;
    o.filtering = 1;
    return o;
}

// Texel columns across the target, 16 pixels each, seen from close by.
Vertices material_quad() {
    auto v = screen_quad(mesh::TEXTURED, {0, 0}, {4, 4}, {1, 1, 1}, 0x100, 0);
    for (auto& corner : v) corner.material = 1;
    return v;
}

// A material's texels are read from the atlas page each column lies on: a
// material whose columns run from the last two of the first page into the
// first two of the next shows each column's own grey.
TEST_F(SceneProgram, AMaterialsColumnsComeFromThePageTheyLieOn) {
    SceneHarness scene(adapter(), Options::startup(), Vram{});
    constexpr uint32_t kSide = 64;
    data::Material m;
    m.source = {0, 0, 4, 4};
    m.info = {1, 4, 4, kReplaced | kOpaqueTexels | kAllOpaque};
    m.mips[0] = {float(kSide - 2), 1, 4, 4};
    const uint8_t greys[] = {51, 102, 153, 204};
    std::vector<std::vector<uint8_t>> layers(4, std::vector<uint8_t>(kSide * kSide * 4, 0));
    for (uint32_t column = 0; column < 4; ++column) {
        const uint32_t x = kSide - 2 + column;
        auto& layer = layers[x / kSide * 2];
        for (uint32_t y = 1; y <= 4; ++y) {
            uint8_t* t = layer.data() + (y * kSide + x % kSide) * 4;
            t[0] = t[1] = t[2] = greys[column];
            t[3] = 255;
        }
    }
    scene.use_materials({data::Material{}, m}, kSide, false, layers);
    const auto drawn = scene.draw(ScenePass::Opaque, material_quad());
    for (uint32_t column = 0; column < 4; ++column) {
        const uint8_t g = greys[column];
        EXPECT_TRUE(drawn.near(16 * column + 2, 32, {g, g, g, 255})) << column;
    }
}

TEST_F(SceneProgram, CloseUpMagnificationModes) {
    const std::array<std::pair<float, bool>, 4> steps{{{0.25f, true}, {0.25f, true}, {0.75f, true}, {0.75f, true}}};
    const uint32_t opaque = kReplaced | kOpaqueTexels | kAllOpaque;
    {
        SCOPED_TRACE("nearest texel");
        SceneHarness scene(adapter(), close_up(3));
        use_material(scene, steps, opaque);
        const auto pixels = scene.draw(ScenePass::Opaque, material_quad());
        // Material texel centres sit at region (i + 0.5) / 4: uv i.
        for (uint32_t x = 0; x < 64; ++x) {
            const float uv = (float(x) + 0.5f) / 16;
            const int texel = std::clamp(int(std::floor(uv + 0.5f)), 0, 3);
            EXPECT_TRUE(pixels.near(x, 30, {byte(steps[texel].first), byte(steps[texel].first), byte(steps[texel].first), 255})) << x;
        }
    }
    {
        SCOPED_TRACE("sharp");
        SceneHarness scene(adapter(), close_up(1));
        use_material(scene, steps, opaque);
        const auto pixels = scene.draw(ScenePass::Opaque, material_quad());
        // One edge between the two greys, at most one pixel in between.
        int between = 0;
        for (uint32_t x = 0; x < 64; ++x) {
            const int v = pixels.rgba(x, 30)[0];
            between += v > byte(0.25f) + 1 && v < byte(0.75f) - 1;
        }
        EXPECT_LE(between, 1);
    }
    {
        SCOPED_TRACE("bicubic at a cut-out edge");
        SceneHarness scene(adapter(), close_up(2));
        use_material(scene, {{{0.75f, true}, {0.75f, true}, {0.0f, false}, {0.25f, true}}}, kReplaced | kOpaqueTexels);
        const auto pixels = scene.draw(ScenePass::Opaque, material_quad(), {0, 0, 0, 0});
        size_t shown = 0;
        for (uint32_t x = 0; x < 64; ++x) {
            if (!drawn(pixels, x, 30)) continue;
            ++shown;
            EXPECT_LE(pixels.rgba(x, 30)[0], byte(0.75f) + 1) << x;
            EXPECT_GE(pixels.rgba(x, 30)[0], byte(0.25f) - 1) << x;
        }
        EXPECT_GT(shown, 30u);
    }
}

TEST_F(SceneProgram, AnisotropicFilteringCountsAShortMinorAxisAsOneTexel) {
    Options o = Options::startup();
    o.filtering = 2;
    SceneHarness scene(adapter(), o);
    scene.camera().viewport = {1, 16, 0, 0};  // up to 16 samples
    // A repeating 4 × 4 material, its tile at (4, 4) of the atlas page; the
    // page repeats the tile's columns everywhere, so that bilinear samples
    // across the tile's edges see the wrapped neighbour, and is constant
    // down each column: only the footprint across the columns matters.
    constexpr uint32_t kSide = 64, kRepeating = 16;
    const std::array<float, 4> columns{0.0f, 0.0f, 1.0f, 0.0f};
    data::Material m;
    m.source = {0, 0, 4, 4};
    m.info = {1, 4, 4, kReplaced | kOpaqueTexels | kAllOpaque | kRepeating};
    m.mips[0] = {4, 4, 4, 4};
    std::vector<uint8_t> layer(kSide * kSide * 4);
    for (uint32_t y = 0; y < kSide; ++y)
        for (uint32_t x = 0; x < kSide; ++x) {
            uint8_t* t = layer.data() + (y * kSide + x) * 4;
            t[0] = t[1] = t[2] = byte(columns[x % 4]);
            t[3] = 255;
        }
    scene.use_materials({data::Material{}, m}, kSide, false, {layer, std::vector<uint8_t>(kSide * kSide * 4, 0)});
    // Three texels per pixel across the columns, every pixel centred on a
    // texel (where closer samples would weigh the bilinear peaks apart);
    // `minor` texels per pixel down them.
    auto draw = [&](float minor) {
        auto v = screen_quad(mesh::TEXTURED, {0.5f, 0}, {192.5f, 64 * minor}, {1, 1, 1}, 0x100, 0);
        for (auto& corner : v) corner.material = 1;
        return scene.draw(ScenePass::Opaque, v);
    };
    const auto one = draw(1);
    auto same = [&](const Pixels& p) {
        for (uint32_t y = 2; y < 62; y += 4)
            for (uint32_t x = 0; x < 64; ++x)
                if (!p.near(x, y, one.rgba(x, y))) return false;
        return true;
    };
    // Three samples along the major axis at minor 1; more, closer together,
    // would average the columns differently.
    EXPECT_TRUE(same(draw(0.5f)));
    EXPECT_TRUE(same(draw(0.25f)));
    // A minor axis above one texel takes fewer samples, which shows.
    EXPECT_FALSE(same(draw(1.5f)));
}

// A wall in full shadow of the point map, lit by one grid light with a
// source size wide enough that its penumbra spans more than one coarse
// tile (maps of 256 texels, 8 × 8 tiles); `levels` fills the pyramid.
void coarse_scene(SceneHarness& scene, const std::vector<std::array<float, 2>>& levels, float valid) {
    scene.camera().matrix = facing_camera();
    scene.set_shadow_side(256);
    scene.clear_depths(1, 0, 1);
    scene.set_coarse_bounds(8, levels);
    scene.set_light_cells(4, 1, {1, 0, 0, 0});
    scene.lighting()
        .options({0, 1, 16, 1})
        .lamps({0, 0, 0, valid})
        .source({20, 0, 0, 0})
        .grid({-2000, -2000, -2000, 1.0f / 4000})
        .grid_size({1, 1, 1, 0})
        .light(0, {0, 0, 0, 300}, {1, 1, 1, 1.5f})
        .matrix(4, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0.5f, 1, 0, 0, 0, 0})
        .shadow_extent(0, {1, 0, 0, 0});
    // 16 taps on the golden-angle spiral; each group of 8 bounded by a
    // small box (±0.05 of the penumbra, a tile or two) in its first four
    // taps' w.
    for (size_t i = 0; i < 16; ++i) {
        const float angle = float(i) * 2.3999632f, radius = std::sqrt((float(i) + 0.5f) / 16);
        const float box[4] = {-0.05f, -0.05f, 0.05f, 0.05f};
        scene.lighting().shadow_filter(i, {std::cos(angle), std::sin(angle), radius, i % 8 < 4 ? box[i % 8] : 0.0f});
    }
}

TEST_F(SceneProgram, CoarseTestsWaitForAValidPyramid) {
    Options off = lit();
    off.weather = true;
    Options on = off;
    on.coarse_shadows = true;
    SceneHarness plain(adapter(), off);
    coarse_scene(plain, {{0, 1}}, 1);
    const auto filtered = plain.draw(ScenePass::Opaque, wall(200, 0, {1, 1, 1}));
    EXPECT_TRUE(filtered.near(32, 32, {0, 0, 0, 255}));
    // Each pyramid claims what the map contradicts: fully lit at the levels
    // holding (1, 1). The disc of the whole penumbra spans 5 tiles (level
    // 3), a group's box at most 2 (level 0 or 1).
    struct Case {
        const char* name;
        std::vector<std::array<float, 2>> levels;
        bool decided;
    };
    const Case cases[] = {
        {"the disc decides", {{1, 1}, {1, 1}, {1, 1}, {1, 1}}, true},
        {"each group's box decides", {{1, 1}, {1, 1}, {0, 1}, {0, 1}}, true},
        {"nothing decides", {{0, 1}, {0, 1}, {0, 1}, {0, 1}}, false},
    };
    SceneHarness scene(adapter(), on);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        coarse_scene(scene, c.levels, 0);
        EXPECT_EQ(scene.draw(ScenePass::Opaque, wall(200, 0, {1, 1, 1})).bytes, filtered.bytes);
        coarse_scene(scene, c.levels, 1);
        const auto valid = scene.draw(ScenePass::Opaque, wall(200, 0, {1, 1, 1}));
        EXPECT_EQ(valid.rgba(32, 32)[0] > 50, c.decided) << int(valid.rgba(32, 32)[0]);
    }
}

TEST_F(SceneProgram, WritesATexturedFoggedTranslucentScene) {
    SceneHarness scene(adapter(), Options::startup(), retail_vram());
    scene.camera().matrix = facing_camera();
    scene.camera().fog = {0, 0, 100, 0.004f};
    scene.camera().fog_color = {0.35f, 0.4f, 0.5f, 0};
    Vertices vertices;
    for (int i = 0; i < 6; ++i) {
        const float d = 80.0f + 40.0f * float(i);
        auto quad = wall(d, mesh::TEXTURED | mesh::FOG, {1, 0.9f, 0.8f});
        for (auto& v : quad) {
            v.position[0] = v.position[0] * 0.4f + d * (float(i % 3) - 1) * 0.5f;
            v.position[1] = v.position[1] * 0.4f + d * (float(i / 3) - 0.5f) * 0.6f;
            v.uv = {v.position[0] > d * (float(i % 3) - 1) * 0.5f ? 63.0f : 0.0f,
                    v.position[1] > d * (float(i / 3) - 0.5f) * 0.6f ? 63.0f : 0.0f};
            v.page = uint32_t(0x100 + i);
        }
        vertices.insert(vertices.end(), quad.begin(), quad.end());
    }
    auto pixels = scene.draw(ScenePass::Opaque, vertices, {0.35f, 0.4f, 0.5f, 1});
    auto veil = wall(60, mesh::TEXTURED | mesh::TRANSLUCENT | mesh::BLEND_ALL | mesh::FOG, {0.5f, 0.2f, 0.2f});
    for (auto& v : veil) {
        v.position[0] *= 0.5f;
        v.position[1] *= 0.3f;
        v.page = 0x100;
    }
    const auto translucent = scene.draw(ScenePass::Translucent, veil);
    for (size_t i = 0; i < pixels.bytes.size(); ++i)
        if (i % 4 != 3) pixels.bytes[i] = uint8_t(std::min(255, pixels.bytes[i] + translucent.bytes[i]));
    pixels.write_png("scene_program_scene");
    EXPECT_GT(drawn_count(translucent), 200u);
}

// The coverage pass of the blood composition: each triangle's identity is
// the first instance plus the triangles before it, and the surface tag
// splits the source id.
TEST_F(SceneProgram, BloodCoverageIdentitiesAndSourceTags) {
    SceneHarness scene(adapter(), Options::startup());
    const auto& r = scene.renderer();
    const auto& d = scene.device();
    using F = gpu::TextureFormat;
    // Two triangles over the target, of one stain whose source id is 5000.
    Vertices quad = screen_quad(mesh::DOUBLE_SIDED, {0, 0}, {1, 1}, {0, 0, 0});
    for (auto& v : quad) v.opacity = 1;
    const std::vector<uint32_t> sources(6, 5000);
    auto streams = morvek_pc::renderer::geometry::vertex_layouts();
    streams.push_back({4, gpu::VertexStepMode::Vertex, {{gpu::VertexFormat::Uint32, 0, 9}}});
    gpu::RenderPipelineDescriptor desc;
    desc.label = "blood_coverage";
    desc.layout = r.scene_layout;
    desc.vertex = {r.scene_module, "blood_vertex", streams};
    desc.fragment = gpu::FragmentState{r.scene_module, "blood_coverage", {{F::R16Float}, {F::R32Uint}, {F::Rgba16Float}}};
    const auto pipeline = d.create_render_pipeline(desc);
    std::vector<morvek_test::Target> targets;
    for (const auto format : {F::R16Float, F::R32Uint, F::Rgba16Float}) targets.emplace_back(d, format);
    const auto buffers = morvek_pc::renderer::geometry::Buffers::create(d, quad);
    const auto source_buffer = d.create_buffer(
        {"Stain sources", 24, gpu::BufferUsage::Vertex | gpu::BufferUsage::CopyDst},
        {reinterpret_cast<const uint8_t*>(sources.data()), 24});
    auto encoder = d.create_command_encoder("Blood coverage");
    {
        auto pass = encoder.begin_render_pass(
            {"Blood coverage", {targets[0].attachment(), targets[1].attachment(), targets[2].attachment()}, std::nullopt});
        pass.set_pipeline(pipeline);
        pass.set_bind_group(0, r.scene_bind_group);
        pass.set_bind_group(1, r.shadows.bind_group());
        pass.set_bind_group(2, r.materials.bind_group());
        buffers.bind(pass);
        pass.set_vertex_buffer(2, source_buffer);
        pass.draw(6, 1, 0, 7);
        pass.end();
    }
    d.queue().submit(encoder.finish());
    const auto identities = targets[1].read();
    // The first triangle, (l, t), (r, t), (r, b), is the upper right half.
    EXPECT_EQ(identities.word(60, 4), 7u);
    EXPECT_EQ(identities.word(4, 60), 8u);
    const auto tags = targets[2].read();
    // Half floats: 5000 is 904 + 2 × 2048; the tag is (904, 2, 1143, 2045).
    auto half = [](const Pixels& p, uint32_t x, uint32_t y, uint32_t c) {
        uint16_t h = 0;
        std::memcpy(&h, p.at(x, y) + 2 * c, 2);
        const int exponent = (h >> 10) & 31;
        const float mantissa = float(h & 1023);
        return exponent == 0 ? mantissa / 16777216.0f : std::ldexp(1 + mantissa / 1024, exponent - 15);
    };
    EXPECT_EQ(half(tags, 60, 4, 0), 904.0f);
    EXPECT_EQ(half(tags, 60, 4, 1), 2.0f);
    EXPECT_EQ(half(tags, 60, 4, 2), 1143.0f);
    EXPECT_EQ(half(tags, 60, 4, 3), 2045.0f);
}

// Formula probes: the caller's piece computes `value` for the inputs p of
// a pixel and stores the bits of one of its channels as the pixel's four
// bytes (channel 0 in the top-left quadrant, 1 top-right, 2 bottom-left, 3
// bottom-right; each quadrant covers p from -2 to 2); the C++ reference
// computes the same formula.
void expect_probe(SceneHarness& scene, const std::string& body,
                  const std::function<std::array<float, 4>(float, float)>& reference, const std::string& extra = "") {
    const std::string piece = extra +
                              "\n#if defined(MORVEK_FRAGMENT)\nvoid probe() {\n"
                              "    ivec2 pixel = ivec2(gl_FragCoord.xy);\n"
                              "    vec2 p = (vec2(pixel % 32) + 0.5 - 16.0) / 8.0;\n"
                              "    vec4 value;\n    " +
                              body +
                              "\n    scene_color = unpackUnorm4x8(floatBitsToUint(value[(pixel.x / 32) + 2 * (pixel.y / 32)]));\n"
                              "}\n#endif\n";
    const auto pixels = scene.probe(piece, "probe");
    for (uint32_t y = 1; y < 32; y += 5)
        for (uint32_t x = 2; x < 32; x += 4) {
            const float px = (float(x) + 0.5f - 16) / 8, py = (float(y) + 0.5f - 16) / 8;
            const auto want = reference(px, py);
            for (uint32_t c = 0; c < 4; ++c) {
                const auto bytes = pixels.rgba(x + 32 * (c % 2), y + 32 * (c / 2));
                const float got = std::bit_cast<float>(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 |
                                                       uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24);
                EXPECT_NEAR(got, want[c], 1e-5f * std::max(1.0f, std::fabs(want[c])))
                    << "p = (" << px << ", " << py << ") channel " << c;
            }
        }
}

float smoothstep(float a, float b, float x) {
    const float t = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

TEST_F(SceneProgram, FormulasAgreeWithTheirReferences) {
    SceneHarness scene(adapter(), Options::startup());
    {
        SCOPED_TRACE("blood_mask");
        expect_probe(scene, "value = vec4(blood_mask(p), 0.0, 0.0, 0.0);", [](float x, float y) {
            const float ripple = std::sin(11 * x + std::sin(9 * y)) * std::sin(13 * y - 3 * x);
            const float radius = std::sqrt(x * x + y * y) + 0.045f * ripple;
            return std::array<float, 4>{1 - smoothstep(0.52f, 0.82f, radius), 0, 0, 0};
        });
    }
    {
        SCOPED_TRACE("weapon_blood");
        expect_probe(scene, "value = vec4(weapon_blood(vec3(p, 0.5), 0.6), 0.0, 0.0, 0.0);", [](float x, float y) {
            const float amount = 0.6f;
            const float threshold = 0.48f + 0.22f * std::sin(3.7f * y + std::sin(2.1f * x)) +
                                    0.14f * std::sin(8 * x + std::sin(0.9f * y)) +
                                    0.06f * std::sin(19 * x + 13 * y) * std::sin(21 * y);
            const float base = 0.94f * smoothstep(threshold - 0.08f, threshold + 0.08f, amount);
            const float strands = smoothstep(0.4f, 0.9f, std::sin(8 * x + 0.4f * std::sin(1.7f * y))) *
                                  smoothstep(-0.5f, 0.8f, std::sin(4.1f * y + 0.5f * std::sin(x)));
            const float wet = std::max(0.78f * base, strands * std::min(1.4f * amount, 0.97f));
            return std::array<float, 4>{base + (wet - base) * 0.5f, 0, 0, 0};
        });
    }
    {
        SCOPED_TRACE("ripple wave and fog curve");
        scene.camera().fog = {-38085.94f, 2.947309f, 0, 0};
        expect_probe(scene, "value = vec4(ripple_wave(p.x * 0.1), distance_fog(13000.0 + 500.0 * p.y), 0.0, 0.0);",
                     [](float x, float y) {
                         const float ring = x * 0.1f;
                         const float depth = 13000 + 500 * y;
                         return std::array<float, 4>{std::sin(60 * ring) * std::exp(-110 * ring * ring),
                                                     std::clamp(-38085.94f / depth + 2.947309f, 0.0f, 1.0f), 0, 0};
                     });
    }
    {
        SCOPED_TRACE("weather hash and noise");
        auto fract = [](float v) { return v - std::floor(v); };
        auto hash = [&](float x, float y, float z) {
            float h[3] = {fract(x * 0.1031f), fract(y * 0.1031f), fract(z * 0.1031f)};
            const float d = h[0] * (h[1] + 33.33f) + h[1] * (h[2] + 33.33f) + h[2] * (h[0] + 33.33f);
            for (float& c : h) c += d;
            return fract((h[0] + h[1]) * h[2]);
        };
        auto noise = [&](float x, float y, float z) {
            const float i[3] = {std::floor(x), std::floor(y), std::floor(z)};
            float u[3] = {x - i[0], y - i[1], z - i[2]};
            for (float& c : u) c = c * c * (3 - 2 * c);
            auto at = [&](int a, int b, int c) { return hash(i[0] + float(a), i[1] + float(b), i[2] + float(c)); };
            auto mix = [](float a, float b, float t) { return a + (b - a) * t; };
            const float a = mix(at(0, 0, 0), at(1, 0, 0), u[0]), b = mix(at(0, 1, 0), at(1, 1, 0), u[0]);
            const float c = mix(at(0, 0, 1), at(1, 0, 1), u[0]), d = mix(at(0, 1, 1), at(1, 1, 1), u[0]);
            return mix(mix(a, b, u[1]), mix(c, d, u[1]), u[2]);
        };
        expect_probe(scene, "value = vec4(weather_hash(vec3(floor(p * 8.0), 3.0)), weather_noise(vec3(p * 3.7, 1.3)), 0.0, 0.0);",
                     [&](float x, float y) {
                         return std::array<float, 4>{hash(std::floor(x * 8), std::floor(y * 8), 3),
                                                     noise(x * 3.7f, y * 3.7f, 1.3f), 0, 0};
                     });
    }
    {
        SCOPED_TRACE("mip coordinate");
        // A 10 × 6 tile at (20, 8) of a 64-texel page, clamped half a texel
        // inside; the repeating one wraps.
        expect_probe(scene,
                     "MaterialMip m;\n    m.rect = vec4(20.0, 8.0, 10.0, 6.0);\n    m.side = 64.0;\n    m.layer = 0;\n"
                     "    m.flags = 0u;\n    vec2 clamped = mip_coordinate(m, p);\n    m.flags = 16u;\n"
                     "    value = vec4(clamped, mip_coordinate(m, p));",
                     [](float x, float y) {
                         auto fract = [](float v) { return v - std::floor(v); };
                         return std::array<float, 4>{(20 + std::clamp(x * 10, 0.5f, 9.5f)) / 64,
                                                     (8 + std::clamp(y * 6, 0.5f, 5.5f)) / 64,
                                                     (20 + fract(x) * 10) / 64, (8 + fract(y) * 6) / 64};
                     });
    }
    {
        SCOPED_TRACE("octahedral normals");
        // Packed as two signed normalised 16-bit values, folded below z = 0.
        const std::string extra = morvek_pc::renderer::scene_program::wet_lighting(false);
        expect_probe(scene,
                     "vec3 n = normalize(vec3(p, p.x * p.y - 0.5));\n"
                     "    value = vec4(oct_unpack(oct_pack(n)), 0.0);",
                     [](float x, float y) {
                         float n[3] = {x, y, x * y - 0.5f};
                         const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
                         for (float& c : n) c /= length;
                         const float sum = std::fabs(n[0]) + std::fabs(n[1]) + std::fabs(n[2]);
                         float a = n[0] / sum, b = n[1] / sum;
                         auto sign = [](float v) { return v >= 0 ? 1.0f : -1.0f; };
                         if (n[2] / sum < 0) {
                             const float fa = (1 - std::fabs(b)) * sign(a), fb = (1 - std::fabs(a)) * sign(b);
                             a = fa, b = fb;
                         }
                         auto snorm = [](float v) { return std::clamp(std::round(std::clamp(v, -1.0f, 1.0f) * 32767.0f) / 32767.0f, -1.0f, 1.0f); };
                         a = snorm(a), b = snorm(b);
                         float m[3] = {a, b, 1 - std::fabs(a) - std::fabs(b)};
                         if (m[2] < 0) {
                             const float fa = (1 - std::fabs(b)) * sign(a), fb = (1 - std::fabs(a)) * sign(b);
                             m[0] = fa, m[1] = fb;
                         }
                         const float ml = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
                         return std::array<float, 4>{m[0] / ml, m[1] / ml, m[2] / ml, 0};
                     },
                     extra);
    }
}

// The water look's formulas at time 2.5 with waves 0.6, reflections 0.5,
// flow 1.2 and foam 0.7: the ripples of flat water, the filaments and
// pulses of a waterfall, the foam streaks only on waterfalls and the
// reflection a waterfall weakens.
TEST_F(SceneProgram, WaterRipplesFoamAndReflectionFollowTheirFormulas) {
    SceneHarness scene(adapter(), Options::startup());
    scene.camera().eye = {0, 0, 0, 2.5f};
    scene.camera().water = {0.6f, 0.5f, 1.2f, 0.7f};
    const float t = 2.5f * 1.2f;
    const float fade = 1 - smoothstep(35, 160, 50);
    const auto normalized = [](std::array<float, 3> v) {
        const float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        return std::array<float, 4>{v[0] / l, v[1] / l, v[2] / l, 0};
    };
    {
        SCOPED_TRACE("flat water ripples");
        expect_probe(scene, "value = vec4(water_normal(vec3(0.0, -1.0, 0.0), vec3(p.x * 300.0, 0.0, p.y * 300.0), WATER, 50.0), 0.0);",
                     [&](float px, float py) {
                         const float x = px * 300, z = py * 300;
                         const float warp = 1.3f * std::sin(0.0017f * x + 0.0023f * z + 0.35f * t) +
                                            0.7f * std::sin(-0.0031f * x + 0.0011f * z - 0.27f * t);
                         const float a = 0.007f * x + 0.011f * z + 2.1f * t + warp;
                         const float b = 0.021f * x - 0.014f * z + 3.3f * t - 0.6f * warp;
                         const float c = 0.013f * x + 0.027f * z - 2.7f * t + 0.8f * std::sin(0.43f * a);
                         const float gx = 0.1f * std::cos(a) + 0.06f * std::cos(b) + 0.03f * std::cos(c);
                         const float gz = 0.15f * std::cos(a) - 0.04f * std::cos(b) + 0.05f * std::cos(c);
                         return normalized({gx * 0.6f * fade, -1, gz * 0.6f * fade});
                     });
    }
    {
        SCOPED_TRACE("waterfall filaments and pulses");
        // Facing -z: down the face is +y, across it +x.
        expect_probe(scene,
                     "value = vec4(water_normal(vec3(0.0, 0.0, -1.0), vec3(p.x * 300.0, p.y * 300.0, 0.0), "
                     "WATER | WATERFALL, 50.0), 0.0);",
                     [&](float px, float py) {
                         const float x = px * 300, y = py * 300;
                         const float filaments = std::cos(0.025f * x + 0.002f * y - 6 * t);
                         const float pulses = std::sin(0.014f * y - 14 * t + 0.008f * x);
                         return normalized({filaments * 0.13f * 0.6f * fade, pulses * 0.035f * 0.6f * fade, -1});
                     });
    }
    {
        SCOPED_TRACE("foam and reflection");
        expect_probe(scene,
                     "vec3 w = vec3(p.x * 300.0, p.y * 200.0, p.y * 300.0 - p.x * 100.0);\n"
                     "    value = vec4(water_foam(w, WATER | WATERFALL), water_foam(w, WATER), "
                     "water_reflection(WATER | WATERFALL), water_reflection(WATER));",
                     [&](float px, float py) {
                         const float x = px * 300, y = py * 200, z = py * 300 - px * 100;
                         const float streak = 0.5f + 0.5f * std::sin(0.018f * x + 0.014f * z + 0.004f * y - 5 * t);
                         return std::array<float, 4>{std::pow(streak, 8.0f) * 0.7f * 0.1f, 0, 0.5f * 0.2f, 0.5f};
                     });
    }
}

}  // namespace scene_program_test
