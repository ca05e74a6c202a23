#include "core/morvek2/ai/sentry.h"

#include "assets/wrap.h"
#include "core/morvek2/ai/steering.h"

namespace morvek_core::morvek2::ai::sentry {

namespace {

namespace w = morvek_assets::wrap;

constexpr int32_t kQuarterTurn = 1024;
constexpr int32_t kShortestPause = 180;
constexpr int32_t kPauseSpread = 21;  // 180 to 200 frames
constexpr uint8_t kIdleChanceAt = 92;
constexpr uint32_t kIdleChanceBits = 0x1F0000;  // one chance in 32
constexpr uint32_t kSideBit = 0x10000;

// Standing, the look-around's most frequent frame. The step is written where
// the result keeps it: one put together first is copied from the parts just
// written, which stalls every standing guard.
Result<Step> standing(Sentry& sentry, int16_t health, random::Random& random) {
    Waiting& waiting = std::get<Waiting>(sentry);
    --waiting.remaining;
    const uint8_t remaining = waiting.remaining;
    if (remaining == 0) sentry = Begin{};
    Result<Step> step{Step{}};
    if (remaining == kIdleChanceAt && health > 0) {
        random.next();
        if ((random.seed & kIdleChanceBits) == 0) step->motion = kIdleMotion;
    }
    return step;
}

}  // namespace

Result<Step> update(Sentry& sentry, int16_t motion, int16_t health, int16_t turn_speed, uint16_t held,
                    random::Random& random) {
    if (motion == kIdleMotion) return Step{};

    // A new look-around.
    if (std::holds_alternative<Begin>(sentry)) {
        random.next();
        const uint32_t side = random.seed;
        if (turn_speed == 0) return morvek_assets::fail("Morvek 2 sentry cannot turn at zero speed");
        const uint8_t q = w::to_u8(w::to_i16(kQuarterTurn / turn_speed));
        const int32_t stand = random.next();
        const auto pause = uint8_t(kShortestPause + stand % kPauseSpread);
        if (q == 255)
            sentry = Waiting{pause};
        else
            sentry = Turning{uint8_t(q + 1), pause};
        return Step{.buttons = (side & kSideBit) ? steering::kRight : steering::kLeft, .motion = std::nullopt};
    }

    // Keep holding the turn.
    if (Turning* turning = std::get_if<Turning>(&sentry)) {
        if (turning->remaining == 1)
            sentry = Waiting{turning->pause};
        else
            --turning->remaining;
        return Step{.buttons = held, .motion = std::nullopt};
    }

    return standing(sentry, health, random);
}

}  // namespace morvek_core::morvek2::ai::sentry
