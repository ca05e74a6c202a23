// The combat mode's programs and the profile that may replace them.
#include <array>
#include <cstdlib>

#include "assets/stage/mission_assets.h"
#include "core/actor/combat.h"
#include "core/actor/sight.h"
#include "core/ai/controller.h"
#include "core/ai/steps.h"
#include "core/items/items.h"
#include "core/roster/roster.h"

namespace morvek_core::ai {

using morvek_assets::Result;
using morvek_assets::fail;
using actor::sight::Detection;
using actor::state::State;
using namespace steps;
namespace button = actor::button;

namespace {

constexpr uint16_t kSquare = button::kSquare;
constexpr uint16_t kSlashAndGuard = button::kSquare | button::kCircle;  // 0x00A0
constexpr uint16_t kDuck = button::kDown | button::kCross;              // 0x4040
constexpr uint16_t kLeap = button::kUp | button::kCross;                // 0x1040
constexpr uint16_t kLowSlash = button::kDown | button::kSquare;         // 0x4080
constexpr uint16_t kJumpSlash = button::kCross | button::kSquare;       // 0x00C0
constexpr uint16_t kStagger = 0x0500;
constexpr uint16_t kTaunt = 0x0713;
constexpr uint16_t kAim = 0x0E00;
constexpr uint16_t kLob = 0x0F02;
// This table and the two below are indexed by weapon class, so a class outside 0 to 3 would read
// past their ends.
constexpr std::array<int32_t, 4> kProfileReach{2000, 3000, 4000, 18000};
constexpr std::array<int32_t, 4> kPointRange{3000, 3500, 4000, 20000};
constexpr std::array<int32_t, 4> kFirstReach{2000, 3000, 4000, 20000};
// Kind group 0xA0: its own approach, and hits by a path of its own.
constexpr int16_t kOwnHitGroup = 0xA0;
constexpr int16_t kCallerGroup = 0x90;
constexpr int32_t kSettle = 9999;     // nearer than this a sighting is no longer new

// A snapshot of the sighting, taken when it is built. Distance and angle do not follow later
// changes, so methods that are entered on their own build a fresh one. The controller is held by
// reference and has to outlive it.
struct Fight {
    Controller& c;
    int32_t d;         // the difficulty number
    int32_t distance;  // to the sighted target
    int32_t angle;

    explicit Fight(Controller& controller)
        : c(controller),
          d(level(controller.intelligence.difficulty)),
          distance(controller.intelligence.sight.distance),
          angle(controller.intelligence.sight.angle) {}

    actor::Actor& a() { return c.actor; }
    bool status(State s) const { return c.actor.status == s; }
    // An actor without a clip reads as clip 0 here, but first_clip() answers no for it.
    size_t clip() const { return c.actor.motion.clip.value_or(0); }
    bool first_clip() const { return c.actor.motion.clip == size_t(0); }
    bool holds_ground() const { return c.attribute & kHoldGround; }
    // A sighting close enough is no longer news.
    void settle() {
        // Gone is left as it is, so a lost target is not turned into a plain absence of news.
        if (c.intelligence.detection != Detection::Gone) c.intelligence.detection = Detection::None;
    }
    uint16_t issue(uint16_t command) { return c.actor.pad.issue(c.commands, command); }
    // A result of 0 serves as the one-in-divisor case. The divisor must not be zero: 4 - d needs d
    // below 4, and (d * 4) ^ 12 needs d other than 3.
    int32_t chance(int32_t divisor) { return draw(c) % divisor; }

    // The attack clock: the actor's own or the shared one.
    int32_t attack_clock() const {
        return c.intelligence.independent_attacks ? c.actor.attack_clock : c.intelligence.attack_clock;
    }
    bool ready() const { return c.clock > attack_clock(); }
    // Both clocks are written whichever one is read, so an attack also holds back actors on the
    // shared clock. With d = 2 the next time is 10 updates on, with d = 0 it is 30.
    void fire() {
        const int32_t next = wrap::add32(c.clock, 30 - 10 * d);
        c.actor.attack_clock = next;
        c.intelligence.attack_clock = next;
    }

    // Adds a turn toward the target once it lies more than `limit` to one side.
    uint16_t attack_mask(int32_t limit) const {
        if (angle > limit) return button::kRight | kSquare;
        if (angle < -limit) return button::kLeft | kSquare;
        return kSquare;
    }

    // The attack playing is the actor's current attack.
    Result<bool> attack_playing() {
        // The attack row is looked up before the clip is tested, so a bad attack number is an
        // error even when no clip plays.
        const auto* row = MORVEK_TRY(actor::attack_row(c.context.assets, c.actor.attack));
        const auto& clips = c.context.assets.clips();
        if (!c.actor.motion.clip || *c.actor.motion.clip >= clips.size()) return false;
        return clips[*c.actor.motion.clip].id == row->clip;
    }

    // The next blow of an attack while it plays.
    Result<uint16_t> chained(int32_t reach, int32_t limit) {
        // Outside an attack, or while another clip plays, no button is pressed. A target in reach
        // gets the next blow at once. Otherwise the blow comes one time in 4 - d, so with d = 1
        // one time in three.
        if (!status(State::Attack) || !MORVEK_TRY(attack_playing())) return uint16_t(0);
        if (distance < reach && magnitude(angle) < limit) return attack_mask(300);
        return chance(4 - d) != 0 ? uint16_t(0) : attack_mask(300);
    }

    // Used between decisions. The held buttons stay unless the target is within reach. Then the
    // actor backs off if it faces the target and steps forward if the angle is 1501 or more.
    // Angles between keep the pad as it was.
    uint16_t hold_engaged(int32_t limit, int32_t reach) const {
        uint16_t m = c.actor.pad.held;
        if (distance < reach) {
            if (magnitude(angle) < limit)
                m = button::kDown;
            else if (magnitude(angle) >= 1501)
                m = button::kUp;
        }
        return m;
    }

    // Mode 0 with a cleared chase sends the next update back to the approach. The item comes
    // before the leap is chosen, and the leap needs a distance of at least 5001.
    Result<uint16_t> give_up(bool leaps) {
        c.actor.brain.mode = 0;
        c.actor.brain.chase = {0, 0};
        MORVEK_TRY(c.item());
        return uint16_t(leaps && distance >= 5001 ? kLeap : 0);
    }

    uint16_t charge(uint16_t m) { return chance(5) == 0 ? kLeap : m; }

    // The struck bit or a finished chase ends the approach.
    Result<uint16_t> approach(int32_t radius) {
        const uint16_t m = MORVEK_TRY(c.chase(radius));
        // Mode 1 takes effect on the next update. This one still returns the chase's buttons.
        if (m == 0 || (c.attribute & actor::kStruck)) c.actor.brain.mode = 1;
        return m;
    }

    // A hold of Left or Right for 1000 / turn updates.
    Result<bool> hold_turn(bool right) {
        const int16_t turn = MORVEK_TRY(definition(c))->turn();
        // The speed is the divisor of the hold's length, so zero fails here.
        if (turn == 0) return fail("Zero AI turn speed");
        const uint32_t b = right ? button::kRight : button::kLeft;
        c.actor.pad.hold_counter = (b << 16) | uint8_t(1000 / turn);
        return true;
    }
};

bool free_recruit(const Controller& c) {
    return c.actor.recruitment == Recruitment::Available || c.actor.recruitment == Recruitment::Requested;
}

// The counterpart of the room test for alarms: an absent limit is never full.
bool population_full(const Controller& c) {
    const size_t population = c.roster.live.size();
    if (!c.roster.keep_all_active) return population >= kPopulation;
    return c.roster.reinforcement_limit && population >= *c.roster.reinforcement_limit;
}

// For the own-hit group brain.mode counts updates. For the rest it is 0 while approaching and 1
// while fighting.
Result<uint16_t> class0(Fight& f, uint16_t m0) {
    Controller& c = f.c;
    actor::Actor& a = c.actor;
    const int32_t angle = f.angle, dist = f.distance, size = magnitude(angle);
    if ((a.kind & 0xF0) == kOwnHitGroup) {
        // An attack or jump restarts the count, so the slow approach begins again afterwards.
        if (f.status(State::Attack) || f.status(State::Jump)) {
            a.brain.mode = 0;
            return uint16_t(0);
        }
        if (dist >= 2000 || size >= 200) {
            // Out of reach, counts up to 29 walk straight forward, 30 speaks and steers, 31 to 89
            // just turn, and from 90 the steering is used in full. The count wraps after 255 and
            // starts over.
            a.brain.mode = wrap::to_u8(a.brain.mode + 1);
            if (a.brain.mode < 30) return button::kUp;
            if (a.brain.mode == 30) {
                c.voice(kNoticeVoice);
                return m0;
            }
            return a.brain.mode >= 90 ? m0 : uint16_t(m0 & kTurns);
        }
        return kSquare;
    }
    // A jump, a running attack or a stagger settles the update before distance is considered.
    if (const auto decided = MORVEK_TRY(c.recovery(2000, 1000))) return *decided;
    if (a.brain.mode == 0) {
        if (dist >= 2500 || size >= 1500) {
            uint16_t m = MORVEK_TRY(c.chase(2000));
            // The finished chase is read before charge() can replace the empty mask with a leap,
            // otherwise the switch to fighting would be missed.
            if (m == 0) a.brain.mode = 1;
            if (dist > 4000 && size < 100) m = f.charge(m);
            if (c.attribute & actor::kStruck) a.brain.mode = 1;
            return m;
        }
        // A clip number whose low four bits are not zero is waited out before the first blow.
        if (f.clip() & 0x0F) return uint16_t(0);
        a.brain.mode = 1;
        return f.attack_mask(500);
    }
    // In these clips no new attack is picked: the actor repositions if the target is close behind,
    // now and then issues 33, or holds its guard.
    if (f.clip() & 0x0F) {
        if (size > 1500 && dist < 1000) return f.issue(1);
        if (size >= 1000 && size <= 1500 && f.chance(30) == 0) return f.issue(33);
        return f.hold_engaged(1000, 1500);
    }
    if (dist > 4000) return f.give_up(true);
    // The hold-ground bit puts the next update back into the approach, while this update still
    // fights.
    if (f.holds_ground()) a.brain.mode = 0;
    const uint16_t l = turn_toward(angle, 500);
    // The draw is made after range and angle fit and before the clock is asked, so moving these
    // tests changes the random sequence. One update in 4 - d gets through when ready, so one in
    // four with d = 0.
    if (dist >= 1501 && dist <= 3999 && size <= 999 && f.chance(4 - f.d) == 0 && f.ready()) {
        f.fire();
        return uint16_t(f.chance(3) != 0 ? l | kSquare : kLowSlash);
    }
    // A target far to the side is turned to while stepping back, before distance matters.
    if (size >= 1501) return uint16_t(l | button::kDown);
    if (dist >= 3001) {
        if (dist > 3500 && size < 200) {
            // Far off and lined up, half the updates issue 1, a quarter issue 33 and the last
            // quarter may use an item.
            if (draw_bit(c)) return f.issue(1);
            if (draw_bit(c)) return f.issue(33);
            MORVEK_TRY(c.item());
            return l;
        }
        return uint16_t(l | button::kUp);
    }
    if (dist >= 1500) {
        // At middle distance the sides map to 4 and 3, while the close cases below use 3 and 4, so
        // the two must not be merged.
        if (draw_bit(c)) return f.issue(angle >= 101 ? 4 : angle < -100 ? 3 : 2);
        return l;
    }
    if (angle > 300) return f.issue(3);
    if (angle < -300) return f.issue(4);
    if (dist < 1000) return draw_bit(c) ? kDuck : kSlashAndGuard;
    return uint16_t(l | kSquare);
}

// Follows the same phases as class0 but approaches to 3000 and gives up beyond 5000, without a
// leap.
Result<uint16_t> class1(Fight& f) {
    Controller& c = f.c;
    actor::Actor& a = c.actor;
    const int32_t angle = f.angle, dist = f.distance, size = magnitude(angle);
    if (const auto decided = MORVEK_TRY(c.recovery(2000, 500))) return *decided;
    if (a.brain.mode == 0) {
        uint16_t m = MORVEK_TRY(f.approach(3000));
        if (dist > 5000 && size < 100) m = f.charge(m);
        return m;
    }
    if (f.clip() & 0x0F) return f.hold_engaged(1000, 2000);
    if (dist > 5000) return f.give_up(false);
    if (f.holds_ground()) a.brain.mode = 0;
    const uint16_t l = turn_toward(angle, 500);
    if (dist >= 1001 && dist <= 2999 && size <= 1199 && f.chance(4 - f.d) == 0 && f.ready()) {
        f.fire();
        return uint16_t(f.chance(3) != 0 ? l | kSquare : kLowSlash);
    }
    // Too close, or badly angled: back off from 1000 outward, and nearer than that pick one of
    // four close moves.
    if (dist < 2000 || size > 1000) {
        if (dist >= 1000) return uint16_t(l | button::kDown);
        (void)draw(c);
        // The draw above moves the seed on and its result is dropped. Two bits of the new seed
        // choose among four moves.
        switch ((c.context.random.seed >> 16) & 3) {
            case 0: return kDuck;
            case 1: return kSlashAndGuard;
            case 2: return f.issue(2);
            default: return uint16_t(l | kSquare);
        }
    }
    if (dist <= 3000) {
        // The second half of the updates, and a target within 100 of straight ahead, fall through
        // to plain turning.
        if (draw_bit(c)) {
            if (angle > 100) return f.issue(4);
            if (angle < -100) return f.issue(3);
        }
        return l;
    }
    // Between 4001 and 5000 half the updates issue 1. The rest walk in, perhaps after an item, if
    // the angle is 500 or more, and otherwise issue 33.
    if (dist > 4000) {
        if (draw_bit(c)) return f.issue(1);
        if (size > 499) {
            MORVEK_TRY(c.item());
            return uint16_t(l | button::kUp);
        }
        return f.issue(33);
    }
    return uint16_t(l | button::kUp);
}

// The class with the longest melee reach of its own recovery, 3000, and the widest angle there,
// 1500. Its fighting distance is 3000 to 4000 and it steps in from farther out.
Result<uint16_t> class2(Fight& f) {
    Controller& c = f.c;
    actor::Actor& a = c.actor;
    const int32_t angle = f.angle, dist = f.distance, size = magnitude(angle);
    if (const auto decided = MORVEK_TRY(c.recovery(3000, 1500))) return *decided;
    if (a.brain.mode == 0) {
        uint16_t m = MORVEK_TRY(f.approach(3000));
        if (f.first_clip()) m = f.charge(m);
        return m;
    }
    if (f.clip() & 0x0F) return f.hold_engaged(500, 3000);
    if (dist > 5000) return f.give_up(false);
    if (f.holds_ground()) a.brain.mode = 0;
    const uint16_t q = turn_toward(angle, 300);
    // The clock is set here but not asked, so the distance and the draw alone pace this attack.
    if (dist >= 3001 && dist <= 3999 && f.chance(4 - f.d) == 0) {
        f.fire();
        return uint16_t(q | kSquare);
    }
    if (size > 1000 || dist < 3000) {
        // Too near or too far off the line, the slash goes with a turn to a random side. The bit
        // is drawn before the distance test, so both cases use one draw.
        const bool bit = draw_bit(c);
        if (dist < 1000) return bit ? kDuck : kSlashAndGuard;
        return uint16_t((bit ? button::kLeft : button::kRight) | kSquare);
    }
    if (dist <= 4000) return q;
    if (size < 50) return f.issue(33);
    if (!f.first_clip()) return uint16_t(q | button::kUp);
    if (angle > 50) return f.issue(4);
    if (angle < -50) return f.issue(3);
    if (!draw_bit(c)) {
        MORVEK_TRY(c.item());
        return q;
    }
    return draw_bit(c) ? f.issue(1) : kJumpSlash;
}

// Works from a distance: it turns in place, lines itself up and strikes from its ready stance.
Result<uint16_t> class3(Fight& f, uint16_t m0) {
    Controller& c = f.c;
    actor::Actor& a = c.actor;
    const int32_t angle = f.angle, dist = f.distance, size = magnitude(angle);
    if (f.status(State::Jump)) return uint16_t(0);
    if (f.status(State::Attack)) return f.chained(20000, 500);
    const bool stance = a.motion.action == kReady;
    if (dist <= 19999) {
        f.settle();
        // Close up, an angle above 999 moves forward, a lined-up actor in stance strikes, and
        // otherwise it turns and steps back unless the target is 1000 to 3000 away.
        if (dist < 5000) {
            if (size > 999) return button::kUp;
            if (size <= 199 && stance) {
                // Adding the sighting angle to the rotation puts the target dead ahead before the
                // blow.
                a.rotation[1] = wrap::to_i16(a.rotation[1] + angle);
                return kSquare;
            }
            return uint16_t((m0 & kTurns) | (dist >= 1000 && dist <= 3000 ? 0 : button::kDown));
        }
    }
    // The draw comes first, so it is used up even when angle or stance rule the shot out. With d =
    // 0, 1 and 2 the divisor is 12, 8 and 4.
    const bool intent = f.chance((f.d * 4) ^ 12) == 0 && size <= 199 && stance;
    uint16_t m = intent ? kSquare : 0;
    if (dist <= 15000) {
        // Large angles turn, 101 to 200 sidestep through a command, and within 100 the actor may
        // use an item.
        if (angle > 200)
            m |= button::kRight;
        else if (angle > 100)
            m |= f.issue(4);
        else if (angle >= -100)
            MORVEK_TRY(c.item());
        else if (angle >= -200)
            m |= f.issue(3);
        else
            m |= button::kLeft;
    } else {
        m |= m0;
    }
    // The aim is corrected just for a lone Square. With a turn or a command in the mask the
    // rotation is left to those.
    if (m == kSquare) a.rotation[1] = wrap::to_i16(a.rotation[1] + angle);
    return m;
}

// Shuriken evasion: a sidestep out of an aimed shuriken's line.
Result<bool> evade(Fight& f) {
    Controller& c = f.c;
    actor::Actor& a = c.actor;
    const Intelligence& intel = c.intelligence;
    const uint16_t action = a.motion.action;
    const bool moving = action == kReady || action == 0x0504 || action == 0x0505 || action == 0x0600 ||
                        action == 0x0602;
    const int32_t rise = wrap::sub32(a.position.y, c.player_position.y);
    // The tests are cheap and free of side effects, so no draw is spent unless a dodge is really
    // possible. The comparison with CallAid relies on the order of the enumerators. The clock is
    // compared by its wrapped difference, which also holds when the counter overflows.
    if (!(intel.quick_shuriken_dodge && !intel.ignore_player && !a.scripted && aims_at_player(c) &&
          c.player_status == State::AimShuriken && a.kind <= 159 && a.health > 0 &&
          a.think.combat >= programs::Combat::CallAid && (c.attribute & actor::kWeaponDrawn) &&
          wrap::sub32(a.evasion_clock, c.clock) <= 0 && (f.status(State::Engage) || f.status(State::Chase)) &&
          moving && f.distance >= 2500 && f.distance <= 13999 && magnitude(f.angle) <= 700 &&
          magnitude(rise) <= 2000))
        return false;
    // This is the actor's direction as seen from the player, so the player must be facing it to
    // within 200.
    const int16_t facing = MORVEK_TRY(c.context.math.direction(wrap::sub32(a.position.x, c.player_position.x),
                                                               wrap::sub32(a.position.z, c.player_position.z),
                                                               c.player_yaw));
    if (magnitude(facing) > 200) return false;
    const int16_t height = MORVEK_TRY(definition(c))->height();
    // The line starts 300 below the top of the body: with a height of 1700 that is 1400 above the
    // feet. Terrain on the way to the player's eye means there is nothing to dodge.
    math::Vector3<int32_t> from{a.position.x, wrap::add32(wrap::sub32(a.position.y, height), 300), a.position.z};
    const math::Vector3<int32_t> eye{c.player_position.x, wrap::sub32(c.player_position.y, c.player_height),
                                     c.player_position.z};
    const actor::sight::Ray line = actor::sight::ray(offset(from, eye), 500);
    const auto stop = MORVEK_TRY(terrain::passage(c.context.assets.terrain, c.context.terrain, from, line.step,
                                                  wrap::to_i16(int64_t(line.count))));
    if (stop) return false;
    const bool bit = draw_bit(c);
    const uint16_t first = bit ? 0x0605 : 0x0606, second = bit ? 0x0606 : 0x0605;
    // One side is tried first and the other if that action is refused. If both are, the pad and
    // the clock stay untouched and the normal program runs.
    if (!MORVEK_TRY(a.enter(c.context, first, 0)) && !MORVEK_TRY(a.enter(c.context, second, 0))) return false;
    // The pad is emptied so that buttons and commands from before the dodge do not carry on into
    // it.
    a.pad.stream = {};
    a.pad.hold_counter = 0;
    a.pad.held = 0;
    a.pad.previous = 0;
    a.pad.trigger = 0;
    a.pad.time = 0;
    // At least 30 updates pass before the next dodge.
    a.evasion_clock = wrap::add32(c.clock, 30);
    return true;
}

// Runs in place of the actor's own program. Outside Engage, Chase and Attack it presses nothing.
Result<uint16_t> profiled(Fight& f, profiles::Combat profile) {
    using profiles::Combat;
    Controller& c = f.c;
    actor::Actor& a = c.actor;
    if (!f.status(State::Engage) && !f.status(State::Chase) && !f.status(State::Attack)) return uint16_t(0);
    const int16_t cls = MORVEK_TRY(Controller::weapon_class(a.definition, c.context.assets.characters));
    const int32_t reach = kProfileReach[size_t(cls)];
    const bool player_attacks = c.player_status == State::Attack;
    // A watchman is resolved anew on each update. Hurt below a third, or under attack, it turns
    // cautious. Otherwise it flanks within reach + 2000, which is 4000 for class 0, and rushes
    // from farther away.
    if (profile == Combat::Watchman) {
        if (a.health < a.max_health / 3 || player_attacks)
            profile = Combat::Cautious;
        else
            profile = f.distance <= reach + 2000 ? Combat::Flanker : Combat::Reckless;
    }
    // A 90-update cycle shifted by 13 for each id, so actors take turns. Id 2 at clock 100 is at
    // 126 % 90 = 36. Unsigned arithmetic keeps the phase in 0 to 89.
    const uint32_t phase = (uint32_t(c.clock) + 13u * uint32_t(a.id)) % 90u;
    if (f.status(State::Attack)) {
        // Further blows follow the same windows as the moves below: cautious actors chain in
        // phases 0 to 29 and flankers from 45, while a coward does not chain.
        if (profile == Combat::Coward) return uint16_t(0);
        if (profile == Combat::Cautious && (player_attacks || phase >= 30)) return uint16_t(0);
        if (profile == Combat::Flanker && phase < 45) return uint16_t(0);
        return f.chained(reach, 600);
    }
    // Keeps just the turn from the steering, walks in until the reach is met, then strikes if the
    // target is within 500 and the clock allows.
    auto reckless = [&]() -> Result<uint16_t> {
        const uint16_t m = MORVEK_TRY(c.go_to(0, 0)) & kTurns;
        if (f.distance > reach) return uint16_t(m | button::kUp);
        if (magnitude(f.angle) < 500 && f.ready()) {
            f.fire();
            return uint16_t(m | kSquare);
        }
        return m;
    };
    switch (profile) {
        case Combat::Coward: {
            const bool may_call = free_recruit(c) && c.context.assets.stage.index != kCallStage;
            // After a call has spawned someone the recruitment is Called, so the coward runs from
            // then on.
            if (!may_call || population_full(c) || c.roster.reinforcement_call.count == 0) return c.escape();
            // Enters the alarm at its calling phase with the player's place as the alarm point,
            // skipping approach and look-around. A call that found no place resets the timer, so
            // this starts it again on the next update.
            if (a.brain.timer != 2) {
                a.brain.chase = {c.player_position.x, c.player_position.z};
                a.brain.count = 0;
                a.brain.timer = 2;
            }
            const uint16_t m = MORVEK_TRY(c.alarm_with_limits(true));
            f.settle();
            return m;
        }
        case Combat::Cautious:
            // Outside its window, or while the player attacks, the actor keeps facing and steps
            // back inside reach + 500, which is 3500 for class 1.
            if (player_attacks || phase > 29) {
                const uint16_t m = MORVEK_TRY(c.go_to(0, 0)) & kTurns;
                return uint16_t(f.distance < reach + 500 ? m | button::kDown : m);
            }
            return reckless();
        case Combat::Flanker:
            if (phase > 44 || f.distance > reach + 1000) return reckless();
            // Sidesteps at phases 0, 15 and 30. The side comes from the seed and the id, so one
            // actor keeps circling the same way as long as the seed stays.
            if (f.status(State::Engage) && phase % 15 == 0)
                return f.issue(((c.intelligence.behavior_profiles.seed ^ a.id) & 1) ? 4 : 3);
            return MORVEK_TRY(c.go_to(0, 0)) & kTurns;
        default: return reckless();
    }
}

// Strikes on a slower clock of its own and otherwise fights by weapon class.
Result<uint16_t> chase_program(Fight& f) {
    Controller& c = f.c;
    if (f.distance <= kSettle) f.settle();
    // With d = 2 an attack at clock 1000 sets the clock to 1010, and the next is due after 1010 -
    // 60 + 90 = 1040. With d = 0 it is due after 1120.
    if (c.clock > wrap::add32(wrap::sub32(f.attack_clock(), 30 * f.d), 90) && magnitude(f.angle) < 500) {
        uint16_t m = 0;
        if (f.distance > 4000)
            m = c.actor.pad.held;
        else if (f.distance > 3000)
            m = f.issue(33);
        else if (f.distance >= 2000)
            m = kSquare;
        else
            m = kSlashAndGuard;
        // The clock moves on even when the target was too far and the held buttons were merely
        // repeated.
        f.fire();
        return m;
    }
    return c.attack_class();
}

// brain.flag decides between guarding the home place, when clear, and fighting, when set. Ranged
// actors leave this program for attack_point.
Result<uint16_t> area_program(Fight& f) {
    Controller& c = f.c;
    actor::Actor& a = c.actor;
    if (f.status(State::Attack)) return f.chained(4000, 500);
    if (f.distance < 10000) f.settle();
    if (MORVEK_TRY(Controller::weapon_class(a.definition, c.context.assets.characters)) == kRangedClass)
        return c.attack_point();
    const int32_t hx = wrap::sub32(a.home[0], a.position.x), hz = wrap::sub32(a.home[1], a.position.z);
    const int32_t home = flat_distance(c, hx, hz);
    const int32_t size = magnitude(f.angle);
    if (a.brain.flag) {
        const uint16_t m = MORVEK_TRY(c.attack_class());
        if (f.distance <= 3999) {
            a.brain.count = wrap::to_u8(a.brain.count + 1);
            // The count moves just while the target is within 3999 and wraps to 0 after 255. So
            // the test for going home comes once in 256 such updates, and passes if home is 4001
            // or more away.
            if (a.brain.count == 0 && home >= 4001) a.brain.flag = 0;
        }
        return m;
    }
    // The flag set here takes effect on the next update, and the rest of this one still runs as a
    // guard.
    if (c.attribute & actor::kStruck) a.brain.flag = 1;
    if (home >= 2000) {
        uint16_t m = MORVEK_TRY(c.go_to(hx, hz));
        // An actor with the hold-ground bit stops trying to walk home and fights from where it is.
        if (f.holds_ground()) a.brain.flag = 1;
        if (f.first_clip() && f.distance <= 2999 && size < 1000) m |= kSquare;
        return m;
    }
    if (f.clip() & 0x07) return a.pad.held;
    uint16_t m = 0;
    if (f.angle > 500) {
        m = button::kRight;
    } else if (f.angle < -500) {
        m = button::kLeft;
    } else if (f.chance(10) == 0) {
        (void)MORVEK_TRY(a.enter(c.context, kTaunt, 0));
        a.brain.flag = 1;
    }
    if (f.distance <= 3999) {
        if (size < 100)
            m = f.issue(33);
        else if (size < 1000)
            m |= kSquare;
        // Coming within 3999 starts the fight even when the angle allows no blow yet.
        a.brain.flag = 1;
    }
    return m;
}

// Alternates between two halves: with the flag clear the actor keeps away, and with it set it
// fights by class until an attack starts, which clears the flag again.
Result<uint16_t> hit_away(Fight& f) {
    Controller& c = f.c;
    actor::Actor& a = c.actor;
    if (f.distance <= kSettle) f.settle();
    if (f.status(State::Attack)) {
        a.brain.flag = 0;
        a.brain.chase = {0, 0};
        return f.chained(3000, 1500);
    }
    if (a.brain.flag) return c.attack_class();
    uint16_t m = 0;
    // Turning round comes first through the chase. Within 999 the actor faces the target and walks
    // backward.
    if (magnitude(f.angle) > 999)
        m = MORVEK_TRY(c.chase(5000));
    else
        m = uint16_t((MORVEK_TRY(c.go_to(0, 0)) & kTurns) | button::kDown);
    if (f.distance < 2000 && f.chance(30) == 0) m |= button::kCross;
    // Enough distance, or the hold-ground bit, ends the retreat.
    if (f.distance > 4000 || f.holds_ground()) a.brain.flag = 1;
    return m;
}

}  // namespace

// An empty result means the actor's own program runs, and also that items are allowed, since
// item() asks this too.
std::optional<profiles::Combat> Controller::combat_profile() const {
    const profiles::Settings& settings = intelligence.behavior_profiles;
    if (!settings.enabled) return std::nullopt;
    if (!settings.applies(actor, profile_mission(), player, intelligence.difficulty))
        return std::nullopt;
    const profiles::Combat profile = profiles::combat(settings, actor);
    if (profile == profiles::Combat::Original) return std::nullopt;
    return profile;
}

// The dodge goes first, ahead of a profile too, because it has already changed the actor's action
// and must be followed by an empty mask.
Result<uint16_t> Controller::combat_program() {
    Fight f(*this);
    if (MORVEK_TRY(evade(f))) return uint16_t(0);
    if (const auto profile = combat_profile()) return profiled(f, *profile);
    switch (actor.think.combat) {
        case programs::Combat::None:
        case programs::Combat::Disabled: return uint16_t(0);
        case programs::Combat::Player: return player_program();
        case programs::Combat::CallAid: return call_aid();
        case programs::Combat::Chase: return chase_program(f);
        case programs::Combat::Point: return attack_point();
        case programs::Combat::Escape: return escape();
        case programs::Combat::Area: return area_program(f);
        case programs::Combat::HitAway: return hit_away(f);
        case programs::Combat::FirstAttack: return first_attack();
    }
    return uint16_t(0);
}

// The caller group raises the alarm bit straight away. Others raise it with their first blow, once
// the target is within the reach of their class.
Result<uint16_t> Controller::first_attack() {
    Fight f(*this);
    uint16_t m = MORVEK_TRY(go_to(0, 0));
    if (f.distance <= kSettle) f.settle();
    if ((actor.kind & 0xF0) == kCallerGroup) attribute |= actor::kAlarm;
    const int16_t cls = MORVEK_TRY(weapon_class(actor.definition, context.assets.characters));
    if (cls == kRangedClass) {
        // A ranged actor drops the walking part of the steering and holds its shot until the
        // target is within 100 of straight ahead.
        m &= kTurns;
        if (magnitude(f.angle) > 100) return m;
    }
    if (f.distance < kFirstReach[size_t(cls)]) {
        attribute |= actor::kAlarm;
        m |= kSquare;
    }
    return m;
}

// Steering is worked out just for classes 0 and 3, whose programs use it. Classes 1 and 2 call the
// chase themselves.
Result<uint16_t> Controller::attack_class() {
    Fight f(*this);
    const int16_t cls = MORVEK_TRY(weapon_class(actor.definition, context.assets.characters));
    switch (cls) {
        case 0: return class0(f, MORVEK_TRY(go_to(0, 0)));
        case 1: return class1(f);
        case 2: return class2(f);
        default: return class3(f, MORVEK_TRY(go_to(0, 0)));
    }
}

Result<uint16_t> Controller::attack_point() {
    Fight f(*this);
    const int16_t cls = MORVEK_TRY(weapon_class(actor.definition, context.assets.characters));
    const bool ranged = cls == kRangedClass;
    // The angle tolerated before turning shrinks as the class rises: at a turn speed of 50, class
    // 0 allows 200 and class 3 allows 50.
    const int32_t turn = wrap::to_i16(int32_t(4 - cls) * MORVEK_TRY(definition(*this))->turn());
    const int32_t angle = f.angle, dist = f.distance, size = magnitude(angle);
    const uint16_t h = turn_toward(angle, turn);
    const int32_t range = kPointRange[size_t(cls)];
    if (f.status(State::Attack)) return ranged ? f.chained(20000, 500) : f.chained(3000, 1500);
    if (ranged ? dist < 14000 : dist <= kSettle) f.settle();
    uint16_t m = 0;
    // The near band ends at half the range, so 1500 for class 0, and at 4000 for ranged actors.
    if (ranged ? dist < 4000 : dist < range / 2) {
        if (size >= 1000 || !f.first_clip())
            m = uint16_t(h | button::kDown);
        else if (dist < 2000)
            m = f.chance(4 - f.d) != 0 ? uint16_t(h | kSquare) : kSlashAndGuard;
        else
            m = uint16_t(h | kSquare);
    } else if (dist < range) {
        if (ranged) {
            if (size <= turn)
                m = f.chance((f.d * 4) ^ 12) == 0 ? kSquare : 0;
            else
                m = h;
        } else if (size <= 99 && dist > range - 1000) {
            m = f.issue(33);
        } else if (f.first_clip() && size < 1200) {
            m = uint16_t(h | kSquare);
        } else {
            m = dist > range / 2 + 500 ? uint16_t(h | button::kUp) : h;
        }
    } else if (f.status(State::Engage)) {
        // A player aiming a shuriken is answered with a sidestep here if quick dodging is off.
        // With it on, evade() has that task.
        if (player_status != State::AimShuriken || intelligence.quick_shuriken_dodge) {
            if (f.first_clip() && f.chance(3) == 0) {
                m = f.issue(1);
            } else {
                MORVEK_TRY(item());
                m = h;
            }
        } else {
            m = f.issue(draw_bit(*this) ? 3 : 4);
        }
    } else {
        m = h;
    }
    // The draw is made before Engage is tested, so it is spent in other states as well. The mask
    // chosen above is returned with the taunt.
    if (f.first_clip() && f.chance(30) == 0 && f.status(State::Engage))
        (void)MORVEK_TRY(actor.enter(context, kTaunt, 0));
    return m;
}

// A profile suppresses items altogether. Otherwise they need the first clip of Engage, so an
// action in progress is not cut short.
morvek_assets::Status Controller::item() {
    if (combat_profile()) return {};
    Fight f(*this);
    if (!f.first_clip() || !f.status(State::Engage)) return {};
    const auto& held = actor.inventory;
    // Medicine comes first, below a third of full health: with a maximum of 100 that means 32 or
    // less.
    if (held[size_t(items::kind::Kind::Medicine)] != 0 && actor.health < actor.max_health / 3)
        return items.request_default(items::kind::Kind::Medicine, actor, player, roster, context);
    if (held[size_t(items::kind::Kind::Shuriken)] != 0 && magnitude(f.angle) < 100) {
        (void)MORVEK_TRY(actor.enter(context, kAim, 0));
    } else if (held[size_t(items::kind::Kind::Grenade)] != 0 && magnitude(f.angle) <= 299) {
        (void)MORVEK_TRY(actor.enter(context, kLob, 0));
    }
    return {};
}

// An empty result lets the class program go on. A decided 0 is different: it ends the update with
// no button pressed.
Result<std::optional<uint16_t>> Controller::recovery(int32_t reach, int32_t limit) {
    using Decided = std::optional<uint16_t>;
    Fight f(*this);
    if (f.status(State::Jump)) return Decided{0};
    if (f.status(State::Attack)) return Decided{MORVEK_TRY(f.chained(reach, limit))};
    if (actor.motion.action == kStagger) return Decided{f.chance(4 - f.d) != 0 ? button::kDown : uint16_t(0)};
    return Decided{};
}

// Picks the buttons by where the target is: an angle of 500 gives Down and Left, 1500 gives Up and
// Left, and negative angles mirror this. Straight ahead the actor simply backs up.
Result<uint16_t> Controller::escape() {
    Fight f(*this);
    if (f.distance <= kHidden - 1) f.settle();
    const int32_t a = f.angle;
    uint16_t m = 0;
    if (a <= -1000)
        m = button::kUp | button::kRight;
    else if (a < 0)
        m = button::kRight | button::kDown;
    else if (a == 0)
        m = button::kDown;
    else if (a < 1000)
        m = button::kDown | button::kLeft;
    else
        m = button::kUp | button::kLeft;
    // A hold is started just when none is running, otherwise each update would restart its count.
    if (f.holds_ground() && magnitude(a) > 1000 && actor.pad.hold_counter == 0) MORVEK_TRY(f.hold_turn(a > 0));
    return m;
}

// Far from its target, the caller is exchanged for a fresh reinforcement on the same spot. Nearer,
// or where the place may be seen, it runs instead.
Result<uint16_t> Controller::call_aid() {
    Fight f(*this);
    // With all actors kept active a reinforcement is not exchanged again, which would otherwise
    // repeat at each far sighting.
    const bool kept = roster.keep_all_active && actor.recruitment == Recruitment::Reinforcement;
    if (!kept && f.distance >= kHidden) {
        const int16_t height = MORVEK_TRY(definition(*this))->height();
        if (MORVEK_TRY(reinforcement_spawn_allowed_at(actor.position, height, roster.keep_all_active))) {
            intelligence.detection = Detection::Unseen;
            const size_t slot = draw_bit(*this) ? 1 : 0;
            const int16_t facing = wrap::to_i16(int32_t(actor.rotation[1]) + f.angle);
            const size_t index = MORVEK_TRY(roster.spawn_reinforcement(slot, actor.position, facing, context));
            actor::Actor* member = roster.get_mut(index);
            // The new actor is confirmed before the old one is removed, so a failed lookup does
            // not cost the caller its place in the roster.
            if (!member) return fail("Actor no longer exists");
            member->target_model = actor.target_model;
            MORVEK_TRY(roster.remove_detached(actor, context));
            member->think = MORVEK_TRY(programs::Programs::decode(0x4444));
            member->attribute |= actor::kSightOn;
            MORVEK_TRY(member->equip(context, true));
            (void)MORVEK_TRY(member->enter(context, kReady, 0));
            // The replacement runs in the controlled slot for the rest of the
            // update; `update` puts both back.
            displaced = std::make_unique<actor::Actor>(std::move(actor));
            // From here on `actor` is the replacement and its roster slot is empty until the
            // update ends, so `member` must not be used any more.
            actor = std::move(*roster.slots[index]);
            roster.slots[index].reset();
            // The working attribute still belonged to the old actor, so it is loaded again from
            // the new one with combat mode set.
            attribute = uint16_t(actor.attribute | kCombatMode);
            // The kind tested is the replacement's, since the move above has already taken place.
            if ((actor.kind & 0xF0) == kCallerGroup) {
                intelligence.population_delta[0] = wrap::to_i16(intelligence.population_delta[0] + 1);
                intelligence.population_delta[1] = wrap::to_i16(intelligence.population_delta[1] - 1);
            }
            return uint16_t(0);
        }
    }
    f.settle();
    return escape();
}

}  // namespace morvek_core::ai
