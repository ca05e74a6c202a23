// The stage events of a retail mission: at most two armed at a time, a
// triggered one waiting for its hand-off, and the mission's outcome, which
// leaves Running once and never comes back.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "assets/fields.h"
#include "assets/script/scripts.h"

namespace morvek_core::actor {
struct Actor;
}
namespace morvek_core::roster {
struct Roster;
}

namespace morvek_core::game::events {

// An event's `actor` that names the player rather than a script identity.
inline constexpr uint8_t kPlayerTarget = 255;
// The kind of the event armed when the mission starts.
inline constexpr uint8_t kStartKind = 0;
// The kind of the mission-ending event and of the two death events.
inline constexpr uint8_t kEndKind = 1;
inline constexpr uint8_t kDeathKind = 2;
inline constexpr uint8_t kLastDeathKind = 3;
// A follow-up kind or a sequence that names nothing.
inline constexpr uint8_t kNone = 255;

enum class Outcome : uint8_t { Running, Complete, GameOver };
MORVEK_ENUM_NAMES(Outcome, "Running", "Complete", "GameOver")

// An armed event and the actor it watches.
struct Slot {
    size_t event = 0;   // in the stage events
    size_t target = 0;  // roster index

    MORVEK_FIELDS(event, target)
    bool operator==(const Slot&) const = default;
};

// A triggered event whose hand-off is due.
struct Pending {
    size_t event = 0;
    int16_t target_kind = 0;  // script identity of the actor that triggered it
    int32_t clock = 0;        // the mission clock when it triggered

    MORVEK_FIELDS(event, target_kind, clock)
    bool operator==(const Pending&) const = default;
};

struct Events {
    int32_t time = 0;  // updates since the last hand-off; negative while the defeat counts down
    Outcome outcome = Outcome::Running;
    std::array<std::optional<Slot>, 2> slots{};
    std::optional<Pending> pending;
    bool dying = false;   // the player died and the death events are armed
    bool enabled = false;  // the stage has events at all

    MORVEK_FIELDS(time, outcome, slots, pending, dying, enabled)
    bool operator==(const Events&) const = default;

    // Slot 0 armed with the starting event when it can be, nothing else.
    static Events make(const std::vector<morvek_assets::script::Event>& events, const roster::Roster& roster,
                       size_t player);
    // Empties slot `slot` (0 or 1) and arms it with the event of `kind`;
    // a death kind also needs its actor's health above 0.
    void update(size_t slot, uint8_t kind, const std::vector<morvek_assets::script::Event>& events,
                const roster::Roster& roster, size_t player);
};
MORVEK_CODEC_COMPILED(Events)

// Whether the event's trigger holds for its actor, the player and the
// event time.
bool triggered(const morvek_assets::script::Event& event, const actor::Actor& target, const actor::Actor& player,
               int32_t time);

// The first event of the kind and the actor it watches, when both exist and
// the actor is not gone (dead with its death motion ended).
std::optional<Slot> arm(uint8_t kind, const std::vector<morvek_assets::script::Event>& events,
                        const roster::Roster& roster, size_t player);

}  // namespace morvek_core::game::events
