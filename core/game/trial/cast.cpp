// Until tile missions run, their cast is empty.
#include "core/game/trial/cast.h"

namespace morvek_core::game::trial {

morvek_assets::Result<setup::Cast> construct(roster::Roster&, items::Items&, misc::Misc&, uint16_t,
                                             actor::Context&) {
    return setup::Cast{};
}

}  // namespace morvek_core::game::trial
