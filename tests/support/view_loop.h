// A real event loop for the length of one call (SDL's off-screen driver
// under the tests), and a game view made on a window of it.
#pragma once

#include <functional>

#include "assets/result.h"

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
class View;
}
namespace morvek_pc::host::platform {
class ActiveEventLoop;
}

namespace morvek_test {

// Runs `body` once, inside the loop's first resume, then leaves the loop;
// the loop's creation or run error otherwise. The driver's own allocations
// while the loop is made are not leak-checked.
morvek_assets::Status with_loop(const std::function<void(morvek_pc::host::platform::ActiveEventLoop&)>& body);

// False when there is no video driver; the view's set-up error otherwise.
// The driver's own allocations during the set-up are not leak-checked.
morvek_assets::Result<bool> with_view(const morvek_assets::game::GameAssets& disc, const morvek_core::game::Game& game,
                                      const morvek_pc::settings::Settings& settings,
                                      const std::function<void(morvek_pc::window::view::View&)>& body);

}  // namespace morvek_test
