/*
 * Carries the mission from one scripted event to the next and decides how it ends. Two slots each
 * hold an armed event and the actor it watches; a triggered event either arms its two follow-ups
 * or settles the outcome. `stage_events` first completes a hand-off left by an earlier call, then
 * tests the slots, looping so that follow-ups armed without a cinematic are tested in the same
 * call. Slots store indices, not pointers, so the event and the actor are looked up again at each
 * test.
 */
#include "core/game/events.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "assets/format.h"
#include "assets/wrap.h"
#include "core/game/game.h"
#include "core/roster/roster.h"

namespace morvek_core::game::events {

namespace w = morvek_assets::wrap;
using morvek_assets::script::Event;
using actor::state::State;
using math::Vector3;

namespace {

// Area bounds are kept in thousands of world units.
constexpr int32_t kBoundsUnit = 1000;
// How close on every axis the player must come to the watched actor.
constexpr int64_t kNearReach = 2000;

// Both conditions are needed: a dead actor whose `loops` is not yet -1 can still be watched.
bool gone(const actor::Actor& actor) {
    return actor.status == State::Dead && actor.motion.loops == -1;
}

bool death_kind(uint8_t kind) { return kind == kDeathKind || kind == kLastDeathKind; }

bool inside(const Vector3<int32_t>& position, const Event& e) {
    const std::array<std::array<int16_t, 2>, 3> bounds = {e.x, e.y, e.z};
    for (size_t axis = 0; axis < 3; ++axis) {
        const int32_t at = position[axis] / kBoundsUnit;  // toward zero: -999 is 0
        // Both ends count: bounds 2..3 accept 2000 to 3999, while 0..0 accepts -999 to 999 because
        // of the truncation.
        if (at < bounds[axis][0] || at > bounds[axis][1]) return false;
    }
    return true;
}

bool near(const Vector3<int32_t>& a, const Vector3<int32_t>& b) {
    for (size_t axis = 0; axis < 3; ++axis) {
        const int64_t d = int64_t(w::sub32(a[axis], b[axis]));
        // A box test, not a distance: offsets of 2000 on all three axes still pass, though the
        // straight line is about 3464.
        if (d > kNearReach || d < -kNearReach) return false;
    }
    return true;
}

}  // namespace

bool triggered(const Event& e, const actor::Actor& target, const actor::Actor& player, int32_t time) {
    switch (e.mode) {
    case 0:
    case 8:
        return true;
    case 1:
        // The two death events test where the player is, whichever actor their slot watches.
        return inside(death_kind(e.id) ? player.position : target.position, e);
    case 2:
        // Every bit of the value must be set, so a value of 0 holds for any actor.
        return (target.attribute & uint16_t(e.value)) == uint16_t(e.value);
    case 3:
        // A state past the named ones carries its own number.
        return player.status != State::Attack && target.status.number() == e.value;
    case 4:
        return target.motion.action == e.value;
    case 5:
        return target.health <= e.value;
    case 6:
        return near(player.position, target.position);
    case 7:
        // `stage_events` raises the time before testing, so the first pass after a hand-off sees 1
        // and a value of 30 holds on the thirtieth.
        return e.value >= 0 && time >= e.value;
    default:
        return false;
    }
}

std::optional<Slot> arm(uint8_t kind, const std::vector<morvek_assets::script::Event>& events,
                        const roster::Roster& roster, size_t player) {
    for (size_t i = 0; i < events.size(); ++i) {
        const morvek_assets::script::Event& event = events[i];
        if (event.id != kind) continue;
        std::optional<size_t> target;
        if (event.actor == kPlayerTarget) {
            target = player;
        } else {
            target = roster.find(int16_t(event.actor));
        }
        // A missing actor ends the search: a later event of the same kind is not tried, so the
        // list order matters.
        if (!target) return std::nullopt;
        const actor::Actor* actor = roster.get(*target);
        if (actor == nullptr || gone(*actor)) return std::nullopt;
        return Slot{i, *target};
    }
    return std::nullopt;
}

Events Events::make(const std::vector<morvek_assets::script::Event>& events, const roster::Roster& roster,
                    size_t player) {
    Events made;
    // Slot 1 stays empty until a hand-off fills it.
    made.slots[0] = arm(kStartKind, events, roster, player);
    made.enabled = !events.empty();
    return made;
}

void Events::update(size_t slot, uint8_t kind, const std::vector<Event>& events, const roster::Roster& roster,
                    size_t player) {
    if (slot >= slots.size()) {
        std::fprintf(stderr, "morvek: event slot %zu outside 0..1\n", slot);
        std::abort();
    }
    // Emptied before the early returns, so a kind of `kNone` clears the slot instead of keeping
    // the old event.
    slots[slot].reset();
    if (kind == kNone || events.empty()) return;
    std::optional<Slot> armed = arm(kind, events, roster, player);
    // The lookup needs no null test, because `arm` has just found this target in the same roster.
    if (armed && death_kind(kind) && roster.get(armed->target)->health <= 0) return;
    slots[slot] = armed;
}

}  // namespace morvek_core::game::events

namespace morvek_core::game {

namespace w = morvek_assets::wrap;
using actor::state::State;
using morvek_assets::fail;
using morvek_assets::script::Event;

namespace {

// Passes of one update after which hand-offs count as an endless chain.
constexpr int32_t kPassLimit = 4096;
// The death motion plays this far before the death events are armed.
constexpr int16_t kDeathMotionFrames = 30;
// Updates from the unanswered death events to the defeat.
constexpr int32_t kDefeatCountdown = -100;
// The rewrite of a health-triggered event handed off by kind 141 for hero 0.
constexpr int16_t kRewritingKind = 141;
constexpr uint8_t kRewrittenKind = 100;

// Indices a state holds: one naming nothing is a message.
template <class Events>
auto event_at(Events& events, size_t index) -> Result<decltype(&events[0])> {
    if (index >= events.size()) return fail(morvek_assets::format("Stage event {} does not exist", index));
    return &events[index];
}

}  // namespace

Result<bool> Game::event_handoff(const events::Pending& pending) {
    Event* e = MORVEK_TRY(event_at(assets.scripts.edit().events, pending.event));
    // Kept for the rest of the mission.
    if (player_actor().kind == 0 && e->mode == 5 && pending.target_kind == kRewritingKind)
        e->next_first = kRewrittenKind;
    // The time spent in a cinematic does not count.
    events.time = 0;
    // Without a cinematic the hand-off comes in the same pass, and this puts back the value the
    // clock already has.
    clock = pending.clock;
    const uint8_t kind = e->id;
    // Read after the rewrite above, so a changed follow-up is armed by this very hand-off.
    const uint8_t first = e->next_first, second = e->next_second;
    events.update(0, first, assets.scripts->events, roster, player);
    events.update(1, second, assets.scripts->events, roster, player);
    if (kind == events::kEndKind || kind == events::kDeathKind || kind == events::kLastDeathKind) {
        // The outcome depends on `dying`, not on the kind: an ending event handed off while the
        // player is dying also gives GameOver.
        events.outcome = events.dying ? events::Outcome::GameOver : events::Outcome::Complete;
        events.dying = false;
        return true;
    }
    return false;
}

Status Game::stage_events() {
    if (events.pending) {
        // Taken out before it is processed, so a hand-off that fails is not tried again by the
        // next call.
        const events::Pending taken = *std::exchange(events.pending, std::nullopt);
        if (MORVEK_TRY(event_handoff(taken))) return {};
    }
    int32_t passes = 0;
    for (;;) {
        actor::Actor* hero = roster.get_mut(player);
        if (!hero) return fail("Actor no longer exists");
        if (hero->status == State::Dead) {
            if (hero->motion.loops == 0 && hero->motion.count < kDeathMotionFrames) return {};
            if (!events.slots[0] && !events.slots[1]) {
                // From -100, the hundredth call with nonzero `loops` brings the time to 0 and the
                // defeat. A player who dies with both slots empty and the time at 0 or above is
                // defeated without that wait.
                if (hero->motion.loops != 0) events.time = w::add32(events.time, 1);
                if (events.time >= 0) events.outcome = events::Outcome::GameOver;
                return {};
            }
            events.update(0, events::kDeathKind, assets.scripts->events, roster, player);
            events.update(1, events::kLastDeathKind, assets.scripts->events, roster, player);
            // The player leaves Dead while the death events are judged; the end of the loop
            // restores it when neither of them answers.
            hero->status = State::Action;
            events.dying = true;
        }
        events.time = w::add32(events.time, 1);
        passes += 1;
        bool handed_off = false;
        for (size_t s = 0; s < events.slots.size() && !handed_off; ++s) {
            if (!events.slots[s]) continue;
            // Copied, because a hand-off below overwrites both slots.
            const events::Slot slot = *events.slots[s];
            const Event e = *MORVEK_TRY(event_at(assets.scripts->events, slot.event));
            const actor::Actor* target = roster.get(slot.target);
            if (!target) return fail("Actor no longer exists");
            const actor::Actor& the_player = player_actor();
            // Ordinary events are passed over while the player's health is 0, so the ending event
            // cannot trigger then.
            if (e.id != events::kDeathKind && e.id != events::kLastDeathKind && the_player.health == 0) continue;
            if (!events::triggered(e, *target, the_player, events.time)) continue;
            // Queued before the cinematic is tried, so the stream is requested even when the
            // sequence does not begin.
            if (e.mode == 8) stream_requests.emplace_back(e.value);
            const events::Pending handoff{slot.event, target->script_kind.value_or(target->kind), clock};
            if (e.param == events::kNone) {
                if (MORVEK_TRY(event_handoff(handoff))) return {};
                // Two mode 0 events naming each other as follow-ups would otherwise hand off
                // forever within one call.
                if (passes >= kPassLimit) return fail("Stage events form a non-yielding cycle");
                handed_off = true;
            } else if (MORVEK_TRY(start_cinematic(e.param))) {
                // The follow-ups are not armed yet: a later call does that from this record, which
                // keeps the clock as it stood at the trigger.
                events.pending = handoff;
                return {};
            } else {
                // A sequence that does not begin drops its event without arming the follow-ups,
                // and the other slot still gets its turn.
                events.slots[s].reset();
            }
        }
        if (handed_off) continue;
        // 2.4 The death events did not answer: the defeat counts down.
        if (events.dying) {
            events.time = kDefeatCountdown;
            // The countdown runs only with both slots empty; a filled one would make the next call
            // arm the death events again.
            events.slots = {};
            events.dying = false;
            actor::Actor& dead = player_actor();
            if (camera.mode != camera::kModeLookAt)
                MORVEK_TRY(camera.set_mode(camera::kModeCritical, camera::Focus::of(dead),
                                           camera::Context{assets.terrain, cursor, math, body_tables, scene},
                                           random));
            intelligence.action_halt = ai::Halt::All;
            dead.status = State::Dead;
        }
        return {};
    }
}

}  // namespace morvek_core::game
