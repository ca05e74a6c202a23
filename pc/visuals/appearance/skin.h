// Skin weights and skinning transforms of custom bodies.
#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "assets/fields.h"
#include "assets/model/model.h"
#include "assets/result.h"
#include "core/math/math.h"
#include "pc/render_mesh/vertex.h"

namespace morvek_pc::visuals::appearance::skin {

// A skin file holds at most this many entries: the loader reads whole files
// into memory, and no body part of the rig needs more vertices.
inline constexpr size_t kMaxInfluences = 500'000;
// Joints are the rig's fifteen part numbers.
inline constexpr uint8_t kMaxJoint = 14;

// One vertex's skin weights: up to four joints (rig part numbers), slot by
// slot; a slot whose weight is exactly zero is ignored when skinning. The
// binary form is the four joint bytes, then the four weights as
// little-endian floats (20 bytes), which captured packs store.
struct Influence {
    std::array<uint8_t, 4> joints{};
    std::array<float, 4> weights{};
    bool operator==(const Influence&) const = default;

    // The identity for exact comparison and hashing: the joints and the
    // weights' bit patterns, so 0.0 and -0.0 (and NaNs) stay apart.
    struct Key {
        std::array<uint8_t, 4> joints{};
        std::array<uint32_t, 4> weights{};
        auto operator<=>(const Key&) const = default;
        size_t hash() const;
    };
    Key key() const;

    // The influence of a point with the given barycentric factors of a
    // triangle's corners: a factor of exactly 1 returns that corner as it
    // is; otherwise the four strongest joints of the factored sum, their
    // weights renormalised (all zero when nothing positive contributes).
    // Allocates nothing.
    static Influence blend(const std::array<Influence, 3>& corners, const std::array<float, 3>& factors);

    static constexpr std::string_view json_name = "Influence";
    static constexpr bool json_deny_unknown = true;
    MORVEK_FIELDS(joints, weights)
};

// A skin file's bytes: a JSON array of 1 to kMaxInfluences influences, each
// with joints 0 to 14 and non-negative weights summing to one within 0.001,
// returned divided by their sum. The first failure refuses the whole file.
morvek_assets::Result<std::vector<Influence>> decode(std::span<const uint8_t> bytes);

// One joint's skinning transform: a linear part (its three axis columns) and
// a translation, with the normal matrix (three columns); identity by default.
struct Transform {
    std::array<std::array<float, 3>, 3> axes{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    std::array<float, 3> translation{};
    std::array<std::array<float, 3>, 3> normal{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    bool operator==(const Transform&) const = default;
};

// The skinning state of one model: per part its joint's bind position, its
// parent's position in the part list, and its current transform; the parts
// that follow a severed part.
struct Pose {
    std::vector<std::array<float, 3>> rest;
    std::vector<std::optional<size_t>> parents;
    uint64_t severed = 0;  // bit i: part i follows a severed part
    std::vector<Transform> buffer;  // one transform per part, rewritten by set
    bool operator==(const Pose&) const = default;

    // One joint per part, identity transforms. A rest position sums the
    // offsets up the chain of parent numbers read as list positions; a
    // number that is no position, or as many steps as there are parts, ends
    // the chain, so a cycle in model data stops.
    static Pose create(std::span<const morvek_assets::model::Part> parts);

    // A severed part: its position in the part list and where it is drawn.
    struct Severed {
        size_t part = 0;
        morvek_core::math::Matrix drawn;
    };
    // Every transform from the parts' current matrices; a severed part and
    // its descendants move rigidly to where it is drawn. A part past the
    // matrices takes the identity; a severed position past them severs
    // nothing.
    void set(std::span<const morvek_core::math::Matrix> matrices, const std::optional<Severed>& severed = std::nullopt);

    // The transforms in part order, for reading until the next set.
    std::span<const Transform> transforms() const { return buffer; }
};

// Skins one vertex: its position plus `offset` (its part's rest position)
// to the weighted sum of its joints' transforms, its normal through their
// normal matrices, scaled to unit length (zero when it cannot be). A slot
// whose joint has no transform contributes nothing, as a zero weight does.
void vertex(render_mesh::Vertex& vertex, const Influence& influence, const std::array<float, 3>& offset,
            std::span<const Transform> transforms);

}  // namespace morvek_pc::visuals::appearance::skin
