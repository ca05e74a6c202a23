// A guard's behaviour record: its profile, bait, programs, patrol, the state
// of the program that runs, a pending forced input and what it remembers.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <variant>

#include "assets/fields.h"
#include "assets/morvek2/layout.h"
#include "assets/morvek2/registry.h"
#include "core/math/vector.h"
#include "core/morvek2/ai/alert.h"
#include "core/morvek2/ai/bait.h"
#include "core/morvek2/ai/combat/melee.h"
#include "core/morvek2/ai/decision.h"
#include "core/morvek2/ai/combat/tactics.h"
#include "core/morvek2/ai/patrol.h"
#include "core/morvek2/ai/profiles.h"
#include "core/morvek2/ai/programs.h"
#include "core/morvek2/ai/search.h"
#include "core/morvek2/ai/sentry.h"
#include "core/morvek2/ai/sight.h"
#include "core/morvek2/ai/sleep.h"
#include "core/morvek2/ai/status.h"
#include "core/morvek2/ai/steering.h"
#include "core/morvek2/ai/variants.h"
#include "core/morvek2/ai/wander.h"
#include "core/random.h"

namespace morvek_core::morvek2::ai::runtime {
struct Facts;
}

namespace morvek_core::morvek2::ai::behavior {

using morvek_core::math::Vector3;

namespace active {
inline constexpr char kNone[] = "None";
inline constexpr char kSentry[] = "Sentry";
inline constexpr char kWander[] = "Wander";
inline constexpr char kSleep[] = "Sleep";
inline constexpr char kPatrol[] = "Patrol";
inline constexpr char kCombat[] = "Combat";
inline constexpr char kApproach[] = "Approach";
inline constexpr char kGuardHome[] = "GuardHome";
inline constexpr char kFlank[] = "Flank";
inline constexpr char kWait[] = "Wait";
inline constexpr char kPursue[] = "Pursue";
inline constexpr char kCorpse[] = "Corpse";
inline constexpr char kConfusion[] = "Confusion";
inline constexpr char kVictory[] = "Victory";

using None = Unit<kNone>;
// `LookAround` or `Watch`, shown as [program, state].
using Sentry = Payload<kSentry, std::pair<Program, sentry::Sentry>>;
using Wander = Payload<kWander, wander::Wander>;
using Sleep = Payload<kSleep, sleep::Sleep>;
using Patrol = Unit<kPatrol>;  // the progress lives in the behaviour's patrol
using Combat = Payload<kCombat, combat::tactics::Fighter>;
using Approach = Payload<kApproach, combat::Melee>;
using GuardHome = Payload<kGuardHome, combat::tactics::GuardHome>;
using Flank = Payload<kFlank, combat::tactics::Flank>;
using Wait = Payload<kWait, search::Waiting>;
using Pursue = Payload<kPursue, search::Pursuit>;
using Corpse = Payload<kCorpse, alert::CorpseInvestigation>;
using Confusion = Payload<kConfusion, alert::Confusion>;
using Victory = Payload<kVictory, status::Victory>;
}  // namespace active

// The state of the program that runs.
using Active = std::variant<active::None, active::Sentry, active::Wander, active::Sleep, active::Patrol,
                            active::Combat, active::Approach, active::GuardHome, active::Flank, active::Wait,
                            active::Pursue, active::Corpse, active::Confusion, active::Victory>;

namespace active {
// The fresh state that runs `program`; `None` for the programs without one.
// The fighters come from the registry by the actor's `kind`, whose error is
// returned.
Result<Active> create(Program program, int16_t kind, const morvek_assets::morvek2::registry::Registry& registry);
// The program the state runs; none for the states the frame enters itself.
std::optional<Program> program(const Active& active);
}  // namespace active

struct Behavior {
    profiles::Profile profile;
    std::optional<bait::Bait> bait;  // while present, the idle step follows it
    Programs programs;
    Program layout_idle;  // the idle program as the layout gave it, before the difficulty's change
    Vector3<int32_t> home{};
    patrol::Patrol patrol;
    std::optional<steering::ForcedInput> forced;  // replaces the buttons until it runs out
    bool has_suspicious_program = false;  // a four-field code was assigned
    bool recovering_confusion = false;
    Active active;
    Vector3<int32_t> memory{};  // the last target position remembered
    sight::Visibility remembered_visibility = sight::Visibility::Unchanged;
    std::optional<uint32_t> last_evasion;  // world tick of the last shuriken evasion

    MORVEK_FIELDS(profile, bait, programs, layout_idle, home, patrol, forced, has_suspicious_program,
                  recovering_confusion, active, memory, remembered_visibility, last_evasion)
    bool operator==(const Behavior&) const = default;

    // A fresh profile, every program disabled, at home at `position` with
    // the route of `waypoints`.
    static Behavior create(const Vector3<int32_t>& position,
                           std::span<const morvek_assets::morvek2::layout::Waypoint> waypoints);
    // The programs of a layout code (`Programs::assign`), keeping the idle
    // program as the layout gave it; true for a four-field code.
    Result<bool> assign(uint16_t code, uint64_t area, uint8_t difficulty, random::Random& random);
    // A guard moved by hand starts over at `position`: its route, bait,
    // running state and memory dropped, a patrol turned into looking around.
    // The profile and the suspicious-program mark stay.
    void relocate(const Vector3<int32_t>& position);
    // One frame of `program`: the running state kept while it runs that
    // program, else replaced by a fresh one seeded from `memory`; its motion
    // started, its forced input kept and `memory` following its target. The
    // stateless programs answer at once, the investigation's and the
    // flight's motion returned unstarted. What a failing step changed stays.
    Result<Decision> decide(Program program, combat::Context& context, status::Alert& alert, runtime::Facts& facts);
    // The idle level: the bait while one is set, else the idle program or
    // the selection's idle profile.
    Result<Decision> idle(combat::Context& context, status::Alert& alert, runtime::Facts& facts);
    // A confused guard staggers; while attacking, on a passing state that
    // leaves the behaviour untouched.
    Result<Decision> confusion(combat::Context& context);
    // The frame's final decision: only its forced input is kept.
    void accept(combat::Context& context, const Decision& decision);
    // A profile's strike: close in beyond `range`, else Square on every
    // other frame unless the target lies 500 or more off the heading or the
    // last strike was within 10 frames per difficulty level of `tick`.
    Result<Decision> profile_strike(combat::Context& context, uint32_t tick, int32_t range);
    // Back to no running state; `clear_memory` forgets the target position.
    void reset(bool clear_memory);
    // Told where the target is: `memory` and the running state's target
    // position, when it keeps one (the approach's offset, the corpse and the
    // pursuit position, and a melee fighter's offset in combat, guarding
    // home or flanking).
    void remember(const Vector3<int32_t>& position);

private:
    // The forced flag from `forced`, and `memory` from the state's target.
    void settle(combat::Context& context);
};

}  // namespace morvek_core::morvek2::ai::behavior
