// The third hero's unarmed moves from the second game, as one small
// self-contained document: twelve attacks, each a clip in the main game's
// clip form with its hit timing and the body parts that strike, and the
// rest yaw of his idle stance. The document is what the moves file holds
// and what the main game installs; `validate` is the gate on every path.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/fields.h"
#include "assets/morvek2/disc_input.h"
#include "assets/motion/clip.h"
#include "assets/result.h"
#include "assets/weapon/weapons.h"

namespace morvek_assets::morvek2 {

inline constexpr std::string_view kBrennomarFormat = "morvek2-brennomar-v1";
inline constexpr size_t kBrennomarMoves = 12;
// The second game's motion numbers of the moves, in document order.
inline constexpr std::array<int16_t, kBrennomarMoves> kBrennomarMotions = {
    0x00B8, 0x00B9, 0x04BD, 0x04BE, 0x00BA, 0x00BB, 0x04BF, 0x04C0, 0x00BC, 0x00BD, 0x04C1, 0x00BE};
// The main-game body parts a move may strike with.
inline constexpr std::array<size_t, 4> kStrikingParts = {9, 12, 13, 14};
inline constexpr int16_t kMaxMoveFrames = 120;
inline constexpr size_t kMoveBones = 15;
inline constexpr size_t kMaxMoveTrackKeys = 512;
// A track may run past its clip's end, but not beyond twice the longest clip.
inline constexpr int16_t kMaxMoveKeyTime = 240;
// The motion of his idle stance, whose joint-0 track gives the rest yaw.
inline constexpr int16_t kBrennomarIdle = 0x00A2;
// The import's motion table: 1,024 slots, so at most 1,023 clips.
inline constexpr uint64_t kBrennomarTableBytes = 4096;
inline constexpr uint64_t kAttackRecordSize = 16;

struct Move {
    motion::Clip clip;
    weapon::Attack attack;
    size_t part = 0;
    std::optional<size_t> secondary_part;

    MORVEK_FIELDS(clip, attack, part, secondary_part)
    static constexpr std::string_view json_name = "Move";
    static constexpr size_t json_required = 3;
    static constexpr bool json_omit_absent = true;
    bool operator==(const Move&) const = default;
};

struct Moves {
    std::string format;
    std::vector<Move> attacks;
    std::optional<int16_t> rest_yaw;

    MORVEK_FIELDS(format, attacks, rest_yaw)
    static constexpr std::string_view json_name = "Moves";
    static constexpr size_t json_required = 2;
    static constexpr bool json_omit_absent = true;
    // Checked by the moves file's reader after the JSON, whose message then
    // stands without a position.
    static constexpr bool json_validate = false;
    bool operator==(const Moves&) const = default;

    // The format tag, the twelve moves in table order, and each move's hit
    // timing and tracks within the limits the motion player and the attack
    // logic rely on.
    Status validate() const;
};

// The moves from the disc's "B_00.cab" (its "b_00.mot") and "atktbl.dat":
// each clip on the main game's body by kCharacterRoots, its hit timing, and
// the parts its striking joints map to; validated before it is returned.
Result<Moves> import(const DiscInput& input);

}  // namespace morvek_assets::morvek2
