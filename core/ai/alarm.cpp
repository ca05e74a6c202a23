// Alarms: a guard runs to its alarm point, announces it, then looks around
// there or backs out of the player's view and calls reinforcements, which
// appear at places hidden from the player.
#include <algorithm>
#include <cstdlib>

#include "assets/format.h"
#include "assets/stage/mission_assets.h"
#include "core/actor/sight.h"
#include "core/ai/controller.h"
#include "core/ai/programs.h"
#include "core/ai/steps.h"
#include "core/collision.h"
#include "core/roster/roster.h"
#include "core/scene.h"
#include "core/terrain.h"

namespace morvek_core::ai {

using morvek_assets::Result;
using morvek_assets::fail;
using math::Vector3;
using namespace steps;
namespace button = actor::button;

namespace {

constexpr int32_t kArrival = 2000;      // nearer than this the alarm point is reached
constexpr int32_t kLookTurn = 700;      // a look-around turns toward a sighting beyond this
constexpr int32_t kHoldTurn = 1000;     // a holding caller turns while its sighting is beyond this
constexpr int32_t kBackOffAngle = 1000;  // the caller backs off while the point is within this angle
// Caps the group size, which also bounds the place search, since that search goes out one ring per
// member asked for.
constexpr size_t kMaxGroup = 32;
constexpr uint16_t kReinforcementWord = 0x4444;
constexpr uint16_t kAlarmed = 0x0011;  // notice mode with the alarm bit
// A member's alarm point is the caller's plus (r % 5) * 500 - 1000 on each axis, so remainders 0
// to 4 give -1000, -500, 0, 500 and 1000.
constexpr int32_t kGrid = 500;
constexpr int32_t kGridSpan = 1000;
constexpr int32_t kArrivalVoice = 14;
constexpr int32_t kCry = 9, kOtherCry = 10;
constexpr int32_t kLineStep = 500;
constexpr int32_t kLeastSpacing = 250;
constexpr int32_t kClimb = 450;        // the most a place or the way to it may differ in height
constexpr int32_t kWayStep = 250;
constexpr uint16_t kProbe = terrain::kRaisedStart;

// Without keep_all_active the fixed population cap decides. With it, an absent limit means room at
// whatever population.
bool room(const Controller& c) {
    const size_t population = c.roster.live.size();
    if (!c.roster.keep_all_active) return population < kPopulation;
    return !c.roster.reinforcement_limit || population < *c.roster.reinforcement_limit;
}

// The first spawn sets the caller's recruitment to Called, so while that state lasts this answers
// no and a limited caller does not call twice.
bool recruits(const Controller& c) {
    return (c.actor.recruitment == Recruitment::Available || c.actor.recruitment == Recruitment::Requested) &&
           c.roster.reinforcement_call.count != 0;
}

// The extent runs from the centre to a face, so it is half the box's size on that axis.
struct Solid {
    Vector3<int32_t> centre;
    std::array<int16_t, 3> extent;
};

// A body of width w and height h standing at `at` meets the box.
bool overlaps(const Solid& s, const Vector3<int32_t>& at, int32_t w, int32_t h) {
    // Smaller y is higher and `at` is the feet, so the body's centre is at.y - h / 2. The tests
    // are strict: with w = 400 and an extent of 300, a distance of 499 meets and 500 merely
    // touches.
    return magnitude(wrap::sub32(s.centre.x, at.x)) < w / 2 + s.extent[0] &&
           magnitude(wrap::sub32(wrap::add32(h / 2, s.centre.y), at.y)) < h / 2 + s.extent[1] &&
           magnitude(wrap::sub32(s.centre.z, at.z)) < w / 2 + s.extent[2];
}

bool blocked(const std::vector<Solid>& solids, const Vector3<int32_t>& at, int32_t w, int32_t h) {
    return std::any_of(solids.begin(), solids.end(), [&](const Solid& s) { return overlaps(s, at, w, h); });
}

// The cursor is made anew for each probe, so nothing carries over from the place probed before.
Result<terrain::Probe> probe_at(Controller& c, const Vector3<int32_t>& at, int32_t w) {
    const auto& map = c.context.assets.terrain;
    terrain::Cursor cursor(map);
    return terrain::vector(map, cursor, at, w, kProbe);
}

}  // namespace

// Limits bring in the recruitment test, group sizes and the hidden-place checks. The coward combat
// profile skips this choice and asks for limits directly.
Result<uint16_t> Controller::alarm() {
    const profiles::Settings& settings = intelligence.behavior_profiles;
    const bool limits = roster.keep_all_active ||
                        (settings.enabled && settings.applies(actor, profile_mission(), player, intelligence.difficulty));
    return alarm_with_limits(limits);
}

// brain.timer is the phase: 0 approaches, 1 looks around, and other values call. brain.chase holds
// the alarm point as x and z, and brain.count paces the look-around.
Result<uint16_t> Controller::alarm_with_limits(bool limits) {
    Brain& brain = actor.brain;
    const int32_t dx = wrap::sub32(brain.chase[0], actor.position.x);
    const int32_t dz = wrap::sub32(brain.chase[1], actor.position.z);

    // Approach.
    if (brain.timer == 0) {
        const uint16_t m = MORVEK_TRY(go_to(dx, dz));
        // The hold-ground bit counts as arrival at whatever distance, so an actor with that bit
        // does not keep steering for the point.
        if (flat_distance(*this, dx, dz) >= kArrival && !(attribute & kHoldGround)) return m;
        // The paths below leave the timer at 1 or 2, so the announcement is made once per approach
        // and not on each update spent there.
        alert();
        voice(kArrivalVoice);
        switch (intelligence.difficulty) {
            case Difficulty::Easy:
                brain.count = 1;
                brain.timer = 1;
                return m;
            case Difficulty::Normal: {
                const bool bit = draw_bit(*this);
                brain.count = bit ? 1 : 0;
                if (bit) {
                    brain.timer = 1;
                    return m;
                }
                break;
            }
            case Difficulty::Hard: brain.count = 0; break;
        }
        // Without limits, room alone is enough to call. On the stage kCallStage the caller looks
        // around instead.
        const bool calls = room(*this) && (!limits || recruits(*this));
        brain.timer = calls && context.assets.stage.index != kCallStage ? 2 : 1;
        return m;
    }

    // Look around.
    if (brain.timer == 1) {
        // The count cycles through 0 to 31. Counts 0 to 7 and 16 to 23 release the pad, 8 picks a
        // button, and 9 to 15 and 24 to 31 repeat what the pad holds.
        brain.count = uint8_t((brain.count + 1) % 32);
        const uint8_t n = brain.count;
        if (!(n & 8)) return uint16_t(0);
        if (n != 8) return actor.pad.held;
        const int32_t angle = intelligence.sight.angle;
        if (magnitude(angle) > kLookTurn) return angle > 0 ? button::kRight : button::kLeft;
        // With no sighting far to the side, one draw in five steps forward and the rest turn left
        // or right by a second draw.
        const int32_t r = draw(*this);
        if (r % 5 == 0) return button::kUp;
        return draw_bit(*this) ? button::kLeft : button::kRight;
    }

    // Call.
    if (limits && (!room(*this) || !recruits(*this))) {
        brain.count = 0;
        brain.timer = 1;
        return uint16_t(0);
    }
    const int16_t t = MORVEK_TRY(context.math.direction(dx, dz, actor.rotation[1]));
    const auto* own = MORVEK_TRY(definition(*this));
    const int32_t sighted = intelligence.sight.angle;
    if ((attribute & kHoldGround) && magnitude(sighted) > kHoldTurn && actor.pad.hold_counter == 0) {
        // The turn speed divides below, so zero has to fail first. The counter carries the button
        // in its upper half and the number of updates in its low byte: a speed of 50 gives 1000 /
        // 50 = 20.
        if (own->turn() == 0) return fail("Zero AI turn speed");
        const uint32_t turning = sighted <= 0 ? button::kRight : button::kLeft;
        actor.pad.hold_counter = (turning << 16) | uint8_t(kHoldTurn / own->turn());
    }
    // The caller backs away while it faces the point. t = 300 gives Left and Down, while t = -1500
    // gives Right and Up.
    const uint16_t m = uint16_t((t > 0 ? button::kLeft : button::kRight) |
                                (magnitude(t) < kBackOffAngle ? button::kDown : button::kUp));
    // Until the target is farther than kHidden and the caller's own place is out of the player's
    // view, the caller just keeps moving.
    if (intelligence.sight.distance <= kHidden) return m;
    if (!MORVEK_TRY(reinforcement_spawn_allowed_at(actor.position, own->height(), limits))) return m;

    // The call.
    const auto& call = roster.reinforcement_call;
    size_t size = 1;
    if (limits) {
        const size_t most = std::min(size_t(call.count), kMaxGroup);
        size = most;
        // A random call draws 1 to `most`: with a count of 6, a draw of 10 gives 10 % 6 + 1 = 5.
        // The recruitment test has already ruled out a count of zero.
        if (call.count >= 2 && call.random) {
            const int32_t r = draw(*this);
            size = size_t(r) % most + 1;
        }
    }
    alert();
    // The phase is reset before the first spawn, so a full roster, a missing place or a failure in
    // the loop still leaves the caller out of the call phase.
    brain.count = 1;
    brain.timer = 0;
    voice(draw_bit(*this) ? kCry : kOtherCry);
    const programs::Programs think = MORVEK_TRY(programs::Programs::decode(kReinforcementWord));
    const int16_t facing = wrap::to_i16(int32_t(actor.rotation[1]) + t);
    for (size_t k = 0; k < size; ++k) {
        size_t slot = 0;
        Vector3<int32_t> at = actor.position;
        if (limits) {
            // Room is asked again for each member, so a group may end up smaller than its drawn
            // size.
            if (!room(*this)) break;
            slot = draw_bit(*this) ? 1 : 0;
            // A single member appears on the caller's own place, which passed the view check
            // above. Groups search the cells around it.
            if (size != 1) {
                const auto place = MORVEK_TRY(reinforcement_group_position(slot, uint16_t(size)));
                if (!place) break;
                at = *place;
            }
        } else {
            slot = draw_bit(*this) ? 1 : 0;
        }
        // The caller turns toward the alarm point here, after the checks, so a call that finds no
        // place leaves its rotation alone.
        actor.rotation[1] = facing;
        const size_t index = MORVEK_TRY(roster.spawn_reinforcement(slot, at, facing, context));
        if (actor.recruitment == Recruitment::Available || actor.recruitment == Recruitment::Requested)
            actor.recruitment = Recruitment::Called;
        actor::Actor* member = roster.get_mut(index);
        if (!member) return fail("Actor no longer exists");
        member->target_model = actor.target_model;
        member->think = think;
        member->attribute |= actor::kSightOn;
        MORVEK_TRY(member->equip(context, true));
        MORVEK_TRY(member->enter(context, kReady, 1));
        // Count 1 and timer 0 start the member in the approach phase, toward its own scattered
        // alarm point.
        member->brain.count = 1;
        member->brain.timer = 0;
        member->attribute |= kAlarmed;
        const int32_t r1 = draw(*this);
        const int32_t r2 = draw(*this);
        member->brain.chase = {wrap::sub32(wrap::add32(brain.chase[0], (r1 % 5) * kGrid), kGridSpan),
                               wrap::sub32(wrap::add32(brain.chase[1], (r2 % 5) * kGrid), kGridSpan)};
        const bool cry = draw_bit(*this);
        voice_of(*member, cry ? kCry : kOtherCry);
        intelligence.population_delta[0] = wrap::to_i16(intelligence.population_delta[0] + 1);
    }
    return m;
}

// A place is allowed if terrain stops the line from the player's eye to the feet, the middle and
// the top of a body there. One open line is enough to refuse it, and so is a missing floor.
Result<bool> Controller::reinforcement_spawn_allowed_at(const Vector3<int32_t>& point, int16_t height,
                                                        bool limits) {
    if (!limits) return true;
    const auto& map = context.assets.terrain;
    terrain::Cursor cursor(map);
    const int32_t floor = MORVEK_TRY(terrain::level(map, cursor, point, kProbe));
    if (floor == terrain::kNoFloor) return false;
    const Vector3<int32_t> eye{player_position.x, wrap::sub32(player_position.y, player_height), player_position.z};
    for (const int32_t y : {floor, wrap::sub32(floor, height / 2), wrap::sub32(floor, height)}) {
        const actor::sight::Ray line =
            actor::sight::ray({wrap::sub32(point.x, eye.x), wrap::sub32(y, eye.y), wrap::sub32(point.z, eye.z)},
                              kLineStep);
        // Each line starts from a fresh copy of the eye, because the walk is handed `from` as a
        // variable it may move.
        Vector3<int32_t> from = eye;
        const auto stop =
            MORVEK_TRY(terrain::passage(map, cursor, from, line.step, wrap::to_i16(int64_t(line.count))));
        if (!stop) return false;
    }
    return true;
}

// Searches square rings of cells around the caller, nearest ring first, and returns the first cell
// that passes. An empty result means no cell did, which the caller treats as the end of the group,
// not as an error.
Result<std::optional<Vector3<int32_t>>> Controller::reinforcement_group_position(size_t slot, uint16_t size) {
    using Place = std::optional<Vector3<int32_t>>;
    const auto& assets = context.assets;
    if (slot >= assets.reinforcements.size()) return fail("Missing reinforcement definition");
    const morvek_assets::executable::Character* body = nullptr;
    const auto& imported = assets.reinforcements[slot];
    if (imported && imported->actor) {
        // The row comes from the mission's assets, and those from save states.
        const auto row = size_t(imported->actor->character);
        if (row < assets.characters.size()) body = &assets.characters[row];
    } else {
        const auto found = std::find_if(assets.characters.begin(), assets.characters.end(),
                                        [&](const auto& ch) { return ch.kind == assets.stage_kinds[slot]; });
        if (found != assets.characters.end()) body = &*found;
    }
    if (!body) return fail("Missing reinforcement definition");
    const int32_t w = body->width(), h = body->height();
    // Cells lie two body widths apart, but at least 500: a width of 200 gives 500 and a width of
    // 400 gives 800.
    const int32_t spacing = 2 * std::max(w, kLeastSpacing);
    const Vector3<int32_t> home = actor.position;
    const bool walled = MORVEK_TRY(probe_at(*this, home, w)).walls != 0;

    std::vector<Solid> solids;
    const auto& table = context.collision;
    for (size_t i = 0; i < table.used && i < table.slots.size(); ++i)
        if (roster::placement_obstacle(table.slots[i], context.scene))
            solids.push_back({table.slots[i].position, table.slots[i].extent});

    const roster::Actors actors{roster, &actor};
    // One cell's six tests, in order.
    auto passes = [&](int32_t x, int32_t z) -> Result<Place> {
        // Cheap tests come first, so the sight lines and the walk along the way run just for cells
        // that are otherwise usable.
        const terrain::Probe cell = MORVEK_TRY(probe_at(*this, {x, home.y, z}, w));
        const int32_t l = cell.level;
        if (l == terrain::kNoFloor || cell.walls != 0 || magnitude(wrap::sub32(l, home.y)) > kClimb) return Place{};
        if (context.math.length_wide({wrap::sub32(x, player_position.x), wrap::sub32(l, player_position.y),
                                      wrap::sub32(z, player_position.z)}) <= kHidden)
            return Place{};
        const Vector3<int32_t> spot{x, l, z};
        if (MORVEK_TRY(roster::spot_taken(actors, assets, spot, w, h))) return Place{};
        if (blocked(solids, spot, w, h)) return Place{};
        if (!MORVEK_TRY(reinforcement_spawn_allowed_at(spot, wrap::to_i16(h), true))) return Place{};
        const Vector3<int32_t> d = offset(home, spot);
        // Rounds up so that samples are at most 250 apart: a reach of 800 gives (800 + 249) / 250
        // = 4 steps of 200. The sums are 64-bit, so multiplying by q cannot overflow.
        const int64_t k = (std::max(std::abs(int64_t(d.x)), std::abs(int64_t(d.z))) + kWayStep - 1) / kWayStep;
        bool run = walled;  // walls so far form an unbroken run from the caller's place
        for (int64_t q = 1; q <= k; ++q) {
            const Vector3<int32_t> at{int32_t(home.x + int64_t(d.x) * q / k), int32_t(home.y + int64_t(d.y) * q / k),
                                      int32_t(home.z + int64_t(d.z) * q / k)};
            const terrain::Probe step = MORVEK_TRY(probe_at(*this, at, w));
            // Height is compared with the caller's place and not with the previous sample, so a
            // long gentle slope is refused too once it passes kClimb.
            if (step.level == terrain::kNoFloor || magnitude(wrap::sub32(step.level, home.y)) > kClimb)
                return Place{};
            if (step.walls != 0) {
                // A caller standing against a wall may leave it, but a wall met after the first
                // clear sample refuses the cell.
                if (!run) return Place{};
            } else {
                run = false;
            }
            if (blocked(solids, at, w, h)) return Place{};
        }
        return Place{spot};
    };

    // Ring r has 8 * r cells, so a group of 3 tries at most 8 + 16 + 24 = 48 cells for each
    // member.
    for (int32_t ring = 1; ring <= int32_t(size); ++ring) {
        for (int32_t j = -ring; j <= ring; ++j) {
            for (int32_t i = -ring; i <= ring; ++i) {
                // Skips the inner cells, which earlier rings have tried, and the caller's own
                // place.
                if (std::abs(i) != ring && std::abs(j) != ring) continue;
                const auto place = MORVEK_TRY(passes(wrap::add32(home.x, wrap::mul32(i, spacing)),
                                                     wrap::add32(home.z, wrap::mul32(j, spacing))));
                if (place) return place;
            }
        }
    }
    return Place{};
}

}  // namespace morvek_core::ai
