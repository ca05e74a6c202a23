#include "core/camera/camera.h"

#include <algorithm>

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

// The height offset of a sloping floor record at a coordinate along its
// slope, in terrain units.
Result<int32_t> slope_offset(int32_t scale, int32_t coordinate, int16_t low, int16_t high) {
    const int32_t span = int32_t(high) - low + 1;
    if (span == 0) return fail("Zero camera slope span");
    return w::div32(w::mul32(scale, coordinate / 10 - low), span);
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
    const int16_t pitch = MORVEK_TRY(math.atan2(10 * int32_t(drop), kSlopeRun));
    return std::clamp(pitch, int16_t(-kMaxPitch), kMaxPitch);
}

Status Camera::look_offsets(const Focus& focus, const math::Math& math) {
    const Angles a = MORVEK_TRY(angles(position, reference, math));
    // The yaw relative to the actor, folded into -2048..2047.
    const int32_t relative = ((int32_t(a.yaw) - focus.rotation[1] + 2048) & 4095) - 2048;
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
    case kModeFollow:
        return normal(focus, context.math);
    case kModeLook:
    case kModeSlowLook:
        if (mode != kModeLook && mode != kModeFrozen) MORVEK_TRY(look_offsets(focus, context.math));
        mode = kModeLook;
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
            const Vector3<int32_t> from = frame.transform(vector_of(pose[2]));
            const Vector3<int32_t> to = frame.transform(vector_of(pose[3]));
            const terrain::GroundRay ray =
                MORVEK_TRY(terrain::ground_ray(context.terrain, context.cursor, context.math, from, to, 0));
            if (ray.t > kClearRay) {
                mode = kModeCritical;
                snap = true;
                return {};
            }
        }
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
    Vector3<int32_t> walker = position;
    const auto stop = MORVEK_TRY(terrain::passage(context.terrain, context.cursor, walker, step, kAimSteps));
    target = stop.value_or(point);
    return {};
}

}  // namespace morvek_core::camera
