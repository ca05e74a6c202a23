// Lit frames drawn headless through the renderer's own pass order into a
// texture "Capture" and read back, and a small synthetic stage in the disc's
// own form:
//
//     morvek_test::LitFrame frame(adapter(), {320, 240}, morvek_test::stage_vram());
//     auto stage = frame.renderer.upload(morvek_test::synthetic_stage());
//     auto pixels = frame.draw(morvek_test::stage_camera(320.0f / 240), {{&stage}, {}, {}});
#pragma once

#include <span>
#include <string>
#include <utility>
#include <vector>

#include <glm/mat4x4.hpp>

#include "assets/model/model.h"
#include "assets/texture/vram.h"
#include "core/game/game.h"
#include "pc/gpu/gpu.h"
#include "pc/renderer/renderer.h"
#include "tests/support/gpu_target.h"

namespace morvek_test {

struct LitFrame {
    morvek_pc::renderer::Renderer renderer;
    morvek_pc::gpu::Texture capture;
    morvek_pc::gpu::TextureView view;

    // Fails the running test when the renderer cannot be made.
    LitFrame(const morvek_pc::gpu::Adapter& adapter, morvek_pc::renderer::Size size,
             const morvek_assets::texture::Vram& vram);

    // One frame through `draw_lit` with the frame's dynamic lights, then
    // the capture read back.
    Pixels draw(const glm::mat4& view_projection, const morvek_pc::renderer::SceneMeshes& scene,
                morvek_pc::renderer::EffectMesh* effects = nullptr,
                std::vector<morvek_pc::renderer::Mesh*> casters = {},
                std::span<const morvek_pc::lighting::Light> lights = {});
};

// Three frames alike but for the HUD, drawn in `shown` and `covered` and not
// in `plain`, and a world primitive of `colour` nearer than anything over
// the whole frame in `covered`: whether the HUD draws more than 100 pixels,
// `covered` keeps every one of them as `shown` has it, and shows the
// primitive on more than half of the others.
::testing::AssertionResult hud_in_front(const Pixels& plain, const Pixels& shown, const Pixels& covered,
                                        std::array<uint8_t, 4> colour);

// The looks the HUD is checked in, by name: the retail one, a modern one
// without post-processing, an enhanced one with it, and that one with rain,
// water and shadows.
std::vector<std::pair<morvek_pc::settings::Graphics, std::string>> hud_looks();

// Texture memory with two 15-bit TIM pages: a 64 × 64 checker of warm and
// cool tiles of 8 texels at page 0x101 and a 64 × 64 gradient at page
// 0x102.
morvek_assets::texture::Vram stage_vram();
inline constexpr uint16_t kCheckerPage = 0x101;
inline constexpr uint16_t kGradientPage = 0x102;

// A textured face (four corners, flat) of page `page` over vertices a, b,
// c, d in strip order, the texture's uv corners (0, 0) to (size, size).
morvek_assets::model::Face textured_quad(uint16_t page, std::array<uint16_t, 4> vertices, uint8_t size = 63,
                                         std::array<uint8_t, 3> colour = {128, 128, 128});

// The stage: a checkered floor 4000 wide from z = 1000 to 9000 at y = 600,
// a gradient wall across it at z = 7000 and a small untextured block,
// converted by `append_geometry`, SCENERY on every vertex.
std::vector<morvek_pc::render_mesh::Vertex> synthetic_stage();

// The game camera at the origin looking along +z (y down) for `aspect`.
glm::mat4 stage_camera(float aspect);

// A game's frame as a presented frame draws it: its texture memory, its
// stage and every character of its roster through its camera, under a daylight sky whose pale
// blue the retail fog fades to (kKitSky).
inline constexpr std::array<float, 3> kKitSky = {0.55f, 0.68f, 0.86f};
glm::mat4 game_view_projection(const morvek_core::game::Game& game, morvek_pc::renderer::Size size);
// `effects`, when given, is drawn as the frame's effect geometry;
// `graphics`, when given, is the look instead (with the daylight only when
// its sky is on).
Pixels game_frame(const morvek_pc::gpu::Adapter& adapter, morvek_pc::renderer::Size size,
                  const morvek_core::game::Game& game, const morvek_pc::render_effects::Geometry* effects = nullptr,
                  const morvek_pc::settings::Graphics* graphics = nullptr);

}  // namespace morvek_test
