// The game view: the main window, its GPU device and surface, the renderer,
// the visual systems and the GUI host. It exists from the application's
// first resume until it exits; without it every frame does all but the draw.
#pragma once

#include <cstdint>
#include <memory>

#include "assets/result.h"
#include "pc/window/platform.h"

namespace morvek_assets::game {
class GameAssets;
}
namespace morvek_core::game {
struct Game;
}
namespace morvek_pc::settings {
struct Settings;
}

namespace morvek_pc::window::view {

using morvek_assets::Result;
using morvek_assets::Status;

class View {
public:
    // Whether this build has a view at all. Without one the application
    // resumes without a window and its frames do all but the draw.
    static constexpr bool available() { return false; }

    // Creates the window on the loop and everything drawn into it, blocking
    // until the GPU layer answers. `disc` is the main game's disc.
    static Result<View> create(platform::ActiveEventLoop& loop, const morvek_assets::game::GameAssets& disc,
                               const morvek_core::game::Game& game, const settings::Settings& settings);

    // Applies every setting to the view.
    Status settings(const settings::Settings& settings);
    // Physical pixels.
    Status resize(uint32_t width, uint32_t height);
    // Whether the GPU offers this multisample count.
    bool supports_samples(uint32_t samples) const;
    // The window it draws into, when it has one.
    platform::Window* window() const;
    // Waits until the GPU has finished all submitted work (glFinish).
    Status finish();

    // The GUI host: the window event as the GUI toolkit sees it, whether the
    // pointer is over one of its areas, whether it wants keyboard input, and
    // a request to close an open popup.
    void event(const platform::WindowEvent& event);
    bool pointer_over_ui() const;
    bool editing() const;
    void close_popup();

private:
    View() = default;
};

}  // namespace morvek_pc::window::view
