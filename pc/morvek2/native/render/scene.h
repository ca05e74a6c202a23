// The camera pass of a second-game frame, shared by the gameplay and the
// cutscene drawings: the frame's GPU meshes (stage, actors, characters,
// effects), the optional visual environment, the dynamic lighting and the
// sky clock, and the one lit draw of the frame through the game's own
// projection or a debug camera, with the frame's fog range, lights and
// shadow casters.
//
// Meshes are created once and updated in place; the number of per-material
// effect meshes is fixed by the first frame's geometry.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include <glm/mat4x4.hpp>

#include "assets/result.h"
#include "core/math/math.h"
#include "pc/debug/overlay.h"
#include "pc/gpu/gpu.h"
#include "pc/morvek2/native/render/environment.h"
#include "pc/morvek2/native/render/lighting.h"
#include "pc/render_effects/geometry.h"
#include "pc/render_mesh/vertex.h"
#include "pc/renderer/mesh.h"
#include "pc/visuals/mesh/indexed.h"
#include "pc/visuals/sky.h"

namespace morvek_assets::morvek2::level {
struct Level;
}
namespace morvek_core::morvek2::world::assets {
struct Assets;
}
namespace morvek_pc::debug {
struct Debug;
}
namespace morvek_pc::renderer {
struct Renderer;
}
namespace morvek_pc::settings {
struct Graphics;
}

namespace morvek_pc::morvek2::native::render {

struct Geometry;
class Models;
namespace state {
struct SceneState;
}

// The game camera's clip matrix at a width ÷ height `aspect`: the camera
// (4.12 rotation, world-unit translation, y down, z forward) turned into a
// right-handed view, under the console projection of distance 300 with
// depth 0 at 50 and 1 at 250,000.
glm::mat4 game_projection(const morvek_core::math::Matrix& camera, float aspect);

// The clip matrix's eye: its inverse applied to the clip-space origin (the
// centre of the near plane in the world).
std::array<float, 3> eye_point(const glm::mat4& clip);

// The fog range of a frame: with post-processing on and a fog tint or haze,
// far = fog_distance percent of the stage distance (32-bit, low four bits
// cleared) and near 4096 units before it; otherwise none.
std::optional<std::pair<float, float>> fog_range(const settings::Graphics& graphics, int32_t fog_base);

// Whether the indexed character mesh is posed on the GPU: never on an
// OpenGL backend (`gl`), elsewhere with at least 4 storage buffers a shader stage
// and 128 compute invocations a workgroup.
bool gpu_posing(bool gl, const gpu::Limits& limits);

struct SceneDrawing {
    std::vector<renderer::EffectMesh> effect_meshes;  // one per per-material geometry of the first frame
    renderer::Mesh stage_mesh;
    renderer::Mesh actor_mesh;
    renderer::Mesh character_mesh;
    render_mesh::Indexed characters;                   // handed back to the next frame's builder
    std::vector<render_mesh::Vertex> recycled_buffer;  // the effect buffer the renderer returned
    renderer::EffectMesh effects_mesh;
    std::optional<environment::Environment> environment;
    lighting::Lighting lighting;

    // Plain fields.
    visuals::sky::Clock clock;
    int32_t fog_base = 0;  // the stage's distance, of which `fog_distance` is a percentage

    // The meshes of the first frame, the lighting of the stage, the clock
    // stopped and no environment.
    static SceneDrawing create(Geometry& geometry, renderer::Renderer& renderer,
                               const morvek_assets::morvek2::level::Level& level);

    // Through the game camera at the target's aspect.
    morvek_assets::Status draw(const morvek_core::math::Matrix& camera, const gpu::TextureView& target,
                               renderer::Renderer& renderer);
    // The one lit draw; the renderer's fog range is put back afterwards.
    morvek_assets::Status draw_camera(const glm::mat4& clip, const gpu::TextureView& target,
                                      renderer::Renderer& renderer);

    // The frame's shadow casters: with an environment its stage mesh, the
    // actor and the character meshes; none without one.
    std::vector<renderer::Mesh*> casters();

    // The stage mesh rebuilt, then `update_dynamic`.
    void update(Geometry& geometry, renderer::Renderer& renderer);
    // Everything but the stage mesh, from this frame's geometry.
    void update_dynamic(Geometry& geometry, renderer::Renderer& renderer);

    // Whether any setting draws through the visual environment.
    static bool needs_environment(const settings::Graphics& graphics);
    // The frame's sky clock and daylight, environment geometry and transient
    // lights, from the renderer's settings; the environment's failure to be
    // made or rebuilt is returned.
    morvek_assets::Status prepare_environment(Geometry& geometry, const environment::Inputs& inputs,
                                              renderer::Renderer& renderer);
    // The frame's lamps and movable light; the light-marker labels unless
    // the markers are off or the tools hide them.
    std::vector<debug::overlay::Label> inspect_lights(const debug::Debug* debug, const glm::mat4& clip,
                                                      renderer::Renderer& renderer, const Geometry& geometry);

    // The environment, created when absent and rebuilt when stale, with the
    // effect sprite regions of the assets.
    morvek_assets::Result<environment::Environment*> ensure_environment(
        const morvek_assets::morvek2::level::Level& level, const Models& models,
        const morvek_core::morvek2::world::assets::Assets& assets, renderer::Renderer& renderer,
        std::span<const render_effects::QuadTexture> effect_textures);
    // Takes over the previous scene's environment (marked stale) and clock.
    void preserve_environment(SceneDrawing&& previous);

    state::SceneState capture_state() const;
    // The environment dropped, created, rebuilt or restored as the state
    // says; the clock replaced; the lighting rebuilt for the stage.
    morvek_assets::Status restore_state(const state::SceneState& state,
                                        const morvek_assets::morvek2::level::Level& level, const Models& models,
                                        const morvek_core::morvek2::world::assets::Assets& assets,
                                        renderer::Renderer& renderer,
                                        std::span<const render_effects::QuadTexture> effect_textures);

    // Forwarded to the environment; nothing (and silence) without one.
    void clear_blood();
    void seek_weather(uint16_t elapsed, const settings::Graphics& graphics);
    // The footprints alone when `keep_weather`, else the weather as well.
    void clear_weather(bool keep_weather);
    environment::Audio weather_audio(const settings::Graphics& graphics);
};

}  // namespace morvek_pc::morvek2::native::render
