/*
 * Keeps the snapshots of the last two updates and blends between them for frames drawn in between.
 * record() keeps the former snapshot only if the new one follows it directly; sample() then pairs
 * parts by key, checks how far their owner moved and blends the matrices. A blend goes from fixed
 * point to float, is split into scale, rotation and translation, and is put together and rounded
 * again. Where two states do not blend well, the latest one is used. present() writes drawn parts
 * back into the current snapshot, so the next consecutive update blends from what was drawn.
 */
#include "pc/visuals/interpolation/interpolation.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "pc/visuals/death/blood.h"

namespace morvek_pc::visuals::interpolation {

namespace {

// Rotation elements hold 4096 for 1.0; translations are whole units.
constexpr float kFixedOne = 4096.0f;
// An actor that moved farther than this between two updates is taken to have jumped, and is not
// blended.
constexpr float kRootLimit = 2000.0f;
constexpr float kViewDistance = 3000.0f;
constexpr float kViewTurn = 0.9238795f;  // cosine of 22.5 degrees: a turn of 45
// Least determinant a matrix may have, in size, to be blended; the next constant is the least
// length of any one axis.
constexpr float kSingular = 0.000001f;
constexpr float kCollapsed = 0.0001f;
constexpr float kNearlyEqual = 0.99999988f;  // 1 - 2^-23

// The same pointer, or two nulls, is equal without a look at the contents; different pointers are
// equal when what they point to is.
bool same_presented(const std::optional<SharedPresented>& a, const std::optional<SharedPresented>& b) {
    if (a.has_value() != b.has_value()) return false;
    if (!a || *a == *b) return true;
    return *a && *b && **a == **b;
}

// Halves away from zero; NaN gives 0.
int16_t fixed_rotation(float value) {
    // 1.5 becomes 6144. The limits are applied before the cast, because casting a float outside
    // the integer's range is undefined; 8.0 would be 32768 and is held at 32767.
    const float r = std::round(value * kFixedOne);
    if (std::isnan(r)) return 0;
    if (r >= 32767.0f) return 32767;
    if (r <= -32768.0f) return -32768;
    return int16_t(r);
}

int32_t fixed_translation(float value) {
    const float r = std::round(value);
    if (std::isnan(r)) return 0;
    // The bound is 2^31 because a float cannot hold 2^31 - 1, which would round up to it.
    if (r >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
    if (r <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
    return int32_t(r);
}

float length3(const Column& c) { return std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]); }

// The quaternion of a rotation given by its three columns.
Quaternion quaternion_of(const Column& x, const Column& y, const Column& z) {
    // m[row][column]
    const float m00 = x[0], m10 = x[1], m20 = x[2];
    const float m01 = y[0], m11 = y[1], m21 = y[2];
    const float m02 = z[0], m12 = z[1], m22 = z[2];
    // Each branch divides by a component that is well away from zero. A positive trace means w is
    // over 0.5; the identity has trace 3, so s is 4 and w is 1.
    const float trace = m00 + m11 + m22;
    if (trace > 0.0f) {
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        return {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    }
    // Otherwise the largest diagonal element picks the component to start from. A half turn about
    // x has the diagonal 1, -1, -1 and trace -1: s is 4 and x is 1.
    if (m00 > m11 && m00 > m22) {
        const float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
        return {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    }
    if (m11 > m22) {
        const float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
        return {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    }
    const float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
    return {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
}

float dot4(const Quaternion& a, const Quaternion& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3]; }

Quaternion normalised(const Quaternion& q) {
    const float length = std::sqrt(dot4(q, q));
    return {q[0] / length, q[1] / length, q[2] / length, q[3] / length};
}

Column divided(const Column& c, float by) { return {c[0] / by, c[1] / by, c[2] / by, c[3] / by}; }

bool finite(const Quaternion& q) {
    return std::isfinite(q[0]) && std::isfinite(q[1]) && std::isfinite(q[2]) && std::isfinite(q[3]);
}

}  // namespace

// Stage objects and hinged props have no owner, so sample() blends them without the distance test.
std::optional<size_t> owner(const Part& key) {
    if (const auto* actor = std::get_if<part::Actor>(&key)) return actor->owner;
    if (const auto* piece = std::get_if<part::Appearance>(&key)) return piece->owner;
    return std::nullopt;
}

bool Frame::operator==(const Frame& other) const {
    return parts == other.parts && hinges == other.hinges && view == other.view &&
           same_presented(presented, other.presented);
}

Matrix Frame::transform(const Frame* frame, const Part& key, const Matrix& live) {
    if (frame == nullptr) return live;
    const auto found = frame->parts.find(key);
    return found == frame->parts.end() ? live : found->second;
}

// The model key alone may fit several leaves, so the matrix of the update must match exactly too.
// The first match wins, and without one the live matrix is drawn.
Matrix Frame::hinged(size_t model, const Matrix& live) const {
    for (const auto& [key, then, drawn] : hinges)
        if (key == model && then == live) return drawn;
    return live;
}

bool Snapshot::operator==(const Snapshot& other) const {
    return tick == other.tick && parts == other.parts && roots == other.roots && view == other.view &&
           cinematic == other.cinematic && cinematic_id == other.cinematic_id && camera_mode == other.camera_mode &&
           same_presented(presented, other.presented);
}

// Tick 11 after tick 10 keeps the former snapshot. A repeated or skipped tick, or a cinematic that
// starts, ends or changes, leaves `previous` empty, and sample() then gives no frame.
void History::record(Snapshot snapshot) {
    std::optional<Snapshot> former = std::move(current);
    // An optional that was moved from still holds a value, so it has to be emptied explicitly.
    current.reset();
    previous.reset();
    if (former && snapshot.tick == former->tick + 1 && snapshot.cinematic == former->cinematic &&
        snapshot.cinematic_id == former->cinematic_id)
        previous = std::move(former);
    current = std::move(snapshot);
}

// With `previous` empty nothing blends across the reset until record() has taken the tick that
// follows.
void History::reset_to(Snapshot snapshot) {
    previous.reset();
    current = std::move(snapshot);
}

std::optional<Frame> History::sample(uint64_t tick, float t) const {
    if (!current || current->tick != tick || !previous) return std::nullopt;
    // Tested before the clamp, which would turn NaN and minus infinity into 0.
    if (!std::isfinite(t)) return std::nullopt;
    t = std::min(1.0f, std::max(0.0f, t));
    // At 1 the blend would be the current update itself, so no frame is made.
    if (t >= 1.0f) return std::nullopt;

    const Snapshot& now = *current;
    const Snapshot& then = *previous;
    Frame frame;

    // Consecutive parts share their owner, so its test is kept for the next.
    std::optional<size_t> tested_owner;
    bool owner_blends = false;
    const auto owner_passes = [&](size_t who) {
        // The empty optional differs from any owner, so the first owner is always tested. An actor
        // missing from either snapshot's roots does not blend.
        if (tested_owner != who) {
            tested_owner = who;
            const auto a = then.roots.find(who);
            const auto b = now.roots.find(who);
            owner_blends = a != then.roots.end() && b != now.roots.end() && close(a->second, b->second, kRootLimit);
        }
        return owner_blends;
    };

    frame.parts.reserve(now.parts.size());
    // Both part lists are in key order, so one forward pass pairs them. If the former holds A and
    // C and the current B and C, the cursor passes A, B is drawn as it is and C is blended. This
    // relies on the keys staying sorted.
    auto cursor = then.parts.begin();
    for (const auto& [key, matrix] : now.parts) {
        while (cursor != then.parts.end() && cursor->first < key) ++cursor;
        Matrix drawn = matrix;
        if (cursor != then.parts.end() && cursor->first == key) {
            const auto who = owner(key);
            if (!who || owner_passes(*who)) drawn = blend(cursor->second, matrix, t);
        }
        // Keys arrive in ascending order, so the end is the right hint.
        frame.parts.emplace_hint(frame.parts.end(), key, drawn);
        // The matrix of the update is kept beside the drawn one because hinged() searches by it.
        if (const auto* leaf = std::get_if<part::Hinged>(&key)) frame.hinges.emplace_back(leaf->model, matrix, drawn);
    }

    frame.view = now.view;
    // In a cinematic, or when the camera mode changes, the view cuts straight to the current one.
    if (!now.cinematic && now.camera_mode == then.camera_mode && now.view != then.view) {
        // A view takes world points to the eye's space, so its inverse has the eye's place in the
        // world in its last column.
        const Transform eye_then = inverse(to_float(then.view));
        const Transform eye_now = inverse(to_float(now.view));
        const float dx = eye_now[3][0] - eye_then[3][0];
        const float dy = eye_now[3][1] - eye_then[3][1];
        const float dz = eye_now[3][2] - eye_then[3][2];
        const bool moved = std::sqrt(dx * dx + dy * dy + dz * dz) > kViewDistance;
        // The dot product is the cosine of half the turn; its sign is dropped because q and -q are
        // the same rotation. A turn of 30 degrees gives 0.966 and blends, one of 60 gives 0.866
        // and cuts.
        const bool turned = std::fabs(dot4(rotation(eye_then), rotation(eye_now))) < kViewTurn;
        if (!moved && !turned) frame.view = t <= 0.0f ? then.view : blend_view(eye_then, eye_now, t);
    }
    frame.presented = now.presented;
    return frame;
}

// Unlike sample(), this still answers when it cannot blend: a missing or distant former position,
// or a `t` that is not finite, gives the current one. From x 100 to x 200, a `t` of 0.25 gives
// 125.
std::optional<std::array<float, 3>> History::root(uint64_t tick, size_t who, float t) const {
    if (!current || current->tick != tick) return std::nullopt;
    const auto found = current->roots.find(who);
    if (found == current->roots.end()) return std::nullopt;
    const auto& c = found->second;
    const std::array<float, 3> now = {float(c.x), float(c.y), float(c.z)};
    if (!previous || !std::isfinite(t)) return now;
    const auto before = previous->roots.find(who);
    if (before == previous->roots.end() || !close(before->second, c, kRootLimit)) return now;
    const auto& p = before->second;
    const float u = std::min(1.0f, std::max(0.0f, t));
    return std::array<float, 3>{float(p.x) * (1.0f - u) + now[0] * u, float(p.y) * (1.0f - u) + now[1] * u,
                                float(p.z) * (1.0f - u) + now[2] * u};
}

// A frame for any tick but the current one is ignored. Parts in the frame replace or join the
// snapshot's; its roots and view stay as recorded.
void History::present(uint64_t tick, const Frame& frame) {
    if (!current || current->tick != tick) return;
    current->parts.insert_or_assign_all(frame.parts);
    current->presented = frame.presented;
}

// Converted to float before subtracting, so distant coordinates cannot overflow an integer. The
// limit itself counts as close: (0, 0, 0) and (1200, 1600, 0) are exactly 2000 apart and pass for
// 2000.
bool close(const Vector3<int32_t>& a, const Vector3<int32_t>& b, float limit) {
    const float dx = float(a.x) - float(b.x);
    const float dy = float(a.y) - float(b.y);
    const float dz = float(a.z) - float(b.z);
    return dx * dx + dy * dy + dz * dz <= limit * limit;
}

// ---------------------------------------------------------------------------
// Blending

Transform to_float(const Matrix& m) {
    Transform out{};
    // The fixed matrix is indexed by row first and the float one by column first, so the indices
    // swap here and in to_fixed().
    for (size_t column = 0; column < 3; ++column) {
        for (size_t row = 0; row < 3; ++row) out[column][row] = float(m.rotation[row][column]) / kFixedOne;
        out[column][3] = 0.0f;
    }
    out[3] = {float(m.translation.x), float(m.translation.y), float(m.translation.z), 1.0f};
    return out;
}

Matrix to_fixed(const Transform& m) {
    Matrix out;
    for (size_t column = 0; column < 3; ++column)
        for (size_t row = 0; row < 3; ++row) out.rotation[row][column] = fixed_rotation(m[column][row]);
    out.translation = {fixed_translation(m[3][0]), fixed_translation(m[3][1]), fixed_translation(m[3][2])};
    return out;
}

// Of the upper three by three part only; the translation plays no role.
float determinant(const Transform& m) {
    const Column& x = m[0];
    const Column& y = m[1];
    const Column& z = m[2];
    return x[0] * (y[1] * z[2] - z[1] * y[2]) - y[0] * (x[1] * z[2] - z[1] * x[2]) +
           z[0] * (x[1] * y[2] - y[1] * x[2]);
}

// A mirrored matrix has a negative determinant, which no quaternion can express, so the sign goes
// into the x scale. The diagonal -2, 3, 4 gives the scale (-2, 3, 4) and no rotation.
Decomposition decompose(const Transform& m) {
    const float sign = determinant(m) < 0.0f ? -1.0f : 1.0f;
    Decomposition d;
    d.scale = {length3(m[0]) * sign, length3(m[1]), length3(m[2])};
    d.rotation = quaternion_of(divided(m[0], d.scale[0]), divided(m[1], d.scale[1]), divided(m[2], d.scale[2]));
    d.translation = {m[3][0], m[3][1], m[3][2]};
    return d;
}

// Undoes decompose() for a unit quaternion and perpendicular axes; shear has no place in a
// Decomposition and is not restored.
Transform compose(const Decomposition& d) {
    const auto& [x, y, z, w] = d.rotation;
    const auto& s = d.scale;
    Transform out{};
    out[0] = {(1.0f - 2.0f * (y * y + z * z)) * s[0], 2.0f * (x * y + z * w) * s[0], 2.0f * (x * z - y * w) * s[0],
              0.0f};
    out[1] = {2.0f * (x * y - z * w) * s[1], (1.0f - 2.0f * (x * x + z * z)) * s[1], 2.0f * (y * z + x * w) * s[1],
              0.0f};
    out[2] = {2.0f * (x * z + y * w) * s[2], 2.0f * (y * z - x * w) * s[2], (1.0f - 2.0f * (x * x + y * y)) * s[2],
              0.0f};
    out[3] = {d.translation[0], d.translation[1], d.translation[2], 1.0f};
    return out;
}

Transform inverse(const Transform& c) {
    // Element (row r, column k) is c[k][r]; the adjugate by cofactors.
    const auto e = [&](size_t r, size_t k) { return c[k][r]; };
    // s0 to s5 are the two by two minors of the first two rows, c0 to c5 those of the last two.
    // The determinant and all sixteen cofactors are built from them.
    const float s0 = e(0, 0) * e(1, 1) - e(1, 0) * e(0, 1);
    const float s1 = e(0, 0) * e(1, 2) - e(1, 0) * e(0, 2);
    const float s2 = e(0, 0) * e(1, 3) - e(1, 0) * e(0, 3);
    const float s3 = e(0, 1) * e(1, 2) - e(1, 1) * e(0, 2);
    const float s4 = e(0, 1) * e(1, 3) - e(1, 1) * e(0, 3);
    const float s5 = e(0, 2) * e(1, 3) - e(1, 2) * e(0, 3);
    const float c5 = e(2, 2) * e(3, 3) - e(3, 2) * e(2, 3);
    const float c4 = e(2, 1) * e(3, 3) - e(3, 1) * e(2, 3);
    const float c3 = e(2, 1) * e(3, 2) - e(3, 1) * e(2, 2);
    const float c2 = e(2, 0) * e(3, 3) - e(3, 0) * e(2, 3);
    const float c1 = e(2, 0) * e(3, 2) - e(3, 0) * e(2, 2);
    const float c0 = e(2, 0) * e(3, 1) - e(3, 0) * e(2, 1);
    const float det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    // A singular matrix has an infinite inverse; dividing by zero is avoided.
    const float scale = det != 0.0f ? 1.0f / det
                                    : (std::signbit(det) ? -std::numeric_limits<float>::infinity()
                                                         : std::numeric_limits<float>::infinity());
    float out[4][4];  // [row][column]
    out[0][0] = (e(1, 1) * c5 - e(1, 2) * c4 + e(1, 3) * c3) * scale;
    out[0][1] = (-e(0, 1) * c5 + e(0, 2) * c4 - e(0, 3) * c3) * scale;
    out[0][2] = (e(3, 1) * s5 - e(3, 2) * s4 + e(3, 3) * s3) * scale;
    out[0][3] = (-e(2, 1) * s5 + e(2, 2) * s4 - e(2, 3) * s3) * scale;
    out[1][0] = (-e(1, 0) * c5 + e(1, 2) * c2 - e(1, 3) * c1) * scale;
    out[1][1] = (e(0, 0) * c5 - e(0, 2) * c2 + e(0, 3) * c1) * scale;
    out[1][2] = (-e(3, 0) * s5 + e(3, 2) * s2 - e(3, 3) * s1) * scale;
    out[1][3] = (e(2, 0) * s5 - e(2, 2) * s2 + e(2, 3) * s1) * scale;
    out[2][0] = (e(1, 0) * c4 - e(1, 1) * c2 + e(1, 3) * c0) * scale;
    out[2][1] = (-e(0, 0) * c4 + e(0, 1) * c2 - e(0, 3) * c0) * scale;
    out[2][2] = (e(3, 0) * s4 - e(3, 1) * s2 + e(3, 3) * s0) * scale;
    out[2][3] = (-e(2, 0) * s4 + e(2, 1) * s2 - e(2, 3) * s0) * scale;
    out[3][0] = (-e(1, 0) * c3 + e(1, 1) * c1 - e(1, 2) * c0) * scale;
    out[3][1] = (e(0, 0) * c3 - e(0, 1) * c1 + e(0, 2) * c0) * scale;
    out[3][2] = (-e(3, 0) * s3 + e(3, 1) * s1 - e(3, 2) * s0) * scale;
    out[3][3] = (e(2, 0) * s3 - e(2, 1) * s1 + e(2, 2) * s0) * scale;
    Transform result{};
    for (size_t r = 0; r < 4; ++r)
        for (size_t k = 0; k < 4; ++k) result[k][r] = out[r][k];
    return result;
}

// The ends return their matrix untouched, so no rounding through float and back creeps in.
Matrix blend(const Matrix& a, const Matrix& b, float t) {
    if (t <= 0.0f) return a;
    if (t >= 1.0f) return b;
    return to_fixed(blend_affine(to_float(a), to_float(b), t));
}

Transform blend_affine(const Transform& a, const Transform& b, float t) {
    // Checked before decompose(), which divides by the axis lengths.
    if (std::fabs(determinant(a)) < kSingular || std::fabs(determinant(b)) < kSingular) return b;
    const Decomposition da = decompose(a);
    const Decomposition db = decompose(b);
    if (!finite(da.rotation) || !finite(db.rotation)) return b;
    const auto smallest = [](const std::array<float, 3>& s) {
        return std::min(std::fabs(s[0]), std::min(std::fabs(s[1]), std::fabs(s[2])));
    };
    // One tiny axis can pass the determinant test: lengths 0.00005, 1 and 1 give 0.00005, above
    // 0.000001, yet that axis is too short to take a direction from.
    if (smallest(da.scale) < kCollapsed || smallest(db.scale) < kCollapsed) return b;

    Decomposition out;
    for (size_t i = 0; i < 3; ++i) {
        out.scale[i] = da.scale[i] * (1.0f - t) + db.scale[i] * t;
        out.translation[i] = da.translation[i] * (1.0f - t) + db.translation[i] * t;
    }
    const Quaternion qa = normalised(da.rotation);
    Quaternion qb = normalised(db.rotation);
    float cosine = dot4(qa, qb);
    // q and -q are the same rotation; flipping one makes the blend take the shorter way round.
    if (cosine < 0.0f) {
        qb = {-qb[0], -qb[1], -qb[2], -qb[3]};
        cosine = -cosine;
    }
    // For almost equal rotations the sine below nears zero, so a straight blend brought back to
    // unit length takes its place.
    if (cosine > kNearlyEqual) {
        Quaternion q;
        for (size_t i = 0; i < 4; ++i) q[i] = qa[i] * (1.0f - t) + qb[i] * t;
        out.rotation = normalised(q);
    } else {
        const float theta = std::acos(cosine);
        // Weights for an even turning speed. With 45 degrees between the quaternions and `t` 0.5,
        // both come to 0.541 after the division by the sine.
        const float wa = std::sin((1.0f - t) * theta);
        const float wb = std::sin(t * theta);
        const float sine = std::sin(theta);
        for (size_t i = 0; i < 4; ++i) out.rotation[i] = (qa[i] * wa + qb[i] * wb) / sine;
    }
    return compose(out);
}

// Takes the inverses of the views, not the views, so that the eye itself moves in a straight line
// while it turns.
Matrix blend_view(const Transform& previous, const Transform& current, float t) {
    const Transform w = blend_affine(previous, current, t);
    const std::array<float, 3> eye = {w[3][0], w[3][1], w[3][2]};
    const Transform v = inverse(w);
    Matrix out;
    for (size_t column = 0; column < 3; ++column)
        for (size_t row = 0; row < 3; ++row) out.rotation[row][column] = fixed_rotation(v[column][row]);
    int32_t translation[3];
    for (size_t i = 0; i < 3; ++i) {
        // The translation is worked out from the rotation as already rounded, so that both agree
        // on where the eye is. With the eye 40,000 units out, a rounding error of 1/8192 in one
        // element would otherwise shift the picture by almost 5 units.
        const float sum = (float(out.rotation[i][0]) / kFixedOne) * eye[0] +
                          (float(out.rotation[i][1]) / kFixedOne) * eye[1] +
                          (float(out.rotation[i][2]) / kFixedOne) * eye[2];
        translation[i] = fixed_translation(-sum);
    }
    out.translation = {translation[0], translation[1], translation[2]};
    return out;
}

Quaternion rotation(const Transform& m) {
    // The mirror sign goes to the x axis as in decompose(), so the rotations of two matrices can
    // be compared whatever their scale.
    const float sign = determinant(m) < 0.0f ? -1.0f : 1.0f;
    const Column z = divided(m[2], length3(m[2]));
    const Column y = divided(m[1], length3(m[1]));
    const Column x = divided(m[0], sign * length3(m[0]));
    return normalised(quaternion_of(x, y, z));
}

}  // namespace morvek_pc::visuals::interpolation
