/*
 * Reads skin weights from JSON, mixes them for points inside a triangle, and moves vertices by the
 * joints they are weighted to. Weights pass through decode once, which checks and normalises them.
 * For drawing, Pose::create fixes the bind positions and parent links from the part list,
 * Pose::set turns the current part matrices into one Transform per part, and vertex blends those
 * transforms. Set has to run after create, which sizes the buffer, and before vertex reads the
 * transforms of a new pose.
 */
#include "pc/visuals/appearance/skin.h"

#include <bit>
#include <cmath>

#include "assets/format.h"
#include "assets/json_read.h"

namespace morvek_pc::visuals::appearance::skin {

using morvek_assets::Result;
using morvek_assets::codec::JsonPull;

namespace {

// The finite check comes first because NaN would slip past `w < 0.0f`. Weights 0.5, 0.3, 0.2 and
// 0.0005 sum to 1.0005 and pass; a sum of 1.002 does not.
bool valid(const Influence& influence) {
    for (const uint8_t joint : influence.joints)
        if (joint > kMaxJoint) return false;
    for (const float w : influence.weights)
        if (!std::isfinite(w) || w < 0.0f) return false;
    const auto& w = influence.weights;
    const float sum = ((w[0] + w[1]) + w[2]) + w[3];
    return std::isfinite(sum) && std::fabs(sum - 1.0f) <= 0.001f;
}

}  // namespace

Influence::Key Influence::key() const {
    Key key;
    key.joints = joints;
    for (size_t i = 0; i < 4; ++i) key.weights[i] = std::bit_cast<uint32_t>(weights[i]);
    return key;
}

size_t Influence::Key::hash() const {
    // FNV-1a over the 20 bytes of the key, joints first.
    uint64_t h = 0xcbf2'9ce4'8422'2325u;
    // Bytes are taken from each weight by shifting, lowest first, so the byte order of the machine
    // does not change the sequence that is mixed.
    auto mix = [&](uint8_t byte) { h = (h ^ byte) * 0x100'0000'01b3u; };
    for (const uint8_t j : joints) mix(j);
    for (const uint32_t w : weights)
        for (unsigned shift = 0; shift < 32; shift += 8) mix(uint8_t(w >> shift));
    return size_t(h);
}

Influence Influence::blend(const std::array<Influence, 3>& corners, const std::array<float, 3>& factors) {
    // Returning the corner itself keeps its slot order and exact weight bits, which the merge,
    // sort and division below could change; its key therefore stays equal to the corner's.
    for (size_t c = 0; c < 3; ++c)
        if (factors[c] == 1.0f) return corners[c];

    struct Entry {
        uint8_t joint = 0;
        float weight = 0;
    };
    // Three corners with four slots each give at most twelve distinct joints, so `count` cannot
    // run past the table.
    std::array<Entry, 12> table{};
    size_t count = 0;
    for (size_t c = 0; c < 3; ++c) {
        for (size_t slot = 0; slot < 4; ++slot) {
            const float contribution = corners[c].weights[slot] * factors[c];
            // Written as a negated comparison so that a NaN contribution is dropped along with
            // zero and negative ones.
            if (!(contribution > 0.0f)) continue;
            const uint8_t joint = corners[c].joints[slot];
            // Contributions to one joint are added up before the strongest are chosen. Corners
            // wholly on joints 2, 2 and 5 with factors 0.25, 0.25 and 0.5 give joint 2 and joint 5
            // a weight of 0.5 each, and the tie puts joint 2 first.
            size_t at = 0;
            while (at < count && table[at].joint != joint) ++at;
            if (at == count) table[count++] = Entry{joint, 0.0f};
            table[at].weight += contribution;
        }
    }
    // Insertion sort: heavier first, ties to the lower joint; at most twelve
    // entries. Every total is a sum of positive contributions, never NaN or
    // a zero of either sign, so IEEE total order is the plain order here.
    auto before = [](const Entry& a, const Entry& b) {
        return a.weight != b.weight ? a.weight > b.weight : a.joint < b.joint;
    };
    for (size_t i = 1; i < count; ++i) {
        const Entry e = table[i];
        size_t j = i;
        for (; j > 0 && before(e, table[j - 1]); --j) table[j] = table[j - 1];
        table[j] = e;
    }
    // Entries past `count` are joint 0 with weight 0.
    const float sum = ((table[0].weight + table[1].weight) + table[2].weight) + table[3].weight;
    Influence out;
    // Also keeps the division below away from a zero sum.
    if (!(sum > 0.0f)) return out;
    for (size_t i = 0; i < 4; ++i) {
        out.joints[i] = table[i].joint;
        // Dropping the fifth and later joints loses weight, which this division restores: 0.4,
        // 0.2, 0.2, 0.1 with another 0.1 dropped sum to 0.9 and become about 0.444, 0.222, 0.222
        // and 0.111.
        out.weights[i] = table[i].weight / sum;
    }
    return out;
}

Result<std::vector<Influence>> decode(std::span<const uint8_t> bytes) {
    // The whole document is read before any count or weight is judged, so a
    // JSON fault anywhere is reported as such; entries past the limit are
    // read into a scratch value and dropped, so memory stays bounded.
    JsonPull in(bytes);
    std::vector<Influence> list;
    size_t count = 0;
    if (in.peek() != '[') return in.invalid_type("a sequence");
    MORVEK_TRY(in.enter());
    in.bump();
    bool first = true;
    while (MORVEK_TRY(in.next_element(first))) {
        Influence entry;
        MORVEK_TRY(morvek_assets::codec::read_json(in, entry));
        if (++count <= kMaxInfluences) list.push_back(entry);
    }
    in.leave();
    MORVEK_TRY(in.end_array());
    MORVEK_TRY(in.finish());

    if (count == 0 || count > kMaxInfluences)
        return morvek_assets::fail(
            morvek_assets::format("Skin needs 1–{} vertex weights", morvek_assets::grouped(kMaxInfluences)));
    for (Influence& influence : list) {
        if (!valid(influence)) return morvek_assets::fail("Skin weights must sum to one and reference joints 0–14");
        const auto& w = influence.weights;
        const float sum = ((w[0] + w[1]) + w[2]) + w[3];
        // The check above has held the sum close to one, so the division is never by zero. The sum
        // is taken before the loop because the loop overwrites the weights it came from.
        for (float& weight : influence.weights) weight /= sum;
    }
    return list;
}

}  // namespace morvek_pc::visuals::appearance::skin

namespace morvek_pc::visuals::appearance::skin {

namespace {

using Vec = std::array<float, 3>;
using Axes = std::array<Vec, 3>;  // columns

// One step of a 4.12 fixed-point number: 4096 stands for 1.0 and 2048 for 0.5.
constexpr float kUnit = 1.0f / 4096.0f;

Vec cross(const Vec& a, const Vec& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
float dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Columns of a 4.12 rotation as floats.
Axes axes_of(const morvek_core::math::Matrix& m) {
    Axes a;
    // The matrix is indexed row first and Axes column first, hence the swapped indices.
    for (size_t c = 0; c < 3; ++c)
        for (size_t r = 0; r < 3; ++r) a[c][r] = float(m.rotation[r][c]) * kUnit;
    return a;
}
Vec translation_of(const morvek_core::math::Matrix& m) {
    return {float(m.translation.x), float(m.translation.y), float(m.translation.z)};
}

Vec times(const Axes& a, const Vec& v) {
    return {a[0][0] * v[0] + a[1][0] * v[1] + a[2][0] * v[2], a[0][1] * v[0] + a[1][1] * v[1] + a[2][1] * v[2],
            a[0][2] * v[0] + a[1][2] * v[1] + a[2][2] * v[2]};
}
// The result applies `right` first and `left` second; swapping the arguments gives a different
// rotation.
Axes compose(const Axes& left, const Axes& right) {
    return {times(left, right[0]), times(left, right[1]), times(left, right[2])};
}

// (B × C) / d, (C × A) / d, (A × B) / d with d = C · (A × B): the rows of
// the inverse, which are also the columns of the inverse transpose.
Axes cofactors(const Axes& a) {
    const Vec bc = cross(a[1], a[2]);
    const Vec ca = cross(a[2], a[0]);
    const Vec ab = cross(a[0], a[1]);
    const float d = dot(a[2], ab);
    return {Vec{bc[0] / d, bc[1] / d, bc[2] / d}, Vec{ca[0] / d, ca[1] / d, ca[2] / d},
            Vec{ab[0] / d, ab[1] / d, ab[2] / d}};
}
Axes transpose(const Axes& a) {
    return {Vec{a[0][0], a[1][0], a[2][0]}, Vec{a[0][1], a[1][1], a[2][1]}, Vec{a[0][2], a[1][2], a[2][2]}};
}

}  // namespace

Pose Pose::create(std::span<const morvek_assets::model::Part> parts) {
    Pose pose;
    const size_t n = parts.size();
    pose.rest.reserve(n);
    pose.parents.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        Vec rest{};
        size_t at = i;
        // Walks from the part to its root, adding offsets without any rotation. With offsets
        // (0,10,0) for the root, (0,5,0) for its child and (1,2,0) for the grandchild, the
        // grandchild rests at (1,17,0). The step limit ends a cyclic chain.
        for (size_t steps = 0; steps < n; ++steps) {
            const auto& offset = parts[at].offset;
            rest = {rest[0] + float(offset[0]), rest[1] + float(offset[1]), rest[2] + float(offset[2])};
            const int16_t parent = parts[at].parent;
            if (parent < 0 || size_t(parent) >= n) break;
            at = size_t(parent);
        }
        pose.rest.push_back(rest);
        std::optional<size_t> parent;
        // The link used for severing is found by part number, and the first part with that number
        // wins; a negative or unmatched parent leaves the part a root.
        if (parts[i].parent >= 0)
            for (size_t k = 0; k < n; ++k)
                if (parts[k].number == parts[i].parent) {
                    parent = k;
                    break;
                }
        pose.parents.push_back(parent);
    }
    pose.buffer.assign(n, Transform{});
    return pose;
}

void Pose::set(std::span<const morvek_core::math::Matrix> matrices, const std::optional<Severed>& cut) {
    const size_t n = buffer.size();
    severed = 0;
    Axes correction{};
    Vec correction_t{};
    if (cut && cut->part < matrices.size() && cut->part < n) {
        // The mask has 64 bits, so parts from index 64 on are not marked and keep their own
        // matrices.
        for (size_t i = 0; i < n && i < 64; ++i) {
            std::optional<size_t> at = i;
            // The walk starts at the part itself, so the cut part is marked as well as its
            // descendants. The step limit stops a cycle that never meets the cut part.
            for (size_t steps = 0; at && steps <= n; ++steps) {
                if (*at == cut->part) {
                    severed |= uint64_t{1} << i;
                    break;
                }
                at = *at < parents.size() ? parents[*at] : std::nullopt;
            }
        }
        const Axes held = axes_of(matrices[cut->part]);
        // The cofactor columns are the rows of the inverse, so transposing them gives the inverse
        // proper.
        const Axes inverse = transpose(cofactors(held));
        const Vec held_t = translation_of(matrices[cut->part]);
        const Vec inverse_t0 = times(inverse, held_t);
        const Vec inverse_t{-inverse_t0[0], -inverse_t0[1], -inverse_t0[2]};
        const Axes drawn = axes_of(cut->drawn);
        const Vec drawn_t = translation_of(cut->drawn);
        // The correction undoes the held matrix of the cut part and then applies the drawn one.
        // With no rotation, a part held at (10,0,0) and drawn at (10,5,0) gives a shift of
        // (0,5,0), so a child at (10,-3,0) lands at (10,2,0) and keeps its place relative to the
        // cut part.
        correction = compose(drawn, inverse);
        const Vec moved = times(drawn, inverse_t);
        correction_t = {moved[0] + drawn_t[0], moved[1] + drawn_t[1], moved[2] + drawn_t[2]};
    }
    static const morvek_core::math::Matrix kIdentity{};
    for (size_t i = 0; i < n; ++i) {
        const auto& m = i < matrices.size() ? matrices[i] : kIdentity;
        Axes r = axes_of(m);
        Vec t = translation_of(m);
        if (i < 64 && (severed >> i & 1)) {
            r = compose(correction, r);
            const Vec moved = times(correction, t);
            t = {moved[0] + correction_t[0], moved[1] + correction_t[1], moved[2] + correction_t[2]};
        }
        // Vertices arrive in bind space, with the rest position included, so the rotated rest
        // position is taken off the translation to make the part turn about its joint. With no
        // rotation, rest (0,10,0) and joint now at (0,12,0), the translation is (0,2,0), and a
        // bind point (0,11,0) moves to (0,13,0).
        const Vec rest_moved = i < rest.size() ? times(r, rest[i]) : Vec{};
        Transform& out = buffer[i];
        out.axes = r;
        out.translation = {t[0] - rest_moved[0], t[1] - rest_moved[1], t[2] - rest_moved[2]};
        // Taken from the corrected axes, so normals of a severed part turn with it.
        out.normal = cofactors(r);
    }
}

void vertex(render_mesh::Vertex& v, const Influence& influence, const std::array<float, 3>& offset,
            std::span<const Transform> transforms) {
    // Brings the vertex from its part's own space into the bind space that the translations from
    // Pose::set expect.
    const Vec p{v.position[0] + offset[0], v.position[1] + offset[1], v.position[2] + offset[2]};
    const Vec n = v.normal;
    Vec position{};
    Vec normal{};
    for (size_t k = 0; k < 4; ++k) {
        const float w = influence.weights[k];
        if (w == 0.0f) continue;
        const size_t j = influence.joints[k];
        if (j >= transforms.size()) continue;
        const Transform& t = transforms[j];
        const Vec moved = times(t.axes, p);
        const Vec turned = times(t.normal, n);
        for (size_t c = 0; c < 3; ++c) {
            // Weights are used as given and not rescaled here, so the blended position relies on
            // them summing to one.
            position[c] += w * (moved[c] + t.translation[c]);
            normal[c] += w * turned[c];
        }
    }
    v.position = position;
    const float inverse = 1.0f / std::sqrt(dot(normal, normal));
    // A zero normal makes the inverse infinite, an infinite one makes it zero, and NaN stays NaN;
    // all three fail this test, so no non-finite normal comes from the scaling.
    if (std::isfinite(inverse) && inverse > 0.0f)
        v.normal = {normal[0] * inverse, normal[1] * inverse, normal[2] * inverse};
    else
        v.normal = {0.0f, 0.0f, 0.0f};
}

}  // namespace morvek_pc::visuals::appearance::skin
