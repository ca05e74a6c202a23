// The mission of one area: its objective and the actors it is about, the
// population present, and whether it is still playing, counting down its
// ending or finished, with the campaign links it leads to.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <variant>

#include "assets/fields.h"
#include "assets/morvek2/campaign.h"
#include "assets/result.h"
#include "core/math/vector.h"

namespace morvek_core::morvek2::mission {

inline constexpr size_t kTargets = 3;
// The longest an area may be played: about 99 minutes at 30 frames a second.
inline constexpr int32_t kTimeLimit = 178201;

// Dead and Detected are failures, the others successes.
enum class Outcome : uint8_t { Arrived, BossWeakened, TargetsDefeated, QuotaReached, AreaCleared, Dead, Detected };
MORVEK_ENUM_NAMES(Outcome, "Arrived", "BossWeakened", "TargetsDefeated", "QuotaReached", "AreaCleared", "Dead",
                  "Detected")
constexpr bool is_failure(Outcome outcome) { return outcome == Outcome::Dead || outcome == Outcome::Detected; }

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

// What initialization reads of one actor slot: a negative health marks an
// unused slot; the mission-role code, when present, replaces the definition
// code.
struct Member {
    int16_t health = 0;
    std::optional<uint16_t> role;
    uint16_t definition = 0;

    bool operator==(const Member&) const = default;
};

struct Vitals {
    int16_t health = 0;
    int16_t max_health = 0;

    bool operator==(const Vitals&) const = default;
};

// What the world hands the mission after each step.
struct Input {
    int32_t now = 0;                              // the world's frame counter
    math::Vector3<int32_t> position{};            // the player's, in world units
    std::array<std::optional<Vitals>, kTargets> targets{};  // of each present target slot
    int16_t health = 0;                           // the player's
    int16_t death = 0;                            // non-zero once the player's death is registered
    uint8_t state = 0;                            // the player's control state
    uint8_t killed = 0;
    uint8_t detections = 0;

    bool operator==(const Input&) const = default;
};

// What the world reacts to: a detection under an unseen objective, the
// ending begun this frame, and the alarm beat of a detected ending.
struct Flags {
    bool spotted = false;
    bool ended = false;
    bool alarm = false;

    bool operator==(const Flags&) const = default;
};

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

    // The mission of a gameplay sequence, playing, with the player as the
    // first target; `following` is the kind of the sequence `next` leads to.
    // "Not a Morvek 2 gameplay sequence" for any other kind.
    static morvek_assets::Result<Mission> create(const morvek_assets::morvek2::campaign::Sequence& sequence,
                                                 const morvek_assets::morvek2::campaign::SequenceKind* following,
                                                 size_t player);
    // Once the actors are placed: the objective's targets and the
    // population, from the actors in slot order.
    void initialize(std::span<const Member> actors, uint16_t player_hero);
    // One world step.
    Flags update(const Input& input);
    // The player's input counts only while nothing has ended the area.
    bool input_allowed() const;
};

}  // namespace morvek_core::morvek2::mission
