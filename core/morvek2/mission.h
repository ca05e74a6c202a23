// The mission of one area: its objective and the actors it is about, the
// population present, and whether it is still playing, counting down its
// ending or finished, with the campaign links it leads to.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include "assets/fields.h"
#include "assets/morvek2/campaign.h"

namespace morvek_core::morvek2::mission {

inline constexpr size_t kTargets = 3;

// Dead and Detected are failures, the others successes.
enum class Outcome : uint8_t { Arrived, BossWeakened, TargetsDefeated, QuotaReached, AreaCleared, Dead, Detected };
MORVEK_ENUM_NAMES(Outcome, "Arrived", "BossWeakened", "TargetsDefeated", "QuotaReached", "AreaCleared", "Dead",
                  "Detected")

struct Population {
    uint8_t bosses = 0;
    uint8_t guards = 0;
    uint8_t civilians = 0;

    MORVEK_FIELDS(bosses, guards, civilians)
    bool operator==(const Population&) const = default;
};

namespace phase {
struct Playing {
    static constexpr std::string_view variant_name = "Playing";
    std::optional<Outcome> pending;  // reached while it could not yet end the area
    MORVEK_FIELDS(pending)
    bool operator==(const Playing&) const = default;
};
struct Ending {
    static constexpr std::string_view variant_name = "Ending";
    Outcome outcome = Outcome::Arrived;
    uint16_t remaining = 0;    // frames of the countdown
    int32_t finished_at = 0;   // world frame at which the ending began
    MORVEK_FIELDS(outcome, remaining, finished_at)
    bool operator==(const Ending&) const = default;
};
struct Finished {
    static constexpr std::string_view variant_name = "Finished";
    Outcome outcome = Outcome::Arrived;
    int32_t finished_at = 0;
    MORVEK_FIELDS(outcome, finished_at)
    bool operator==(const Finished&) const = default;
};
}  // namespace phase

using Phase = std::variant<phase::Playing, phase::Ending, phase::Finished>;

struct Mission {
    morvek_assets::morvek2::campaign::Objective objective;
    std::array<std::optional<size_t>, kTargets> targets{};  // actor slots; slot 0 starts as the player
    Population population;
    Phase phase;
    std::optional<size_t> next;     // the sequence's links
    std::optional<size_t> failure;
    bool results_next = false;      // `next` leads to a results sequence
    std::optional<uint8_t> fade;    // fade-out level in the last frames of an ending

    MORVEK_FIELDS(objective, targets, population, phase, next, failure, results_next, fade)
    bool operator==(const Mission&) const = default;
};

}  // namespace morvek_core::morvek2::mission
