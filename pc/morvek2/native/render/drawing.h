// The drawing state of one gameplay content: what lasts from one displayed
// frame to the next while a session is drawn by the shared renderer (its
// model set, the camera pass, secondary motion, wounds, far terrain, the
// frame's texts and labels, and the first game's cast when the session hosts
// a first-game stage).
//
// The fixed-step transport calls `tick` after every update; the window sets
// the plain fields, then calls `update` (which ticks first) and `draw` once
// per display frame. The session, the renderer and the debug tools are
// borrowed per call.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <glm/mat4x4.hpp>

#include "assets/result.h"
#include "core/math/math.h"
#include "pc/debug/camera.h"
#include "pc/debug/overlay.h"
#include "pc/gpu/gpu.h"
#include "pc/fonts/text.h"
#include "pc/morvek2/native/render/dravel/drawing.h"
#include "pc/morvek2/native/render/models.h"
#include "pc/morvek2/native/render/scene.h"
#include "pc/morvek2/native/render/scenery.h"
#include "pc/morvek2/native/render/state.h"
#include "pc/morvek2/native/render/wounds.h"
#include "pc/render_effects/geometry.h"
#include "pc/renderer/size.h"
#include "pc/visuals/motion.h"

namespace morvek_pc::settings {
struct Graphics;
}
namespace morvek_pc::debug {
struct Debug;
}
namespace morvek_pc::renderer {
struct Renderer;
}
namespace morvek_pc::visuals::surfaces {
struct Surfaces;
}
namespace morvek_pc::morvek2::native {
struct Session;
struct Sourced;
}
namespace morvek_core::morvek2::world::assets {
struct Assets;
}

namespace morvek_pc::morvek2::native::render {

// The clip matrix of the frame's lights, wounds and inspection: the debug
// camera's when given, else the game camera's as a free camera of
// projection distance 300, at the surface's aspect.
glm::mat4 camera_matrix(const morvek_core::math::Matrix& view, const debug::camera::Camera* debug_camera,
                        renderer::Size size);

// The effect sprite regions of `assets`, which texture runoff, pools and
// blood quads.
std::vector<render_effects::QuadTexture> effect_textures(const morvek_core::morvek2::world::assets::Assets& assets);

struct Drawing {
    Models models;
    scenery::Terrain terrain;  // its vertex cache dropped by every frame without far terrain
    visuals::motion::Motion motion;
    wounds::Wounds wounds;
    SceneDrawing scene;
    std::vector<fonts::Text> texts;             // of the last frame
    std::vector<debug::overlay::Label> labels;  // of the last frame
    // Exactly when the session hosts a first-game stage.
    std::optional<dravel::Drawing> cinematic_cast;

    // Plain fields, set by the owner before every `update`.
    morvek_core::math::Matrix view;  // of the last `update`; `draw` projects it
    std::optional<debug::camera::Camera> debug_camera;
    float blend = 1.0f;  // between the last two fixed updates
    bool show_hud = true;
    bool sharp_text = false;
    uint8_t subtitle_language = 255;
    // A first-game cinematic was drawn last: the next normal frame swaps the
    // stage meshes back.
    bool cinematic_active = false;

    // The drawing of `session`'s first frame, with one tick run; nothing
    // remains of a failed build.
    static morvek_assets::Result<Drawing> create(Session& session, renderer::Renderer& renderer,
                                                 const settings::Graphics& graphics);

    // After each fixed update: the secondary motion at most once per world
    // tick (again when a motion setting changed), then the wounds and the
    // environment. Nothing while a first-game cinematic plays.
    morvek_assets::Status tick(const Session& session, const settings::Graphics& graphics);
    // One display frame's geometry, texts, labels and lights; on failure the
    // previous frame is kept on screen.
    morvek_assets::Status update(Session& session, renderer::Renderer& renderer, const debug::Debug* tools);
    // The frame through the debug camera, else the game projection of `view`.
    morvek_assets::Status draw(const gpu::TextureView& target, renderer::Renderer& renderer);

    state::State capture_state() const;
    // Fails with "Missing native M2 wound state" for a cutscene's state,
    // after the motion was replaced.
    morvek_assets::Status restore_state(state::State state, const Session& session, renderer::Renderer& renderer);

    // Forwarded to the part that owns the data.
    morvek_assets::Result<std::vector<Sourced>> blood_audio(const Session& session);
    void clear_blood();
    // At most 256.
    size_t light_count(const settings::Lighting& lighting) const;
    void seek_weather(uint16_t elapsed, const settings::Graphics& graphics);
    void clear_weather(bool keep_weather);
    // Silence without an environment.
    environment::Audio weather_audio(const settings::Graphics& graphics);
    // The environment's stage-surface tree, the environment created first
    // whatever the settings (and rebuilt when stale).
    morvek_assets::Result<const visuals::surfaces::Surfaces*> navigation_surfaces(const Session& session,
                                                                                 renderer::Renderer& renderer);
    // Takes over the environment, sky clock and secondary motion of the
    // drawing this one replaces.
    void preserve_environment(Drawing& previous);

    // The first game's ambient weather surfaces, dropped unless the weather
    // mode is "Original".
    static bool ambient(const render_effects::Surface& surface);
};

}  // namespace morvek_pc::morvek2::native::render
