/*
 * Steers a camera around an actor and turns its eye and look-at point into a view matrix.
 * advance() picks the work by `mode`: look_around() turns the view by the pad, while follow()
 * chooses a pose from the actor's state and has pose_delta() fit it to the terrain. The view is
 * then rebuilt from `position` and `reference`. set_mode() and normal() switch modes and note in
 * `origin` how a look or a critical pose began, which later updates read. The smoothers and `snap`
 * carry over between updates, so results depend on the order of calls.
 */
#include "core/camera/camera.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <utility>

#include "assets/format.h"
#include "assets/wrap.h"
#include "core/actor/actor.h"
#include "core/random.h"
#include "core/terrain.h"

namespace morvek_core::camera {

namespace w = morvek_assets::wrap;
using morvek_assets::fail;
using morvek_assets::format;

namespace {

// A critical pose counts as clear when its ray gets more than half way.
constexpr int32_t kClearRay = 2047;
// The floor is sampled this far ahead of the actor (1/16 of a 4.12 unit).
constexpr int32_t kAheadShift = 16;
// A drop ahead steeper than this leaves the camera level.
constexpr int32_t kSteepDrop = -69;
// Angles are 4096ths of a turn: this is just under 30 degrees, and the look limits further down
// are about 80 degrees of pitch and 90 of yaw.
constexpr int16_t kMaxPitch = 341;
constexpr int32_t kSlopeRun = 256;
// Orientation words of a floor record: at most this along z, at least the
// negation along x; between them it is flat.
constexpr int16_t kSlopeAlongZ = -16384;
constexpr int16_t kSlopeAlongX = 16384;
// `snap_target` steps 1/32 of a unit vector; the walk's own default count.
constexpr int32_t kAimStepDivisor = 32;
constexpr int16_t kAimSteps = -1;

Vector3<int16_t> vector_of(const std::array<int16_t, 3>& v) { return {v[0], v[1], v[2]}; }
Vector3<int32_t> widen(const Vector3<int16_t>& v) { return {v.x, v.y, v.z}; }
Vector3<int32_t> divided(const Vector3<int32_t>& v, int32_t d) {
    return v.map([d](int32_t c) { return w::div32(c, d); });
}

// The follow poses hang this far above the actor's feet.
constexpr int32_t kPoseLift = 1550;
// Modes the follow step chooses.
constexpr uint8_t kModeLedgeA = 6;   // pose 0
constexpr uint8_t kModeLedgeB = 7;   // pose 1
constexpr uint8_t kModeSwim = 8;     // pose 6
constexpr uint8_t kModeLedgeC = 9;   // pose 2
constexpr uint8_t kModeLedgeD = 10;  // pose 3
constexpr uint8_t kModeCrouch = 11;  // pose 4
constexpr uint8_t kModeRun = 12;     // pose 5
constexpr uint8_t kModeDamaged = 16; // pose 7, or 8 when 7 is more than half blocked
constexpr uint8_t kModeHang = 17;    // pose 9
// Motion numbers that choose a pose: running, the run's turn, the hits taken.
constexpr int16_t kRunMotion = 0x0600;
constexpr int16_t kRunTurnMotion = 0x0801;
constexpr int16_t kFirstHitMotion = 0x1005;
constexpr int16_t kLastHitMotion = 0x1009;
constexpr int16_t kFallHitMotion = 0x100C;
// Pose 7 gives way to pose 8 when its ray gets no more than half way.
constexpr int32_t kHalfRay = 2049;

// Look-around: the turn per update, the slow look's, and the limits.
constexpr int32_t kLookStep = 45;
constexpr int32_t kLookPitchLimit = 910;
constexpr int32_t kLookYawLimit = 1024;
constexpr int16_t kLookReach = 1200;  // the eye and the look-at point this far either side
constexpr int32_t kWallProbe = 1000;
constexpr int32_t kNearWallProbe = 500;
constexpr uint16_t kPadUp = 0x1000;
constexpr uint16_t kPadRight = 0x2000;
constexpr uint16_t kPadDown = 0x4000;
constexpr uint16_t kPadLeft = 0x8000;

// The floor guard's side step.
constexpr int16_t kSideStep = 1000;

// The scene flag of the model the camera follows.
constexpr uint16_t kFollowedModel = 2;

// The ledge probe's bits: a point at + a, + b, - b, - a without floor.
constexpr uint8_t kPlusA = 1;
constexpr uint8_t kPlusB = 2;
constexpr uint8_t kMinusB = 4;
constexpr uint8_t kMinusA = 8;

int32_t sign(int32_t v) { return (v > 0) - (v < 0); }

// The pose's point in the frame.
Vector3<int32_t> place(const math::Matrix& frame, const morvek_assets::camera::Vector& point) {
    return frame.transform(vector_of(point));
}

// The height offset of a sloping floor record at a coordinate along its
// slope, in terrain units.
Result<int32_t> slope_offset(int32_t scale, int32_t coordinate, int16_t low, int16_t high) {
    // The coordinate is in world units, ten to a terrain unit, and both ends of the record count,
    // hence the + 1. With scale 300, low 0, high 99 and coordinate 500 the offset is 300 * 50 /
    // 100 = 150.
    const int32_t span = int32_t(high) - low + 1;
    if (span == 0) return fail("Zero camera slope span");
    return w::div32(w::mul32(scale, coordinate / 10 - low), span);
}

// A step stays within this alignment scale before its product is cut down.
constexpr int32_t kAlignmentLimit = 0x7FFFE;

// The smoother's step, measuring with `length`. With `checked_steps` the
// last divisions refuse the one quotient that would wrap.
template <class LengthOf>
Result<Vector3<int32_t>> smooth_step(Smooth& smooth, const Vector3<int32_t>& from, const Vector3<int32_t>& to,
                                     const LengthOf& length, bool checked_steps) {
    const Vector3<int32_t> d = minus(to, from);
    const int32_t h = length(d);
    // With no distance left, the speed and the last direction stay as they were.
    if (h == 0) return Vector3<int32_t>{};
    const Vector3<int16_t> e = d.map([](int32_t c) { return w::to_i16(c); });
    const Vector3<int16_t> before = vector_of(smooth.before);
    int32_t dot = w::add32(w::add32(w::mul32(e.x, before.x), w::mul32(e.y, before.y)), w::mul32(e.z, before.z));
    int32_t norms = w::mul32(length(widen(e)), length(widen(before)));
    // 524286 * 4096 still fits 32 bits. A larger dot product is cut down before that
    // multiplication, and norms with it so that their quotient stays about the same.
    if (dot > kAlignmentLimit) {
        dot /= 4096;
        norms /= 4096;
    }
    // 0 for a reversal, 4096 across, 8192 straight on.
    int32_t alignment = 4096;
    if (norms != 0) {
        const int32_t scaled = w::mul32(dot, 4096);
        if (scaled == INT32_MIN && norms == -1) return fail("Camera alignment division overflow");
        alignment = w::add32(scaled / norms, 4096);
    }
    // The old speed survives in proportion to the alignment, then the acceleration is added: speed
    // 200 and acceleration 10 allow 210 straight on, 110 across and 10 on a reversal. The shifted
    // distance caps the step as well, so 800 left with shift 3 allows 100 and the motion slows as
    // it arrives.
    const int32_t limit = w::add32(w::div32(w::mul32(alignment, smooth.speed), 8192), smooth.acceleration);
    const int32_t step = std::min(w::srav(h, uint32_t(smooth.shift)), limit);
    // Speed and direction are kept for the next call, so one Smooth has to serve one moving point.
    // The camera has one for the look-at point and another for the eye.
    smooth.speed = w::to_i16(step);
    smooth.before = {e.x, e.y, e.z};
    Vector3<int32_t> out;
    for (size_t i = 0; i < 3; ++i) {
        const int32_t part = w::mul32(e[i], step);
        if (checked_steps && part == INT32_MIN && h == -1) return fail("Camera step division overflow");
        out[i] = w::div32(part, h);
    }
    return out;
}

}  // namespace

Focus Focus::of(const actor::Actor& actor) {
    return {actor.position, actor.rotation, actor.pad.held, actor.status,
            actor.motion.action, actor.map.node, actor.root_model};
}

Status Camera::validate() const {
    if (mode >= kModes) return fail(format("Invalid camera mode {}", mode));
    return {};
}

namespace {

Smooth initial_smooth(const std::array<int16_t, 6>& words) {
    return {words[0], words[1], words[2], {words[3], words[4], words[5]}};
}

}  // namespace

Result<Camera> Camera::create(const CameraTables& tables, const Vector3<int32_t>& focus, const math::Math& math) {
    Camera camera;
    // y grows downwards, so this is 10000 above the focus. The eye looks straight down, the case
    // in which view_matrix() leaves out the yaw.
    camera.position = {focus.x, w::sub32(focus.y, 10000), focus.z};
    camera.reference = focus;
    camera.view = MORVEK_TRY(view_matrix(camera.position, camera.reference, 0, math));
    camera.smoothing = {initial_smooth(tables.initial_a), initial_smooth(tables.initial_b)};
    camera.tables = tables;
    return camera;
}

Status Camera::set_view(const Vector3<int32_t>& eye, const Vector3<int32_t>& look_at, const math::Math& math) {
    // Both points are stored before the view is built, so a failure leaves them changed beside the
    // old view. The mode is not touched: while it follows, the next advance() moves on from here.
    position = eye;
    reference = look_at;
    view = MORVEK_TRY(view_matrix(eye, look_at, 0, math));
    return {};
}

Result<Angles> angles(const Vector3<int32_t>& from, const Vector3<int32_t>& to, const math::Math& math) {
    const Vector3<int16_t> r = MORVEK_TRY(math.vector_rotation(from, to));
    return Angles{r.x, r.y};
}

Result<int16_t> terrain_pitch(const Focus& focus, const morvek_assets::terrain::AreaMap& terrain,
                              const math::Math& math) {
    const morvek_assets::terrain::Node floor = MORVEK_TRY(terrain.node(focus.floor));
    const auto [s, c] = math.pair(focus.rotation[1]);
    const auto orientation = int16_t(floor.attributes);
    int32_t here = 0, ahead = 0;
    if (orientation < kSlopeAlongZ) {
        const int32_t z = focus.position.z;
        here = MORVEK_TRY(slope_offset(floor.dy, z, floor.z_min(), floor.z_max()));
        // Ahead of the actor is minus the sine and cosine. A cosine of 4096 / 16 samples 256 world
        // units away, the run that the drop is measured against below.
        ahead = MORVEK_TRY(slope_offset(floor.dy, w::sub32(z, c / kAheadShift), floor.z_min(), floor.z_max()));
    } else if (orientation >= kSlopeAlongX) {
        const int32_t x = focus.position.x;
        here = MORVEK_TRY(slope_offset(floor.dy, x, floor.x_min(), floor.x_max()));
        ahead = MORVEK_TRY(slope_offset(floor.dy, w::sub32(x, s / kAheadShift), floor.x_min(), floor.x_max()));
    } else {
        return int16_t(0);
    }
    const int16_t drop = w::sub16(w::to_i16(ahead), w::to_i16(here));
    if (drop < kSteepDrop) return int16_t(0);
    // The drop is in terrain units, hence the 10: a drop of 10 becomes atan2(100, 256). A drop of
    // -69 is clamped to -341, while -70 has already returned 0 above.
    const int16_t pitch = MORVEK_TRY(math.atan2(10 * int32_t(drop), kSlopeRun));
    return std::clamp(pitch, int16_t(-kMaxPitch), kMaxPitch);
}

Status Camera::look_offsets(const Focus& focus, const math::Math& math) {
    const Angles a = MORVEK_TRY(angles(position, reference, math));
    // The yaw relative to the actor, folded into -2048..2047.
    const int32_t relative = ((int32_t(a.yaw) - focus.rotation[1] + 2048) & 4095) - 2048;
    // A yaw of 4000 against a rotation of 100 gives -196, the short way round. When look_pitch is
    // set it wins: the look starts at that pitch with no yaw offset.
    if (look_pitch)
        direction = {*look_pitch, 0};
    else
        direction = {0, int16_t(relative)};
    return {};
}

Status Camera::normal(const Focus& focus, const math::Math& math) {
    if (!(focus.held & kLookButton)) {
        mode = kModeFollow;
        return {};
    }
    // Offsets are taken only when a look begins. In a running or frozen look, the direction the
    // pad has reached is kept.
    if (mode != kModeLook && mode != kModeFrozen) MORVEK_TRY(look_offsets(focus, math));
    mode = kModeLook;
    origin = origin::Look{};
    return {};
}

Status Camera::set_mode(uint8_t requested, const Focus& focus, const Context& context, random::Random& random) {
    // The binary form refuses such a mode, so storing it would make the next
    // save state unreadable.
    if (requested >= kModes) return fail(format("Invalid camera mode {}", requested));
    switch (requested) {
    // Going through normal() means that a held look button turns a request to follow into a look.
    case kModeFollow:
        return normal(focus, context.math);
    case kModeLook:
    case kModeSlowLook:
        if (mode != kModeLook && mode != kModeFrozen) MORVEK_TRY(look_offsets(focus, context.math));
        mode = kModeLook;
        // The origin decides how the look ends: look_around() leaves a plain or centred look once
        // the button is up, but a slow look goes on.
        if (requested == kModeSlowLook)
            origin = origin::SlowLook{};
        else
            origin = origin::Look{};
        return {};
    case kModeCentredLook:
        direction = {0, 0};
        mode = kModeLook;
        origin = origin::CentredLook{};
        return {};
    case kModeCritical: {
        // One draw is made whether or not a pose turns out clear, and the upper half of the seed
        // picks the first pose. Starting from 1 the order is 1, 2, 3, 0, so each of the four is
        // tried at most once.
        random.next();
        const size_t first = ((random.seed >> 16) + 1) & 3;
        const std::array<size_t, 4> order{first, (first + 1) & 3, first ^ 2, ((first ^ 2) + 1) & 3};
        for (const size_t index : order) {
            origin = origin::Critical{index};
            const int16_t pitch = MORVEK_TRY(terrain_pitch(focus, context.terrain, context.math));
            const math::Matrix frame{
                context.math.rotate_yxz({w::add16(pitch, focus.rotation[0]), focus.rotation[1], focus.rotation[2]}),
                focus.position};
            const auto& pose = tables.random_offsets[index];
            const Vector3<int32_t> from = place(frame, pose[2]);
            const Vector3<int32_t> to = place(frame, pose[3]);
            const terrain::GroundRay ray =
                MORVEK_TRY(terrain::ground_ray(context.terrain, context.cursor, context.math, from, to, 0));
            // `origin` already names this pose, and follow() reads the index from there. `snap`
            // makes the next pose_delta() jump to the pose instead of gliding to it.
            if (ray.t > kClearRay) {
                mode = kModeCritical;
                snap = true;
                return {};
            }
        }
        // With no clear pose the mode and `snap` stay as they were, and the origin goes back to
        // pose 0.
        origin = origin::Critical{0};
        return {};
    }
    default:
        mode = requested;
        return {};
    }
}

Status Camera::snap_target(const Vector3<int32_t>& point, const Context& context) {
    const Vector3<int32_t> unit = context.math.normalize_vector(
        {w::sub32(reference.x, position.x), w::sub32(reference.y, position.y), w::sub32(reference.z, position.z)});
    const Vector3<int16_t> step{w::to_i16(unit.x / kAimStepDivisor), w::to_i16(unit.y / kAimStepDivisor),
                                w::to_i16(unit.z / kAimStepDivisor)};
    // The walk gets a copy, so it cannot move the camera itself. If it reports no stop, the target
    // is `point`.
    Vector3<int32_t> walker = position;
    const auto stop = MORVEK_TRY(terrain::passage(context.terrain, context.cursor, walker, step, kAimSteps));
    target = stop.value_or(point);
    return {};
}

// ---------------------------------------------------------------------------
// The update

Status Camera::advance(const Focus& focus, uint16_t pad, const Context& context) {
    // A frozen camera keeps both its points and kModeLookAt moves the look-at point alone, yet
    // their view is rebuilt below. Taking up the look button returns before that, so this update
    // keeps the old view and the turning starts with the next one.
    switch (mode) {
    case kModeLook:
        MORVEK_TRY(look_around(focus, pad, context));
        break;
    case kModeFrozen:
        break;
    case kModeLookAt:
        reference = focus.position;
        break;
    default:
        // The look button takes over before anything moves.
        if (focus.held & kLookButton) return normal(focus, context.math);
        MORVEK_TRY(follow(focus, context));
        break;
    }
    view = MORVEK_TRY(view_matrix(position, reference, 0, context.math));
    return {};
}

Status Camera::look_around(const Focus& focus, uint16_t pad, const Context& context) {
    int32_t yaw = (pad & kPadRight) ? kLookStep : (pad & kPadLeft) ? -kLookStep : 0;
    int32_t pitch = (pad & kPadDown) ? kLookStep : (pad & kPadUp) ? -kLookStep : 0;
    const auto* critical = std::get_if<origin::Critical>(&origin);
    // Half of 45 is 22 a step here. These looks also skip the button test, so they last until the
    // mode is changed from elsewhere.
    if (std::holds_alternative<origin::SlowLook>(origin) || (critical && critical->index == 3)) {
        yaw /= 2;
        pitch /= 2;
    } else if (!(focus.held & kLookButton)) {
        // This update still looks; the next one follows.
        mode = kModeFollow;
    }
    // The clamp also pulls in a look that began further round: an entry yaw of 1500 becomes 1024
    // in the first update.
    direction[0] = int16_t(std::clamp(int32_t(direction[0]) - pitch, -kLookPitchLimit, kLookPitchLimit));
    direction[1] = int16_t(std::clamp(int32_t(direction[1]) + yaw, -kLookYawLimit, kLookYawLimit));

    const math::Math& math = context.math;
    const math::Matrix turn{math.rotate_yxz({w::add16(direction[0], focus.rotation[0]),
                                             w::add16(direction[1], focus.rotation[1]), focus.rotation[2]}),
                            {}};
    const Vector3<int32_t> forward = turn.transform({0, 0, kLookReach});

    Vector3<int32_t> base{focus.position.x, w::sub32(focus.position.y, kPoseLift), focus.position.z};
    const terrain::Probe far = MORVEK_TRY(terrain::vector(context.terrain, context.cursor, base, kWallProbe, 0));
    if (far.walls != 0 && far.level != terrain::kNoFloor) {
        // Away from the wall: a full step when it is close, half of one when not.
        const terrain::Probe near =
            MORVEK_TRY(terrain::vector(context.terrain, context.cursor, base, kNearWallProbe, 0));
        // Walls found by the near probe win over those of the far one. Only the signs of the
        // table's direction count, so a slanting one pushes the full distance along both x and z.
        const uint8_t walls = near.walls != 0 ? near.walls : far.walls;
        const int32_t push = near.walls != 0 ? kWallProbe : kNearWallProbe;
        const auto& away = context.body.directions[walls & 0x0F];
        base.x = w::add32(base.x, sign(away[0]) * push);
        base.z = w::add32(base.z, sign(away[1]) * push);
    }
    const auto [s, c] = math.pair(focus.rotation[1]);
    // Moves the base up to 4096 / 6 = 682 units ahead of the actor. With no look offset, the eye
    // is then aimed 1200 behind the base and the look-at point 1200 ahead of it.
    base.x = w::sub32(base.x, s / 6);
    base.z = w::sub32(base.z, c / 6);
    // A positive forward.y would put the eye lower, so the base rises by all of it: with 400 the
    // eye keeps the base's height and the look-at point goes 800 above. With -400 the base rises
    // by 100, which puts the eye 500 above and the look-at point 300 below.
    base.y = forward.y > 0 ? w::sub32(base.y, forward.y) : w::sub32(base.y, std::abs(forward.y) / 4);

    // Each point covers a share of its remaining gap per update, an eighth for the eye and a
    // quarter for the look-at point: gaps of 800 close by 100 and 200.
    position = plus(position, divided(minus(plus(base, forward), position), 8));
    reference = plus(reference, divided(minus(minus(base, forward), reference), 4));
    return {};
}

Result<uint8_t> Camera::ledge_mode(const Focus& focus, const Context& context) const {
    const Vector3<int16_t> turn{focus.rotation[0], focus.rotation[1], 0};
    const Vector3<int16_t> a = rotate_short(context.math, turn, vector_of(tables.points[2]));
    const Vector3<int16_t> b = rotate_short(context.math, turn, vector_of(tables.points[3]));
    const Vector3<int32_t>& at = focus.position;
    uint8_t missing = 0;
    // In the console's order: + a, + b, - a, - b.
    const std::array<std::pair<Vector3<int32_t>, uint8_t>, 4> probes{{
        {{w::add32(at.x, a.x), at.y, w::add32(at.z, a.z)}, kPlusA},
        {{w::add32(at.x, b.x), at.y, w::add32(at.z, b.z)}, kPlusB},
        {{w::sub32(at.x, a.x), at.y, w::sub32(at.z, a.z)}, kMinusA},
        {{w::sub32(at.x, b.x), at.y, w::sub32(at.z, b.z)}, kMinusB},
    }};
    for (const auto& [point, bit] : probes) {
        const int32_t floor = MORVEK_TRY(terrain::level(context.terrain, context.cursor, point, 0));
        if (floor == terrain::kNoFloor) missing |= bit;
    }
    // A minus side counts only when it is the one side missing; a single plus side wins whatever
    // the minus sides say. Missing + a and - b gives kModeLedgeB, while both plus sides, or the
    // two minus sides alone, fall back to following.
    if (missing == kMinusB) return kModeLedgeD;
    if (missing == kMinusA) return kModeLedgeC;
    const bool plus_a = missing & kPlusA, plus_b = missing & kPlusB;
    if (plus_a && !plus_b) return kModeLedgeB;
    if (plus_b && !plus_a) return kModeLedgeA;
    return kModeFollow;
}

Status Camera::follow(const Focus& focus, const Context& context) {
    if (focus.model >= context.scene.models.size()) return fail("Missing coordinate");
    // Written only where the bit is not set yet, so that the model keeps
    // its change stamp.
    if (!(std::as_const(context.scene.models)[focus.model].flags & kFollowedModel))
        context.scene.models[focus.model].flags |= kFollowedModel;

    using Named = actor::state::State::Named;
    // A state not matched below leaves the mode alone, which is how a critical or ledge pose stays
    // in use from one update to the next.
    const std::optional<Named> state = focus.status.named();
    const int16_t motion = focus.action;
    if (state == Named::Wall)
        mode = MORVEK_TRY(ledge_mode(focus, context));
    else if (state == Named::Swim)
        mode = kModeSwim;
    else if (state == Named::Crouch)
        mode = kModeCrouch;
    else if ((state == Named::Chase && motion == kRunMotion) || (state == Named::Transition && motion == kRunTurnMotion))
        mode = kModeRun;
    else if (state == Named::Damaged &&
             ((motion >= kFirstHitMotion && motion <= kLastHitMotion) || motion == kFallHitMotion))
        mode = kModeDamaged;
    else if (state == Named::Hang)
        mode = kModeHang;

    const morvek_assets::camera::OffsetSet* pose = &tables.base_offsets;
    switch (mode) {
    case kModeCritical: {
        const auto* critical = std::get_if<origin::Critical>(&origin);
        if (!critical) return fail("Missing critical camera pose");
        if (critical->index >= tables.random_offsets.size()) return fail("Invalid critical camera index");
        pose = &tables.random_offsets[critical->index];
        break;
    }
    case kModeLedgeA: pose = &tables.mode_offsets[0]; break;
    case kModeLedgeB: pose = &tables.mode_offsets[1]; break;
    case kModeLedgeC: pose = &tables.mode_offsets[2]; break;
    case kModeLedgeD: pose = &tables.mode_offsets[3]; break;
    case kModeCrouch: pose = &tables.mode_offsets[4]; break;
    case kModeRun: pose = &tables.mode_offsets[5]; break;
    case kModeSwim: pose = &tables.mode_offsets[6]; break;
    case kModeDamaged: pose = &tables.mode_offsets[7]; break;
    case kModeHang: pose = &tables.mode_offsets[9]; break;
    default: break;
    }
    PoseDelta step = MORVEK_TRY(pose_delta(focus, *pose, context));
    // A free way of 2048 switches to pose 8 and 2049 does not. The second call starts from the
    // smoother state that the first one left.
    if (mode == kModeDamaged && step.free < kHalfRay) step = MORVEK_TRY(pose_delta(focus, tables.mode_offsets[8], context));
    // These modes last one update and are chosen again while the actor's state asks for them. Once
    // it stops, the next update uses the base offsets.
    if (mode == kModeSwim || mode == kModeCrouch || mode == kModeRun || mode == kModeDamaged || mode == kModeHang)
        mode = kModeFollow;
    reference = plus(reference, step.reference);
    position = plus(position, step.position);
    return {};
}

// Points 2 and 3 of the pose are the ends of the eye's ray, and points 0 and 1 those of the line
// the camera aims along. The result is a pair of movements that follow() adds to `reference` and
// `position`. The call is not a mere measurement, though: it uses up `snap` or advances both
// smoothers.
Result<PoseDelta> Camera::pose_delta(const Focus& focus, const morvek_assets::camera::OffsetSet& pose,
                                     const Context& context) {
    const math::Math& math = context.math;
    const int16_t pitch = MORVEK_TRY(terrain_pitch(focus, context.terrain, math));
    const math::Matrix frame{
        math.rotate_yxz({w::add16(pitch, focus.rotation[0]), focus.rotation[1], focus.rotation[2]}),
        {focus.position.x, w::sub32(focus.position.y, kPoseLift), focus.position.z}};
    const Vector3<int32_t> aim_start = place(frame, pose[0]);
    const Vector3<int32_t> aim_end = place(frame, pose[1]);
    const terrain::GroundRay ray = MORVEK_TRY(
        terrain::ground_ray(context.terrain, context.cursor, math, place(frame, pose[2]), place(frame, pose[3]), 0));
    const Vector3<int32_t> aim =
        plus(aim_start, minus(aim_end, aim_start).map([&](int32_t c) { return w::mul32(c, ray.t) / 4096; }));
    Vector3<int32_t> eye = ray.last;

    // Keep the eye off the floor: look at the floor either side of it, across
    // the view, and step away from the side where the eye is under it.
    const Angles toward = MORVEK_TRY(angles(eye, aim, math));
    const Vector3<int16_t> across{toward.pitch, toward.yaw, 0};
    const Vector3<int32_t> side0 = widen(rotate_short(math, across, vector_of(tables.points[0])));
    const Vector3<int32_t> side1 = widen(rotate_short(math, across, vector_of(tables.points[1])));
    const int32_t floor0 = MORVEK_TRY(terrain::level(context.terrain, context.cursor, plus(eye, side0), 0));
    const int32_t floor1 = MORVEK_TRY(terrain::level(context.terrain, context.cursor, plus(eye, side1), 0));
    const bool under0 = eye.y >= floor0, under1 = eye.y >= floor1;
    if (under0 || under1) {
        // The step stays zero when both sides are under the floor, and the eye is not moved. Under
        // side 0 alone a quarter of the 1000 is taken, 250; under side 1 alone all of it, the
        // opposite way.
        Vector3<int32_t> step{};
        if (under0 && !under1)
            step = widen(rotate_short(math, across, {kSideStep, 0, 0}));
        else if (!under0 && under1)
            step = widen(rotate_short(math, across, {int16_t(-kSideStep), 0, 0}));
        // The console looks past the step; only a failing lookup counts.
        MORVEK_TRY(terrain::level(context.terrain, context.cursor, plus(plus(eye, step), divided(step, 2)), 0));
        eye = plus(eye, under0 ? divided(step, 4) : step);
    }

    // A snap returns the whole gaps, so both points land on the pose at once. The smoothers are
    // bypassed and keep their speed and direction for the next glide.
    if (snap) {
        snap = false;
        return PoseDelta{minus(aim, reference), minus(eye, position), ray.t};
    }
    const Vector3<int32_t> to_aim = MORVEK_TRY(smoothing[0].delta(reference, aim, math));
    const Vector3<int32_t> to_eye = MORVEK_TRY(smoothing[1].delta(position, eye, math));
    return PoseDelta{to_aim, to_eye, ray.t};
}

// ---------------------------------------------------------------------------
// Smoothing, rotation and the view

Result<Vector3<int32_t>> Smooth::delta(const Vector3<int32_t>& from, const Vector3<int32_t>& to,
                                       const math::Math& math) {
    return smooth_step(
        *this, from, to, [&math](const Vector3<int32_t>& v) { return math.vector_distance(v); }, false);
}

// A length supplied by the caller could come back as -1, the one divisor that overflows INT32_MIN,
// so the step checks are switched on here.
Result<Vector3<int32_t>> Smooth::delta_with_length(const Vector3<int32_t>& from, const Vector3<int32_t>& to,
                                                   const Length& length) {
    return smooth_step(*this, from, to, length, true);
}

// Matrix entries are 4.12 numbers, 4096 being one, and the shift takes that scale out again. The
// sum is formed in 64 bits and saturated at the end, so a result outside 16 bits sticks at the
// limit instead of changing sign.
Vector3<int16_t> rotate_short(const math::Math& math, const Vector3<int16_t>& angles, const Vector3<int16_t>& v) {
    const math::Rotation r = math.rotate_yxz(angles);
    return Vector3<int16_t>::from_fn([&](size_t i) {
        return w::sat16((int64_t(r[i][0]) * v.x + int64_t(r[i][1]) * v.y + int64_t(r[i][2]) * v.z) >> 12);
    });
}

Result<math::Matrix> view_matrix(const Vector3<int32_t>& eye, const Vector3<int32_t>& look_at, int32_t roll,
                                 const math::Math& math) {
    uint32_t largest = 0;
    for (const int32_t c : {eye.x, eye.y, eye.z, look_at.x, look_at.y, look_at.z}) {
        // INT32_MIN has no positive counterpart, so neither its magnitude here nor the negated eye
        // at the end could be formed.
        if (c == INT32_MIN) return fail("Camera coordinate magnitude overflow");
        largest = std::max(largest, uint32_t(c < 0 ? -c : c));
    }
    // Scaled so that the direction's squares stay within 32 bits.
    const int zeros = std::countl_zero(largest);
    // Brings the largest coordinate down to 15 bits: 100000 has 15 leading zeros, is shifted by 2
    // and becomes 25000. Shifting before the subtraction also keeps the differences themselves
    // from overflowing.
    const unsigned shift = zeros < 18 ? unsigned(17 - zeros) : 0;
    const Vector3<int32_t> d{(look_at.x >> shift) - (eye.x >> shift), (look_at.y >> shift) - (eye.y >> shift),
                             (look_at.z >> shift) - (eye.z >> shift)};

    // A degree of roll is 4096, so a roll of 90 degrees is 368640, and dividing by 360 gives 1024,
    // a quarter turn.
    const auto [s, c] = math.pair(w::to_i16(w::div32(w::neg32(roll), 360)));
    math::Matrix view;
    view.rotation = {{{w::to_i16(c), w::to_i16(-s), 0}, {w::to_i16(s), w::to_i16(c), 0}, {0, 0, 4096}}};
    const int32_t length = math.length(d);
    const int32_t across = math.square_root(w::add32(w::mul32(d.x, d.x), w::mul32(d.z, d.z)));
    // Eye and look-at point coincide at this scale, so there is no direction to build from and no
    // length to divide by. The view holds the roll alone.
    if (length == 0) return view;

    // Gives a side over its hypotenuse as a 4.12 sine or cosine: 3 over 5 becomes 2457.
    auto ratio = [](int32_t a, int32_t b) { return w::to_i16(w::div32(w::mul32(a, 4096), b)); };
    math::Matrix pitch;
    pitch.rotation = {{{4096, 0, 0},
                       {0, ratio(across, length), ratio(w::neg32(d.y), length)},
                       {0, ratio(d.y, length), ratio(across, length)}}};
    view = math::Matrix::compose(view, pitch);
    // Looking straight up or down leaves no horizontal direction. The yaw is left out then, since
    // its ratios would divide by zero.
    if (across != 0) {
        math::Matrix yaw;
        yaw.rotation = {{{ratio(d.z, across), 0, ratio(w::neg32(d.x), across)},
                         {0, 4096, 0},
                         {ratio(d.x, across), 0, ratio(d.z, across)}}};
        view = math::Matrix::compose(view, yaw);
    }
    // In 15-bit halves, so that a far eye does not overflow.
    view.translation = view.apply_large(eye.map([](int32_t v) { return w::neg32(v); }));
    return view;
}

}  // namespace morvek_core::camera
