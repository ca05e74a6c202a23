// A player's fight on the second kit's sequence 28, for the tests and for
// the kit's sample input: the pads a player presses to turn to the nearest
// standing guard, walk up to it and cut at it, read from the area as it is
// before each update.
//
//     const uint16_t pad = kit_fight_pad(session, update);
//     write_text(folder / "fight.txt", kit_fight_input());
#pragma once

#include <string>

#include "pc/morvek2/native/session.h"

namespace morvek_test {

// Turns toward the nearest standing guard (Right turns the facing up),
// walks up to it, and once within a swing of it presses Square twice every
// eight updates, turning on as it moves; none with no guard standing.
uint16_t kit_fight_pad(const morvek_pc::morvek2::native::Session& session, int update);

// The most idle updates the kit's fight input starts with, time for a
// window to be paused before the first key.
inline constexpr int kKitFightLeadIn = 60;

// An input file's text (replay-m2's lines) that wins sequence 28 on both
// hosts' difficulty and seed: the longest lead-in (a multiple of 5 up to
// kKitFightLeadIn) after which kit_fight_pad's pads win, those pads until
// the area's outcome, then idle updates until its results screen.
const std::string& kit_fight_input();

}  // namespace morvek_test
