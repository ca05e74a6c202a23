// The front end's input guard on the results screen.
#pragma once

#include <cstdint>

#include "pc/frontend/frontend.h"

namespace morvek_pc::window::pause {

// Whether a command on the results screen reaches the game, given the front
// end's page and the updates it has been shown: the title, movie and
// briefing pages at once, the mission list after 30 updates, the results
// page after 31, every other page after 15.
bool results_accept(frontend::Page::Tag page, uint64_t ticks);

}  // namespace morvek_pc::window::pause
