/*
 * Holds the compiled codec of `Events`, apart from the event rules.
 */
#include "assets/codec.h"
#include "core/game/events.h"

namespace morvek_core::game::events {

MORVEK_CODEC_COMPILE(Events)

}  // namespace morvek_core::game::events
