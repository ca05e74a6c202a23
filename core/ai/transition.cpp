// The controller's state machine: strain, halts, the sight search, the
// terrain probes, the four modes and the post-processing of their mask.
#include <algorithm>
#include <cstdlib>
#include <limits>

#include "core/actor/sight.h"
#include "core/ai/controller.h"
#include "core/ai/steps.h"
#include "core/roster/roster.h"
#include "core/terrain.h"

namespace morvek_core::ai {

using morvek_assets::fail;
using morvek_assets::Result;
using morvek_assets::Status;
using actor::sight::Detection;
using actor::state::State;
using namespace steps;
namespace button = actor::button;

namespace {

// The player's transition resets the strain to this, so that idle guards can then lower it to
// their distance.
constexpr int32_t kRelaxed = std::numeric_limits<int32_t>::max();
constexpr int32_t kTense = -32768;
constexpr int16_t kFirstGuardKind = 7;
// First and last kind, both included, that still turn to their target during a halt; the others
// press nothing.
constexpr int16_t kHaltedKinds[2] = {16, 127};
constexpr int32_t kHaltBackOff = 2000;  // a halted guard steps back this close to its target
constexpr int16_t kFlute = 18;
constexpr int32_t kProbeDrop = 3050;  // the probes start this far above the feet
constexpr uint16_t kProbeFlags = terrain::kRelative | terrain::kFirstMatch | terrain::kCursorShortcut;
constexpr uint16_t kBlocking = 0x0204;  // probe attributes no step may walk into
constexpr uint16_t kJumpable = 0x0100;  // terrain attribute: jump on every 90th update
constexpr int32_t kDropLimit = 2200;    // a floor this far down is jumped over
constexpr int32_t kFacing = 499;        // the sight angle of a faced target
constexpr int32_t kDeepDrop = 5001;
constexpr uint16_t kStartle = 0x0106;
constexpr uint16_t kLying = 0x1009;     // the player's action while down
constexpr uint16_t kThrowing = 0x0E01;  // the player's throw
constexpr int32_t kReachable = 1999;  // vertical reach of a blow
// Exactly the bits that the mask 0xFFEC clears, all set.
constexpr uint16_t kSearchStart = 0x13;
// The high half is the button mask and the low byte the number of updates to hold it: 0x1E is 30.
constexpr uint32_t kHoldUp = 0x1000001E;
constexpr uint32_t kHoldRight15 = 0x2000000F, kHoldLeft15 = 0x8000000F;
constexpr uint16_t kSidestepLeft = 3, kSidestepRight = 4;
// Compared with <=, so kinds up to and including 127 add to the found count.
constexpr int16_t kLowestCountedKind = 127;

// The per-update state the steps share.
struct Step {
    Controller& c;
    int32_t s0 = 0;            // the strain when this actor's transition began
    uint16_t initial = 0;      // the attribute as it was when the update began
    uint16_t h = 0;            // the attribute without mode and alarm bits
    int32_t g = 0;             // the distance to the player
    bool aims_player = false;

    // The working attribute back on the actor; a dying actor leaves the
    // strain as it found it.
    void store() {
        c.actor.attribute = c.attribute;
        // A health of exactly 0 keeps the new strain; only a negative one restores s0.
        if (c.actor.health < 0) c.intelligence.strain = s0;
    }
    // Writes only the pad. The halt and sight-off exits use it alone, so they do not write the
    // working attribute back.
    void latch(uint16_t mask) { c.actor.pad.update(mask); }
    void finish(uint16_t mask) {
        store();
        latch(mask);
    }
};

void lower_strain(Intelligence& intel, int32_t value) {
    // Only a positive strain, which is a distance or kRelaxed, is replaced; zero and negative
    // values already mark a tenser state and stay.
    if (intel.strain > 0) intel.strain = value;
}

// Into combat: the alert started and the player found.
void found(Step& s, int16_t kind) {
    Controller& c = s.c;
    if (c.actor.health > 0) {
        c.alert();
        if (kind <= kLowestCountedKind && s.aims_player) c.intelligence.found = wrap::add16(c.intelligence.found, 1);
    }
}

Result<uint16_t> idle_mode(Step& s) {
    Controller& c = s.c;
    Intelligence& intel = c.intelligence;
    // Leaves the nearest idle guard's distance: from kRelaxed, guards at 6000 and 9000 give 6000.
    // A strain of zero or less wins over both.
    intel.strain = std::min(intel.strain, s.g);
    // Runs before the mode can change, and its mask is returned even when the guard goes on to
    // notice or combat below.
    const uint16_t m = MORVEK_TRY(c.idle_program());
    if (c.actor.kind < kFirstGuardKind) return m;
    if (intel.detection == Detection::Glimpse) {
        // A glimpse draws the weapon only when the guard hears an alert; otherwise it just changes
        // the mode and speaks.
        if (c.hears_alert()) {
            (void)MORVEK_TRY(c.actor.enter(c.context, kDraw, 0));
            c.actor.brain.chase = {0, 0};
        }
        c.attribute = uint16_t(s.h | kNoticeMode);
        c.voice(kNoticeVoice);
    } else if (intel.detection == Detection::Seen) {
        // One that cannot draw (a dog) starts and cries out instead.
        if (!MORVEK_TRY(c.actor.enter(c.context, kDraw, 0))) {
            (void)MORVEK_TRY(c.actor.enter(c.context, kStartle, 0));
            c.voice(kCombatVoice);
        }
        c.attribute = uint16_t(s.h | kCombatMode);
        c.actor.brain.chase = {0, 0};
        found(s, c.actor.kind);
    }
    return m;
}

Result<uint16_t> notice_mode(Step& s) {
    Controller& c = s.c;
    Intelligence& intel = c.intelligence;
    uint16_t m = 0;
    const bool heard = c.hears_alert();
    if (heard || (c.attribute & actor::kAlarm)) {
        lower_strain(intel, kTense);
        // The alarm bit comes before a heard alert. A guard that only heard one keeps just the
        // turns of its route, so it does not walk.
        if (c.attribute & actor::kAlarm)
            m = MORVEK_TRY(c.alarm());
        else
            m = MORVEK_TRY(c.go_to(0, 0)) & kTurns;
    } else {
        // Keeps minus the distance of the nearest noticing guard. At distance 4000 a strain of
        // 7000 or -9000 becomes -4000, while -2000 and 0 stay; kTense lies below -4000 and is
        // replaced too.
        const int32_t minus_g = wrap::neg32(s.g);
        if (intel.strain > 0 || intel.strain < minus_g) intel.strain = minus_g;
        m = MORVEK_TRY(c.notice_program());
    }
    const Detection d = intel.detection;
    const bool struck = c.attribute & actor::kStruck;
    // With the kStruck bit set, a glimpse is enough to start combat.
    if (d == Detection::Seen || (struck && d == Detection::Glimpse)) {
        c.attribute = uint16_t(s.h | kCombatMode);
        // Tests the attribute from the start of the update, not what the programs above made of
        // it.
        if (!(s.initial & actor::kWeaponDrawn)) (void)MORVEK_TRY(c.actor.enter(c.context, kDraw, 0));
        c.actor.brain.chase = {0, 0};
        c.voice(kCombatVoice);
        // Outcomes such as Unseen and Gone end the notice unless an alert above 1 is heard. At
        // alert 1 transition marks hearers Unseen, which leads here. Dogs skip the sheathing.
        found(s, c.actor.kind);
    } else if (!(heard && intel.alert > 1) && d != Detection::None && d != Detection::Glimpse) {
        if ((c.actor.kind & 0xF0) != kDogGroup) (void)MORVEK_TRY(c.actor.enter(c.context, kSheathe, 0));
        c.attribute = s.h;
    }
    return m;
}

Result<uint16_t> combat_mode(Step& s) {
    Controller& c = s.c;
    Intelligence& intel = c.intelligence;
    const int32_t d = level(intel.difficulty);
    const bool drawn = c.attribute & actor::kWeaponDrawn;
    // An undrawn weapon gives -1 and an armed fight with the player 0, whatever the strain was; an
    // armed fight with another target only lowers a positive strain.
    if (!drawn)
        intel.strain = -1;
    else if (s.aims_player)
        intel.strain = 0;
    else
        lower_strain(intel, kTense);

    uint16_t m = 0;
    // The profile is asked first, so a profiled guard draws its weapon even with the alarm bit
    // set. Without a profile, the alarm bit skips the draw.
    if (c.combat_profile()) {
        if (!drawn) (void)MORVEK_TRY(c.actor.enter(c.context, kDraw, 0));
        m = MORVEK_TRY(c.combat_program());
    } else if (c.attribute & actor::kAlarm) {
        m = MORVEK_TRY(c.combat_program());
    } else {
        if (!drawn) (void)MORVEK_TRY(c.actor.enter(c.context, kDraw, 0));
        m = MORVEK_TRY(c.first_attack());
    }

    if (m & button::kSquare) {
        if (c.player_action == kLying) {
            m &= button::kDirections;
        } else {
            const auto point = MORVEK_TRY(required_target(c, "Attacking actor has no target"));
            // Widened to 64 bits so that the difference cannot overflow. A height difference of
            // 1999 is reachable, 2000 is not.
            const bool reachable =
                std::abs(int64_t(point.y) - int64_t(c.actor.position.y)) <= kReachable;
            const int16_t cls = MORVEK_TRY(Controller::weapon_class(c.actor.definition, c.context.assets.characters));
            if (reachable || cls == kRangedClass) {
                (void)draw(c);
                // Two random bits, 0 to 3, can drop the whole mask, directions included: at level
                // 0 the values 2 and 3 do, at level 1 only 3, at level 2 none. The draw is made at
                // every level.
                if (int32_t((c.context.random.seed >> 16) & 3) >= d + 2) m = 0;
            } else {
                m &= button::kDirections;
            }
        }
    }

    if (intel.detection == Detection::Gone) {
        // Built from the attribute at the start of the update, so changes the combat programs made
        // to it are lost. The target's position is kept as the place to search.
        c.attribute = uint16_t(s.initial | kSearchStart);
        const auto point = MORVEK_TRY(required_target(c, "Searching actor has no last target"));
        c.actor.brain.chase = {point.x, point.z};
        c.actor.brain.timer = 1;
    }

    // Skipped while a hold runs, since post_process would replace the mask anyway. kHoldUp set
    // here acts in this same update and turns a blocked retreat into 30 updates forward; a blocked
    // advance is cut down to turning.
    if (c.actor.pad.hold_counter == 0) {
        const auto blocked = [&](size_t k) {
            return (intel.probe_attribute[k] & kBlocking) || intel.probe[k] >= kDeepDrop;
        };
        if ((m & button::kDown) && blocked(1)) c.actor.pad.hold_counter = kHoldUp;
        if ((m & button::kUp) && blocked(0))
            m = MORVEK_TRY(c.go_to(0, 0)) & kTurns;
    }

    if (c.player_action == kThrowing) {
        const int32_t r = draw(c);
        // The chance is one in 4 - d: a quarter at level 0, half at level 2. Dogs sidestep each
        // time, yet the draw is still taken for them. The side costs a second draw, made only on a
        // sidestep.
        if (wrap::rem32(r, 4 - d) == 0 || (c.actor.kind & 0xF0) == kDogGroup) {
            const bool bit = draw_bit(c);
            m = c.actor.pad.issue(c.commands, bit ? kSidestepLeft : kSidestepRight);
        }
    }
    return m;
}

Result<uint16_t> search_mode(Step& s) {
    Controller& c = s.c;
    lower_strain(c.intelligence, kTense);
    const uint16_t m = MORVEK_TRY(c.search_program());
    // Turns to the side where the sight search measured the target; an angle of 0 goes left.
    if ((c.attribute & kHoldGround) && c.actor.pad.hold_counter == 0)
        c.actor.pad.hold_counter = c.intelligence.sight.angle > 0 ? kHoldRight8 : kHoldLeft8;
    // The search program may itself have switched to combat. With the alarm bit set this still
    // raises the alert but does not count as found.
    if (mode(c.attribute) == kCombatMode) {
        c.voice(kCombatVoice);
        c.alert();
        if (!(c.attribute & actor::kAlarm) && c.actor.kind <= kLowestCountedKind && s.aims_player)
            c.intelligence.found = wrap::add16(c.intelligence.found, 1);
    }
    return m;
}

// Post-processing steps a to f; true when step d already stored and latched.
Result<uint16_t> post_process(Step& s, uint16_t m, bool& done) {
    Controller& c = s.c;
    Intelligence& intel = c.intelligence;
    input::Pad& pad = c.actor.pad;
    // a. Held buttons.
    if (pad.hold_counter != 0) {
        // A running hold replaces whatever the mode chose. From 0x1000001E it presses 0x1000 and
        // leaves 29 in the low byte; the press that brings the count to 0 is the last.
        const uint16_t held = uint16_t(pad.hold_counter >> 16);
        m = held;
        const uint32_t count = (pad.hold_counter & 0xFF) - 1;
        pad.hold_counter = (pad.hold_counter & ~uint32_t(0xFF)) | (count & 0xFF);
        if ((count & 0xFF) == 0) {
            if (held & kTurns) {
                const int32_t r = draw(c);
                // A finished turn is followed by Up for 30, 60 or 90 updates, which fits the low
                // byte. Other holds just end.
                pad.hold_counter = (uint32_t(button::kUp) << 16) | uint32_t(30 * (r % 3) + 30);
            } else {
                pad.hold_counter = 0;
            }
        }
    }
    const int32_t angle = intel.sight.angle;
    if (c.actor.status == State::Hang) {
        // b.
        m = button::kUp;
        // Hanging overrides even a held mask. Outside idle, a target more than 499 to one side
        // changes Up to Down, and the turn held for 15 updates starts with the next one.
        if (mode(c.attribute) != kIdleMode && std::abs(angle) > kFacing) {
            m = button::kDown;
            pad.hold_counter = angle > 0 ? kHoldRight15 : kHoldLeft15;
        }
    } else if ((intel.probe_attribute[0] & kBlocking) && (m & button::kUp)) {
        // c.
        m &= uint16_t(~button::kUp);
    } else if ((intel.probe_attribute[1] & kBlocking) && (m & button::kDown)) {
        // Steps b to e exclude one another: an update that drops a blocked direction adds no jump.
        m &= uint16_t(~button::kDown);
    } else if (c.actor.motion.clip == 0 && std::abs(angle) <= kFacing &&
               (c.actor.think.idle == programs::Idle::Ninja ||
                ((c.actor.kind & 0xF0) == 0x20 && intel.difficulty != Difficulty::Easy))) {
        // d.
        if (MORVEK_TRY(Controller::ninja_step(c.actor, c.context))) m = button::kUp | button::kCross;
        // The mask is latched here, and done keeps transition from updating the pad a second time.
        done = true;
        s.finish(m);
        return m;
    } else if (c.clock % 90 == 0) {
        // e.
        const auto drop = [](int32_t level) { return level > terrain::kNoFloor && level <= kDropLimit; };
        // A probe counts only for the direction being pressed, and a level of kNoFloor does not
        // count; kJumpable terrain needs neither.
        if ((c.actor.map.attributes & kJumpable) || ((m & button::kUp) && drop(intel.probe[0])) ||
            ((m & button::kDown) && drop(intel.probe[1])))
            m |= button::kCross;
    }
    return m;
}

}  // namespace

// Runs one actor's update in a fixed order, as later steps read what earlier ones left in the
// shared intelligence: detection and probes are valid for this actor only until another one's
// search. A failing step returns before finish, so the working attribute is not written back.
Status Controller::transition() {
    Intelligence& intel = intelligence;
    Step s{*this};
    s.initial = attribute;
    // Strain.
    s.s0 = intel.strain;
    const bool is_player = actor.root_model == player_model;
    const bool hurt = actor.status == State::Damaged || actor.status == State::Dead;
    if (is_player) {
        // The player's turn closes a round: the strain gathered so far is kept for later use
        // before the reset starts a new one.
        intel.player_strain = s.s0;
        intel.strain = kRelaxed;
    } else if (hurt && s.s0 > 0 && actor.health > 0) {
        intel.strain = kTense;
    }

    if (hurt) {
        // Hurt actors stop here, with no search, program or random draw, but the strain above has
        // been updated.
        actor.pad.update_released();
        return {};
    }

    // Action halt.
    if (intel.action_halt != Halt::Off) {
        // Nearby lets unscripted, distant actors carry on; All spares no one.
        const bool spared = intel.action_halt == Halt::Nearby && !actor.scripted && far();
        if (!spared) {
            if (actor.kind < kHaltedKinds[0] || actor.kind > kHaltedKinds[1]) {
                s.latch(0);
                return {};
            }
            const auto point = MORVEK_TRY(required_target(*this, "Halted guard has no target"));
            const auto* def = MORVEK_TRY(definition(*this));
            const auto v = offset(actor.position, point);
            const int16_t e = MORVEK_TRY(context.math.direction(v.x, v.z, actor.rotation[1]));
            uint16_t m = turn_toward(e, def->turn());
            // Below 2000 the guard steps back while it turns; at exactly 2000 it only turns.
            if (flat_distance(*this, v.x, v.z) < kHaltBackOff) m |= button::kDown;
            s.latch(m);
            return {};
        }
    }

    // Sight off.
    if (!(attribute & actor::kSightOn)) {
        // The alert counts down once per transition of a player whose sight bit is off: 3, 2, 1,
        // 0.
        if (is_player && intel.alert != 0) intel.alert = intel.alert >= 2 ? intel.alert - 1 : 0;
        s.latch(MORVEK_TRY(idle_program()));
        return {};
    }

    // The sight search.
    s.aims_player = aims_at_player(*this);
    {
        // Having no target is no error here; it makes the query inactive, and the zero position
        // only fills the field.
        const auto point = MORVEK_TRY(target(actor, context.scene));
        uint16_t percent = intel.sight_percent;
        if (s.aims_player) {
            const actor::Actor* p = actor.id == player ? &actor : roster.get(player);
            if (!p) return fail("Actor no longer exists");
            percent = p->sight_percent(percent);
        }
        const actor::sight::Query query{.active = point.has_value(),
                                        .target = point.value_or(math::Vector3<int32_t>{}),
                                        .target_height = player_height,
                                        .target_status = player_status,
                                        .observer = actor,
                                        .tick = uint32_t(clock),
                                        .alert = intel.alert,
                                        .range_percent = percent,
                                        .wide = roster.keep_all_active};
        actor::sight::World world{context.assets, context.math, context.scene, context.terrain};
        intel.detection = MORVEK_TRY(intel.sight.search(query, world));
    }

    // Player distance.
    s.g = s.aims_player ? intel.sight.distance
                        : roster.distance(context.math, offset(actor.position, player_position));

    // Disguise and flute.
    if (player_item == kDisguise || player_item == kFlute) {
        // The mask 0xD0 ignores bit 0x20, so kinds such as 0x85 and 0xA5 are not fooled. The flute
        // also fails on a guard already in combat; the disguise does not.
        const bool fooled = (actor.kind & 0xD0) != kDogGroup &&
                            !(player_item == kFlute && mode(attribute) == kCombatMode);
        if (fooled) {
            intel.alert = 0;
            intel.detection = Detection::Gone;
        }
    } else if (hears_alert()) {
        // Alert 1, the last stage of the countdown, calls hearers off. Otherwise an idle guard
        // gets a glimpse even if it saw its target, and in other modes a glimpse is raised to
        // Seen.
        if (intel.alert == 1)
            intel.detection = Detection::Unseen;
        else if (mode(attribute) == kIdleMode)
            intel.detection = Detection::Glimpse;
        else if (intel.detection == Detection::Glimpse)
            intel.detection = Detection::Seen;
    }

    // Terrain probes ahead and behind.
    {
        const auto* def = MORVEK_TRY(definition(*this));
        const int32_t reach = 2 * int32_t(def->width());
        const auto [sine, cosine] = context.math.pair(actor.rotation[1]);
        // Sine and cosine carry 12 fraction bits: reach 600 with sine 4096 gives 600. Ahead is the
        // minus side, behind the plus side.
        const int32_t dx = wrap::mul32(reach, sine) >> 12, dz = wrap::mul32(reach, cosine) >> 12;
        const int32_t y = wrap::sub32(actor.position.y, kProbeDrop);
        const math::Vector3<int32_t> points[2] = {
            {wrap::sub32(actor.position.x, dx), y, wrap::sub32(actor.position.z, dz)},
            {wrap::add32(actor.position.x, dx), y, wrap::add32(actor.position.z, dz)}};
        for (size_t k = 0; k < 2; ++k) {
            const auto& map = context.assets.terrain;
            intel.probe[k] = MORVEK_TRY(context.probes ? context.probes->level(map, context.terrain, points[k], kProbeFlags)
                                                       : terrain::level(map, context.terrain, points[k], kProbeFlags));
            // Copied at once, because both probes report through the same context.terrain.
            intel.probe_attribute[k] = context.terrain.attributes;
        }
    }

    s.h = attribute & 0xFFEC;

    // Ignore the player.
    if (intel.ignore_player && !is_player && !actor.scripted && (!actor.target_model || s.aims_player)) {
        if (mode(attribute) != kIdleMode) {
            MORVEK_TRY(actor.clear_attack(context, 3));
            attribute = s.h;
            const uint16_t next = MORVEK_TRY(actor.return_normal(context, player));
            (void)MORVEK_TRY(actor.enter(context, next, 1));
        }
        attribute = s.h;
        intel.alert = 0;
        uint16_t m = 0;
        // Hunt and Follow run no program here and press nothing; from the mask of the others the
        // bits 0x0090 are removed.
        if (actor.think.idle != programs::Idle::Hunt && actor.think.idle != programs::Idle::Follow)
            m = MORVEK_TRY(idle_program()) & 0xFF6F;
        // Cleared again in case the idle program set mode or alarm bits.
        attribute &= 0xFFEC;
        intel.detection = Detection::Gone;
        s.finish(m);
        return {};
    }

    // Encounters.
    if (intel.damage_escalation.active() && s.aims_player && intel.detection == Detection::Seen && !is_player &&
        actor.encounters.ready)
        actor.encounters.count();

    // Requested reinforcement.
    if (actor.recruitment == Recruitment::Requested) {
        const auto& call = roster.reinforcement_call;
        const bool room = !roster.reinforcement_limit || roster.live.size() < *roster.reinforcement_limit;
        // With a limit of 30, 30 live actors leave no room. Joining replaces the mode and its
        // post-processing for this update; otherwise the request lapses and the guard goes on in
        // its mode.
        if (roster.keep_all_active && call.witnessed_kills && !intel.ignore_player && room && call.count != 0) {
            s.finish(MORVEK_TRY(alarm_with_limits(true)));
            return {};
        }
        actor.recruitment = Recruitment::Available;
        actor.brain.timer = 0;
    }

    // The mode.
    uint16_t m = 0;
    // A mode function may change the working attribute, but the new mode's own function first runs
    // on a later update.
    switch (mode(attribute)) {
        case kIdleMode: m = MORVEK_TRY(idle_mode(s)); break;
        case kNoticeMode: m = MORVEK_TRY(notice_mode(s)); break;
        case kCombatMode: m = MORVEK_TRY(combat_mode(s)); break;
        default: m = MORVEK_TRY(search_mode(s)); break;
    }

    // Post-processing.
    bool done = false;
    m = MORVEK_TRY(post_process(s, m, done));
    if (!done) s.finish(m);
    return {};
}

}  // namespace morvek_core::ai
