// The front end's input guard on the results screen.
#pragma once

#include <cstdint>

namespace morvek_pc::window::pause {

// Front-end pages the guard names.
inline constexpr uint8_t kTitle = 0;
inline constexpr uint8_t kMissions = 2;
inline constexpr uint8_t kMovie = 11;
inline constexpr uint8_t kResults = 12;
inline constexpr uint8_t kBriefing = 13;

// Whether a command on the results screen reaches the game, given the front
// end's page and the updates it has been shown: the title, movie and
// briefing pages at once, the mission list after 30 updates, the results
// page after 31, every other page after 15.
bool results_accept(uint8_t page, uint64_t ticks);

}  // namespace morvek_pc::window::pause
