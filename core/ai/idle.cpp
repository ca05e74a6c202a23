// Steering and the idle, notice and search programs of the controller.
#include <cstdlib>

#include "core/actor/sight.h"
#include "core/ai/controller.h"
#include "core/ai/steps.h"
#include "core/roster/roster.h"
#include "core/terrain.h"

namespace morvek_core::ai {

using morvek_assets::Result;
using actor::sight::Detection;
using actor::state::State;
using namespace steps;
namespace button = actor::button;

namespace {

constexpr int32_t kWalkAngle = 500;  // a target within this angle is walked toward
constexpr int32_t kEdgeHeight = 500;  // the side points of the edge test lie this far above the feet
constexpr uint16_t kSideFlags = terrain::kRelative | terrain::kFirstMatch | terrain::kCursorShortcut;
constexpr uint16_t kFloorFlags = terrain::kRaisedStart | terrain::kFirstMatch | terrain::kCursorShortcut;
constexpr uint32_t kHoldRight30 = 0x2000001E, kHoldLeft30 = 0x8000001E;
constexpr int32_t kArrived = 499;       // a chase point this close on both axes is reached
constexpr int32_t kChaseNear = 999;     // nearer than this the chase offset stays
constexpr int32_t kWanderNear = 999;    // a wander destination this close on both axes is reached
constexpr int32_t kRange = 10000;       // the wander and hunt squares around home
constexpr int32_t kHuntReach = 5000;
constexpr int32_t kNinjaQuiet = 31;
constexpr uint16_t kLanded = 0x0200;    // the action a ninja jumps from
constexpr uint16_t kJump = button::kUp | button::kCross;
constexpr uint16_t kAsleep = 0x0100;
constexpr uint16_t kWake = button::kUp | button::kL2;
constexpr uint16_t kMarked = 0x8000;    // turned toward the sighted direction while asleep
constexpr int32_t kFollowHeight = 3000;
// Serves twice in follow(): as the reach for recognising the player, and as the distance below
// which a height difference stops the pursuit.
constexpr int32_t kFollowReach = 4000;
constexpr int32_t kFollowAngle = 899;
constexpr int32_t kFollowClose = 200;
constexpr int32_t kFollowClimb = 2001;
constexpr int32_t kGiveUpVoice = 14;
constexpr int32_t kTraceTurning = 60;
constexpr int32_t kTraceTurns = 30;
constexpr int32_t kInvestigateNear = 1000;
constexpr int32_t kLookAround = 90;
constexpr int32_t kPursueLook = 28;
constexpr int32_t kNinjaReachFactor = 5;
constexpr int32_t kNinjaDrop = 3050;
constexpr int32_t kGap = 6100;
constexpr int32_t kLedge = 500;
constexpr int32_t kBarkChance = 60;

bool is_first_clip(const actor::Actor& a) { return a.motion.clip == size_t(0); }

// A random point of the square around home.
void random_point(Controller& c) {
    // The x coordinate takes the first draw and z the second. A draw of 12345 leaves 2345, which
    // puts the point 2655 below home on that axis.
    const int32_t r1 = draw(c);
    const int32_t r2 = draw(c);
    c.actor.brain.chase = {wrap::sub32(wrap::add32(c.actor.home[0], r1 % kRange), kRange / 2),
                           wrap::sub32(wrap::add32(c.actor.home[1], r2 % kRange), kRange / 2)};
}

Result<uint16_t> toward_point(Controller& c) {
    return c.go_to(wrap::sub32(c.actor.brain.chase[0], c.actor.position.x),
                   wrap::sub32(c.actor.brain.chase[1], c.actor.position.z));
}

// Zero offsets make go_to() use the sighted angle, and the mask drops its forward button, so the
// actor turns on the spot. The held turn that go_to() may start at a roof's edge still applies.
Result<uint16_t> turn_to_sight(Controller& c) { return MORVEK_TRY(c.go_to(0, 0)) & kTurns; }

Result<uint16_t> ninja(Controller& c) {
    actor::Actor& a = c.actor;
    if (a.status == State::Jump) return uint16_t(0);
    // The byte timer is never reset here. Left alone it wraps, giving 31 quiet updates and then
    // 225 wandering ones; updates spent in a jump do not advance it.
    const uint8_t before = a.brain.timer;
    a.brain.timer = wrap::to_u8(before + 1);
    if (before < kNinjaQuiet) return uint16_t(0);
    // Wandering runs even when a jump then replaces its mask, so its count and its draws advance
    // either way.
    const uint16_t m = MORVEK_TRY(c.wander());
    if (actor::code(a.motion.action) == kLanded && is_first_clip(a))
        return MORVEK_TRY(Controller::ninja_step(a, c.context)) ? kJump : m;
    return m;
}

Result<uint16_t> sleep(Controller& c) {
    actor::Actor& a = c.actor;
    uint16_t m = 0;
    // The sleeping action discards whatever was detected. Otherwise the wake buttons are pressed
    // once the first clip plays.
    if (actor::code(a.motion.action) == kAsleep)
        c.intelligence.detection = Detection::Unseen;
    else if (is_first_clip(a))
        m = kWake;
    // Replaces the mask chosen above, the wake buttons included, with a turn toward the sighted
    // direction.
    if (c.intelligence.alert != 0 || (c.attribute & kMarked)) m = MORVEK_TRY(turn_to_sight(c));
    return m;
}

Result<uint16_t> hunt(Controller& c) {
    actor::Actor& a = c.actor;
    // A count of 0 means a destination must be picked, which costs one update without input. The
    // byte wraps after 255 walking updates, so a destination the actor never settles at is dropped
    // as well.
    const uint8_t before = a.brain.count;
    a.brain.count = wrap::to_u8(before + 1);
    if (before != 0) {
        const uint16_t m = MORVEK_TRY(toward_point(c));
        // An empty mask means go_to() neither turns nor walks. The hunter then presses square
        // once, and the zeroed count has the next update pick a new destination.
        if (m != 0) return m;
        a.brain.count = 0;
        return button::kSquare;
    }
    const auto other = c.roster.nearest(a, kHuntReach, c.context.math);
    const actor::Actor* found = other ? c.roster.get(*other) : nullptr;
    // The other actor's position is copied once, so the hunter heads for where it stood and does
    // not track it. With nobody in reach, a random point near home serves instead.
    if (found)
        a.brain.chase = {found->position.x, found->position.z};
    else
        random_point(c);
    return uint16_t(0);
}

Result<uint16_t> follow(Controller& c) {
    actor::Actor& a = c.actor;
    if (!a.target_model) return Controller::watch(a, c.context);
    c.intelligence.detection = Detection::Unseen;
    // The player is looked for on one clock value in 32, such as 0, 32 and 64. The widened
    // subtraction keeps an extreme height difference from overflowing.
    if ((c.clock & 31) == 0) {
        const auto v = offset(a.position, c.player_position);
        const int32_t d = flat_distance(c, v.x, v.z);
        const int64_t dy = std::abs(int64_t(c.player_position.y) - int64_t(a.position.y));
        if (dy <= kFollowHeight && d <= kFollowReach) {
            const int16_t e = MORVEK_TRY(c.context.math.direction(v.x, v.z, a.rotation[1]));
            // Recognition also needs the player within 899 angle units of the facing and not
            // carrying the disguise. Success retargets the actor and switches it to combat; the
            // code below then already steers at the player in this same update.
            if (std::abs(int32_t(e)) <= kFollowAngle && c.player_item != kDisguise) {
                a.target_model = c.player_model;
                c.attribute = uint16_t((c.attribute & ~kModeBits) | kCombatMode);
                (void)MORVEK_TRY(a.enter(c.context, kDraw, 0));
                a.brain.chase = {0, 0};
                c.voice(kCombatVoice);
                c.alert();
            }
        }
    }
    const auto point = MORVEK_TRY(Controller::target(a, c.context.scene));
    // Without a point the actor's own position stands in, so the offset is zero and the distance
    // test below returns no input.
    const auto v = offset(a.position, point.value_or(a.position));
    const int32_t d = flat_distance(c, v.x, v.z);
    if (d < kFollowClose) return uint16_t(0);
    // Close by but at least 2001 higher or lower, the target is watched from where the actor
    // stands instead of walked at.
    if (d < kFollowReach && std::abs(int64_t(v.y)) >= kFollowClimb) return Controller::watch(a, c.context);
    return c.go_to(v.x, v.z);
}

}  // namespace

// Builds the mask for one step of steering: turn buttons from the angle and the character's turn
// rate, and forward only when the angle is under 500 either way. Programs call it with real
// offsets to walk, or with (0, 0) to follow the sighted direction. It can also write the pad's
// hold counter, so it is not a pure calculation.
Result<uint16_t> Controller::go_to(int32_t dx, int32_t dz) {
    const auto* def = MORVEK_TRY(definition(*this));
    const int32_t angle = dx == 0 && dz == 0 ? int32_t(intelligence.sight.angle)
                                             : int32_t(MORVEK_TRY(context.math.direction(dx, dz, actor.rotation[1])));
    uint16_t m = turn_toward(angle, def->turn());
    if (std::abs(angle) < kWalkAngle) m |= button::kUp;

    // A guard holding its ground turns on a roof's edge only toward a floor.
    if ((attribute & (kHoldGround | kModeBits)) == kHoldGround && intelligence.probe[0] == terrain::kNoFloor &&
        actor.pad.hold_counter == 0) {
        // The two points lie one character width to either side of the facing. With sine 0 and
        // cosine 4096, which the shift by 12 turns into 1, a is at x + width and b at x - width.
        const int32_t w = def->width();
        const auto [sine, cosine] = context.math.pair(actor.rotation[1]);
        const int32_t wc = wrap::mul32(w, cosine) >> 12, ws = wrap::mul32(w, sine) >> 12;
        const int32_t y = wrap::sub32(actor.position.y, kEdgeHeight);
        const math::Vector3<int32_t> a{wrap::add32(actor.position.x, wc), y, wrap::sub32(actor.position.z, ws)};
        const math::Vector3<int32_t> b{wrap::sub32(actor.position.x, wc), y, wrap::add32(actor.position.z, ws)};
        const int32_t floor_a = MORVEK_TRY(terrain::level(context.assets.terrain, context.terrain, a, kSideFlags));
        const int32_t floor_b = MORVEK_TRY(terrain::level(context.assets.terrain, context.terrain, b, kSideFlags));
        // A right turn needs floor at a and a left turn floor at b; the turn is then held through
        // the counter. All else, a plain step forward included, is cancelled, which keeps the
        // guard from walking off. The test applies only while the mode bits are 0.
        if ((m & button::kRight) && floor_a != terrain::kNoFloor)
            actor.pad.hold_counter = kHoldRight30;
        else if ((m & button::kLeft) && floor_b != terrain::kNoFloor)
            actor.pad.hold_counter = kHoldLeft30;
        else
            m = 0;
    }
    return m;
}

Result<uint16_t> Controller::chase(int32_t radius) {
    const auto point = MORVEK_TRY(target(actor, context.scene));
    if (!point) return uint16_t(0);
    // chase holds an offset from the target here, not a world position as in wander() and hunt().
    // The sum is the point on the circle to run to.
    const int32_t dx = wrap::sub32(wrap::add32(actor.brain.chase[0], point->x), actor.position.x);
    const int32_t dz = wrap::sub32(wrap::add32(actor.brain.chase[1], point->z), actor.position.z);
    if (std::abs(int64_t(dx)) <= kArrived && std::abs(int64_t(dz)) <= kArrived) return uint16_t(0);
    if ((attribute & kHoldGround) || intelligence.sight.distance <= kChaseNear) return uint16_t(0);
    // An offset of (0, 0) means none is chosen yet. A new one takes effect on the next update,
    // because dx and dz were computed from the old.
    if (attribute >= actor::kStruck || (actor.brain.chase[0] == 0 && actor.brain.chase[1] == 0)) {
        (void)draw(*this);
        // The drawn value is discarded, but the step it made matters: the angle comes from bits 16
        // to 27 of the new seed. A seed of 0x12345678 gives 0x234, or 564 of 4096.
        const int16_t a = int16_t((context.random.seed >> 16) & 0x0FFF);
        const auto [sine, cosine] = context.math.pair(a);
        actor.brain.chase = {wrap::mul32(radius, cosine) >> 12, wrap::mul32(radius, sine) >> 12};
    }
    return go_to(dx, dz);
}

Result<uint16_t> Controller::idle_program() {
    const profiles::Settings& settings = intelligence.behavior_profiles;
    // A behaviour profile can override the idle program, but not that of a sleeper or of an actor
    // in the Action state. When the profile does not apply, or picks Original, control falls
    // through to the actor's own program below.
    if (settings.enabled && actor.think.idle != programs::Idle::Sleep && actor.status != State::Action) {
        if (settings.applies(actor, profile_mission(), player, intelligence.difficulty)) {
            switch (profiles::idle(settings, actor)) {
                case profiles::Idle::Original: break;
                case profiles::Idle::Patrol: {
                    // A patrol profile on an actor without a route falls back to watching.
                    if (!actor.patrol) return watch(actor, context);
                    const int16_t turn = MORVEK_TRY(definition(*this))->turn();
                    return profiles::quick_turn(settings, MORVEK_TRY(actor.patrol_input(context.math, turn)));
                }
                case profiles::Idle::Lookout: return watch(actor, context);
                case profiles::Idle::TracePlayer: return trace();
            }
        }
    }
    switch (actor.think.idle) {
        case programs::Idle::None:
        case programs::Idle::Disabled: return uint16_t(0);
        case programs::Idle::Player: return player_program();
        case programs::Idle::Trace: return trace();
        case programs::Idle::Watch: return watch(actor, context);
        case programs::Idle::Wander: return wander();
        case programs::Idle::Ninja: return ninja(*this);
        case programs::Idle::Sleep: return sleep(*this);
        case programs::Idle::Hunt: return hunt(*this);
        case programs::Idle::Follow: return follow(*this);
    }
    return uint16_t(0);
}

Result<uint16_t> Controller::notice_program() {
    switch (actor.think.notice) {
        case programs::Notice::None:
        case programs::Notice::Disabled: return uint16_t(0);
        case programs::Notice::Player: return player_program();
        case programs::Notice::Turn: return turn_to_sight(*this);
        case programs::Notice::Contact:
            // A guard holding its ground starts a held turn only when none is running, so the hold
            // is not restarted on each update. An angle of exactly 0 turns left.
            if ((attribute & kHoldGround) && actor.pad.hold_counter == 0)
                actor.pad.hold_counter = intelligence.sight.angle < 1 ? kHoldLeft8 : kHoldRight8;
            return go_to(0, 0);
        case programs::Notice::Alarm: return alarm();
    }
    return uint16_t(0);
}

Result<uint16_t> Controller::search_program() {
    switch (actor.think.search) {
        case programs::Search::None:
        case programs::Search::Disabled: return uint16_t(0);
        case programs::Search::Player: return player_program();
        case programs::Search::Abandon: return abandon();
        case programs::Search::Investigate: return investigate(false);
        // Pursue shares the investigation but keeps forward pressed while looking around.
        case programs::Search::Pursue: return investigate(true);
    }
    return uint16_t(0);
}

Result<uint16_t> Controller::trace() {
    ai::Brain& brain = actor.brain;
    const int16_t turn = MORVEK_TRY(definition(*this))->turn();
    // Two phases alternate, told apart by the count. At 0 the actor stands for 60 updates, and one
    // more sets the count to 1. From there the count climbs and wraps to 0 after 255 updates,
    // during which a patrolling actor follows its route.
    if (brain.count == 0) {
        const uint8_t before = brain.timer;
        brain.timer = wrap::to_u8(before + 1);
        if (before >= kTraceTurning) {
            brain.count = 1;
            brain.timer = 0;
            return uint16_t(0);
        }
        const int32_t angle = intelligence.sight.angle;
        // The timer was already raised, so turning is possible in the first 29 updates of the
        // phase. Angles within one turn step press nothing, which avoids swinging back and forth.
        if (brain.timer < kTraceTurns && std::abs(angle) > turn) return angle > turn ? button::kRight : button::kLeft;
        return uint16_t(0);
    }
    brain.count = wrap::to_u8(brain.count + 1);
    if (attribute & kPatrols) return actor.patrol_input(context.math, turn);
    return uint16_t(0);
}

uint16_t Controller::watch(actor::Actor& actor, actor::Context& context) {
    ai::Brain& brain = actor.brain;
    // The count stands still at a multiple of 128 while the timer runs through 12 pressing
    // updates; then 127 updates pass without input.
    if ((brain.count & 127) == 0) {
        const uint16_t m = brain.flag ? button::kRight : button::kLeft;
        const uint8_t before = brain.timer;
        brain.timer = wrap::to_u8(before + 1);
        if (before < 11) return m;
        (void)context.random.next();
        // Bit 16 of the stepped seed sets the direction of the next burst. The mask returned now
        // still has the old one.
        brain.flag = (context.random.seed & 0x10000u) ? 1 : 0;
        brain.timer = 0;
        brain.count = wrap::to_u8(brain.count + 1);
        return m;
    }
    brain.count = wrap::to_u8(brain.count + 1);
    return 0;
}

Result<uint16_t> Controller::wander() {
    ai::Brain& brain = actor.brain;
    const uint8_t before = brain.count;
    brain.count = wrap::to_u8(before + 1);
    // The first update only picks the destination. The count then wraps after 255 walking updates,
    // so an actor blocked on its way gets a new point in the end.
    if (before == 0) {
        random_point(*this);
        return uint16_t(0);
    }
    const int32_t dx = wrap::sub32(brain.chase[0], actor.position.x);
    const int32_t dz = wrap::sub32(brain.chase[1], actor.position.z);
    // Arrival clears the count, and the next update draws again. An actor holding its ground ends
    // here each time, so it never walks, yet still makes the two draws on every second update.
    if ((std::abs(int64_t(dx)) <= kWanderNear && std::abs(int64_t(dz)) <= kWanderNear) || (attribute & kHoldGround)) {
        brain.count = 0;
        return uint16_t(0);
    }
    return go_to(dx, dz);
}

Result<bool> Controller::ninja_step(actor::Actor& actor, actor::Context& context) {
    const auto* def = MORVEK_TRY(actor.character(context.assets));
    const int32_t reach = kNinjaReachFactor * int32_t(def->width());
    const int32_t y = wrap::sub32(actor.position.y, kNinjaDrop);
    const int32_t below = MORVEK_TRY(
        terrain::level(context.assets.terrain, context.terrain, {actor.position.x, y, actor.position.z}, kFloorFlags));
    const auto [sine, cosine] = context.math.pair(actor.rotation[1]);
    // Ahead is against the sine and cosine: with sine 0 and cosine 4096 the point lies five widths
    // toward smaller z. Both floor tests start 3050 above the feet, as y grows downward.
    const math::Vector3<int32_t> ahead{wrap::sub32(actor.position.x, wrap::mul32(reach, sine) >> 12), y,
                                       wrap::sub32(actor.position.z, wrap::mul32(reach, cosine) >> 12)};
    const int32_t h = MORVEK_TRY(terrain::level(context.assets.terrain, context.terrain, ahead, kSideFlags));
    // A result above 6100 is enough by itself. One from -499 to 499 counts only when the floor
    // found at the actor's own place equals its map level.
    return h > kGap || (std::abs(int64_t(h)) < kLedge && below == actor.map.level);
}

Result<uint16_t> Controller::investigate(bool alerted) {
    ai::Brain& brain = actor.brain;
    if (intelligence.detection == Detection::Seen) {
        attribute = uint16_t((attribute & ~kModeBits) | kCombatMode);
        return uint16_t(0);
    }
    // A chase of (0, 0) means there is no place to visit. Otherwise the actor walks there until it
    // is within 1000 or the byte timer wraps to 0, then clears the place and begins looking around
    // with a fresh count.
    if (brain.chase[0] != 0 || brain.chase[1] != 0) {
        brain.timer = wrap::to_u8(brain.timer + 1);
        const int32_t dx = wrap::sub32(brain.chase[0], actor.position.x);
        const int32_t dz = wrap::sub32(brain.chase[1], actor.position.z);
        const uint16_t m = MORVEK_TRY(go_to(dx, dz));
        if (flat_distance(*this, dx, dz) < kInvestigateNear || brain.timer == 0) {
            brain.chase = {0, 0};
            brain.count = 0;
        }
        return m;
    }
    // Looking around lasts 91 updates, counts 0 to 90. When alerted, the first 29 steer toward the
    // sighted angle with forward held and the other 62 run straight on. After that abandon()
    // decides on each update, as the count stays at 91.
    if (brain.count > kLookAround) return abandon();
    const uint8_t before = brain.count;
    brain.count = wrap::to_u8(before + 1);
    if (alerted && before > kPursueLook) return button::kUp;
    const int16_t turn = MORVEK_TRY(definition(*this))->turn();
    return uint16_t((alerted ? button::kUp : 0) | turn_toward(intelligence.sight.angle, turn));
}

Result<uint16_t> Controller::abandon() {
    // Clears the two mode bits and bit 0x10, keeping the rest: 0x0413 becomes 0x0400. Used
    // unchanged, h means idle; the branches add another mode to it.
    const uint16_t h = attribute & 0xFFEC;
    actor.brain.chase = {0, 0};
    const Detection d = intelligence.detection;
    // Dogs never return to idle here, and a glimpse is enough to bring them into combat. The draw
    // is made only during the first clip, so the generator steps differently in other clips.
    if ((actor.kind & 0xF0) == kDogGroup) {
        if (d == Detection::Seen || d == Detection::Glimpse) attribute = uint16_t(h | kCombatMode);
        if (is_first_clip(actor) && draw(*this) % kBarkChance == 0) voice(kCombatVoice);
        return turn_to_sight(*this);
    }
    // While the alert reaches the actor it keeps searching, and only a full sighting changes its
    // mode.
    if (hears_alert()) {
        if (d == Detection::Seen) attribute = uint16_t(h | kCombatMode);
        return turn_to_sight(*this);
    }
    // The Abandon program finishes turning toward the sighted direction before it decides. An
    // investigation that ends here has already looked around and decides at once.
    if (actor.think.search == programs::Search::Abandon) {
        const uint16_t turning = MORVEK_TRY(turn_to_sight(*this));
        if (turning != 0) return turning;
    }
    switch (d) {
        case Detection::None: break;
        case Detection::Seen: attribute = uint16_t(h | kCombatMode); break;
        case Detection::Glimpse:
            attribute = uint16_t(h | kNoticeMode);
            (void)MORVEK_TRY(actor.enter(context, kSheathe, 0));
            break;
        case Detection::Gone:
        case Detection::Unseen:
            // Back to idle. The voice is queued only if entering the sheathing action succeeded,
            // since a failure returns first.
            attribute = h;
            (void)MORVEK_TRY(actor.enter(context, kSheathe, 0));
            voice(kGiveUpVoice);
            break;
    }
    return uint16_t(0);
}

}  // namespace morvek_core::ai
