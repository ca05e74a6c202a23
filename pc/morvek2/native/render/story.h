// The drawing state of one 3-D cutscene: its model set, the scene drawing of
// the current frame, the actors' secondary motion, the far-terrain cache and
// the last frame's texts and labels, with the values the owner's draw pass
// reads (clock, cutscene tag, story flag, camera).
//
// The fixed-step transport calls `tick` after every story update; the owner
// sets the free camera and the blend, then calls `update` (which ticks
// first) and `draw` once per display frame.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "assets/morvek2/disc_input.h"
#include "assets/result.h"
#include "core/math/math.h"
#include "pc/debug/camera.h"
#include "pc/debug/overlay.h"
#include "pc/fonts/text.h"
#include "pc/gpu/gpu.h"
#include "pc/morvek2/native/render/scene.h"
#include "pc/morvek2/native/render/scenery.h"
#include "pc/morvek2/native/render/state.h"
#include "pc/morvek2/native/render/story/models.h"
#include "pc/visuals/motion.h"

namespace morvek_pc::settings {
struct Graphics;
struct Settings;
}  // namespace morvek_pc::settings
namespace morvek_pc::debug {
struct Debug;
}
namespace morvek_pc::renderer {
struct Renderer;
}
namespace morvek_pc::morvek2::native::story {
struct Story;
}

namespace morvek_pc::morvek2::native::render::story {

// The free camera's field of view that matches the cutscene's projection
// distance of 300: 2 × atan(120 ÷ 300), in degrees.
inline constexpr float kCutsceneFieldOfView = 43.60282f;

struct Drawing {
    models::Models models;
    scenery::Terrain terrain;  // cleared while fog is on
    visuals::motion::Motion motion;
    SceneDrawing scene;
    std::vector<fonts::Text> texts;             // of the last frame
    std::vector<debug::overlay::Label> labels;  // of the last frame

    // Plain values: the owner's draw pass reads the clock, tag, flag and
    // camera; it sets the free camera and the blend before `update`.
    uint64_t clock = 0;       // the story playback's update counter
    uint16_t event = 0;       // the cutscene tag: the scene's event number
    uint16_t sequence = 0;    // and the low 16 bits of its campaign sequence
    uint8_t story_flag = 0;   // carried to the draw pass as it is
    morvek_core::math::Matrix camera{};  // the story camera of the last update
    std::optional<debug::camera::Camera> free_camera;
    float blend = 1.0f;  // between the last two fixed updates

    // The drawing of `story`'s current frame, with one tick run; nothing
    // remains of a failed build.
    static morvek_assets::Result<Drawing> create(const native::story::Story& story,
                                                 const settings::Graphics& graphics, renderer::Renderer& renderer);

    // After each fixed update of the story: the clock and flag, the
    // environment, and the secondary motion at most once per story frame
    // (again when a motion setting changed).
    morvek_assets::Status tick(const native::story::Story& story, const settings::Graphics& graphics);
    // One display frame's geometry, texts, labels and lights; on failure the
    // previous frame's texts, labels and camera stay.
    morvek_assets::Status update(const native::story::Story& story, renderer::Renderer& renderer,
                                 const debug::Debug* tools);
    // The frame through the free camera, else the story camera's game
    // projection.
    morvek_assets::Status draw(const gpu::TextureView& target, renderer::Renderer& renderer);

    // The scene's state and the motion; a cutscene has no wounds.
    state::State capture_state() const;
    // The scene restored for the story's stage, the motion replaced.
    morvek_assets::Status restore_state(state::State state, const native::story::Story& story,
                                        renderer::Renderer& renderer);
};

// One still frame of the cutscene of `event` for the campaign sequence
// `sequence`, written to `path` as a PNG without a window: the story played
// up to `frame` (its last frame at most), then a summary line on standard
// error.
morvek_assets::Status capture(const morvek_assets::morvek2::DiscInput& source, uint64_t sequence, uint16_t event,
                              uint32_t frame, uint32_t seed, const settings::Settings& settings,
                              const std::filesystem::path& path);

}  // namespace morvek_pc::morvek2::native::render::story
