// The key of one drawn model part, shared by every system that follows
// parts from frame to frame, and the frame of blended part matrices that
// the renderers draw. The key's variant order and field order decide the
// order of every map keyed by it and its binary form in save states.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "assets/fields.h"
#include "core/math/math.h"

namespace morvek_pc::visuals::interpolation {

using morvek_core::math::Matrix;

namespace part {

// A moving stage object of a tile mission, by its placement index.
struct StageObject {
    static constexpr std::string_view variant_name = "StageObject";
    size_t index = 0;

    MORVEK_FIELDS(index)
    auto operator<=>(const StageObject&) const = default;
};

// One body part or carried attachment of an actor: the actor's identity,
// the part's scene node (or the attachment's), its model number and
// whether it belongs to a re-posed copy of the actor.
struct Actor {
    static constexpr std::string_view variant_name = "Actor";
    size_t owner = 0;
    size_t node = 0;
    int16_t model = 0;
    bool rendered = false;

    MORVEK_FIELDS(owner, node, model, rendered)
    auto operator<=>(const Actor&) const = default;
};

// One leaf (0 or 1) of a hinged prop, with the leaf's model key.
struct Hinged {
    static constexpr std::string_view variant_name = "Hinged";
    size_t prop = 0;
    size_t leaf = 0;
    size_t model = 0;

    MORVEK_FIELDS(prop, leaf, model)
    auto operator<=>(const Hinged&) const = default;
};

// One piece of a character drawn through the appearance library.
struct Appearance {
    static constexpr std::string_view variant_name = "Appearance";
    size_t owner = 0;
    size_t piece = 0;
    bool flag = false;

    MORVEK_FIELDS(owner, piece, flag)
    auto operator<=>(const Appearance&) const = default;
};

}  // namespace part

// Ordered by variant first, then field by field.
using Part = std::variant<part::StageObject, part::Actor, part::Hinged, part::Appearance>;

// The actor a key of an actor part or appearance piece belongs to.
std::optional<size_t> owner(const Part& key);

// What one displayed frame draws: the matrix of each part, and per hinged
// leaf of the latest update its model key, its matrix then and the matrix
// to draw.
struct Frame {
    std::map<Part, Matrix> parts;
    std::vector<std::tuple<size_t, Matrix, Matrix>> hinges;
    Matrix view;

    MORVEK_FIELDS(parts, hinges, view)
    bool operator==(const Frame&) const = default;

    // The frame's matrix for the part when there is a frame holding it,
    // else the live matrix.
    static Matrix transform(const Frame* frame, const Part& key, const Matrix& live);
};

}  // namespace morvek_pc::visuals::interpolation
