/*
 * Builds posing frames from hand-made parts and computes on the CPU where their vertices should
 * land. The builder collects parts in call order, and build() turns them into a Frame plus an
 * output array holding the rest poses. reference_frame() then lays all transforms out in one list,
 * each part's followed by its bones', and poses each part's vertices against that list. A vertex
 * is placed rigidly or by its bones first, and bent by the rules last.
 */
#include "tests/support/posing_frame.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace morvek_test {

namespace posing = morvek_pc::visuals::posing;
using morvek_pc::renderer::geometry::PoseRecord;
using posing::Rest;
using posing::Transform;
using Vec3 = std::array<float, 3>;

namespace {

// The axes must be linearly independent, since everything is divided by their determinant.
// Doubling only the x axis gives determinant 2 and halves the x column of the result.
Axes inverse_transpose(const Axes& m) {
    // Columns a, b, c: the inverse's rows are (b × c, c × a, a × b) / det,
    // so the inverse transpose's columns are those cross products.
    auto cross = [](const Vec3& u, const Vec3& v) {
        return Vec3{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    };
    const Vec3 bc = cross(m[1], m[2]), ca = cross(m[2], m[0]), ab = cross(m[0], m[1]);
    const float det = m[0][0] * bc[0] + m[0][1] * bc[1] + m[0][2] * bc[2];
    Axes out{};
    for (size_t i = 0; i < 3; ++i) {
        out[0][i] = bc[i] / det;
        out[1][i] = ca[i] / det;
        out[2][i] = ab[i] / det;
    }
    return out;
}

Vec3 add(Vec3 a, Vec3 b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec3 scale(Vec3 a, float s) { return {a[0] * s, a[1] * s, a[2] * s}; }
float dot(Vec3 a, Vec3 b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec3 xyz(const std::array<float, 4>& v) { return {v[0], v[1], v[2]}; }

// A zero vector, or one whose squared length underflows to zero, stays zero instead of turning
// into infinities or NaN.
Vec3 normalised(Vec3 v) {
    const float length2 = dot(v, v);
    const float inverse = 1.0f / std::sqrt(length2);
    if (length2 == 0.0f || !std::isfinite(inverse)) return {0, 0, 0};
    return scale(v, inverse);
}

// r0, r1 and r2 hold the matrix columns in their first three values and the translation's x, y and
// z in their fourth. The sum runs in a fixed order, as float rounding depends on it.
Vec3 place(const Transform& t, Vec3 p) {
    return add(add(add(scale(xyz(t.r0), p[0]), scale(xyz(t.r1), p[1])), scale(xyz(t.r2), p[2])),
               Vec3{t.r0[3], t.r1[3], t.r2[3]});
}

// Normals use their own matrix and take no translation; the result is not unit length until
// normalised.
Vec3 turn(const Transform& t, Vec3 n) {
    return add(add(scale(xyz(t.n0), n[0]), scale(xyz(t.n1), n[1])), scale(xyz(t.n2), n[2]));
}

}  // namespace

Transform placement(const Axes& axes, const std::array<float, 3>& translation) {
    const Axes normal = inverse_transpose(axes);
    Transform t;
    std::array<float, 4>* rows[3] = {&t.r0, &t.r1, &t.r2};
    std::array<float, 4>* normals[3] = {&t.n0, &t.n1, &t.n2};
    // Packs column c together with translation component c, so a translation of {10, 0, 0} puts
    // the 10 in r0[3].
    for (size_t c = 0; c < 3; ++c) {
        *rows[c] = {axes[c][0], axes[c][1], axes[c][2], translation[c]};
        *normals[c] = {normal[c][0], normal[c][1], normal[c][2], 0};
    }
    return t;
}

morvek_pc::visuals::appearance::skin::Transform bone(const Axes& axes, const std::array<float, 3>& translation) {
    return {axes, translation, inverse_transpose(axes)};
}

std::shared_ptr<const posing::Source> source(std::vector<Rest> rest) {
    auto s = std::make_shared<posing::Source>();
    s->rest = std::move(rest);
    return s;
}

std::vector<Rest> rest_line(size_t count) {
    std::vector<Rest> rest(count);
    for (size_t i = 0; i < count; ++i) {
        rest[i].pose = {float(i), float(2 * i), -float(i), 0, -1, 0};
        // Bits 0 to 3, one for each rule slot that deformation_of reads.
        rest[i].mask = 15;
    }
    return rest;
}

PosingFrameBuilder& PosingFrameBuilder::part(std::shared_ptr<const posing::Source> source, const Transform& transform,
                                             size_t output,
                                             std::vector<morvek_pc::visuals::appearance::skin::Transform> bones) {
    // The empty second member tells build() to copy this part into the frame unchanged.
    parts_.push_back({{std::move(bones), std::move(source), transform, output}, std::nullopt});
    return *this;
}

PosingFrameBuilder& PosingFrameBuilder::push(std::shared_ptr<const posing::Source> source,
                                             const morvek_core::math::Matrix& matrix,
                                             std::optional<morvek_pc::visuals::motion::Deformation> deformation,
                                             size_t output,
                                             std::vector<morvek_pc::visuals::appearance::skin::Transform> bones) {
    // The transform stays at its default, because build() hands the matrix and deformation to
    // Frame::push instead.
    parts_.push_back({{std::move(bones), std::move(source), Transform{}, output}, Pushed{matrix, std::move(deformation)}});
    return *this;
}

// Needs an earlier part() or push(), as it edits the last entry. It matters only after part():
// build() does not pass a pushed part's transform on.
PosingFrameBuilder& PosingFrameBuilder::rule(uint32_t slot, const Transform::Rule& rule, bool absolute) {
    auto& t = parts_.back().first.transform;
    t.rules[slot] = rule;
    if (absolute) t.control[0] |= 1u << slot;
    // The count covers all slots up to the highest one set. Setting slot 2 gives 3, and setting
    // slot 0 afterwards keeps 3.
    t.control[1] = std::max(t.control[1], slot + 1);
    return *this;
}

PosingFrameBuilder& PosingFrameBuilder::token(std::shared_ptr<const posing::Token> token) {
    token_ = std::move(token);
    return *this;
}

BuiltFrame PosingFrameBuilder::build(uint64_t capacity, size_t vertices) const {
    BuiltFrame built{posing::Frame::create(capacity, 1u << 20), {}};
    // Without a token of its own the builder leaves the frame the one it was created with.
    if (token_) built.frame.token = token_;
    size_t end = vertices;
    // The output must reach the end of the furthest part: one at output 20 with 5 vertices needs
    // 25, even if `vertices` is smaller.
    for (const auto& [part, pushed] : parts_) end = std::max(end, part.output + part.source->vertex_count());
    built.output.resize(end);
    // Each vertex first gets a filler position that depends on its index, such as (-3, 100, 7) for
    // vertex 3. Those outside every part keep it, so a stray write to them shows.
    for (size_t i = 0; i < end; ++i) {
        built.output[i].position = {-float(i), 100, 7};
        built.output[i].normal = {1, 0, 0};
    }
    for (const auto& [part, pushed] : parts_) {
        if (!pushed) {
            built.frame.parts.push_back(part);
        } else if (!built.frame.push(part.source, pushed->matrix, pushed->deformation ? &*pushed->deformation : nullptr,
                                     part.output, part.bones)) {
            ++built.refused;
        }
        // Rest poses are copied for both kinds of part, also when the push was refused. Where
        // outputs overlap, the later part wins.
        const auto& rest = part.source->rest;
        for (size_t i = 0; i < rest.size(); ++i) {
            built.output[part.output + i].position = {rest[i].pose.px, rest[i].pose.py, rest[i].pose.pz};
            built.output[part.output + i].normal = {rest[i].pose.nx, rest[i].pose.ny, rest[i].pose.nz};
        }
    }
    return built;
}

// Unpacks the slots back into the form Deformation::vertex works on. A set mask bit gives the rule
// no material list, so it applies to everything; a clear bit gives an empty list, so it applies to
// nothing.
morvek_pc::visuals::motion::Deformation deformation_of(const Transform& t, uint32_t mask) {
    namespace motion = morvek_pc::visuals::motion;
    motion::Deformation d;
    for (uint32_t i = 0; i < std::min<uint32_t>(t.control[1], 4); ++i) {
        const auto& rule = t.rules[i];
        // The fourth values carry the range: slot {{0, 1, 0, 0}, {5, 0, 0, 10}} means axis (0, 1,
        // 0), from 0 to 10, with offset (5, 0, 0).
        motion::Rule r{.axis = xyz(rule.axis_start), .start = rule.axis_start[3], .end = rule.delta_end[3],
                       .absolute = (t.control[0] & (1u << i)) != 0, .materials = {}};
        // Every vertex carries material 0: the rule affects all or none.
        d.rules.push_back({r, mask & (1u << i) ? std::nullopt : std::optional(std::vector<uint32_t>{})});
        d.offsets[i] = xyz(rule.delta_end);
    }
    // The normal matrix's columns are the inverse's rows.
    d.inverse = {xyz(t.n0), xyz(t.n1), xyz(t.n2)};
    d.translation = {t.r0[3], t.r1[3], t.r2[3]};
    return d;
}

PoseRecord reference_pose(const Rest& rest, const Transform& t, std::span<const Transform> transforms) {
    const Vec3 p{rest.pose.px, rest.pose.py, rest.pose.pz};
    const Vec3 n{rest.pose.nx, rest.pose.ny, rest.pose.nz};
    Vec3 position = place(t, p);
    Vec3 normal = normalised(turn(t, n));
    // With bones, their weighted sum replaces the rigid placement entirely; the part's own
    // transform then matters only to the rules.
    if (t.control[3] > 0) {
        position = {0, 0, 0};
        normal = {0, 0, 0};
        for (size_t k = 0; k < 4; ++k) {
            const float weight = rest.weights[k];
            // A joint with no weight is skipped before the lookup, so its index need not be valid.
            if (weight == 0.0f) continue;
            // Joints count from the part's first bone: with control[2] at 4, joint 1 reads
            // transforms[5].
            const Transform& b = transforms[t.control[2] + rest.joints[k]];
            // Weights are used as given, so they must sum to one for the position to keep its
            // scale.
            position = add(position, scale(place(b, p), weight));
            normal = add(normal, scale(turn(b, n), weight));
        }
        normal = normalised(normal);
    }
    if (t.control[1] > 0) {
        morvek_pc::render_mesh::Vertex v;
        v.position = position;
        v.normal = normal;
        deformation_of(t, rest.mask).vertex(v);
        position = v.position;
        normal = v.normal;
    }
    return {position, normal};
}

std::vector<PoseRecord> reference_frame(const BuiltFrame& built) {
    std::vector<PoseRecord> out;
    for (const auto& v : built.output) out.push_back({v.position, v.normal});
    std::vector<Transform> transforms;
    for (const auto& part : built.frame.parts) {
        // A copy, so the frame under test keeps its own control values.
        Transform t = part.transform;
        // The part's own transform goes in next and its bones right after, hence the 1. If part 0
        // has two bones, they sit at 1 and 2, part 1 at 3 and its bones from 4.
        t.control[2] = uint32_t(transforms.size() + 1);
        t.control[3] = uint32_t(part.bones.size());
        transforms.push_back(t);
        for (const auto& b : part.bones) transforms.push_back(Transform::skin(b));
    }
    size_t index = 0;
    for (const auto& part : built.frame.parts) {
        const Transform& t = transforms[index];
        for (size_t i = 0; i < part.source->rest.size(); ++i)
            out[part.output + i] = reference_pose(part.source->rest[i], t, transforms);
        // Steps over the part and its bones, in the same layout as the first pass.
        index += 1 + part.bones.size();
    }
    return out;
}

}  // namespace morvek_test
