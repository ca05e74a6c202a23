/*
 * Plays key-framed tracks in integer arithmetic: a root track of displacements summed into a
 * position, and joint tracks of absolute angles. For each track, interval finds the two keys
 * around the frame and builds their tangents, and update blends them by a straight line or by the
 * spline basis. The cursors, the position and the part of the current root interval already added
 * carry over between calls, so update depends on the frames before it. pose and the camera methods
 * only read the result.
 */
#include "core/morvek2/story/motion.h"

#include <algorithm>

#include "assets/wrap.h"
#include "core/camera/camera.h"

namespace morvek_core::morvek2::story {

using morvek_assets::fail;
namespace w = morvek_assets::wrap;

namespace {

using Axes = std::array<int32_t, 3>;

Axes axes(const Key& k) { return {k.x, k.y, k.z}; }
Axes axes(const Vector3<int16_t>& v) { return {v.x, v.y, v.z}; }

// c × (a + b) / 256 as an arithmetic shift, kept as 16 bits.
Vector3<int16_t> tangent(int32_t scale, const Axes& a, const Axes& b) {
    const auto one = [&](size_t k) { return w::to_i16(w::mul32(scale, w::add32(a[k], b[k])) >> 8); };
    return {one(0), one(1), one(2)};
}

// Lets tangent, which adds its two arguments, also form differences.
Axes negated(const Axes& a) { return {w::neg32(a[0]), w::neg32(a[1]), w::neg32(a[2])}; }

// The curve row of an interval: 0 for an empty one.
size_t row(int32_t elapsed, int32_t span) { return span == 0 ? 0 : size_t(elapsed * 32 / span); }

}  // namespace

// Both ends count. With keys at 0, 10 and 20, cursor 0 still holds frame 10, so an interval is
// played to its last frame before the next one takes over; root displacements need that final
// step.
bool brackets(std::span<const Key> keys, size_t cursor, int32_t frame) {
    return cursor < keys.size() && cursor + 1 < keys.size() && int32_t(keys[cursor].time()) <= frame &&
           frame <= int32_t(keys[cursor + 1].time());
}

Result<Interval> interval(std::span<const Key> keys, size_t& cursor, int16_t end, int16_t frame,
                          bool displacements) {
    const int32_t f = frame;
    size_t n = cursor;
    if (!brackets(keys, n, f)) {
        // The first key at or after the frame; the interval starts one before.
        const auto first = std::partition_point(keys.begin(), keys.end(),
                                                [&](const Key& k) { return int32_t(k.time()) < f; });
        // The search needs keys sorted by time. For keys 0, 10, 20 and frame 10 it finds index 1
        // and starts at 0, the same interval a cached cursor would keep. An empty track, or a
        // frame outside the keys, fails the check below.
        const size_t h = size_t(first - keys.begin());
        n = h == 0 ? 0 : h - 1;
        cursor = n;
        if (!brackets(keys, n, f)) return fail("Missing Morvek 2 story interval");
    }
    const Key& p0 = keys[n];
    const Key& p1 = keys[n + 1];
    const int32_t t0 = p0.time();
    const int32_t t1 = p1.time();
    // A track starting at frame 0 has no key before its first: the first
    // stands in for it.
    Key q = p0;
    if (t0 != 0) {
        if (n == 0) return fail("Missing preceding story key");
        q = keys[n - 1];
    }
    // A last key at or after the end is its own follower.
    Key r = p1;
    if (t1 < end) {
        if (n + 2 >= keys.size()) return fail("Missing following story key");
        r = keys[n + 2];
    }
    const int32_t tq = q.time();
    const int32_t tr = r.time();
    // Weights in 1/256 that scale a movement over two intervals down to this one. With keys at 0,
    // 10, 20 and 40 and the interval 10 to 20, c is 10 * 256 / 20 = 128 and d is 10 * 256 / 30 =
    // 85. Equal times give 0 instead of a division by zero.
    const int32_t c = tq == t1 ? 0 : (t1 - t0) * 256 / (t1 - tq);
    const int32_t d = tr == t0 ? 0 : (t1 - t0) * 256 / (tr - t0);
    Interval out{p0, p1, {}, {}};
    if (displacements) {
        // The movement across the two intervals around each key.
        out.start_tangent = tangent(c, axes(p1), axes(p0));
        out.end_tangent = tangent(d, axes(p1), axes(r));
    } else {
        // Absolute values give the movement as a difference between the outer keys, where
        // displacements had to be summed.
        out.start_tangent = tangent(c, axes(p1), negated(axes(q)));
        out.end_tangent = tangent(d, axes(r), negated(axes(p0)));
    }
    return out;
}

Motion Motion::create(const Animation& animation) {
    Motion m;
    // Root displacements are added on top of this origin, so it has to be set before the first
    // update.
    m.position = {animation.origin[0], animation.origin[1], animation.origin[2]};
    m.rotation.assign(animation.joints.size(), Vector3<int16_t>{});
    m.joints.assign(animation.joints.size(), 0);
    return m;
}

Status Motion::update(const Animation& animation, int16_t frame, const Basis& basis) {
    // The stored 13-bit duration is the last frame that moves.
    const int16_t end = w::to_i16(animation.duration);
    if (frame <= end) {
        const Interval iv = MORVEK_TRY(interval(animation.root, root, end, frame, true));
        const int32_t t0 = iv.start.time();
        const int32_t t1 = iv.end.time();
        const int32_t e = int32_t(frame) - t0;
        const int32_t span = t1 - t0;
        const unsigned shift = iv.end.shift();
        const Axes p1 = axes(iv.end);
        const Axes st = axes(iv.start_tangent);
        const Axes et = axes(iv.end_tangent);
        Axes d{};
        // A linear key or an interval of 64 frames or more takes the straight line; the others use
        // the curve.
        if (iv.end.linear() || span >= 64) {
            // The shift comes before the division to keep precision: 5 * 3 shifted by 4 is 240,
            // and over a span of 10 gives 24, while dividing first would give 16. An empty span
            // takes the whole displacement.
            for (size_t k = 0; k < 3; ++k)
                d[k] = span == 0 ? w::shl32(p1[k], shift) : w::shl32(w::mul32(p1[k], e), shift) / span;
        } else {
            // A displacement interval starts from zero: no start-value term.
            const auto& wt = basis[row(e, span)];
            for (size_t k = 0; k < 3; ++k) {
                // The weights are 4.12, hence the shift by 12. The end tangent's term is shifted
                // down on its own, as in the joints below; one combined shift could change the
                // result by one.
                const int16_t a = w::to_i16(w::add32(w::mul32(st[k], wt[2]), w::mul32(p1[k], wt[1])) >> 12);
                const int16_t b = w::to_i16(w::mul32(et[k], wt[3]) >> 12);
                d[k] = w::shl32(w::to_i16(int32_t(a) + int32_t(b)), shift);
            }
        }
        // d is the movement since the interval began, so only its growth is added: 24 now after 16
        // before moves the root by 8. A jump past t1 would leave the old interval's previous to be
        // subtracted from the new one.
        position = {w::add32(position.x, w::sub32(d[0], previous.x)), w::add32(position.y, w::sub32(d[1], previous.y)),
                    w::add32(position.z, w::sub32(d[2], previous.z))};
        // A completed interval: the next one starts from zero.
        previous = int32_t(frame) == t1 ? Vector3<int32_t>{} : Vector3<int32_t>{d[0], d[1], d[2]};
    }
    // The loop indexes both vectors by joint, so their sizes must match the animation.
    if (rotation.size() != animation.joints.size() || joints.size() != animation.joints.size())
        return fail("Mismatched Morvek 2 story skeleton");
    // Joints hold their last pose after the end.
    const int16_t f = std::min(frame, end);
    for (size_t j = 0; j < animation.joints.size(); ++j) {
        const Interval iv = MORVEK_TRY(interval(animation.joints[j], joints[j], end, f, false));
        const int32_t t0 = iv.start.time();
        const int32_t t1 = iv.end.time();
        const int32_t e = int32_t(f) - t0;
        const int32_t span = t1 - t0;
        const Axes p0 = axes(iv.start);
        const Axes p1 = axes(iv.end);
        const Axes st = axes(iv.start_tangent);
        const Axes et = axes(iv.end_tangent);
        std::array<int16_t, 3> out{};
        if (iv.end.linear() || span >= 64) {
            for (size_t k = 0; k < 3; ++k)
                out[k] = span == 0 ? w::to_i16(p0[k]) : w::to_i16(p0[k] + (p1[k] - p0[k]) * e / span);
        } else {
            // The interval holds f, so e lies between 0 and span and the row between 0 and 32, all
            // within the table. For e 3 and span 10 the row is 96 / 10 = 9.
            const auto& wt = basis[row(e, span)];
            for (size_t k = 0; k < 3; ++k) {
                const int32_t sum =
                    w::add32(w::add32(w::mul32(p0[k], wt[0]), w::mul32(p1[k], wt[1])), w::mul32(st[k], wt[2]));
                out[k] = w::to_i16(w::add32(sum >> 12, w::mul32(et[k], wt[3]) >> 12));
            }
        }
        rotation[j] = {out[0], out[1], out[2]};
    }
    return {};
}

Result<motion::Pose> Motion::pose(std::span<const morvek_assets::model::Part> parts) const {
    motion::Pose pose = MORVEK_TRY(motion::Pose::create(parts));
    if (!pose.translations.empty()) pose.translations[0] = position;
    // Skeleton and model may differ in joint count; parts beyond the shorter one keep the rotation
    // Pose::create gave them.
    const size_t n = std::min(rotation.size(), pose.rotations.size());
    for (size_t j = 0; j < n; ++j) pose.rotations[j] = rotation[j];
    return pose;
}

Result<Vector3<int32_t>> Motion::camera_direction(const math::Math& math) const {
    if (rotation.empty()) return fail("Missing Morvek 2 story camera rotation");
    // The third column of the first joint's rotation.
    const math::Rotation r = math.rotate_yxz(rotation[0]);
    return Vector3<int32_t>{r[0][2], r[1][2], r[2][2]};
}

Result<math::Matrix> Motion::camera_view(int16_t roll, const math::Math& math) const {
    const Vector3<int32_t> forward = MORVEK_TRY(camera_direction(math));
    // The view is described by two points, so the direction is turned into a target just ahead of
    // the position.
    const Vector3<int32_t> target{w::add32(position.x, forward.x), w::add32(position.y, forward.y),
                                  w::add32(position.z, forward.z)};
    return ::morvek_core::camera::view_matrix(position, target, roll, math);
}

Status Motion::validate(const Animation& animation) const {
    const auto invalid = [] { return fail("Invalid saved Morvek 2 story motion"); };
    // A cursor needs a key after it. The size is tested first because size() - 1 is unsigned and
    // would wrap on an empty track.
    if (animation.root.size() < 2 || root >= animation.root.size() - 1) return invalid();
    if (animation.joints.size() != rotation.size() || animation.joints.size() != joints.size()) return invalid();
    for (size_t j = 0; j < joints.size(); ++j) {
        const size_t keys = animation.joints[j].size();
        // With a single key the limit is 0 and no cursor passes, so joints need two keys as well.
        // A cursor that fits but does not bracket the frame is accepted, since interval searches
        // again.
        if (keys < 1 || joints[j] >= keys - 1) return invalid();
    }
    return {};
}

}  // namespace morvek_core::morvek2::story
