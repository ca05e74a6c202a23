#include "core/morvek2/ai/search.h"

#include <variant>

#include "assets/wrap.h"
#include "core/morvek2/ai/combat/context.h"
#include "core/morvek2/ai/steering.h"
#include "core/morvek2/terrain/terrain.h"

namespace morvek_core::morvek2::ai::search {

namespace {

namespace w = morvek_assets::wrap;
using sight::Visibility;

constexpr int32_t kLookFar = 4001;   // beyond it the guard turns to a random side
constexpr int32_t kLookClose = 2000;  // closer, a draw may walk it forward
constexpr int32_t kNearDirect = 200;  // within it a near target gets a quarter turn
constexpr int32_t kQuarterTurn = 1024;
constexpr uint8_t kStepForward = 31;
constexpr uint32_t kSnapsOff = 0x100000;  // bit 20 clear: a near target is snapped onto

constexpr int16_t kHeldAlarm = 10;  // what kinds with bits 5-7 keep the alarm at
constexpr uint8_t kAlignFrames = 250;
constexpr int16_t kSheatheMotion = 1793;
constexpr uint32_t kWeaponOut = 0x40;
constexpr uint16_t kSuspiciousBit = 0x01;
constexpr uint16_t kSearchingBit = 0x02;
constexpr uint16_t kAwareBits = 0x83;  // bits 0, 1 and 7

constexpr int32_t kWaitingSpan = 1024;
constexpr int32_t kLookingSpan = 512;
constexpr int32_t kNear = 3500;        // the destination counts as near below it
constexpr int32_t kFarAbove = -5000;   // a destination this far up is given up
constexpr int32_t kNearApart = 2000;   // a near destination this far up or down is given up
constexpr int32_t kArrived = 500;
constexpr int16_t kFollowFrames = 151;
constexpr int32_t kDetourAbove = -3000;  // no detour toward a target this far up
constexpr uint8_t kLookFrames = 90;
constexpr uint32_t kHeedsOrAlarmed = 0x48000;

// |v| without overflow at the most negative value.
int64_t apart(int32_t v) { return v < 0 ? -int64_t(v) : int64_t(v); }

bool is_turn(uint16_t buttons) { return (buttons & (steering::kRight | steering::kLeft)) != 0; }

// The waiting's writes of the status flags: 16 bits with bits 0, 1 and 7
// replaced by `bit`, sign-extended.
uint32_t waiting_flags(uint32_t flags, uint16_t bit) {
    const auto low = uint16_t((flags & 0xFFFF & ~uint32_t(kAwareBits)) | bit);
    return uint32_t(int32_t(int16_t(low)));
}

// The pursuit's: bits 0 and 1 only.
uint32_t pursuit_flags(uint32_t flags) { return (flags & ~uint32_t(kSuspiciousBit | kSearchingBit)) | kSearchingBit; }

uint32_t draw_seed(random::Random& random) {
    random.next();
    return random.seed;
}

}  // namespace

Result<uint16_t> look_around(combat::Context& context, uint8_t& turning, int32_t span) {
    actor::Actor& actor = context.actor;
    sight::Sight& sight = context.sight;
    if (turning > 0) {
        --turning;
        return actor.pad.held;
    }
    if (actor.pad.held != 0) return uint16_t(0);
    uint16_t direction = 0;
    if (sight.distance >= kLookFar) {
        if (actor.motion.loops <= 0) return uint16_t(0);
        const uint32_t side = draw_seed(context.random);
        direction = combat::draws::half(side) ? steering::kRight : steering::kLeft;
    } else {
        if ((context.flags & kSnapsOff) == 0) {
            actor.rotation.y = w::add16(actor.rotation.y, sight.angle);
            sight.angle = 0;
            context.facing = 0;
            return uint16_t(0);
        }
        if (actor.motion.loops <= 0) return uint16_t(0);
        const int32_t off = combat::magnitude(sight.angle);
        if (off <= kNearDirect) {
            span = kQuarterTurn;
        } else {
            const uint32_t wide = draw_seed(context.random);
            span = combat::draws::half(wide) ? off : kQuarterTurn;
        }
        direction = sight.angle > 0 ? steering::kRight : steering::kLeft;
    }
    if (actor.turn == 0) return morvek_assets::fail(kZeroSpeed);
    turning = w::to_u8(w::div32(span, actor.turn) + 1);
    if (sight.distance < kLookClose) {
        const uint32_t walk = draw_seed(context.random);
        if (combat::draws::half(walk)) {
            turning = kStepForward;
            return steering::kUp;
        }
    }
    return direction;
}

Result<Step> Waiting::update(combat::Context& context, int16_t& remaining, bool face) {
    actor::Actor& actor = context.actor;
    if ((actor.kind & 0xE0) == 0xE0) remaining = kHeldAlarm;
    if (remaining != 0) {
        aligning = 0;
        if (context.visibility == Visibility::Recognized) context.flags = waiting_flags(context.flags, kSearchingBit);
        const uint16_t buttons = MORVEK_TRY(look_around(context, turning, kWaitingSpan));
        return Step{.decision = Decision{.motion = std::nullopt, .forced = std::nullopt, .buttons = buttons},
                    .finished = false};
    }
    // Face the target first.
    if (face) {
        Decision turn = MORVEK_TRY(context.steer());
        const uint8_t was = aligning;
        if (was < kAlignFrames) aligning = uint8_t(was + 1);
        if (was < kAlignFrames && is_turn(turn.buttons)) {
            turn.buttons &= steering::kRight | steering::kLeft;
            return Step{.decision = turn, .finished = false};
        }
    }
    switch (context.visibility) {
        case Visibility::Recognized: context.flags = waiting_flags(context.flags, kSearchingBit); [[fallthrough]];
        case Visibility::Unchanged: return Step{};
        case Visibility::Hidden:
        case Visibility::Unnoticed: context.flags = waiting_flags(context.flags, 0); break;
        case Visibility::Suspicious: context.flags = waiting_flags(context.flags, kSuspiciousBit); break;
    }
    if (actor.flags & kWeaponOut) MORVEK_TRY(actor.change_motion(kSheatheMotion, 2, context.assets));
    *this = Waiting{};
    return Step{.decision = Decision{}, .finished = true};
}

namespace {

// One frame of looking about; `count` false on the frame the following gave
// up, which looks without counting.
Result<Step> look(PursuitPhase& phase, combat::Context& context, bool count) {
    phase::Looking& looking = std::get<phase::Looking>(phase);
    bool done = false;
    if (count) {
        looking.elapsed = w::to_u8(looking.elapsed + 1);
        if (looking.elapsed > kLookFrames) {
            looking = phase::Looking{};
            done = true;
        }
    }
    const uint16_t buttons = MORVEK_TRY(look_around(context, looking.turning, kLookingSpan));
    // The look's turn byte carries over as the wait's aligning.
    if (done) phase = phase::Waiting{search::Waiting{.turning = 0, .aligning = looking.turning}};
    return Step{.decision = Decision{.motion = std::nullopt, .forced = std::nullopt, .buttons = buttons},
                .finished = false};
}

// The one detour: the guard's position moved by `offset` along one axis
// when the floor from the destination holds for the whole walk.
Result<bool> detour_clear(const combat::Context& context, const morvek_assets::morvek2::collision::Collision& collision,
                          terrain::Cursor& cursor, const math::Vector3<int16_t>& offset) {
    if (offset.x == 0 && offset.z == 0) return false;
    math::Vector3<int32_t> point = context.sight.destination;
    const auto stop = MORVEK_TRY(terrain::traverse(collision, cursor, point, offset, 0, context.assets.math));
    return !stop.has_value();
}

}  // namespace

Result<Step> Pursuit::update(combat::Context& context, int16_t& remaining,
                             const morvek_assets::morvek2::collision::Collision& collision, terrain::Cursor& cursor) {
    actor::Actor& actor = context.actor;
    // The target in view: hold still.
    if (context.visibility == Visibility::Recognized) {
        context.flags = pursuit_flags(context.flags);
        return Step{};
    }
    // The alarm's last frame: look about.
    if (remaining == 1 && !std::holds_alternative<phase::Looking>(phase)) {
        if (const auto* waiting = std::get_if<phase::Waiting>(&phase))
            phase = phase::Looking{.elapsed = waiting->value.turning, .turning = waiting->value.aligning};
        else
            phase = phase::Looking{};
    }
    math::Vector3<int32_t>& destination = context.sight.destination;
    const math::Vector3<int32_t> d{w::sub32(destination.x, actor.position.x),
                                   w::sub32(destination.y, actor.position.y),
                                   w::sub32(destination.z, actor.position.z)};
    const bool near = context.assets.math.length({d.x, 0, d.z}) < kNear;
    if (auto* waiting = std::get_if<phase::Waiting>(&phase)) {
        const Step step = MORVEK_TRY(waiting->value.update(context, remaining, false));
        if (step.finished) *this = Pursuit{};
        return step;
    }
    auto* following = std::get_if<phase::Following>(&phase);
    if (!following) return look(phase, context, true);
    // Out of reach above or below: look about at once.
    if (d.y < kFarAbove || (near && apart(d.y) > kNearApart)) {
        phase = phase::Looking{.elapsed = 1, .turning = 0};
        return look(phase, context, false);
    }
    Decision decision = MORVEK_TRY(context.steer_to(d.x, d.z));
    if (is_turn(decision.buttons) && (context.flags & kHeedsOrAlarmed)) decision.buttons |= steering::kUp;
    const Step walking{.decision = decision, .finished = false};
    if (apart(d.x) >= kArrived || apart(d.z) >= kArrived) {
        following->elapsed = w::to_i16(following->elapsed + 1);
        if (following->elapsed > kFollowFrames) phase = phase::Looking{};
        return walking;
    }
    // Arrived without finding the target.
    if (following->detour || w::sub32(remembered.y, actor.position.y) < kDetourAbove) {
        phase = phase::Looking{};
        return walking;
    }
    const int16_t along_x = w::to_i16(w::sub32(remembered.x, actor.position.x));
    if (MORVEK_TRY(detour_clear(context, collision, cursor, {along_x, 0, 0}))) {
        destination = {w::add32(actor.position.x, along_x), actor.position.y, actor.position.z};
        following->detour = true;
        return walking;
    }
    const int16_t along_z = w::to_i16(w::sub32(remembered.z, actor.position.z));
    if (MORVEK_TRY(detour_clear(context, collision, cursor, {0, 0, along_z}))) {
        destination = {actor.position.x, actor.position.y, w::add32(actor.position.z, along_z)};
        following->detour = true;
        return walking;
    }
    destination = actor.position;
    phase = phase::Looking{};
    return walking;
}

}  // namespace morvek_core::morvek2::ai::search
