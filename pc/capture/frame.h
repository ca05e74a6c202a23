// One frame of a main-game mission rendered without a window and saved as
// a PNG: the common end of `render`, `replay --capture` and the sandbox
// renders. The capture draws the game's own state after its last update:
// no cosmetic systems of the window and no interpolation take part, and
// the user's own settings file is never read, so captures are
// reproducible unless MORVEK_SETTINGS names a settings file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "assets/result.h"
#include "pc/lighting/light.h"
#include "pc/render_effects/style.h"
#include "pc/renderer/size.h"

namespace morvek_assets::game {
class GameAssets;
}
namespace morvek_core::game {
struct Game;
}
namespace morvek_pc::session {
struct Options;
}
namespace morvek_pc::settings {
struct Graphics;
struct Settings;
}  // namespace morvek_pc::settings

namespace morvek_pc::capture {

inline constexpr renderer::Size kFrameSize{1280, 720};
// One second of game time, without a button pressed.
inline constexpr uint32_t kRenderUpdates = 30;
// The most lights a captured frame hands the renderer.
inline constexpr size_t kFrameLights = 256;

// Whether the lightning flash's sources lead the frame's lights: lighting
// on with a light count, and enhanced lightning on.
bool lightning_first(const settings::Graphics& graphics);
// The renderer's lights: with `lightning_first`, the lightning sources and
// then the others, cut to kFrameLights from the end; otherwise `sources`
// as they are (and `lightning` is not used).
std::vector<lighting::Light> frame_lights(const settings::Graphics& graphics, std::vector<lighting::Source> lightning,
                                          std::vector<lighting::Source> sources);

// The settings of every headless capture: the file MORVEK_SETTINGS names
// (a missing one is the defaults), else the built-in defaults; never the
// user's own file.
morvek_assets::Result<settings::Settings> capture_settings();

// The effect style of a capture: the game view's, but modern death and
// ground blood drawn as the original, and no retained ground blood.
render_effects::style::Style effect_style(const settings::Settings& settings);

// The game's current state at `size` into `output`; prints the
// renderer line and, from the PNG writer, the saved line on standard
// error. `assets` serve only the appearance library.
morvek_assets::Status frame(const morvek_core::game::Game& game, const std::filesystem::path& output,
                            const morvek_assets::game::GameAssets& assets, renderer::Size size = kFrameSize);

// The mission the launch options select, after kRenderUpdates updates.
morvek_assets::Status render(const morvek_assets::game::GameAssets& assets, const std::filesystem::path& output,
                             const session::Options& options);

}  // namespace morvek_pc::capture
