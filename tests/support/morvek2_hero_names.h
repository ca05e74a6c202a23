// The registry names a second-game disc's hero alias models stand for.
//
//     Morvek2Area area = playable_area();
//     add_hero_registry_names(area);   // before area.disc()
#pragma once

#include "tests/support/morvek2_world.h"

namespace morvek_test {

// Adds registry actors "vendaryo" (80), "brenomar" (81) and "bren2" (82, a
// first attack of its own from a bundle of its own) in no cast, and the
// models "vendaryo" and "brenomar", as a real disc has them: without them
// the character list refuses the alias models ("Missing Morvek 2
// character vendaryo").
void add_hero_registry_names(Morvek2Area& area);

}  // namespace morvek_test
