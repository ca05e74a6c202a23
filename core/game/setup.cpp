#include "core/game/setup.h"

#include "core/actor/context.h"
#include "core/items/items.h"
#include "core/misc/misc.h"
#include "core/roster/roster.h"

namespace morvek_core::game::setup {

// Until the stage's cast is built, a mission holds the player alone.
morvek_assets::Result<Cast> construct(roster::Roster& roster, items::Items&, misc::Misc&, uint16_t player_kind,
                                      actor::Context& world) {
    size_t player = MORVEK_TRY(roster.spawn(static_cast<int16_t>(player_kind), {0, 0, 0}, 0, world));
    return Cast{player, {}};
}

}  // namespace morvek_core::game::setup
