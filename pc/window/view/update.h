// The pieces of the game view's per-frame update that are plain functions
// of their inputs: the debug tools' reading, the presentation time, the
// light-source cut, the shadow decision, the labels and the window title.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/mat4x4.hpp>

#include "assets/frontend/movie.h"
#include "core/math/math.h"
#include "pc/campaign/campaign.h"
#include "pc/debug/overlay.h"
#include "pc/lighting/light.h"

namespace morvek_pc::debug {
struct Debug;
}
namespace morvek_pc::settings {
struct Graphics;
}

namespace morvek_pc::window::view {

inline constexpr size_t kFrameSources = 256;
inline constexpr size_t kGunfireSlots = 200;
inline constexpr size_t kContactFlashes = 2;
inline constexpr std::array<float, 3> kLabelColour{1.0f, 0.85f, 0.35f};
inline constexpr const char* kPausedLabel = "PAUSED  F3: resume  F4: step";
inline constexpr const char* kStudioTitle = "Morvek — Level Studio";
// The modes named in the title while they cover the window.
inline constexpr std::string_view kTileEditorCaption = "tile-mission editor";
inline constexpr std::string_view kRandomizerCaption = "randomizer";

// The free camera, else the debug camera override: the camera the frame is
// seen through instead of the game's.
bool debug_camera_in_use(const debug::Debug& debug);
// Any inspection tool that changes what the frame shows or how it is used.
bool debug_tool_active(const debug::Debug& debug);
// The tools' switch that hides the world's effects, and the clean photo view
// that hides the interface.
bool hides_effects(const debug::Debug& debug);
bool clean_view(const debug::Debug& debug);

// The frame's view-projection: the debug camera in use, else the game camera
// of `game_view` (the presented frame's or the game's own).
glm::mat4 current_camera(const debug::Debug& debug, const morvek_core::math::Matrix& game_view, float aspect);

// Seconds the frame stands at: the preview's own time, else the game's
// updates blended by alpha, one update behind and never below 0.
float presentation_time(std::optional<float> preview, uint64_t tick, float alpha);

// The frame's light sources in their order of precedence before the cut.
struct FrameSources {
    std::vector<lighting::Source> lightning;
    std::vector<lighting::Source> sparks;
    std::vector<lighting::Source> flashes;  // the first two count
    std::vector<lighting::Source> gunfire;  // the first 200 count
    std::vector<lighting::Source> selected;
};
// Lightning, sparks, at most two flashes, at most 200 gunfire lights, then
// the selected set, cut to 256.
std::vector<lighting::Source> cut_sources(FrameSources sources);

// Whether shadow casters are built for the frame, given the lights it has.
bool shadows_needed(const settings::Graphics& graphics, size_t lights);

// "60 FPS  ·  tick 120", or "60 capture FPS  ·  tick 120" at the fixed step.
std::string fps_text(float fps, bool fixed_step, uint64_t tick);
// "Enter / East / Start: continue" with circle confirming, else "South".
std::string continue_text(bool circle_confirm);
// The studio's title while a preview time is set; in a mission the gameplay
// preview with the tick, the player's health and motion number; on the other
// screens the screen shown, since the game behind them is no longer played:
// on the front end the movie playing, if one is. A mode covering the window
// (`mode`, empty when none) is named before the screen under it.
std::string window_title(std::optional<float> preview, std::string_view mode, const campaign::Screen& screen,
                         std::optional<morvek_assets::frontend::Movie> movie, uint64_t tick, int16_t health,
                         int16_t motion);

debug::overlay::Label label(std::string text, uint32_t anchor, std::array<float, 2> position);

}  // namespace morvek_pc::window::view
