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

namespace morvek_core::morvek2::ai::status {

using morvek_core::math::Vector3;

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

}  // namespace morvek_core::morvek2::ai::status
