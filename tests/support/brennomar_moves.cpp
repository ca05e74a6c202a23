#include "tests/support/brennomar_moves.h"

#include "tests/support/clip_builder.h"

namespace morvek_test {

namespace morvek2 = morvek_assets::morvek2;

morvek2::Moves brennomar_moves() {
    morvek2::Moves moves;
    moves.format = std::string(morvek2::kBrennomarFormat);
    for (size_t k = 0; k < morvek2::kBrennomarMoves; ++k) {
        const int16_t motion = morvek2::kBrennomarMotions[k];
        const int16_t yaw = int16_t(100 + k);
        morvek2::Move move;
        move.clip = ClipBuilder(motion)
                        .duration(20)
                        .sweep(3)
                        .speeds(8, 0)
                        .root({key(0, 0, 0, 0), key(20, 40, 0, 0)})
                        .bones(morvek2::kMoveBones, {key(0, 0, yaw, 0), key(10, 0, 0, 0), key(20, 0, -yaw, 0)})
                        .build();
        move.attack = {motion, 10, 5, 10, 12, 3, 0, 0};
        move.part = 9;
        if (k % 2 == 1) move.secondary_part = 12;
        moves.attacks.push_back(move);
    }
    moves.rest_yaw = -512;
    return moves;
}

}  // namespace morvek_test
