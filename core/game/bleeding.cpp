#include "core/game/bleeding.h"

namespace morvek_core::game::bleeding {

// The wound's course is not built yet: the tick changes nothing.
void State::tick(int16_t&, bool, bool, bool) {}

}  // namespace morvek_core::game::bleeding
