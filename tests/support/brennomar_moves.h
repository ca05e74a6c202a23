// A valid set of the third hero's imported moves, from which single faults
// are derived:
//
//     Moves moves = brennomar_moves();
//     moves.attacks[3].attack.power = 0;  // "Invalid Brennomar attack 0x4be"
//
//     BrennomarFiles files = brennomar_files();  // what import reads back as brennomar_moves()
//     game.add_brennomar(mot(files.mot), attack_table(files.attacks));
#pragma once

#include <cstdint>

#include "assets/morvek2/moves.h"
#include "tests/support/morvek2_files.h"

namespace morvek_test {

// Move k: a 20-frame clip of the k-th motion number with 15 bone tracks
// whose first key's yaw is 100 + k, a hit from frame 5 to 10, part 9 and,
// for odd k, secondary part 12; rest yaw -512.
morvek_assets::morvek2::Moves brennomar_moves();

// The second-game files of the same moves: "b_00.mot" with the twelve move
// clips (16 joints each, blend -3, in table order) and the idle motion last
// (joint 0's first yaw -512), and "atktbl.dat" with one record per move
// (striking joint 8, and 14 for odd k), in table order.
struct BrennomarFiles {
    Mot mot;
    std::vector<AttackRecord> attacks;
};
BrennomarFiles brennomar_files();

}  // namespace morvek_test
