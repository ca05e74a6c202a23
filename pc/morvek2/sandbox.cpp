/*
 * Defines a load that reads neither argument and returns an error every time, so a caller must
 * handle the failure.
 */
#include "pc/morvek2/sandbox.h"

#include "core/game/game.h"

namespace morvek_pc::morvek2 {

morvek_assets::Result<morvek_core::game::Game> Sandbox::load(const morvek_assets::game::GameAssets&,
                                                             const session::Options&) const {
    return morvek_assets::fail("Second-game maps are not available in this build");
}

}  // namespace morvek_pc::morvek2
