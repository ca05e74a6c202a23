// A valid set of the third hero's imported moves, from which single faults
// are derived:
//
//     Moves moves = brennomar_moves();
//     moves.attacks[3].attack.power = 0;  // "Invalid Brennomar attack 0x4be"
#pragma once

#include <cstdint>

#include "assets/morvek2/moves.h"

namespace morvek_test {

// Move k: a 20-frame clip of the k-th motion number with 15 bone tracks
// whose first key's yaw is 100 + k, a hit from frame 5 to 10, part 9 and,
// for odd k, secondary part 12; rest yaw -512.
morvek_assets::morvek2::Moves brennomar_moves();

}  // namespace morvek_test
