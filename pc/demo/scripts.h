// What a showcase clip does each frame: where the camera looks, how the
// clip's feature script rewrites the live settings, and the readout line
// under the caption.
#pragma once

#include <optional>
#include <cstdint>
#include <string>

#include "pc/debug/camera.h"
#include "pc/demo/player.h"

namespace morvek_core::game {
struct Game;
}
namespace morvek_pc::settings {
struct Settings;
}
namespace morvek_pc::debug {
struct Debug;
}

namespace morvek_pc::demo::presentation {

// The free camera's pose this frame, or none for the game's own camera.
// `interpolate` is the interpolation setting.
std::optional<debug::camera::Camera> camera(const Player& player, const morvek_core::game::Game& game,
                                            bool interpolate);

// The clip's feature script for this frame: rewrites the live settings and
// the debug tools' switches (when there are tools) from the clip's progress.
void animate(const Player& player, settings::Settings& settings, debug::Debug* debug);

// The live line under a clip's caption: a meter of a swept value, or text.
struct Readout {
    std::string text;
    uint32_t meter = 0;   // 1 for a meter line
    float fraction = 0;   // of a meter: value / maximum, not clamped
    bool operator==(const Readout&) const = default;
};
// The current clip's readout from the live settings and the debug tools
// (their defaults when there are none).
Readout readout(const Player& player, const settings::Settings& settings, const debug::Debug* debug);

}  // namespace morvek_pc::demo::presentation

namespace morvek_pc::demo::remake {

// A remake clip's feature script.
void animate(Feature feature, const Player& player, settings::Settings& settings, debug::Debug* debug);
// A remake clip's readout text.
std::string readout(Feature feature, const Player& player, const settings::Settings& settings,
                    const debug::Debug* debug);

}  // namespace morvek_pc::demo::presentation
