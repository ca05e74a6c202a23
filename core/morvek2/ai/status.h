// What the area's alarm and the HUD's danger indicator hold, and the steps
// of a guard's victory pose.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <variant>

#include "assets/fields.h"
#include "assets/result.h"
#include "core/math/vector.h"
#include "core/morvek2/ai/variants.h"
#include "core/random.h"

namespace morvek_core::morvek2::actor {
struct Actor;
struct Resources;
}  // namespace morvek_core::morvek2::actor


namespace morvek_core::morvek2::ai::status {

using morvek_core::math::Vector3;

// Group 1 (bits 4-7 of the kind) and kinds 106 to 110: they never raise the
// alarm nor witness a body.
inline constexpr bool allied(int16_t kind) { return ((kind >> 4) & 0xF) == 1 || (kind >= 106 && kind <= 110); }

namespace ki {
inline constexpr char kClear[] = "Clear";
inline constexpr char kSpotted[] = "Spotted";
inline constexpr char kSearching[] = "Searching";
inline constexpr char kSuspicious[] = "Suspicious";
inline constexpr char kNearby[] = "Nearby";
using Clear = Unit<kClear>;
using Spotted = Unit<kSpotted>;
using Searching = Unit<kSearching>;
using Suspicious = Unit<kSuspicious>;
using Nearby = Payload<kNearby, uint8_t>;  // the level shown, 1 to 99
}  // namespace ki

// The radar level.
using Ki = std::variant<ki::Clear, ki::Spotted, ki::Searching, ki::Suspicious, ki::Nearby>;

struct Alert {
    int16_t remaining = 0;  // frames of alarm left; 0 when calm
    std::optional<Vector3<int32_t>> position;  // where it was raised, when known

    MORVEK_FIELDS(remaining, position)
    bool operator==(const Alert&) const = default;

    // Starts the alarm for the table's duration at `difficulty` (1 to 3):
    // half of it at level 0, three quarters at level 1, whole otherwise.
    // "Invalid Morvek 2 alert difficulty" changes nothing.
    morvek_assets::Status raise(uint8_t level, uint8_t difficulty, const std::array<int16_t, 3>& durations);
    // Restarts the alarm with the table's duration after a reset at
    // `difficulty`; the same refusal as `raise`.
    morvek_assets::Status reset(uint8_t difficulty, const std::array<int16_t, 3>& durations);
};

namespace victory {
inline constexpr char kBegin[] = "Begin";
inline constexpr char kVictory[] = "Victory";
inline constexpr char kTaunt[] = "Taunt";
inline constexpr char kSheathe[] = "Sheathe";
inline constexpr char kDone[] = "Done";
using Begin = Unit<kBegin>;
using Victory = Payload<kVictory, uint8_t>;   // frames left before the taunt
using Taunt = Unit<kTaunt>;
using Sheathe = Unit<kSheathe>;
using Done = Unit<kDone>;
}  // namespace victory

using Victory = std::variant<victory::Begin, victory::Victory, victory::Taunt, victory::Sheathe, victory::Done>;

namespace victory {
// Motions of the program, played with mode 2.
inline constexpr int16_t kTauntMotion = 1805;
inline constexpr int16_t kSheatheMotion = 1793;
// The guard flag that lets it taunt.
inline constexpr uint32_t kTaunts = 0x2;

// One frame of the program for `actor`; nothing while it is down. The
// wait before the taunt is one draw of `random`. A motion error is
// returned and the program stays where it was.
morvek_assets::Status update(status::Victory& victory, actor::Actor& actor, random::Random& random,
                             const actor::Resources& resources);
}  // namespace victory

}  // namespace morvek_core::morvek2::ai::status
