// The tools-window rows that act on the debug tools, over either game's
// scene: the switches, the cameras, the selected actor, the teleport target,
// the simulation speed and the movable light.
#pragma once

#include <cstdint>

#include "assets/result.h"
#include "pc/settings/menu.h"

namespace morvek_pc::debug {
struct Debug;
}
namespace morvek_pc::debug::inspection {
class Scene;
}

namespace morvek_pc::settings {

// True when the row is one of the tools' and was applied, false when the
// caller handles it. A row that answers a text has changed nothing.
morvek_assets::Result<bool> change_tool(debug::Debug& d, const debug::inspection::Scene& scene, const menu::Item& item,
                                        int32_t step);
morvek_assets::Result<bool> reset_tool(debug::Debug& d, const debug::inspection::Scene& scene, const menu::Item& item);

}  // namespace morvek_pc::settings
