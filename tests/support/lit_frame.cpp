/*
 * Renders frames without a window and hands them back as pixels for tests to compare. A LitFrame
 * owns the renderer and one colour texture; its constructor sets both up and each draw renders
 * into that texture and copies it out, so a later draw replaces the earlier picture. Scenes come
 * from two sources: a hand-built stage whose texture pages, faces and camera are made to fit one
 * another, or a running game's own stage, roster and view. The HUD check works on finished
 * pictures alone and compares three of them pixel by pixel.
 */
#include "tests/support/lit_frame.h"

#include <gtest/gtest.h>

#include "pc/renderer/camera.h"
#include "pc/settings/presets.h"
#include "pc/visuals/appearance/visit.h"
#include "pc/visuals/mesh/characters.h"
#include "pc/visuals/mesh/stage.h"
#include "tests/support/gpu_device.h"
#include "tests/support/model_files.h"
#include "tests/support/texture_files.h"

namespace morvek_test {

namespace gpu = morvek_pc::gpu;
namespace model = morvek_assets::model;
using morvek_pc::renderer::Renderer;

// ADD_FAILURE records the failure but does not leave the test body, so after a failed creation the
// constructor still returns, with the renderer, capture and view as their default constructors
// left them.
LitFrame::LitFrame(const gpu::Adapter& adapter, morvek_pc::renderer::Size size,
                   const morvek_assets::texture::Vram& vram) {
    auto made = Renderer::create(adapter, size, gpu::TextureFormat::Rgba8Unorm, vram);
    if (!made.ok()) {
        ADD_FAILURE() << made.error();
        return;
    }
    renderer = std::move(*made);
    fail_on_gpu_errors(renderer.device);
    gpu::TextureDescriptor d;
    d.label = "Capture";
    d.size = {size.width, size.height, 1};
    // Must equal the format passed to Renderer::create, since pipelines can draw only into targets
    // of the format they were built for.
    d.format = gpu::TextureFormat::Rgba8Unorm;
    // RenderAttachment lets the passes draw into the texture; CopySrc lets draw() copy it out
    // afterwards.
    d.usage = gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::CopySrc;
    capture = renderer.device.create_texture(d);
    view = capture.create_view();
}

Pixels LitFrame::draw(const glm::mat4& view_projection, const morvek_pc::renderer::SceneMeshes& scene,
                      morvek_pc::renderer::EffectMesh* effects, std::vector<morvek_pc::renderer::Mesh*> casters,
                      std::span<const morvek_pc::lighting::Light> lights) {
    // draw_lit takes the lights before the casters, the reverse of this method's own order. A
    // failed draw is recorded without returning, so the capture is read back even then.
    const auto drawn = renderer.draw_lit(view, view_projection, scene, effects, lights, casters);
    EXPECT_TRUE(drawn.ok()) << drawn.error();
    return read_texture(renderer.device, capture);
}

::testing::AssertionResult hud_in_front(const Pixels& plain, const Pixels& shown, const Pixels& covered,
                                        std::array<uint8_t, 4> colour) {
    size_t hud = 0, changed = 0, primitive = 0;
    std::array<uint32_t, 2> first{};
    for (uint32_t y = 0; y < shown.height; ++y)
        for (uint32_t x = 0; x < shown.width; ++x) {
            // A pixel counts as HUD when it differs from the plain frame, so a HUD pixel that
            // happens to match the world behind it lands in this branch. Here the covered frame
            // should show the primitive, within a tolerance of 40 because lighting and
            // post-processing may shift its colour.
            if (shown.rgba(x, y) == plain.rgba(x, y)) {
                primitive += covered.near(x, y, colour, 40) ? 1 : 0;
                continue;
            }
            ++hud;
            if (covered.rgba(x, y) == shown.rgba(x, y)) continue;
            // The postfix increment is zero just once, so `first` keeps the first mismatch in row
            // order for the message.
            if (changed++ == 0) first = {x, y};
        }
    // Without this floor a HUD that draws nothing would pass, having no pixels to be covered. 100
    // pixels still fail and 101 pass.
    if (hud <= 100) return ::testing::AssertionFailure() << "the HUD draws " << hud << " pixels";
    if (changed != 0)
        return ::testing::AssertionFailure() << changed << " of the HUD's " << hud << " pixels covered, the first at "
                                             << first[0] << ", " << first[1];
    // Measured against the whole frame, HUD pixels included: at 320 × 240 the primitive must show
    // on at least 38,401 of 76,800 pixels.
    if (2 * primitive <= size_t(shown.width) * shown.height)
        return ::testing::AssertionFailure() << "the primitive shows on " << primitive << " pixels";
    return ::testing::AssertionSuccess();
}

std::vector<std::pair<morvek_pc::settings::Graphics, std::string>> hud_looks() {
    namespace presets = morvek_pc::settings::presets;
    // A copy of the enhanced preset, so the changes below leave the plain "enhanced" entry as it
    // is.
    auto rainy = presets::preset(1);
    rainy.weather.mode = morvek_pc::settings::weather::WeatherMode::Rain;
    rainy.water.enabled = true;
    rainy.lighting.enabled = rainy.lighting.shadows = true;
    return {{presets::preset(0), "original"},
            {presets::preset(11), "modern_low"},
            {presets::preset(1), "enhanced"},
            {rainy, "enhanced_rain"}};
}

morvek_assets::texture::Vram stage_vram() {
    std::vector<uint16_t> checker(64 * 64), gradient(64 * 64);
    // Red takes the low five bits, green the next five and blue the five above. Nothing is masked,
    // so each channel must stay within 0 to 31 or it spills into its neighbour: (28, 18, 8) packs
    // to 28 + 576 + 8192 = 8796.
    auto rgb = [](int r, int g, int b) { return uint16_t(r | (g << 5) | (b << 10)); };
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // Tiles alternate by the parity of their column plus row: texel (0, 0) is warm, (8, 0)
            // cool and (8, 8) warm again.
            const bool warm = ((x / 8) + (y / 8)) % 2 == 0;
            checker[size_t(y) * 64 + x] = warm ? rgb(28, 18, 8) : rgb(6, 14, 24);
            gradient[size_t(y) * 64 + x] = rgb(x / 2, 31 - y / 2, 16);
        }
    // The low four bits of a page number count columns of 64 words, so these x positions must
    // match kCheckerPage (column 1) and kGradientPage (column 2).
    return vram_with({{.x = 64, .y = 0, .width = 64, .height = 64, .words = checker},
                      {.x = 128, .y = 0, .width = 64, .height = 64, .words = gradient}});
}

model::Face textured_quad(uint16_t page, std::array<uint16_t, 4> vertices, uint8_t size,
                          std::array<uint8_t, 3> colour) {
    model::Face face = polygon_face(0b011, {vertices[0], vertices[1], vertices[2], vertices[3]});
    face.texture = model::Texture{page, 0};
    // Strip order, not a walk round the edge: the third vertex lies below the first and the fourth
    // below the second. Vertices passed round the edge would twist the picture.
    const std::array<std::array<uint8_t, 2>, 4> uv{{{0, 0}, {size, 0}, {0, size}, {size, size}}};
    for (size_t i = 0; i < 4; ++i) {
        face.corners[i].uv = uv[i];
        face.corners[i].colour = colour;
    }
    return face;
}

std::vector<morvek_pc::render_mesh::Vertex> synthetic_stage() {
    model::Geometry floor;
    // Four rows of two tiles: each tile 2000 × 2000.
    for (int16_t z = 1000; z <= 9000; z += 2000)
        for (int16_t x = -2000; x <= 2000; x += 2000) floor.vertices.push_back({x, 600, z});
    for (uint16_t row = 0; row < 4; ++row)
        for (uint16_t column = 0; column < 2; ++column) {
            // Each row of the grid has three vertices, so a + 1 is the next one in x and a + 3 the
            // same x one row further off. The last tile, row 3 and column 1, has a = 10 and uses
            // 13, 14, 10 and 11, within the 15 vertices.
            const uint16_t a = uint16_t(row * 3 + column);
            // Far corners first, so the face is clockwise on screen.
            floor.faces.push_back(textured_quad(kCheckerPage, {uint16_t(a + 3), uint16_t(a + 4), a, uint16_t(a + 1)}));
        }
    model::Geometry wall;
    // With y pointing down, -1400 is the top edge and 600 the foot, which meets the floor.
    wall.vertices = {{-2000, -1400, 7000}, {2000, -1400, 7000}, {-2000, 600, 7000}, {2000, 600, 7000}};
    wall.faces.push_back(textured_quad(kGradientPage, {0, 1, 2, 3}));
    model::Geometry block;
    // A single upright quad standing on the floor, nearer the camera than the wall.
    block.vertices = {{300, 100, 3000}, {900, 100, 3000}, {300, 600, 3000}, {900, 600, 3000}};
    auto face = polygon_face(0b010, {0, 1, 2, 3});
    for (auto& corner : face.corners) corner.colour = {200, 40, 40};
    block.faces.push_back(face);
    const std::vector<model::Geometry> geometries{floor, wall, block};
    std::vector<morvek_pc::render_mesh::Vertex> out;
    morvek_pc::render_mesh::append_geometry(out, geometries, morvek_core::math::Matrix::identity(), nullptr);
    // Or-ed in, so flags set by the conversion survive.
    for (auto& v : out) v.flags |= morvek_pc::render_mesh::SCENERY;
    return out;
}

glm::mat4 stage_camera(float aspect) {
    return morvek_pc::renderer::game_camera(morvek_core::math::Matrix::identity(), aspect);
}

glm::mat4 game_view_projection(const morvek_core::game::Game& game, morvek_pc::renderer::Size size) {
    // Dividing as floats keeps the fraction: 320 by 240 gives 1.333, where whole numbers would
    // give 1.
    return morvek_pc::renderer::game_camera(game.view, float(size.width) / float(size.height));
}

Pixels game_frame(const gpu::Adapter& adapter, morvek_pc::renderer::Size size, const morvek_core::game::Game& game,
                  const morvek_pc::render_effects::Geometry* effects, const morvek_pc::settings::Graphics* graphics) {
    LitFrame frame(adapter, size, game.assets.vram);
    morvek_pc::settings::Graphics daylit;
    daylit.sky.enabled = true;
    // Both choices are existing objects, so this binds without a copy and stays valid to the end
    // of the function.
    const morvek_pc::settings::Graphics& look = graphics ? *graphics : daylit;
    frame.renderer.configure(look);
    morvek_pc::visuals::sky::Daylight day;
    day.direction = {0.35f, -0.8f, 0.45f};
    day.color = {1.0f, 0.92f, 0.8f};
    day.intensity = 1.0f;
    day.ambient = 0.55f;
    day.shade = 0.15f;
    day.day = 1.0f;
    day.sky = kKitSky;
    if (look.sky.enabled) frame.renderer.daylight = day;
    auto stage = frame.renderer.upload(morvek_pc::render_mesh::stage(game, game.math, nullptr));
    // Every member of the roster as a presented frame draws them, not only
    // those the last update found visible.
    std::vector<morvek_pc::render_mesh::Vertex> cast;
    morvek_pc::visuals::appearance::visit_parts(
        game, true, nullptr, nullptr, [&](const auto& key, auto geometries, const auto& matrix) {
            morvek_pc::render_mesh::append_character(cast, geometries, matrix, nullptr, key, false, false);
        });
    auto characters = frame.renderer.upload(cast);
    // The frame holds pointers to the meshes, so the stage, the characters and the effect mesh
    // below are named locals that outlive the draw.
    if (effects == nullptr) return frame.draw(game_view_projection(game, size), {{&stage}, {&characters}, {}});
    auto drawn = frame.renderer.upload_effects(*effects);
    return frame.draw(game_view_projection(game, size), {{&stage}, {&characters}, {}}, &drawn);
}

}  // namespace morvek_test
