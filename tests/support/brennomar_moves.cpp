/*
 * Builds one set of moves in two forms: the imported model, and the game-file records that should
 * import back into it. brennomar_files() starts from brennomar_moves() and derives each attack and
 * clip from its result, so a change to a move reaches both forms. The idle motion is added
 * separately, because the set keeps only its rest yaw.
 */
#include "tests/support/brennomar_moves.h"

#include "assets/morvek2/model.h"
#include "tests/support/clip_builder.h"

namespace morvek_test {

namespace morvek2 = morvek_assets::morvek2;

morvek2::Moves brennomar_moves() {
    morvek2::Moves moves;
    moves.format = std::string(morvek2::kBrennomarFormat);
    for (size_t k = 0; k < morvek2::kBrennomarMoves; ++k) {
        const int16_t motion = morvek2::kBrennomarMotions[k];
        // Differs per move (k = 3 gives 103), so clips that are swapped or out of order compare
        // unequal.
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

BrennomarFiles brennomar_files() {
    const morvek2::Moves moves = brennomar_moves();
    BrennomarFiles files;
    for (const morvek2::Move& move : moves.attacks) {
        const auto& clip = move.clip;
        // The sweep is held as an unsigned byte, so int8_t restores its sign before negation: 3
        // becomes blend -3, and byte 252 (-4) would become 4.
        MotClip record{.id = clip.id,
                       .frames = uint16_t(clip.duration),
                       .blend = int16_t(-int8_t(clip.sweep)),
                       .value_8 = clip.forward_speed,
                       .value_10 = clip.side_speed,
                       .root = clip.root};
        // One track can stand for every joint only because brennomar_moves() gives all bones of a
        // move the same keys.
        record.joints.assign(16, clip.bones[0]);
        files.mot.clips.push_back(record);
        // One bit per striking joint, looked up from the part: joint 8 gives 0x100, and joint 14
        // added for odd k gives 0x4100.
        uint32_t mask = 1u << morvek2::kCharacterRoots[move.part];
        if (move.secondary_part) mask |= 1u << morvek2::kCharacterRoots[*move.secondary_part];
        const auto& hit = move.attack;
        files.attacks.push_back({.motion = hit.clip,
                                 .power = uint8_t(hit.power),
                                 .steering = uint8_t(hit.steering),
                                 .combo = uint8_t(hit.combo),
                                 .start = uint8_t(hit.start),
                                 .end = uint8_t(hit.end),
                                 .mask = mask});
    }
    MotClip idle{.id = morvek2::kBrennomarIdle, .frames = 20, .root = {key(0, 0, 0, 0), key(20, 0, 0, 0)}};
    idle.joints.assign(16, {key(0, 0, 0, 0), key(20, 0, 0, 0)});
    // The rest yaw sits only in y of the first key; the 7, the 9 and the last key's 0 give a wrong
    // component or key a different value.
    idle.joints[0] = {key(0, 7, *moves.rest_yaw, 9), key(20, 7, 0, 9)};
    files.mot.clips.push_back(idle);
    return files;
}

}  // namespace morvek_test
